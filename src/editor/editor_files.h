#pragma once

// Loading a virtual file into the edit buffer and saving the buffer into one.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace core {
class System;
}

namespace editor {

// Saved lines end with a carriage return and nothing else.
inline constexpr char kLineEnd = '\r';
inline constexpr char kLineFeed = '\n';
// Content host files are read in pieces of this size.
inline constexpr std::size_t kReadPiece = 4096;

// Cuts a file's bytes into the editor's lines as they arrive in pieces: a
// line ends at a carriage return, and a line feed right after it is skipped
// (also when the two fall into different pieces). The last line needs no end.
// A line longer than a buffer line is handed on as several lines of at most
// 80 characters, so that none of it is lost.
class LineSplitter {
 public:
  using LineSink = std::function<void(std::string_view line)>;
  explicit LineSplitter(LineSink sink) : sink_(std::move(sink)) {}

  void Feed(std::string_view bytes);
  // Hands on the last line, unless the bytes ended with a line end.
  void Finish();

 private:
  void Emit();

  LineSink sink_;
  std::string line_;
  bool open_ = false;          // bytes of a line arrived since the last end
  bool after_return_ = false;  // the last byte seen was a carriage return
};

// Reads the content host file into the buffer from slot 0 on and answers the
// number of lines stored; after n > 0 lines, slot n is made empty.
[[nodiscard]] std::int32_t LoadLines(core::System& sys, std::string_view host_path);

// The highest line from last_line down whose text is not empty; 0 when all
// are.
[[nodiscard]] std::int32_t LastFilledLine(core::System& sys, std::int32_t last_line);

// Writes lines 0 .. LastFilledLine(last_line) into the virtual file leaf of
// the current directory (made when missing, emptied first), each followed by
// a carriage return. False, and nothing written, when the file cannot be
// opened (a refused name) or there is no edit buffer to take the text from.
[[nodiscard]] bool SaveLines(core::System& sys, std::string_view leaf, std::int32_t last_line);

}  // namespace editor
