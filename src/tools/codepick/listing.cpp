#include "tools/codepick/listing.h"

#include <cctype>

namespace codepick {

namespace {

// The listing's column layout: the address in columns 13-16, the code field
// from column 19 on.
constexpr std::size_t kAddressColumn = 12;
constexpr std::size_t kAddressWidth = 4;
constexpr std::size_t kCodeColumn = 18;

char Upper(char c) {
  return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

bool IsHexDigit(char c) {
  const char upper = Upper(c);
  return (upper >= '0' && upper <= '9') || (upper >= 'A' && upper <= 'F');
}

std::uint8_t HexByte(std::string_view two) {
  const auto digit = [](char c) {
    return static_cast<std::uint8_t>(c <= '9' ? c - '0' : c - 'A' + 10);
  };
  return static_cast<std::uint8_t>(digit(two[0]) << 4 | digit(two[1]));
}

// A word of 2, 4 or 8 digits is a byte, a 16-bit or a 32-bit value, stored
// low byte first; other lengths are no code.
void AppendWord(std::string_view word, tools::Bytes& code) {
  if (word.size() != 2 && word.size() != 4 && word.size() != 8) return;
  for (std::size_t at = word.size(); at >= 2; at -= 2)
    code.push_back(HexByte(word.substr(at - 2, 2)));
}

}  // namespace

bool IsHexText(std::string_view text) {
  for (const char c : text) {
    if (!IsHexDigit(c)) return false;
  }
  return true;
}

void PickLineCode(std::string_view line, tools::Bytes& code) {
  if (line.size() <= kCodeColumn) return;
  if (!IsHexText(line.substr(kAddressColumn, kAddressWidth))) return;
  std::string kept;
  char previous = '\0';
  for (const char raw : line.substr(kCodeColumn)) {
    const char c = raw == '\t' ? ' ' : Upper(raw);
    if (c == ' ' && previous == ' ') break;
    previous = c;
    // Relocation markers, brackets and plus signs between the words go.
    if (c == ' ' || IsHexDigit(c)) kept += c;
  }
  kept += ' ';
  std::size_t start = 0;
  for (std::size_t at = 0; at < kept.size(); ++at) {
    if (kept[at] != ' ') continue;
    AppendWord(std::string_view(kept).substr(start, at - start), code);
    start = at + 1;
  }
}

tools::Bytes ConvertListing(std::string_view listing) {
  tools::Bytes code;
  std::size_t start = 0;
  while (start < listing.size()) {
    std::size_t end = listing.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = listing.size();
    PickLineCode(listing.substr(start, end - start), code);
    start = end;
    if (start < listing.size() && listing[start] == '\r') ++start;
    if (start < listing.size() && listing[start] == '\n') ++start;
  }
  return code;
}

}  // namespace codepick
