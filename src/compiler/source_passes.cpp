// Passes 1 to 4: from the source text to the cleaned lines of CProg.

#include <cctype>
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

bool IsEndProc(std::string_view line) {
  const text::TokenList words = LineWords(line);
  return text::GetItem(words, 1) == kEndWord && text::GetItem(words, 2) == kProcWord;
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

text::TokenList LineWords(std::string_view line) {
  return text::SplitLine(line, " ", true);
}

std::string FirstWord(std::string_view line) {
  return text::GetItem(LineWords(line), 1);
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

std::string CleanLine(std::string_view raw) {
  std::string line = core::Trim(text::GetItem(text::SplitLine(raw, kCommentSeparator, true), 1));
  std::size_t first = 0;
  while (first < line.size() && line[first] == kTab) ++first;
  std::size_t last = line.size();
  while (last > first && line[last - 1] == kTab) --last;
  return line.substr(first, last - first);
}

Division DivideSource(std::string_view source) {
  Division division;
  bool in_procedure = false;
  std::string raw;
  std::size_t at = 0;
  // One line at a time: a carriage return ends a line and a line feed
  // directly after it is skipped; the end of the source ends the last line.
  while (at < source.size()) {
    raw.clear();
    while (at < source.size() && source[at] != kCr) {
      raw.push_back(source[at++]);
      if (raw.size() > kMaxSourceLine) {
        division.binary = true;
        return division;
      }
    }
    if (at < source.size()) {
      ++at;
      if (at < source.size() && source[at] == kLf) ++at;
    }
    const std::string line = CleanLine(raw);
    if (line.empty()) continue;
    if (in_procedure) {
      division.procedures.push_back(line);
      if (IsEndProc(line)) in_procedure = false;
    } else if (FirstWord(line) == kProcWord) {
      division.procedures.push_back(line);
      in_procedure = true;
    } else {
      division.main.push_back(line);
    }
  }
  return division;
}

std::vector<std::string> JoinDivisions(const Division& division) {
  std::vector<std::string> lines = division.main;
  if (lines.empty() || lines.back() != kEndWord) lines.emplace_back(kEndWord);
  lines.insert(lines.end(), division.procedures.begin(), division.procedures.end());
  return lines;
}

std::vector<std::string> RewriteProcedures(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  out.reserve(lines.size());
  for (const std::string& line : lines) {
    if (line.empty()) continue;
    const std::string rest = line.substr(std::min(kProcWordCut, line.size()));
    const std::string first = FirstWord(line);
    if (first == kProcWord) {
      out.push_back(std::string(kProcLabelPrefix) + rest + ":");
    } else if (first == kCallWord) {
      out.push_back(std::string(kProcCallPrefix) + rest);
    } else if (IsEndProc(line)) {
      out.emplace_back(kProcReturn);
    } else {
      out.push_back(line);
    }
  }
  return out;
}

std::vector<std::string> SeparateBlockEnds(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  out.reserve(lines.size());
  bool after_block_end = false;
  for (const std::string& line : lines) {
    if (line.empty()) continue;
    const std::string first = FirstWord(line);
    // Compiled programs have always carried a noop record between a block's
    // end and a label that follows it directly.
    if (after_block_end && first.ends_with(':')) out.emplace_back(kNoop);
    out.push_back(line);
    after_block_end = first == kBlockEndWord;
  }
  return out;
}

std::string NumberFormat(std::int64_t value) {
  return (value < 0 ? "-" : " ") + std::to_string(value < 0 ? -value : value);
}

std::int16_t RequirementValue16(std::string_view text) {
  return RoundedToField<std::int16_t>(text);
}

std::int32_t RequirementValue32(std::string_view text) {
  return RoundedToField<std::int32_t>(text);
}

}  // namespace compiler
