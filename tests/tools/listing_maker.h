#pragma once

// A listing of any size with every shape the converter meets, the same bytes
// on every run and machine: assembler lines with words of every length,
// relocation markers, tabs, lower-case digits and comments, lines that do not
// count, every kind of line end, and now and then a very long line, so that a
// reader that takes the file in pieces is split inside lines, words and line
// ends.

#include <cstdint>
#include <string>
#include <string_view>

namespace tool_test {

class ListingMaker {
 public:
  explicit ListingMaker(std::uint64_t seed) : state_(seed) {}

  std::string Make(std::size_t size) {
    std::string listing;
    while (listing.size() < size) {
      AppendLine(listing);
      AppendLineEnd(listing);
    }
    return listing;
  }

 private:
  // A 64-bit linear congruential step (Knuth's MMIX constants): fixed
  // everywhere, unlike the standard library's distributions.
  std::uint32_t Next() {
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<std::uint32_t>(state_ >> 33);
  }
  std::uint32_t Below(std::uint32_t n) { return Next() % n; }

  void AppendHex(std::string& out, int digits, bool lower) {
    constexpr std::string_view kUpper = "0123456789ABCDEF";
    constexpr std::string_view kLower = "0123456789abcdef";
    for (int i = 0; i < digits; ++i) out += (lower ? kLower : kUpper)[Below(16)];
  }

  void AppendWord(std::string& out) {
    static constexpr int kLengths[] = {2, 2, 2, 2, 4, 4, 8, 1, 3, 5, 6, 9};
    // One draw per statement: the order of a call's arguments is the
    // compiler's choice, and the recorded listings drew the case first.
    const bool lower = Below(8) == 0;
    const int digits = kLengths[Below(sizeof kLengths / sizeof kLengths[0])];
    AppendHex(out, digits, lower);
    static constexpr std::string_view kMarkers[] = {"r", "e", "s", "+", "]", "[", "R", "x"};
    if (Below(6) == 0) out += kMarkers[Below(sizeof kMarkers / sizeof kMarkers[0])];
  }

  void AppendCodeField(std::string& out, int words) {
    for (int i = 0; i < words; ++i) {
      if (i > 0) out += Below(10) == 0 ? '\t' : ' ';
      AppendWord(out);
    }
  }

  void AppendLine(std::string& out) {
    std::string number = std::to_string(++line_number_);
    if (number.size() < 6) number.insert(0, 6 - number.size(), ' ');
    switch (Below(20)) {
      case 0:
        out += "Turbo Assembler\t Version 4.1\t    04/01/04 12:00:00\t    Page 1";
        return;
      case 1:
        return;  // an empty line
      case 2:
        out += number + "\t\t\t     ; a comment line";
        return;
      case 3:
        out += number + "      " + "    " + "  ";  // blank address: no code
        AppendCodeField(out, 3);
        return;
      case 4:  // short lines around the 18-character edge
        out += std::string(number + "      0000  C3 90").substr(0, 16 + Below(6));
        return;
      case 5:
        out += number + "      01G0  ";  // address not hexadecimal
        AppendCodeField(out, 2);
        return;
      case 6:  // a very long code field, one blank between words
        out += number + "      FFFF  ";
        AppendCodeField(out, 200 + static_cast<int>(Below(8000)));
        return;
      case 7:  // bytes no listing holds, in the field and after it
        out += number + "      0010  ";
        out += std::string("\0\x80\xFF\xE4 ", 5);
        AppendCodeField(out, 2);
        out += std::string("  \x01\xC8", 4);
        return;
      default:
        break;
    }
    out += number + "      ";
    AppendHex(out, 4, Below(10) == 0);
    out += "  ";
    AppendCodeField(out, 1 + static_cast<int>(Below(5)));
    static constexpr std::string_view kEnds[] = {"\t\t     mov ax, bx", "  ; two blanks end it",
                                                 " \tinc ax", "\t\tdb 'AB CD'", ""};
    out += kEnds[Below(sizeof kEnds / sizeof kEnds[0])];
  }

  void AppendLineEnd(std::string& out) {
    static constexpr std::string_view kLineEnds[] = {"\r\n", "\r\n", "\r\n", "\n", "\r", "\r\r\n"};
    out += kLineEnds[Below(sizeof kLineEnds / sizeof kLineEnds[0])];
  }

  std::uint64_t state_;
  int line_number_ = 0;
};

}  // namespace tool_test
