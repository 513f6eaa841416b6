#pragma once

// Loading a virtual file into the edit buffer and saving the buffer into one.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "arrays/array_files.h"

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

// The buffer holds this many lines; a longer file cannot be edited without
// losing its end on the next save.
inline constexpr std::int32_t kBufferLines = arrays::kEditBufferCount + 1;

// A file's lines as the editor stores them, read up to one line more than the
// buffer holds.
struct FileLines {
  std::vector<std::string> lines;
  [[nodiscard]] bool Fits() const { return lines.size() <= static_cast<std::size_t>(kBufferLines); }
};
[[nodiscard]] FileLines ReadLines(core::System& sys, std::string_view host_path);

// Stores the lines into the buffer from slot 0 on and answers how many there
// are; after n > 0 lines, slot n is made empty.
std::int32_t StoreLines(core::System& sys, const std::vector<std::string>& lines);

// Gives the virtual file leaf of the current directory (made when missing)
// lines 0 .. G as its whole text, each followed by a carriage return, where G
// is the highest line from last_line down whose text is not empty (0 when all
// are). False when the text did not reach the file: a name the store refuses,
// a failed write (the old text stays), or no edit buffer to take the text
// from.
[[nodiscard]] bool SaveLines(core::System& sys, std::string_view leaf, std::int32_t last_line);

}  // namespace editor
