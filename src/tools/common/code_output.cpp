#include "tools/common/code_output.h"

#include <unistd.h>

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

bool ReplaceFileWhole(const std::string& name, std::string_view bytes) {
  namespace fs = std::filesystem;
  // Beside the target, so that the rename stays on its file system; named by
  // the process, so that two runs never write into one new file.
  const std::string fresh = name + "." + std::to_string(::getpid()) + ".new";
  std::FILE* out = std::fopen(fresh.c_str(), "wb");
  if (out == nullptr) return false;
  // fwrite only fills the stream's buffer: the flush and the close say
  // whether the bytes reached the disk.
  bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  written = std::fflush(out) == 0 && written;
  written = std::fclose(out) == 0 && written;
  std::error_code error;
  if (written) fs::rename(fresh, name, error);
  if (!written || error) {
    fs::remove(fresh, error);
    return false;
  }
  return true;
}

bool WriteRawFile(const std::string& name, std::span<const std::uint8_t> bytes) {
  return ReplaceFileWhole(
      name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

bool WriteTextLines(const std::string& name, std::span<const std::string> lines) {
  std::string text;
  for (const std::string& line : lines) {
    text += line;
    text += kLineEnd;
  }
  return ReplaceFileWhole(name, text);
}

}  // namespace tools
