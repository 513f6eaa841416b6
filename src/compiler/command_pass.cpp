// Pass 5: command lines to intermediate records, with the symbol tables and
// the constants.

#include <array>

#include "arrays/array_files.h"
#include "compiler/compile_passes.h"
#include "core/system.h"
#include "ks5x/command_list.h"
#include "ks5x/program_format.h"
#include "ks5x/sys_var_names.h"

namespace compiler {

namespace {

constexpr std::string_view kLabelCommand = "loc";
constexpr std::string_view kJumpCommand = "jmp";
constexpr std::string_view kIncrementCommand = "f++ ";
constexpr std::string_view kDecrementCommand = "f-- ";
constexpr std::string_view kLabelLine = "loc ";
constexpr std::string_view kLookupVersion = "0";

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

void AppendLabel(ks5x::CommandRecord& record, std::int32_t label) {
  const std::size_t at = record.words.size();
  SetTargetAt(record, at, label);
}

bool IsConstant(std::string_view operand) {
  if (operand.find('"') != std::string_view::npos) return true;
  const char c = operand.front();
  return (c >= '0' && c <= '9') || c == '.';
}

// The line as a command: labels, increments and decrements rewritten, a
// requirement line stored and made empty.
std::string CommandLine(const std::string& line, Requirements& requirements) {
  const text::TokenList words = LineWords(line);
  const std::string first = text::GetItem(words, 1);
  if (first.ends_with(':')) return std::string(kLabelLine) + first.substr(0, first.size() - 1);
  if (first.ends_with("++")) {
    return std::string(kIncrementCommand) + first.substr(0, first.size() - 2);
  }
  if (first.ends_with("--")) {
    return std::string(kDecrementCommand) + first.substr(0, first.size() - 2);
  }
  for (const RequirementWord& word : kRequirementWords) {
    if (first.starts_with(word.prefix)) {
      Store(requirements, word.field, text::GetItem(words, 2));
      return {};
    }
  }
  return line;
}

}  // namespace

void SymbolTable::Create(core::System& sys) {
  array_name_ = arrays::ArrayCreate(sys, kTableTop, kSymbolElementLength);
  index_.clear();
  next_ = 0;
}

void SymbolTable::Delete(core::System& sys) {
  if (!array_name_.empty()) arrays::ArrayDelete(sys, array_name_);
}

std::int32_t SymbolTable::Find(std::string_view name) const {
  const auto found = index_.find(std::string(name));
  return found == index_.end() ? -1 : found->second;
}

std::int32_t SymbolTable::Add(core::System& sys, std::string_view name) {
  if (next_ > kTableTop) return -1;
  // Names are items of a split line, never longer than an element.
  arrays::ArrayPut(sys, array_name_, next_, name);
  index_.emplace(std::string(name), next_);
  return next_++;
}

std::int32_t ConstantList::Find(std::string_view text) const {
  const auto found = index_.find(std::string(text));
  return found == index_.end() ? 0 : found->second;
}

std::int32_t ConstantList::Add(std::string_view text) {
  const auto number = static_cast<std::int32_t>(lines_.size() + 1);
  // A reader of the file skips a line feed that directly follows the
  // carriage return ending the line before, so such a text reads back
  // without it.
  std::string read_back(text);
  if (!bytes_.empty() && read_back.starts_with('\n')) read_back.erase(0, 1);
  bytes_ += text;
  bytes_ += '\r';
  index_.emplace(read_back, number);
  lines_.push_back(std::move(read_back));
  return number;
}

void TranslateCommands(core::System& sys, const std::vector<std::string>& lines,
                       CommandPass& pass) {
  const core::CommandTable& table = sys.commands;
  for (const std::string& cprog_line : lines) {
    ++pass.row;
    const std::string line = CommandLine(cprog_line, pass.requirements);
    if (line.empty()) continue;
    const text::TokenList words = LineWords(line);
    const std::string first = text::GetItem(words, 1);
    const std::int16_t number = ks5x::LookupCommand(table, first, 0, kLookupVersion);
    const std::int16_t minimum = ks5x::LookupCommand(
        table, first, static_cast<int>(ks5x::LookupMode::kMinimum), kLookupVersion);
    const std::int16_t maximum = ks5x::LookupCommand(
        table, first, static_cast<int>(ks5x::LookupMode::kMaximum), kLookupVersion);
    const auto fail = [&](std::int16_t result, std::string_view name = {}) {
      pass.result = result;
      pass.first_word = first;
      pass.line = line;
      pass.words = words;
      pass.minimum = minimum;
      pass.maximum = maximum;
      pass.name = std::string(name);
    };
    if (number < 0) return fail(kUnknownCommand);
    ks5x::CommandRecord record{static_cast<std::uint8_t>(number), {}};
    if (maximum != 0) {
      std::string joined;
      const int count = text::ItemCount(words);
      for (int i = 2; i <= count; ++i) joined += text::GetItem(words, i);
      const text::TokenList items = text::SplitLine(joined, ",", true);
      if (!text::GetItem(items, maximum + 1).empty()) return fail(kTooManyOperands);
      if (minimum > 0 && text::GetItem(items, minimum).empty()) return fail(kTooFewOperands);
      const bool is_label = first == kLabelCommand;
      const bool takes_label = is_label || first == kJumpCommand;
      for (int i = 1; i <= maximum; ++i) {
        const std::string operand = text::GetItem(items, i);
        if (operand.empty()) break;
        if (takes_label) {
          if (is_label) ++pass.label_lines;
          std::int32_t label = pass.labels.Find(operand);
          if (label >= 0 && is_label) return fail(kLabelTwice, operand);
          if (label < 0) label = pass.labels.Add(sys, operand);
          if (label < 0) return fail(kSymbolTableFull, operand);
          AppendLabel(record, label);
        } else if (IsConstant(operand)) {
          std::int32_t constant = pass.constants.Find(operand);
          if (constant == 0) {
            if (pass.new_constants >= kMaxConstants) return fail(kSymbolTableFull, operand);
            constant = pass.constants.Add(operand);
            ++pass.new_constants;
          }
          record.words.push_back(static_cast<std::uint16_t>(kConstantBase + constant));
        } else if (const std::int16_t sys_var = ks5x::SysVarIndex(operand); sys_var > 0) {
          record.words.push_back(static_cast<std::uint16_t>(kSysVarBase + sys_var));
        } else {
          std::int32_t variable = pass.variables.Find(operand);
          if (variable < 0) {
            variable = pass.variables.Add(sys, operand);
            if (variable < 0) return fail(kSymbolTableFull, operand);
            pass.highest_variable = variable;
          }
          record.words.push_back(static_cast<std::uint16_t>(variable));
        }
      }
    }
    AppendCommandRecord(pass.intermediate, record);
  }
}

}  // namespace compiler
