#include "tools/codepick/listing.h"

#include <cctype>

namespace codepick {

namespace {

// The listing's column layout: the address in columns 13-16, the code field
// from column 19 on.
constexpr std::size_t kAddressColumn = 12;
constexpr std::size_t kAddressWidth = 4;
constexpr std::size_t kCodeColumn = 18;
constexpr std::size_t kLongestWord = 8;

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

void LineCodeScanner::Add(char raw, tools::Bytes& code) {
  if (!in_field_) {
    if (column_ < kCodeColumn) {
      if (column_ >= kAddressColumn && column_ < kAddressColumn + kAddressWidth &&
          !IsHexDigit(raw)) {
        address_is_hex_ = false;
      }
      ++column_;
      return;
    }
    in_field_ = true;
  }
  if (!address_is_hex_ || field_ended_) return;
  const char c = raw == '\t' ? ' ' : Upper(raw);
  if (c == ' ' && previous_ == ' ') {
    field_ended_ = true;  // the word before the first blank is already done
    return;
  }
  previous_ = c;
  if (c == ' ') {
    EndWord(code);
  } else if (IsHexDigit(c)) {
    // Relocation markers, brackets and plus signs between the digits go, so
    // the digits around them make one word.
    if (word_length_ < kLongestWord) word_[word_length_] = c;
    if (word_length_ <= kLongestWord) ++word_length_;
  }
}

void LineCodeScanner::EndWord(tools::Bytes& code) {
  if (word_length_ <= kLongestWord) AppendWord(std::string_view(word_.data(), word_length_), code);
  word_length_ = 0;
}

void LineCodeScanner::End(tools::Bytes& code) {
  if (in_field_ && address_is_hex_) EndWord(code);
  *this = LineCodeScanner();
}

void PickLineCode(std::string_view line, tools::Bytes& code) {
  LineCodeScanner scanner;
  for (const char c : line) scanner.Add(c, code);
  scanner.End(code);
}

void ListingReader::Feed(std::string_view piece, tools::Bytes& code) {
  for (const char c : piece) {
    // The LF of a CR LF ends an empty line after the CR's: an empty line has
    // no code, so the pair needs no tracking across pieces.
    if (c == '\r' || c == '\n') {
      line_.End(code);
    } else {
      line_.Add(c, code);
    }
  }
}

void ListingReader::Finish(tools::Bytes& code) {
  line_.End(code);
}

tools::Bytes ConvertListing(std::string_view listing) {
  tools::Bytes code;
  ListingReader reader;
  reader.Feed(listing, code);
  reader.Finish(code);
  return code;
}

}  // namespace codepick
