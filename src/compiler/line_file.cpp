/*
 * Builds a work file in one byte buffer with tables of where lines and words start; a line's
 * starts are recorded before its bytes and words are appended, so the following entry marks its
 * end.
 */
#include "compiler/line_file.h"

namespace compiler {

namespace {

constexpr std::string_view kLineEnd = "\r\n";
static_assert(kLineEnd.size() == kLineEndSize);
constexpr char kWordSeparator = ' ';

}  // namespace

void LineFile::AddLine(std::string_view text) {
  lines_.push_back(
      {static_cast<std::uint32_t>(bytes_.size()), static_cast<std::uint32_t>(words_.size())});
  bytes_ += text;
  bytes_ += kLineEnd;
}

void LineFile::Add(std::string_view text) {
  AddLine(text);
  ForEachItem(text, kWordSeparator, [this](std::size_t at, std::size_t size) {
    // Positions count from the line's start, not the buffer's, so AddFrom can copy them to another
    // file unchanged.
    words_.push_back({static_cast<std::uint16_t>(at), static_cast<std::uint16_t>(size)});
  });
}

void LineFile::AddFrom(const LineFile& from, std::size_t i) {
  const Line& source = from.lines_[i];
  AddLine(
      std::string_view(from.bytes_).substr(source.at, from.EndOf(i) - kLineEndSize - source.at));
  const auto first = from.words_.begin() + source.first_word;
  words_.insert(words_.end(), first,
                from.words_.begin() + static_cast<std::ptrdiff_t>(from.WordsEndOf(i)));
}

// Needs at least one line. Both buffers shrink to the line's recorded starts before pop_back
// destroys that record.
void LineFile::DropLast() {
  const Line& line = lines_.back();
  bytes_.resize(line.at);
  words_.resize(line.first_word);
  lines_.pop_back();
}

void LineFile::Clear() {
  bytes_.clear();
  lines_.clear();
  words_.clear();
}

void LineFile::Reserve(std::size_t lines, std::size_t bytes) {
  bytes_.reserve(bytes + kLineEnd.size() * lines);
  lines_.reserve(lines);
  // Most lines are a command and one or two operand words.
  words_.reserve(lines * 3);
}

}  // namespace compiler
