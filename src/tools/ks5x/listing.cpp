/*
 * Turns the bytes of a compiled program into text lines and checks whether an existing listing
 * still fits them. TakeApart validates the header, unpacks the body and splits it into records,
 * their code offsets and constants. RecordListing words these parts through the command table and
 * the operand helpers, while ListingDescribes compares them with lines as LinesOf cuts them.
 */
#include "tools/ks5x/listing.h"

#include <charconv>
#include <cstdint>

#include "core/command_table.h"
#include "ks5x/command_list.h"
#include "ks5x/packed_stream.h"
#include "ks5x/sys_var_names.h"

namespace ks5x_tool {

namespace {

constexpr std::string_view kJumpCommand = "jmp";
constexpr std::string_view kComparisons[] = {"i>>", "i<<", "i=>", "i=<", "i==", "i!="};
constexpr std::size_t kOffsetWidth = 6;
constexpr std::size_t kNameWidth = 6;
constexpr std::size_t kComparisonWords = 2;

// Filled on the first call and kept, so later listings share one table.
const core::CommandTable& Table() {
  static const core::CommandTable table = [] {
    core::CommandTable loaded{};
    ks5x::LoadCommandTable(loaded);
    return loaded;
  }();
  return table;
}

bool IsComparison(std::string_view name) {
  for (const std::string_view comparison : kComparisons) {
    if (name == comparison) return true;
  }
  return false;
}

// Pads on the left when right is set. A left-aligned text that fills its column still gets one
// blank, so a six-letter name does not run into its operands.
std::string Padded(std::string text, std::size_t width, bool right) {
  if (text.size() >= width) return text + (right ? "" : " ");
  const std::string blanks(width - text.size(), ' ');
  return right ? blanks + text : text + blanks;
}

// The word's range picks its kind. Constants and system variables count from 1 above their base,
// so base + 1 is element 0 of the list; a number outside the list is shown as cN or sN instead of
// being used as an index.
std::string OperandText(std::uint16_t word, const std::vector<std::string>& constants) {
  if (word <= ks5x::kLastVariableWord) return "v" + std::to_string(word);
  if (word <= ks5x::kSystemWordBase) {
    const std::size_t number = word - ks5x::kConstantWordBase;
    if (number >= 1 && number <= constants.size()) return constants[number - 1];
    return "c" + std::to_string(number);
  }
  const std::size_t number = word - ks5x::kSystemWordBase;
  if (number >= 1 && number <= ks5x::kSysVarNames.size()) {
    return std::string(ks5x::kSysVarPrefix) + std::string(ks5x::kSysVarNames[number - 1]);
  }
  return "s" + std::to_string(number);
}

std::string Target(const ks5x::CommandRecord& record, std::size_t word) {
  return "-> " + std::to_string(ks5x::TargetAt(record, word));
}

// A comparison shows at most two operands and then its target, as in "v1, v2 -> 40"; a jump shows
// its target alone.
std::string OperandsOf(const ks5x::CommandRecord& record, const std::string& name,
                       const std::vector<std::string>& constants) {
  if (name == kJumpCommand) return Target(record, ks5x::kJumpTargetWord);
  std::size_t shown = record.words.size();
  std::string target;
  if (IsComparison(name)) {
    shown = std::min(shown, kComparisonWords);
    target = " " + Target(record, ks5x::kCompareTargetWord);
  }
  std::string text;
  for (std::size_t i = 0; i < shown; ++i) {
    if (i > 0) text += ", ";
    text += OperandText(record.words[i], constants);
  }
  return text + target;
}

// Reading stops at the first character that cannot belong to the number, so "  12 jmp" gives 12.
// Text without a number in front, or one too large for long, gives nothing.
std::optional<long> NumberIn(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  long value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (result.ec != std::errc()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<ProgramParts> TakeApart(std::string_view file, std::string& error) {
  const auto header = ks5x::DecodeProgramHeader(file);
  if (!header || !ks5x::IsCompiledProgram(file)) {
    error = "not a KS5x program";
    return std::nullopt;
  }
  ProgramParts parts{*header, {}, {}, {}};
  // Negative lengths would turn huge in the casts to size_t below, and a code length beyond the
  // body would put the cut between code and constants outside it.
  if (header->body_length < 0 || header->code_length < 0 ||
      header->code_length > header->body_length) {
    error = "the header's lengths do not fit together";
    return std::nullopt;
  }
  // One byte above the promised length is allowed, so a body that unpacks too long shows up as a
  // wrong size.
  const std::string body = ks5x::LzwUnpack(file.substr(ks5x::kProgramHeaderSize),
                                           static_cast<std::size_t>(header->body_length) + 1);
  if (body.size() != static_cast<std::size_t>(header->body_length)) {
    error = "the packed body is damaged";
    return std::nullopt;
  }
  const std::string_view code = std::string_view(body).substr(0, header->code_length);
  const auto records = ks5x::DecodeCodeSection(code);
  const auto constants =
      ks5x::DecodeConstantPool(std::string_view(body).substr(header->code_length));
  if (!records || !constants) {
    error = "the code or the constants are cut short";
    return std::nullopt;
  }
  parts.records = *records;
  parts.constants = *constants;
  // Each offset is the sum of the encoded sizes before it: sizes 3, 5 and 2 give offsets 0, 3 and
  // 8.
  std::size_t offset = 0;
  for (const auto& record : parts.records) {
    parts.offsets.push_back(offset);
    offset += ks5x::EncodedSize(record);
  }
  return parts;
}

std::vector<std::string> RecordListing(const ProgramParts& parts) {
  const ks5x::ProgramHeader& h = parts.header;
  std::vector<std::string> lines = {
      "; table version " + std::string(h.version.data(), h.version.size()) + ", " +
          std::to_string(parts.records.size()) + " records, " + std::to_string(h.code_length) +
          " code bytes, " + std::to_string(h.body_length) + " body bytes",
      "; variables " + std::to_string(h.var_count) + ", locations " +
          std::to_string(h.location_count) + ", constants " + std::to_string(h.constant_count),
      "; needs xRes " + std::to_string(h.xRes) + ", yRes " + std::to_string(h.yRes) + ", Colors " +
          std::to_string(h.Colors) + ", TXTxRes " + std::to_string(h.TXTxRes) + ", TXTyRes " +
          std::to_string(h.TXTyRes) + ", xMem " + std::to_string(h.xMem),
      Padded("Pos", kOffsetWidth, true) + "  " + Padded("CMD", kNameWidth, false) + "Operands",
  };
  const core::CommandTable& table = Table();
  for (std::size_t i = 0; i < parts.records.size(); ++i) {
    const ks5x::CommandRecord& record = parts.records[i];
    const std::string name = ks5x::EntryName(table[record.command]);
    // An entry without a name is shown as # and its number. The name's padding would leave blanks
    // behind a command without operands, so they are stripped.
    std::string line =
        Padded(std::to_string(parts.offsets[i]), kOffsetWidth, true) + "  " +
        Padded(name.empty() ? "#" + std::to_string(record.command) : name, kNameWidth, false) +
        OperandsOf(record, name, parts.constants);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

bool ListingDescribes(const std::vector<std::string>& listing, const ProgramParts& parts) {
  // The head line, then one line per record.
  if (listing.size() != parts.records.size() + 1) return false;
  for (std::size_t i = 0; i < parts.records.size(); ++i) {
    // The offset comes from the first five characters, the command number from behind the next
    // parenthesis: "   12 x(7)" fits command 7 at offset 12. Operands are not compared.
    const std::string& line = listing[i + 1];
    const auto offset =
        NumberIn(std::string_view(line).substr(0, std::min<std::size_t>(5, line.size())));
    const std::size_t open = line.find('(', 5);
    const auto number = open == std::string::npos
                            ? std::nullopt
                            : NumberIn(std::string_view(line).substr(open + 1));
    if (!offset || !number || *offset != static_cast<long>(parts.offsets[i]) ||
        *number != parts.records[i].command) {
      return false;
    }
  }
  return true;
}

// A line end at the very end opens no further line, so "a\r\nb\n" gives "a" and "b", which keeps
// the count ListingDescribes checks. Blank lines in between are kept.
std::vector<std::string> LinesOf(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string line(text.substr(0, end));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

}  // namespace ks5x_tool
