#include "tools/common/command_line.h"

#include <array>
#include <cctype>
#include <cstdint>
#include <limits>

#include "services/basic_number.h"

namespace tools {

namespace {

// The width option's number, rounded as BASIC rounds; a width beyond the
// integer range is held at its limits.
std::int32_t WidthValue(std::string_view text) {
  const double value = services::Val(text);
  return services::RoundToInt32(value).value_or(value > 0
                                                    ? std::numeric_limits<std::int32_t>::max()
                                                    : std::numeric_limits<std::int32_t>::min());
}

// The option words, compared upper-cased. Both markers introduce them.
enum class Option { kHelp, kBinary, kVariable, kWidth };
struct OptionWord {
  std::string_view word;  // without its marker
  Option option;
};
// From the tools' help screens: "/?", "/H", "/bin", "/var:", "/width:";
// "/help" and "--help" ask for help too.
constexpr std::array<OptionWord, 7> kOptionWords{{
    {"?", Option::kHelp},
    {"HELP", Option::kHelp},
    {"-HELP", Option::kHelp},
    {"H", Option::kHelp},
    {"BIN", Option::kBinary},
    {"VAR:", Option::kVariable},
    {"WIDTH:", Option::kWidth},
}};

bool IsMarker(char c) {
  return c == '/' || c == '-';
}

bool MatchesUpper(std::string_view text, std::size_t at, std::string_view word) {
  if (text.size() - at < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(text[at + i])) != word[i]) return false;
  }
  return true;
}

// The option word a marker at `at` starts, or nothing. A word that takes no
// value must end where the argument does (a blank, the end, or another
// option), so that "/home/me/x.lst" or "/bin/x.obj" is a path, not help or
// the binary option followed by a name.
const OptionWord* OptionAt(std::string_view text, std::size_t at) {
  if (at >= text.size() || !IsMarker(text[at])) return nullptr;
  for (const OptionWord& word : kOptionWords) {
    if (!MatchesUpper(text, at + 1, word.word)) continue;
    const std::size_t end = at + 1 + word.word.size();
    if (word.word.ends_with(':') || end == text.size() || text[end] == ' ' ||
        OptionAt(text, end) != nullptr) {
      return &word;
    }
  }
  return nullptr;
}

// An option's value: blanks skipped, then characters up to a blank, a marker
// or the end. Returns the position of the stop character.
std::size_t ReadOptionValue(std::string_view text, std::size_t at, std::string& value) {
  while (at < text.size() && text[at] == ' ') ++at;
  while (at < text.size() && text[at] != ' ' && !IsMarker(text[at])) value += text[at++];
  return at;
}

// SEGPEEL's names: input, output and symbol file. Commas are counted over
// the whole scan; the second one closes an output name that never started,
// so "a,,c" names no output file. Reads to the end of the text.
void ScanThreeNames(std::string_view text, std::size_t at, CommandLine& line) {
  enum class Stage { kInput, kBeforeOutput, kOutput, kBeforeSymbols, kSymbols };
  Stage stage = Stage::kInput;  // the caller has checked that a name starts at `at`
  int commas = 0;
  for (; at < text.size(); ++at) {
    const char c = text[at];
    if (c == ',') ++commas;
    const bool separator = c == ' ' || c == ',';
    switch (stage) {
      case Stage::kInput:
        if (separator && !line.input_file.empty()) {
          stage = Stage::kBeforeOutput;
        } else {
          line.input_file += c;
        }
        break;
      case Stage::kBeforeOutput:
        if (!separator) {
          line.output_file += c;
          stage = Stage::kOutput;
        }
        break;
      case Stage::kOutput:
        if (separator) {
          stage = Stage::kBeforeSymbols;
        } else {
          line.output_file += c;
        }
        break;
      case Stage::kBeforeSymbols:
        if (!separator) {
          line.symbol_file += c;
          stage = Stage::kSymbols;
        }
        break;
      case Stage::kSymbols:
        line.symbol_file += c;
        break;
    }
    if (c == ',' && commas == 2 && stage == Stage::kBeforeOutput) stage = Stage::kBeforeSymbols;
  }
}

// CODEPICK's names: the input, then everything from the next character that
// is neither blank nor comma to the end, blanks included, as the output.
void ScanTwoNames(std::string_view text, std::size_t at, CommandLine& line) {
  while (at < text.size() && text[at] != ' ' && (text[at] != ',' || line.input_file.empty())) {
    line.input_file += text[at++];
  }
  while (at < text.size() && (text[at] == ' ' || text[at] == ',')) ++at;
  line.output_file = std::string(text.substr(at));
}

std::string_view OutputExtension(bool binary_output) {
  return binary_output ? ".BIN" : ".BAS";
}

void ApplyDefaultNames(const ToolProfile& profile, CommandLine& line) {
  const std::size_t dot = FindExtensionDot(line.input_file);
  if (dot == std::string::npos) {
    line.base_name = line.input_file;
    line.input_file += profile.default_extension;
  } else {
    line.base_name = line.input_file.substr(0, dot);
  }
  if (line.output_file.empty()) {
    line.output_file = line.base_name + std::string(OutputExtension(line.binary_output));
  } else if (profile.extend_output && FindExtensionDot(line.output_file) == std::string::npos) {
    line.output_file += OutputExtension(line.binary_output);
  }
  if (profile.scan == NameScan::kThreeNames) {
    if (line.symbol_file.empty()) {
      line.symbol_file = line.base_name + ".TXT";
    } else if (FindExtensionDot(line.symbol_file) == std::string::npos) {
      line.symbol_file += ".TXT";
    }
  }
}

}  // namespace

std::string ReadCommandTail(std::span<const char* const> arguments) {
  std::string tail;
  for (const char* argument : arguments) {
    if (!tail.empty()) tail += ' ';
    tail += argument;
  }
  const std::size_t first = tail.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  const std::size_t last = tail.find_last_not_of(' ');
  return tail.substr(first, last - first + 1);
}

std::size_t FindExtensionDot(std::string_view name) {
  for (std::size_t at = name.size(); at > 0; --at) {
    const char c = name[at - 1];
    if (c == '\\' || c == '/') break;
    if (c == '.') return at - 1;
  }
  return std::string::npos;
}

ParsedCommandLine ParseCommandLine(std::string_view tail, const ToolProfile& profile) {
  ParsedCommandLine parsed;
  CommandLine& line = parsed.line;
  std::string width_text;
  bool width_given = false;
  std::size_t at = 0;
  while (at < tail.size()) {
    const char c = tail[at];
    if (c == ' ') {
      ++at;
      continue;
    }
    const OptionWord* found = OptionAt(tail, at);
    if (found == nullptr) {
      // Options end where the first name starts: from here "/" and "-" are
      // ordinary characters of the names. A marker that starts no option
      // word starts a name too (an absolute path).
      if (profile.scan == NameScan::kThreeNames) {
        ScanThreeNames(tail, at, line);
      } else {
        ScanTwoNames(tail, at, line);
      }
      break;
    }
    at += 1 + found->word.size();
    switch (found->option) {
      case Option::kHelp:
        parsed.help_requested = true;
        return parsed;
      case Option::kBinary:
        line.binary_output = true;
        break;
      case Option::kVariable:
        at = ReadOptionValue(tail, at, line.variable_name);  // a second one appends
        break;
      case Option::kWidth:
        width_text.clear();
        at = ReadOptionValue(tail, at, width_text);
        width_given = true;
        break;
    }
  }
  if (width_given) line.line_width = WidthValue(width_text);
  if (line.line_width < 1) line.line_width = kDefaultLineWidth;
  if (line.variable_name.empty()) line.variable_name = profile.default_variable;
  if (!line.input_file.empty()) ApplyDefaultNames(profile, line);
  return parsed;
}

}  // namespace tools
