#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tools {

// Where the source text goes as it is made.
class SourceTextSink {
 public:
  virtual void Text(std::string_view text) = 0;  // more of the current line
  virtual void LineEnd() = 0;                    // the current line is complete

 protected:
  ~SourceTextSink() = default;
};

// The BASIC assignments that rebuild bytes in the string variable `variable`:
// V = "..." then V = V + "..." lines, each byte as two upper-case hex digits,
// a line closed before it would reach `width` characters. No bytes give the
// single line V = "". The bytes may come in any number of pieces; only the
// current line's length is kept, so the text can be as long as it likes.
class SourceTextEncoder {
 public:
  // Starts the first line.
  SourceTextEncoder(std::string_view variable, int width, SourceTextSink& sink);

  void Add(std::span<const std::uint8_t> code);
  // Closes the last line.
  void Finish();

 private:
  std::string next_start_;  // V = V + "
  std::size_t limit_;
  std::size_t line_length_;
  SourceTextSink& sink_;
};

}  // namespace tools
