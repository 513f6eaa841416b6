#pragma once

// Little-endian integers in stored bytes: every record of the store, the
// compiled programs, the token lists, the bitmaps and the object files keeps
// its 16- and 32-bit fields low byte first. Signed fields are these values
// cast to the signed type of the same width (two's complement).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace services::le {

template <class Byte>
[[nodiscard]] constexpr std::uint16_t U16(const Byte* at) {
  return static_cast<std::uint16_t>(static_cast<std::uint8_t>(at[0]) |
                                    static_cast<std::uint8_t>(at[1]) << 8);
}

template <class Byte>
[[nodiscard]] constexpr std::uint32_t U32(const Byte* at) {
  return static_cast<std::uint32_t>(U16(at)) | static_cast<std::uint32_t>(U16(at + 2)) << 16;
}

template <class Byte>
constexpr void PutU16(Byte* at, std::uint16_t value) {
  at[0] = static_cast<Byte>(value & 0xFF);
  at[1] = static_cast<Byte>(value >> 8);
}

template <class Byte>
constexpr void PutU32(Byte* at, std::uint32_t value) {
  PutU16(at, static_cast<std::uint16_t>(value & 0xFFFF));
  PutU16(at + 2, static_cast<std::uint16_t>(value >> 16));
}

inline void AppendU16(std::string& out, std::uint16_t value) {
  const char bytes[2] = {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
  out.append(bytes, 2);
}

inline void AppendU32(std::string& out, std::uint32_t value) {
  AppendU16(out, static_cast<std::uint16_t>(value & 0xFFFF));
  AppendU16(out, static_cast<std::uint16_t>(value >> 16));
}

// For records cut short: bytes past the end of the text read as zero.
[[nodiscard]] constexpr std::uint16_t U16At(std::string_view bytes, std::size_t at) {
  const auto byte = [&](std::size_t i) -> std::uint16_t {
    return i < bytes.size() ? static_cast<std::uint8_t>(bytes[i]) : 0;
  };
  return static_cast<std::uint16_t>(byte(at) | byte(at + 1) << 8);
}

[[nodiscard]] constexpr std::uint32_t U32At(std::string_view bytes, std::size_t at) {
  return static_cast<std::uint32_t>(U16At(bytes, at)) |
         static_cast<std::uint32_t>(U16At(bytes, at + 2)) << 16;
}

}  // namespace services::le
