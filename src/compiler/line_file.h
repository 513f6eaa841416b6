#pragma once

// The lines of one of the compiler's work files, held as the file holds them:
// one buffer of every line followed by CR LF, and where each line and each of
// its words stand in it. A pass adds lines to the next pass's file and reads
// its own through views, so a long source costs a few growing buffers per
// pass rather than a string or two per line and word.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace compiler {

// Longer items are cut to this many bytes, and a walk ends once this many
// items are closed: the limits of a split line's stored form.
inline constexpr std::size_t kMaxItemBytes = 255;
inline constexpr int kMaxClosedItemCount = 128;
// Every line of a work file ends with CR LF.
inline constexpr std::size_t kLineEndSize = 2;

// The items of text split at separator with double quotes kept and grouping,
// as text::SplitItems(text, separator, true) gives them: on_item(at, size)
// for each, in order, where at and size place the item in text. A separator
// at the very end is dropped, two in a row give an empty item, and an empty
// text is one empty item.
template <typename OnItem>
void ForEachItem(std::string_view text, char separator, OnItem on_item) {
  const auto emit = [&on_item](std::size_t at, std::size_t size) {
    on_item(at, size < kMaxItemBytes ? size : kMaxItemBytes);
  };
  std::size_t start = 0;
  std::size_t end = text.size();
  int closed = 0;
  bool in_quotes = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') {
      in_quotes = !in_quotes;
    } else if (c == separator && !in_quotes) {
      if (i + 1 == text.size()) {
        end = i;
        break;
      }
      emit(start, i - start);
      start = i + 1;
      if (++closed == kMaxClosedItemCount) {
        on_item(start, 0);
        return;
      }
    }
  }
  emit(start, end - start);
}

class LineFile;

// One line of a LineFile and its words; valid while the file is unchanged.
class LineView {
 public:
  [[nodiscard]] std::string_view text() const { return text_; }
  // Word n, counting from 1; the empty text past the last word.
  [[nodiscard]] std::string_view Word(std::size_t n) const;
  [[nodiscard]] std::size_t WordCount() const { return word_count_; }

 private:
  friend class LineFile;
  struct Span {
    std::uint16_t at;
    std::uint16_t size;
  };
  LineView(std::string_view text, const Span* words, std::size_t word_count)
      : text_(text), words_(words), word_count_(word_count) {}

  std::string_view text_;
  const Span* words_;
  std::size_t word_count_;
};

class LineFile {
 public:
  // Adds a line, split at single blanks into words (quoted text one word with
  // its quotes). The line holds no carriage return of its own, and is short:
  // a source line holds at most 128 characters.
  void Add(std::string_view text);
  // Adds line i of another file, with the words found there.
  void AddFrom(const LineFile& from, std::size_t i);
  // Takes the last line back out.
  void DropLast();
  void Clear();
  // Room for about this many lines of this many bytes in all.
  void Reserve(std::size_t lines, std::size_t bytes);

  [[nodiscard]] std::size_t size() const { return lines_.size(); }
  [[nodiscard]] bool empty() const { return lines_.empty(); }
  [[nodiscard]] LineView operator[](std::size_t i) const;
  [[nodiscard]] LineView back() const { return (*this)[lines_.size() - 1]; }
  // The file's bytes: every line followed by CR LF.
  [[nodiscard]] const std::string& bytes() const { return bytes_; }

 private:
  using Span = LineView::Span;
  // Where a line and its words begin; each ends where the next line's begin
  // (the line's text two bytes before, ahead of its CR LF), the last at the
  // end of the file. Eight bytes a line rather than sixteen: a long source
  // holds tens of thousands of lines, and every page they fill is a fresh
  // one to fault in.
  struct Line {
    std::uint32_t at;
    std::uint32_t first_word;
  };
  void AddLine(std::string_view text);
  [[nodiscard]] std::size_t EndOf(std::size_t i) const {
    return i + 1 < lines_.size() ? lines_[i + 1].at : bytes_.size();
  }
  [[nodiscard]] std::size_t WordsEndOf(std::size_t i) const {
    return i + 1 < lines_.size() ? lines_[i + 1].first_word : words_.size();
  }

  std::string bytes_;
  std::vector<Line> lines_;
  // Every line's words, line after line, placed from the line's start.
  std::vector<Span> words_;
};

// Both are called for every line and word of every pass: inline.
inline std::string_view LineView::Word(std::size_t n) const {
  if (n < 1 || n > word_count_) return {};
  const Span& word = words_[n - 1];
  return std::string_view(text_.data() + word.at, word.size);
}

inline LineView LineFile::operator[](std::size_t i) const {
  const Line& line = lines_[i];
  return LineView(std::string_view(bytes_.data() + line.at, EndOf(i) - kLineEndSize - line.at),
                  words_.data() + line.first_word, WordsEndOf(i) - line.first_word);
}

}  // namespace compiler
