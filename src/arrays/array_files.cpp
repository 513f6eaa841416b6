#include "arrays/array_files.h"

#include <algorithm>

#include "arrays/array_runs.h"
#include "core/system.h"
#include "hlvfs/files.h"
#include "hlvfs/store.h"

namespace arrays {

namespace {

using services::OpenMode;

constexpr std::size_t kSlotLengthSize = 2;

std::string Int16Le(std::int16_t value) {
  const auto bits = static_cast<std::uint16_t>(value);
  return {static_cast<char>(bits & 0xFF), static_cast<char>(bits >> 8)};
}

std::uint8_t ByteAt(std::string_view bytes, std::size_t offset) {
  return offset < bytes.size() ? static_cast<std::uint8_t>(bytes[offset]) : 0;
}

std::int16_t Int16At(std::string_view bytes, std::size_t offset) {
  return static_cast<std::int16_t>(ByteAt(bytes, offset) | (ByteAt(bytes, offset + 1) << 8));
}

// The 1-based host file position of slot index's stored length.
std::int64_t SlotPosition(std::int16_t element_length, std::int32_t index) {
  return static_cast<std::int64_t>(kArrayHeaderSize) +
         (static_cast<std::int64_t>(element_length) + 2) * index + 1;
}

bool ValidName(std::string_view name) {
  return name.size() == kArrayNameLength;
}

bool ArrayExists(core::System& sys, std::string_view name) {
  return ValidName(name) && hlvfs::HostFileExists(sys, ArrayPathOf(name)) == 1;
}

}  // namespace

std::string EncodeArrayHeader(const ArrayHeader& header) {
  const auto count = static_cast<std::uint32_t>(header.count);
  std::string out;
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((count >> (8 * i)) & 0xFF));
  out += Int16Le(header.element_length);
  return out;
}

ArrayHeader DecodeArrayHeader(std::string_view bytes) {
  std::uint32_t count = 0;
  for (int i = 0; i < 4; ++i) count |= static_cast<std::uint32_t>(ByteAt(bytes, i)) << (8 * i);
  return {static_cast<std::int32_t>(count), Int16At(bytes, kArrayCountSize)};
}

std::string ArrayPathOf(std::string_view name) {
  return std::string(kArrayFolder) + std::string(name) + std::string(kArrayExtension);
}

std::int32_t FillPieceSize(std::int32_t count, std::int16_t element_length) {
  const std::int32_t most = std::max<std::int32_t>(1, kMaxFillPiece / element_length);
  std::int32_t k = 1;
  for (std::int32_t candidate = most; candidate >= 1; --candidate) {
    if (count % candidate == 0) {
      k = candidate;
      break;
    }
  }
  return k * element_length;
}

std::string ArrayCreate(core::System& sys, std::int32_t count, std::int16_t element_length,
                        const ArrayFillProgress& progress) {
  // An element length of 0 or less would make pieces of no bytes: the fill
  // could never end.
  if (element_length > kMaxElementLength || element_length < 1) return {};
  std::string name;
  do {
    name = hlvfs::RandomHex(sys, static_cast<int>(kArrayNameLength));
  } while (hlvfs::HostFileExists(sys, ArrayPathOf(name)) == 1);

  auto file = sys.files().Open(ArrayPathOf(name), OpenMode::kOutput);
  file.Write(EncodeArrayHeader({count, element_length}));
  const std::int64_t slots = std::max<std::int64_t>(0, static_cast<std::int64_t>(count) + 1);
  std::int64_t left = slots * (element_length + static_cast<std::int64_t>(kSlotLengthSize));
  const std::int32_t piece_size = FillPieceSize(count, element_length);
  const std::string piece(static_cast<std::size_t>(piece_size), '\0');
  double p = 0;
  while (left > 0) {
    const auto size = static_cast<std::size_t>(std::min<std::int64_t>(left, piece_size));
    file.Write(std::string_view(piece).substr(0, size));
    left -= static_cast<std::int64_t>(size);
    if (sys.state.BootProgress == 1) {
      p += kFillProgressStep;
      if (progress) progress(p);
    }
  }
  return name;
}

std::string ArrayGet(core::System& sys, std::string_view name, std::int32_t index) {
  if (!ArrayExists(sys, name)) return {};
  auto file = sys.files().Open(ArrayPathOf(name), OpenMode::kBinary);
  file.Seek(1);
  const ArrayHeader header = DecodeArrayHeader(file.Read(kArrayHeaderSize));
  if (index > header.count) return {};
  file.Seek(SlotPosition(header.element_length, index));
  const std::int16_t length = Int16At(file.Read(kSlotLengthSize), 0);
  // Only a damaged file holds a negative length; it reads as empty.
  if (length <= 0) return {};
  return file.Read(static_cast<std::size_t>(length));
}

void ArrayPut(core::System& sys, std::string_view name, std::int32_t index,
              std::string_view value) {
  if (!ArrayExists(sys, name)) return;
  auto file = sys.files().Open(ArrayPathOf(name), OpenMode::kBinary);
  file.Seek(1);
  const ArrayHeader header = DecodeArrayHeader(file.Read(kArrayHeaderSize));
  if (static_cast<std::int64_t>(value.size()) > header.element_length) return;
  if (index > header.count) return;
  file.Seek(SlotPosition(header.element_length, index));
  file.Write(Int16Le(static_cast<std::int16_t>(value.size())) + std::string(value));
}

void ArrayDelete(core::System& sys, std::string_view name) {
  if (!ValidName(name)) return;
  const std::string path = ArrayPathOf(name);
  // Made first, so that the deletion finds a file to delete.
  { auto file = sys.files().Open(path, OpenMode::kAppend); }
  sys.files().Kill(path);
}

void ResetEditBuffer(core::System& sys) {
  OverwriteHostFile(sys, kEditCopyPath, ArrayPathOf(sys.state.EditArrayName));
}

}  // namespace arrays
