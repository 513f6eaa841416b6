#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "tools/common/code_output.h"

namespace codepick {

// True when every character, upper-cased, is 0-9 or A-F; the empty text too.
[[nodiscard]] bool IsHexText(std::string_view text);

// The code of one listing line, read a character at a time: the line counts
// only when columns 13 to 16 hold a hexadecimal address and it is longer than
// 18 characters; the code field after column 18 ends at two blanks in a row.
// Holds no more than one word of the field, however long the line.
class LineCodeScanner {
 public:
  // Appends to `code` the bytes of each word the character completes.
  void Add(char raw, tools::Bytes& code);
  // The line is complete: its last word's bytes go to `code`, and the
  // scanner is ready for the next line.
  void End(tools::Bytes& code);

 private:
  void EndWord(tools::Bytes& code);

  std::size_t column_ = 0;  // characters before the code field seen so far
  bool in_field_ = false;   // the line is longer than 18 characters
  bool address_is_hex_ = true;
  bool field_ended_ = false;
  char previous_ = '\0';
  // A word longer than 8 digits is no code, so more of it is never kept.
  std::array<char, 8> word_{};
  std::size_t word_length_ = 0;  // up to 9, for "longer than 8"
};

// Appends the code bytes printed on one listing line (LineCodeScanner).
void PickLineCode(std::string_view line, tools::Bytes& code);

// A listing read as it comes, in pieces of any size; lines end at CR LF, LF
// or CR, and a line end may be split between pieces.
class ListingReader {
 public:
  // Appends the code of the listing's next piece to `code`.
  void Feed(std::string_view piece, tools::Bytes& code);
  // The listing has ended: the code of a last line without a line end.
  void Finish(tools::Bytes& code);

 private:
  LineCodeScanner line_;
};

// The code of a whole listing, lines ended by CR LF, LF or CR.
[[nodiscard]] tools::Bytes ConvertListing(std::string_view listing);

}  // namespace codepick
