/*
 * Replays terminal output on a grid of cells and reports how the result differs from an intended
 * frame. Feed splits the bytes into escape sequences, line feeds and characters; Csi and Sgr
 * change the cursor, scroll region and current style, and Put writes characters in that style. The
 * state lasts from one Feed to the next, so a frame may be sent as changes to the one before.
 * Input outside the model's repertoire is noted in errors_ and decoding goes on; Differences adds
 * those notes to its report.
 */
#include "vt_model.h"

#include <algorithm>
#include <sstream>

#include "support/bytes.h"

namespace terminal_test {

using terminal::ColourDepth;
using terminal::Style;
using terminal::TermCell;
using terminal::TermColour;

namespace {

// Splits at semicolons, with an empty field counted as 0: "5;" gives 5 and 0, ";5" gives 0 and 5,
// and an empty text gives no numbers at all. Sgr relies on that last case to recognise a bare
// reset.
std::vector<int> Numbers(std::string_view params) {
  std::vector<int> numbers;
  int value = 0;
  bool any = false;
  for (const char c : params) {
    if (c == ';') {
      numbers.push_back(any ? value : 0);
      value = 0;
      any = false;
    } else {
      value = value * 10 + (c - '0');
      any = true;
    }
  }
  if (any || !params.empty()) numbers.push_back(any ? value : 0);
  return numbers;
}

using test_support::Printable;

std::string Describe(const TermCell& cell) {
  // std::hex stays in force for the whole stream, so the colour values come out in hexadecimal as
  // well.
  std::ostringstream text;
  text << "U+" << std::hex << static_cast<unsigned>(cell.glyph) << " fg("
       << static_cast<int>(cell.style.fg.kind) << ":" << cell.style.fg.value << ") bg("
       << static_cast<int>(cell.style.bg.kind) << ":" << cell.style.bg.value << ")"
       << (cell.style.blink ? " blink" : "");
  return text.str();
}

}  // namespace

// Margins are zero-based and inclusive; the region starts as the whole screen, 0 to 24 for a
// height of 25.
VtModel::VtModel(int width, int height, ColourDepth depth)
    : width_(width),
      height_(height),
      depth_(depth),
      cells_(static_cast<std::size_t>(width) * height),
      bottom_(height - 1) {}

void VtModel::Feed(std::string_view input) {
  // What the last call left unfinished goes in front, so a sequence cut at any byte decodes as if
  // it had arrived whole.
  std::string bytes = partial_ + std::string(input);
  partial_.clear();
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c == 0x1b) {
      if (i + 1 >= bytes.size()) {
        partial_ = bytes.substr(i);
        return;
      }
      if (bytes[i + 1] != '[') {
        errors_.push_back("unknown escape " + Printable(bytes.substr(i, 2)));
        i += 2;
        continue;
      }
      // Parameter bytes are 0x30 to 0x3F; the first byte outside that range ends the sequence and
      // selects the command.
      std::size_t j = i + 2;
      while (j < bytes.size() && static_cast<unsigned char>(bytes[j]) >= 0x30 &&
             static_cast<unsigned char>(bytes[j]) <= 0x3F) {
        ++j;
      }
      if (j >= bytes.size()) {
        partial_ = bytes.substr(i);
        return;
      }
      Csi(std::string_view(bytes).substr(i + 2, j - i - 2), bytes[j]);
      i = j + 1;
    } else if (c == '\n') {
      LineFeed();
      ++i;
    } else if (c < 0x20 || c == 0x7F) {
      errors_.push_back("control byte " + Printable(bytes.substr(i, 1)));
      ++i;
    } else {
      // The lead byte gives the length and the high bits of the code point; each further byte adds
      // six. E2 95 94 becomes 2, then 0x95, then U+2554.
      std::size_t length = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
      if (i + length > bytes.size()) {
        partial_ = bytes.substr(i);
        return;
      }
      char32_t cp = length == 1   ? c
                    : length == 2 ? (c & 0x1F)
                    : length == 3 ? (c & 0x0F)
                                  : (c & 0x07);
      for (std::size_t k = 1; k < length; ++k)
        cp = (cp << 6) | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
      Put(cp);
      i += length;
    }
  }
}

void VtModel::Csi(std::string_view params, char final_byte) {
  const std::vector<int> n = Numbers(params);
  // A missing or zero parameter takes the fallback, so a bare H goes to the top left corner.
  auto arg = [&](std::size_t index, int fallback) {
    return index < n.size() && n[index] > 0 ? n[index] : fallback;
  };
  if (!params.empty() && params[0] == '?') {
    if (params == "?25" && final_byte == 'h') {
      cursor_visible_ = true;
    } else if (params == "?25" && final_byte == 'l') {
      cursor_visible_ = false;
    } else {
      errors_.push_back("unknown private mode " + std::string(params) + final_byte);
    }
    return;
  }
  switch (final_byte) {
    case 'H':
      // Positions arrive counted from 1: "3;17" is row 2, column 16 here.
      row_ = std::clamp(arg(0, 1) - 1, 0, height_ - 1);
      column_ = std::clamp(arg(1, 1) - 1, 0, width_ - 1);
      pending_wrap_ = false;
      return;
    case 'm':
      Sgr(params);
      return;
    case 'r':
      top_ = arg(0, 1) - 1;
      bottom_ = arg(1, height_) - 1;
      // Setting the margins also homes the cursor, so the sender has to position it again
      // afterwards.
      row_ = column_ = 0;
      pending_wrap_ = false;
      return;
    case 'J':
      if (arg(0, 0) != 2) break;
      // Erased cells take the current background but no other part of the style; the cursor stays
      // where it is.
      std::fill(cells_.begin(), cells_.end(), TermCell{U' ', Style{{}, style_.bg, false}});
      return;
    default:
      break;
  }
  errors_.push_back("unknown CSI " + std::string(params) + final_byte);
}

void VtModel::Sgr(std::string_view params) {
  const std::vector<int> n = Numbers(params);
  if (n.empty()) {
    style_ = Style{};
    bold_ = false;
    return;
  }
  for (std::size_t i = 0; i < n.size(); ++i) {
    const int v = n[i];
    if (v == 0) {
      style_ = Style{};
      bold_ = false;
    } else if (v == 1) {
      // Bold is kept apart from style_ and applied in Put, so its order relative to the colour
      // does not matter.
      bold_ = true;
    } else if (v == 5) {
      style_.blink = true;
    } else if (v >= 30 && v <= 37) {
      style_.fg = {TermColour::Kind::kAnsi, static_cast<std::uint32_t>(v - 30)};
    } else if (v == 39) {
      style_.fg = {};
    } else if (v >= 40 && v <= 47) {
      style_.bg = {TermColour::Kind::kAnsi, static_cast<std::uint32_t>(v - 40)};
    } else if (v == 49) {
      style_.bg = {};
    } else if (v >= 90 && v <= 97 && depth_ >= ColourDepth::kAnsi16) {
      // The bright colours follow the eight dark ones: 93 becomes 11.
      style_.fg = {TermColour::Kind::kAnsi, static_cast<std::uint32_t>(v - 90 + 8)};
    } else if (v >= 100 && v <= 107 && depth_ >= ColourDepth::kAnsi16) {
      style_.bg = {TermColour::Kind::kAnsi, static_cast<std::uint32_t>(v - 100 + 8)};
    } else if ((v == 38 || v == 48) && i + 2 < n.size() && n[i + 1] == 5 &&
               depth_ >= ColourDepth::kIndexed256) {
      (v == 38 ? style_.fg : style_.bg) = {TermColour::Kind::kIndexed,
                                           static_cast<std::uint32_t>(n[i + 2])};
      // Skips the colour's own numbers, which would otherwise be read as further SGR codes.
      i += 2;
    } else if ((v == 38 || v == 48) && i + 4 < n.size() && n[i + 1] == 2 &&
               depth_ == ColourDepth::kTrueColour) {
      const auto rgb = static_cast<std::uint32_t>(n[i + 2] << 16 | n[i + 3] << 8 | n[i + 4]);
      (v == 38 ? style_.fg : style_.bg) = {TermColour::Kind::kRgb, rgb};
      i += 4;
    } else {
      errors_.push_back("unknown SGR " + std::to_string(v));
    }
  }
}

void VtModel::Put(char32_t glyph) {
  // A glyph in the last column leaves the cursor there, and only the next glyph wraps. The bottom
  // right cell can thus be filled without scrolling the screen.
  if (pending_wrap_) {
    column_ = 0;
    LineFeed();
  }
  Style shown = style_;
  // An 8-colour terminal shows bold dark colours as the bright ones.
  if (bold_ && shown.fg.kind == TermColour::Kind::kAnsi && shown.fg.value < 8) shown.fg.value += 8;
  cells_[row_ * width_ + column_] = TermCell{glyph, shown};
  if (column_ == width_ - 1) {
    pending_wrap_ = true;
  } else {
    ++column_;
  }
}

void VtModel::LineFeed() {
  pending_wrap_ = false;
  // Only the bottom margin scrolls; elsewhere the cursor moves down, stopping at the last row. The
  // column is kept, as a line feed implies no carriage return.
  if (row_ != bottom_) {
    row_ = std::min(row_ + 1, height_ - 1);
    return;
  }
  // Going downwards copies each row before it is overwritten. Rows outside the margins stay put.
  for (int r = top_; r < bottom_; ++r) {
    std::copy_n(cells_.begin() + (r + 1) * width_, width_, cells_.begin() + r * width_);
  }
  std::fill_n(cells_.begin() + bottom_ * width_, width_,
              TermCell{U' ', Style{{}, style_.bg, false}});
}

std::string VtModel::Differences(const terminal::Frame& frame) const {
  std::string out;
  int shown = 0;
  for (int r = 0; r < height_; ++r) {
    for (int c = 0; c < width_; ++c) {
      if (at(r, c) == frame.at(r, c)) continue;
      // Counts every differing cell but describes only the first five, to keep a failure readable.
      if (++shown > 5) continue;
      out += "cell " + std::to_string(r) + "," + std::to_string(c) + ": terminal " +
             Describe(at(r, c)) + ", frame " + Describe(frame.at(r, c)) + "\n";
    }
  }
  if (shown > 5) out += "... " + std::to_string(shown) + " cells differ\n";
  if (frame.cursor_visible != cursor_visible_) out += "cursor visibility differs\n";
  // A hidden cursor may be anywhere, so its position counts only when the frame shows it.
  if (frame.cursor_visible && (frame.cursor_row != row_ || frame.cursor_column != column_)) {
    out += "cursor at " + std::to_string(row_) + "," + std::to_string(column_) + ", frame wants " +
           std::to_string(frame.cursor_row) + "," + std::to_string(frame.cursor_column) + "\n";
  }
  // Errors pile up over all feeds, so an empty result means that the screen matches and nothing
  // sent so far was unknown.
  for (const std::string& error : errors_) out += error + "\n";
  return out;
}

}  // namespace terminal_test
