// Passes 1 to 4: from the source text to the cleaned lines of CProg.

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "compiler/compile_passes.h"
#include "core/util.h"
#include "services/basic_number.h"

namespace compiler {

namespace {

constexpr char kCr = '\r';
constexpr char kLf = '\n';
constexpr char kTab = '\t';

const std::string kNoWord;

bool IsEndProc(const SourceLine& line) {
  return line.Word(1) == kEndWord && line.Word(2) == kProcWord;
}

template <typename Int>
Int RoundedToField(std::string_view text) {
  const double rounded = std::nearbyint(services::SourceVal(text));
  if (std::isnan(rounded)) return 0;
  // Beyond the field the requirement keeps to the field's nearest end, so a
  // width no display can give stays one that no display meets.
  if (rounded >= static_cast<double>(std::numeric_limits<Int>::max())) {
    return std::numeric_limits<Int>::max();
  }
  if (rounded <= static_cast<double>(std::numeric_limits<Int>::min())) {
    return std::numeric_limits<Int>::min();
  }
  return static_cast<Int>(rounded);
}

}  // namespace

SourceLine::SourceLine(std::string text)
    : text_(std::move(text)), words_(text::SplitItems(text_, " ", true)) {}

const std::string& SourceLine::Word(std::size_t n) const {
  return n >= 1 && n <= words_.size() ? words_[n - 1] : kNoWord;
}

text::TokenList SourceLine::Words() const {
  return text::SplitLine(text_, " ", true);
}

std::vector<std::string> Texts(const SourceLines& lines) {
  std::vector<std::string> texts;
  texts.reserve(lines.size());
  for (const SourceLine& line : lines) texts.push_back(line.text());
  return texts;
}

SourceLines LinesOf(const std::vector<std::string>& texts) {
  SourceLines lines;
  lines.reserve(texts.size());
  for (const std::string& text : texts) lines.emplace_back(text);
  return lines;
}

std::vector<std::string> ReadStoredLines(std::string_view bytes) {
  std::vector<std::string> lines;
  std::string line;
  bool pending = false;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == kCr) {
      lines.push_back(std::move(line));
      line.clear();
      pending = false;
      if (i + 1 < bytes.size() && bytes[i + 1] == kLf) ++i;
      continue;
    }
    line.push_back(c);
    pending = true;
  }
  if (pending) lines.push_back(std::move(line));
  return lines;
}

std::string StoredText(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) {
    out += line;
    out += "\r\n";
  }
  return out;
}

std::string StoredText(const SourceLines& lines) {
  std::size_t size = 0;
  for (const SourceLine& line : lines) size += line.text().size() + 2;
  std::string out;
  out.reserve(size);
  for (const SourceLine& line : lines) {
    out += line.text();
    out += "\r\n";
  }
  return out;
}

std::string CleanLine(std::string_view raw) {
  std::string line = core::Trim(text::FirstItem(raw, kCommentSeparator, true));
  std::size_t first = 0;
  while (first < line.size() && line[first] == kTab) ++first;
  std::size_t last = line.size();
  while (last > first && line[last - 1] == kTab) --last;
  return line.substr(first, last - first);
}

Division DivideSource(std::string_view source) {
  Division division;
  bool in_procedure = false;
  std::size_t at = 0;
  // One line at a time: a carriage return ends a line and a line feed
  // directly after it is skipped; the end of the source ends the last line.
  while (at < source.size()) {
    const std::size_t end = std::min(source.find(kCr, at), source.size());
    if (end - at > kMaxSourceLine) {
      division.binary = true;
      return division;
    }
    const std::string_view raw = source.substr(at, end - at);
    at = end;
    if (at < source.size()) {
      ++at;
      if (at < source.size() && source[at] == kLf) ++at;
    }
    std::string text = CleanLine(raw);
    if (text.empty()) continue;
    SourceLine line(std::move(text));
    if (in_procedure) {
      if (IsEndProc(line)) in_procedure = false;
      division.procedures.push_back(std::move(line));
    } else if (line.Word(1) == kProcWord) {
      division.procedures.push_back(std::move(line));
      in_procedure = true;
    } else {
      division.main.push_back(std::move(line));
    }
  }
  return division;
}

SourceLines JoinDivisions(Division division) {
  SourceLines lines = std::move(division.main);
  if (lines.empty() || lines.back().text() != kEndWord) lines.emplace_back(std::string(kEndWord));
  lines.insert(lines.end(), std::make_move_iterator(division.procedures.begin()),
               std::make_move_iterator(division.procedures.end()));
  return lines;
}

SourceLines RewriteProcedures(SourceLines lines) {
  SourceLines out;
  out.reserve(lines.size());
  for (SourceLine& line : lines) {
    const std::string& text = line.text();
    if (text.empty()) continue;
    const std::string& first = line.Word(1);
    if (first == kProcWord) {
      out.emplace_back(std::string(kProcLabelPrefix) +
                       text.substr(std::min(kProcWordCut, text.size())) + ":");
    } else if (first == kCallWord) {
      out.emplace_back(std::string(kProcCallPrefix) +
                       text.substr(std::min(kProcWordCut, text.size())));
    } else if (IsEndProc(line)) {
      out.emplace_back(std::string(kProcReturn));
    } else {
      out.push_back(std::move(line));
    }
  }
  return out;
}

SourceLines SeparateBlockEnds(SourceLines lines) {
  SourceLines out;
  out.reserve(lines.size() + lines.size() / 8);
  bool after_block_end = false;
  for (SourceLine& line : lines) {
    if (line.text().empty()) continue;
    const bool block_end = line.Word(1) == kBlockEndWord;
    // Compiled programs have always carried a noop record between a block's
    // end and a label that follows it directly.
    if (after_block_end && line.Word(1).ends_with(':')) out.emplace_back(std::string(kNoop));
    out.push_back(std::move(line));
    after_block_end = block_end;
  }
  return out;
}

std::string NumberFormat(std::int64_t value) {
  // Formed in place: the compiler formats a number for nearly every line.
  const auto as_unsigned = static_cast<std::uint64_t>(value);
  const std::uint64_t magnitude = value < 0 ? 0 - as_unsigned : as_unsigned;
  char text[24];
  text[0] = value < 0 ? '-' : ' ';
  char* end = std::to_chars(text + 1, text + sizeof text, magnitude).ptr;
  return std::string(text, static_cast<std::size_t>(end - text));
}

std::int16_t RequirementValue16(std::string_view text) {
  return RoundedToField<std::int16_t>(text);
}

std::int32_t RequirementValue32(std::string_view text) {
  return RoundedToField<std::int32_t>(text);
}

}  // namespace compiler
