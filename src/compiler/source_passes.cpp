// Passes 1 to 4: from the source text to the cleaned lines of CProg.

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "compiler/compile_passes.h"
#include "services/basic_number.h"

namespace compiler {

namespace {

constexpr char kCr = '\r';
constexpr char kLf = '\n';
constexpr char kTab = '\t';
constexpr char kBlank = ' ';
constexpr char kQuote = '"';
constexpr char kSlash = '/';

bool IsEndProc(const LineView& line) {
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

// The part of a raw line that holds "//" before its comment, as the first
// item of the line split at "//" with quotes kept: a "/" outside quotes that
// does not start a comment is dropped.
void AppendBeforeComment(std::string_view raw, std::string& out) {
  bool in_quotes = false;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    const char c = raw[i];
    if (c == kSlash && !in_quotes) {
      if (i + 1 < raw.size() && raw[i + 1] == kSlash) return;
      continue;
    }
    if (c == kQuote) in_quotes = !in_quotes;
    if (out.size() < kMaxItemBytes) out.push_back(c);
  }
}

}  // namespace

std::vector<std::string> Texts(const LineFile& lines) {
  std::vector<std::string> texts;
  texts.reserve(lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) texts.emplace_back(lines[i].text());
  return texts;
}

LineFile LinesOf(const std::vector<std::string>& texts) {
  LineFile lines;
  for (const std::string& text : texts) lines.Add(text);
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

std::string_view CleanLineInto(std::string_view raw, std::string& out) {
  std::string_view line;
  if (raw.find(kCommentSeparator) == std::string_view::npos) {
    // Without a comment the line is the raw text as it stands: no copy.
    line = raw.substr(0, std::min(raw.size(), kMaxItemBytes));
  } else {
    out.clear();
    AppendBeforeComment(raw, out);
    line = out;
  }
  const std::size_t first_blank = line.find_first_not_of(kBlank);
  if (first_blank == std::string_view::npos) return {};
  line = line.substr(first_blank, line.find_last_not_of(kBlank) - first_blank + 1);
  std::size_t first = 0;
  while (first < line.size() && line[first] == kTab) ++first;
  std::size_t last = line.size();
  while (last > first && line[last - 1] == kTab) --last;
  return line.substr(first, last - first);
}

std::string CleanLine(std::string_view raw) {
  std::string out;
  return std::string(CleanLineInto(raw, out));
}

Division DivideSource(std::string_view source) {
  Division division;
  // Nearly every line goes to the main part.
  division.main.Reserve(source.size() / 12, source.size());
  bool in_procedure = false;
  std::string cleaned;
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
    const std::string_view text = CleanLineInto(raw, cleaned);
    if (text.empty()) continue;
    if (in_procedure) {
      division.procedures.Add(text);
      if (IsEndProc(division.procedures.back())) in_procedure = false;
      continue;
    }
    division.main.Add(text);
    if (division.main.back().Word(1) == kProcWord) {
      // The line was a procedure's head: it belongs with the procedures.
      division.procedures.AddFrom(division.main, division.main.size() - 1);
      division.main.DropLast();
      in_procedure = true;
    }
  }
  return division;
}

LineFile JoinDivisions(Division division) {
  LineFile lines = std::move(division.main);
  if (lines.empty() || lines.back().text() != kEndWord) lines.Add(kEndWord);
  for (std::size_t i = 0; i < division.procedures.size(); ++i) {
    lines.AddFrom(division.procedures, i);
  }
  return lines;
}

bool RewriteProcedureLine(const LineView& line, std::string& rewritten) {
  const std::string_view first = line.Word(1);
  // Most lines are none of the three, as their first word's length tells.
  static_assert(kCallWord.size() == kProcWord.size());
  if (first.size() != kProcWord.size() && first.size() != kEndWord.size()) return false;
  const std::string_view text = line.text();
  const std::string_view rest = text.substr(std::min(kProcWordCut, text.size()));
  if (first == kProcWord) {
    rewritten.assign(kProcLabelPrefix).append(rest).push_back(':');
  } else if (first == kCallWord) {
    rewritten.assign(kProcCallPrefix).append(rest);
  } else if (IsEndProc(line)) {
    rewritten.assign(kProcReturn);
  } else {
    return false;
  }
  return true;
}

bool SeparatesBlockEnd(bool after_block_end, const LineView& line) {
  // Compiled programs have always carried a noop record between a block's
  // end and a label that follows it directly.
  return after_block_end && line.Word(1).ends_with(':');
}

LineFile RewriteProcedures(const LineFile& lines) {
  LineFile out;
  out.Reserve(lines.size(), lines.bytes().size() + lines.bytes().size() / 16);
  std::string rewritten;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const LineView line = lines[i];
    if (line.text().empty()) continue;
    if (RewriteProcedureLine(line, rewritten)) {
      out.Add(rewritten);
    } else {
      out.AddFrom(lines, i);
    }
  }
  return out;
}

LineFile SeparateBlockEnds(const LineFile& lines) {
  LineFile out;
  out.Reserve(lines.size() + lines.size() / 8, lines.bytes().size() + lines.size() / 2);
  bool after_block_end = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const LineView line = lines[i];
    if (line.text().empty()) continue;
    if (SeparatesBlockEnd(after_block_end, line)) out.Add(kNoop);
    out.AddFrom(lines, i);
    after_block_end = line.Word(1) == kBlockEndWord;
  }
  return out;
}

namespace {

// Bytes appended as runs of a buffer they mostly come from: neighbouring
// pieces of it are gathered and copied in one step.
class RunAppender {
 public:
  RunAppender(std::string& out, std::string_view from) : out_(out), from_(from) {}
  ~RunAppender() { Flush(); }
  RunAppender(const RunAppender&) = delete;
  RunAppender& operator=(const RunAppender&) = delete;

  // The piece of the buffer at at, size bytes long.
  void Take(std::size_t at, std::size_t size) {
    if (begin_ != end_ && end_ != at) Flush();
    if (begin_ == end_) begin_ = end_ = at;
    end_ += size;
  }
  // Bytes from elsewhere.
  void Put(std::string_view bytes) {
    Flush();
    out_ += bytes;
  }
  void Flush() {
    out_.append(from_.substr(begin_, end_ - begin_));
    begin_ = end_ = 0;
  }

 private:
  std::string& out_;
  std::string_view from_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
};

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kNoopLine = "noop\r\n";

}  // namespace

ProgramLines::ProgramLines(const LineFile& joined) : joined_(joined) {
  const std::string_view bytes = joined.bytes();
  // Room for CProg, which is ProcFix and its noop lines.
  bytes_.reserve(bytes.size() + bytes.size() / 8);
  lines_.reserve(joined.size() + joined.size() / 8);
  RunAppender fixed(bytes_, bytes);
  std::string rewritten;
  bool after_block_end = false;
  for (std::size_t i = 0; i < joined.size(); ++i) {
    const LineView line = joined[i];
    if (line.text().empty()) continue;
    // Pass 3: the line as it is, or made anew.
    Ref ref{static_cast<std::uint32_t>(i), false};
    if (RewriteProcedureLine(line, rewritten)) {
      made_.Add(rewritten);
      ref = {static_cast<std::uint32_t>(made_.size() - 1), true};
      rewritten += kLineEnd;
    }
    const LineView fixed_line = ref.made ? made_[ref.index] : line;
    const bool noop = SeparatesBlockEnd(after_block_end, fixed_line);
    after_block_end = fixed_line.Word(1) == kBlockEndWord;
    const auto at = static_cast<std::size_t>(line.text().data() - bytes.data());
    const std::size_t size = line.text().size() + kLineEnd.size();
    const auto append = [&](RunAppender& to) {
      if (ref.made) {
        to.Put(rewritten);
      } else {
        to.Take(at, size);
      }
    };
    // Pass 4: a noop before the line where a block's end and a label meet.
    if (noop) {
      made_.Add(kNoop);
      lines_.push_back({static_cast<std::uint32_t>(made_.size() - 1), true});
      fixed.Flush();
      separators_.push_back(static_cast<std::uint32_t>(bytes_.size()));
    }
    append(fixed);
    lines_.push_back(ref);
  }
}

const std::string& ProgramLines::bytes() {
  if (separators_.empty()) return bytes_;
  // From the end towards the front, each run of ProcFix moves up by the noop
  // lines that go before it, and those lines are written into the gaps.
  std::size_t end = bytes_.size();
  bytes_.resize(end + separators_.size() * kNoopLine.size());
  char* const data = bytes_.data();
  for (std::size_t k = separators_.size(); k-- > 0;) {
    const std::size_t at = separators_[k];
    const std::size_t shift = (k + 1) * kNoopLine.size();
    std::memmove(data + at + shift, data + at, end - at);
    std::memcpy(data + at + shift - kNoopLine.size(), kNoopLine.data(), kNoopLine.size());
    end = at;
  }
  separators_.clear();
  return bytes_;
}

LineView ProgramLines::operator[](Ref ref) const {
  return ref.made ? made_[ref.index] : joined_[ref.index];
}

void AppendNumberFormat(std::string& out, std::int64_t value) {
  const auto as_unsigned = static_cast<std::uint64_t>(value);
  const std::uint64_t magnitude = value < 0 ? 0 - as_unsigned : as_unsigned;
  char text[24];
  text[0] = value < 0 ? '-' : ' ';
  char* end = std::to_chars(text + 1, text + sizeof text, magnitude).ptr;
  out.append(text, static_cast<std::size_t>(end - text));
}

std::string NumberFormat(std::int64_t value) {
  std::string out;
  AppendNumberFormat(out, value);
  return out;
}

std::int16_t RequirementValue16(std::string_view text) {
  return RoundedToField<std::int16_t>(text);
}

std::int32_t RequirementValue32(std::string_view text) {
  return RoundedToField<std::int32_t>(text);
}

}  // namespace compiler
