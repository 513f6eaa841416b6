// Pass 5: command lines to intermediate records, with the symbol tables and
// the constants.

#include <array>

#include "arrays/array_files.h"
#include "arrays/array_runs.h"
#include "compiler/compile_passes.h"
#include "core/system.h"
#include "ks5x/command_list.h"
#include "ks5x/program_format.h"
#include "ks5x/sys_var_names.h"

namespace compiler {

namespace {

// Turns each program line into a command record appended to pass.intermediate, in one forward run
// that ends at the first error. A line is first reduced to a plain command or absorbed as a
// requirement, then its first word is looked up for the command number and operand limits, and its
// operands become 16-bit words. Those words are numbered through the two symbol tables, the
// constant list and the system variable names, which all share state in CommandPass. The symbol
// tables collect names in memory while lines are translated, and their array files receive them at
// the end, so both must be created beforehand.
constexpr std::string_view kLabelCommand = "loc";
constexpr std::string_view kJumpCommand = "jmp";
constexpr std::string_view kIncrementCommand = "f++ ";
constexpr std::string_view kDecrementCommand = "f-- ";
constexpr std::string_view kLabelLine = "loc ";

// A first word beginning with one of these states a requirement instead of a
// command, tested in this order.
enum class Requirement { kXRes, kYRes, kColors, kTxtXRes, kTxtYRes, kXMem };
struct RequirementWord {
  std::string_view prefix;
  Requirement field;
};
constexpr std::array<RequirementWord, 6> kRequirementWords = {{
    {"xRes", Requirement::kXRes},
    {"yRes", Requirement::kYRes},
    {"Colors", Requirement::kColors},
    {"TXTxRes", Requirement::kTxtXRes},
    {"TXTyRes", Requirement::kTxtYRes},
    {"xMem", Requirement::kXMem},
}};

// Whether a first word beginning with this byte may state a requirement.
constexpr std::array<bool, 256> kRequirementStarts = [] {
  // Built from the word list at compile time, so a new requirement word needs no second edit here.
  // The unsigned cast keeps a byte above 127 from becoming a negative index.
  std::array<bool, 256> starts{};
  for (const RequirementWord& word : kRequirementWords) {
    starts[static_cast<unsigned char>(word.prefix.front())] = true;
  }
  return starts;
}();

// A field stated on several lines keeps the value of the last one.
void Store(Requirements& requirements, Requirement field, std::string_view text) {
  switch (field) {
    case Requirement::kXRes:
      requirements.xRes = RequirementValue16(text);
      break;
    case Requirement::kYRes:
      requirements.yRes = RequirementValue16(text);
      break;
    case Requirement::kColors:
      requirements.Colors = RequirementValue16(text);
      break;
    case Requirement::kTxtXRes:
      requirements.TXTxRes = RequirementValue16(text);
      break;
    case Requirement::kTxtYRes:
      requirements.TXTyRes = RequirementValue16(text);
      break;
    case Requirement::kXMem:
      requirements.xMem = RequirementValue32(text);
      break;
  }
}

// The target goes in at the current end of the words, so it follows whatever operands the record
// already holds.
void AppendLabel(ks5x::CommandRecord& record, std::int32_t label) {
  const std::size_t at = record.words.size();
  SetTargetAt(record, at, label);
}

// Needs a non-empty operand, since it reads the first character; the caller stops at an empty one
// first. A quote anywhere makes a constant, while "-5" does not count as one because a sign is not
// tested for.
bool IsConstant(std::string_view operand) {
  if (operand.find('"') != std::string_view::npos) return true;
  const char c = operand.front();
  return (c >= '0' && c <= '9') || c == '.';
}

// The line as a command: labels, increments and decrements rewritten (into
// rewritten, which then holds that line alone), a requirement line stored and
// made empty (false).
bool CommandLine(const LineView& line, Requirements& requirements, LineFile& rewritten,
                 std::string& scratch, LineView& command) {
  const std::string_view first = line.Word(1);
  const auto rewrite = [&](std::string_view head, std::string_view name) {
    scratch.assign(head).append(name);
    // The file is emptied first so that index 0 is the new line. The command then views this
    // storage and stays usable until the next rewrite.
    rewritten.Clear();
    rewritten.Add(scratch);
    command = rewritten[0];
    return true;
  };
  // Suffixes are tested before requirement words, so "xRes:" is a label. "start:" becomes "loc
  // start" and "i++" becomes "f++ i"; further words on such a line are dropped.
  if (first.ends_with(':')) return rewrite(kLabelLine, first.substr(0, first.size() - 1));
  if (first.ends_with("++")) return rewrite(kIncrementCommand, first.substr(0, first.size() - 2));
  if (first.ends_with("--")) return rewrite(kDecrementCommand, first.substr(0, first.size() - 2));
  // The first character turns nearly every line away without a comparison.
  if (first.empty() || !kRequirementStarts[static_cast<unsigned char>(first.front())]) {
    command = line;
    return true;
  }
  for (const RequirementWord& word : kRequirementWords) {
    // A prefix is enough: "xMemory 5" sets xMem as well.
    if (first.starts_with(word.prefix)) {
      Store(requirements, word.field, line.Word(2));
      return false;
    }
  }
  command = line;
  return true;
}

}  // namespace

void SymbolTable::Create(core::System& sys) {
  array_name_ = arrays::ArrayCreate(sys, kTableTop, kSymbolElementLength);
  index_.Clear();
  next_ = 0;
  stored_ = 0;
  pending_.clear();
}

void SymbolTable::Delete(core::System& sys) {
  if (!array_name_.empty()) arrays::ArrayDelete(sys, array_name_);
}

std::int32_t SymbolTable::Find(std::string_view name) const {
  const std::int32_t* found = index_.Find(name);
  return found == nullptr ? -1 : *found;
}

std::int32_t SymbolTable::Add(std::string_view name) {
  // Elements 0 to 8192 give room for 8193 names. Duplicates are not checked here, so callers use
  // Find first.
  if (next_ > kTableTop) return -1;
  // Names are items of a split line, never longer than an element.
  pending_.emplace_back(name);
  index_.Emplace(name, next_);
  return next_++;
}

void SymbolTable::Store(core::System& sys) {
  // Names are only ever added after the last one stored.
  arrays::ArrayPutRunIntoEmpty(sys, array_name_, stored_, pending_);
  // pending_ holds exactly the names for elements stored_ up to next_ - 1. With 3 stored and 2
  // pending, they go to elements 3 and 4 and stored_ becomes 5.
  stored_ = next_;
  pending_.clear();
}

std::int32_t ConstantList::Find(std::string_view text) const {
  const std::int32_t* found = index_.Find(text);
  return found == nullptr ? 0 : *found;
}

std::int32_t ConstantList::Add(std::string_view text) {
  // Counting from 1 leaves 0 free to mean "not found" in Find.
  const auto number = static_cast<std::int32_t>(lines_.size() + 1);
  // A reader of the file skips a line feed that directly follows the
  // carriage return ending the line before, so such a text reads back
  // without it.
  std::string read_back(text);
  if (!bytes_.empty() && read_back.starts_with('\n')) read_back.erase(0, 1);
  bytes_ += text;
  bytes_ += '\r';
  // Lookup goes by the text as read back, while bytes_ keeps the original. This must come before
  // the move below, which gives the string away.
  index_.Emplace(read_back, number);
  lines_.push_back(std::move(read_back));
  return number;
}

namespace {

void TranslateLines(const ks5x::CommandIndex& commands, const ProgramLines& lines,
                    CommandPass& pass) {
  // Kept from line to line, so that a line costs no allocation of its own.
  LineFile rewritten;
  std::string scratch;
  std::string joined;
  std::vector<std::string_view> items;
  ks5x::CommandRecord record;
  pass.intermediate.reserve(lines.size() * 6);
  for (std::size_t n = 0; n < lines.size(); ++n) {
    // Counted before any line is skipped, so the reported row includes requirement lines.
    ++pass.row;
    const LineView source = lines[n];
    LineView line = source;
    if (!CommandLine(source, pass.requirements, rewritten, scratch, line)) continue;
    if (line.text().empty()) continue;
    const std::string_view first = line.Word(1);
    const std::int16_t number = commands.Find(first);
    const std::int16_t minimum = commands.Field(number, ks5x::LookupMode::kMinimum);
    const std::int16_t maximum = commands.Field(number, ks5x::LookupMode::kMaximum);
    // Records the facts for the report; the callers' "return fail(...)" is what ends the pass.
    const auto fail = [&](std::int16_t result, std::string_view name = {}) {
      pass.result = result;
      pass.first_word = first;
      pass.line = line.text();
      pass.words = text::SplitLine(line.text(), " ", true);
      pass.minimum = minimum;
      pass.maximum = maximum;
      pass.name = std::string(name);
    };
    if (number < 0) return fail(kUnknownCommand);
    record.command = static_cast<std::uint8_t>(number);
    record.words.clear();
    if (maximum != 0) {
      joined.clear();
      // Joining the words without blanks makes "a, b" and "a,b" the same operand list. The items
      // are views into joined, which must stay unchanged until the record is done.
      for (std::size_t i = 2; i <= line.WordCount(); ++i) joined += line.Word(i);
      items.clear();
      ForEachItem(joined, ',', [&](std::size_t at, std::size_t size) {
        items.push_back(std::string_view(joined).substr(at, size));
      });
      const auto item = [&items](int i) -> std::string_view {
        return i >= 1 && i <= static_cast<int>(items.size()) ? items[i - 1] : std::string_view();
      };
      // With a maximum of 2, "a,b,c" fails because item 3 has text. Positions past the end read as
      // empty, so a short list needs no separate size check.
      if (!item(maximum + 1).empty()) return fail(kTooManyOperands);
      if (minimum > 0 && item(minimum).empty()) return fail(kTooFewOperands);
      const bool is_label = first == kLabelCommand;
      const bool takes_label = is_label || first == kJumpCommand;
      for (int i = 1; i <= maximum; ++i) {
        const std::string_view operand = item(i);
        if (operand.empty()) break;
        if (takes_label) {
          if (is_label) ++pass.label_lines;
          std::int32_t label = pass.labels.Find(operand);
          if (label >= 0 && is_label) return fail(kLabelTwice, operand);
          if (label < 0) label = pass.labels.Add(operand);
          if (label < 0) return fail(kSymbolTableFull, operand);
          AppendLabel(record, label);
        } else if (IsConstant(operand)) {
          std::int32_t constant = pass.constants.Find(operand);
          if (constant == 0) {
            // Checked before adding, so the highest number is 8191 and its word 8192 + 8191 =
            // 16383 stays below the system variable range.
            if (pass.new_constants >= kMaxConstants) return fail(kSymbolTableFull, operand);
            constant = pass.constants.Add(operand);
            ++pass.new_constants;
          }
          // The first constant, number 1, becomes word 8193.
          record.words.push_back(static_cast<std::uint16_t>(kConstantBase + constant));
        } else if (const std::int16_t sys_var = ks5x::SysVarIndex(operand); sys_var > 0) {
          record.words.push_back(static_cast<std::uint16_t>(kSysVarBase + sys_var));
        } else {
          std::int32_t variable = pass.variables.Find(operand);
          if (variable < 0) {
            variable = pass.variables.Add(operand);
            if (variable < 0) return fail(kSymbolTableFull, operand);
            // Add hands out rising numbers, so the newest variable is also the highest.
            pass.highest_variable = variable;
          }
          record.words.push_back(static_cast<std::uint16_t>(variable));
        }
      }
    }
    // Reached once every operand is resolved, so a failing line leaves no partial record, though
    // names it added before failing remain.
    AppendCommandRecord(pass.intermediate, record);
  }
}

}  // namespace

void TranslateCommands(core::System& sys, const ks5x::CommandIndex& commands,
                       const ProgramLines& lines, CommandPass& pass) {
  TranslateLines(commands, lines, pass);
  // Runs after a failed translation too, because an error merely returns early from
  // TranslateLines.
  pass.variables.Store(sys);
  pass.labels.Store(sys);
}

}  // namespace compiler
