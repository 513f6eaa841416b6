#include "tools/common/code_output.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace tools {

namespace {

constexpr std::string_view kHexDigits = "0123456789ABCDEF";
constexpr std::string_view kLineEnd = "\r\n";

}  // namespace

std::vector<std::string> BuildSourceLines(std::span<const std::uint8_t> code,
                                          std::string_view variable, int width) {
  std::vector<std::string> lines;
  const std::string first_start = std::string(variable) + " = \"";
  const std::string next_start = std::string(variable) + " = " + std::string(variable) + " + \"";
  std::string current = first_start;
  const std::size_t limit = width < 0 ? 0 : static_cast<std::size_t>(width);
  for (const std::uint8_t byte : code) {
    if (current.size() + 2 >= limit) {
      current += '"';
      lines.push_back(std::move(current));
      current = next_start;
    }
    current += kHexDigits[byte >> 4];
    current += kHexDigits[byte & 0x0F];
  }
  current += '"';
  lines.push_back(std::move(current));
  return lines;
}

bool FileIsPresent(const std::string& name) {
  std::error_code error;
  return std::filesystem::is_regular_file(name, error);
}

std::optional<std::string> ReadWholeText(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return text;
}

std::optional<Bytes> ReadWholeFile(const std::string& name) {
  const std::optional<std::string> text = ReadWholeText(name);
  if (!text) return std::nullopt;
  return Bytes(text->begin(), text->end());
}

bool WriteRawFile(const std::string& name, std::span<const std::uint8_t> bytes) {
  std::FILE* out = std::fopen(name.c_str(), "wb");
  if (out == nullptr) return false;
  // An empty span may hold a null pointer, which fwrite must not be given.
  const bool written =
      bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  return std::fclose(out) == 0 && written;
}

bool WriteTextLines(const std::string& name, std::span<const std::string> lines) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  for (const std::string& line : lines) {
    out << line << kLineEnd;
  }
  out.close();
  return !out.fail();
}

}  // namespace tools
