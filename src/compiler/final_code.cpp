// Passes 6 and 7, the debug listing and the constant pool: from the
// intermediate records to the program body. Both walk the records' bytes in
// place: a record is its command byte, its word count and its words.

#include <algorithm>
#include <array>
#include <charconv>
#include <vector>

#include "arrays/array_files.h"
#include "arrays/array_runs.h"
#include "compiler/compile_passes.h"
#include "core/command_table.h"
#include "core/system.h"
#include "ks5x/command_list.h"
#include "ks5x/program_format.h"
#include "services/bytes.h"

namespace compiler {

namespace {

constexpr std::string_view kListingHead = "Pos  CMD  CMDC    Extra Info     CLen";
constexpr std::size_t kPosColumn = 5;
constexpr std::size_t kNameColumn = 5;
constexpr std::size_t kNumberColumn = 7;
constexpr std::size_t kExtraColumn = 15;
// A listing line is about this long.
constexpr std::size_t kListingLineSize = 40;

constexpr std::size_t kWordSize = 2;
constexpr std::size_t kCommandSlotCount = 256;

// The record at offset of a code section: its command, word count and words;
// none when the record runs past the end.
struct RecordView {
  std::uint8_t command = 0;
  std::size_t word_count = 0;
  std::string_view words;  // the words' bytes

  [[nodiscard]] std::size_t size() const {
    return ks5x::kCommandRecordHeadSize + kWordSize * word_count;
  }
  [[nodiscard]] std::uint16_t Word(std::size_t k) const {
    return services::le::U16At(words, kWordSize * k);
  }
  // The 32-bit target held in words k and k + 1; 0 when the record has no
  // such words.
  [[nodiscard]] std::int32_t Target(std::size_t k) const {
    if (word_count < 2 || k > word_count - 2) return 0;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(Word(k)) |
                                     (static_cast<std::uint32_t>(Word(k + 1)) << 16));
  }
};

bool ReadRecord(std::string_view code, std::size_t offset, RecordView& record) {
  if (offset > code.size() || code.size() - offset < ks5x::kCommandRecordHeadSize) return false;
  record.command = static_cast<std::uint8_t>(code[offset]);
  record.word_count = static_cast<unsigned char>(code[offset + 1]);
  const std::size_t words_at = offset + ks5x::kCommandRecordHeadSize;
  if (code.size() - words_at < kWordSize * record.word_count) return false;
  record.words = code.substr(words_at, kWordSize * record.word_count);
  return true;
}

void PutTarget(char* at, std::int32_t target) {
  const auto bits = static_cast<std::uint32_t>(target);
  services::le::PutU16(at, static_cast<std::uint16_t>(bits & 0xFFFF));
  services::le::PutU16(at + kWordSize, static_cast<std::uint16_t>(bits >> 16));
}

// Appends the record with at least target_word + 2 words (zero words added),
// its words target_word and target_word + 1 holding target.
void AppendWithTarget(std::string& code, const RecordView& record, std::size_t target_word,
                      std::int32_t target) {
  const std::size_t count = std::max(record.word_count, target_word + 2);
  const std::size_t at = code.size();
  code.push_back(static_cast<char>(record.command));
  code.push_back(static_cast<char>(count));
  code += record.words;
  code.append(kWordSize * (count - record.word_count), '\0');
  PutTarget(code.data() + at + ks5x::kCommandRecordHeadSize + kWordSize * target_word, target);
}

std::string Int32Bytes(std::int32_t value) {
  std::string out;
  services::le::AppendU32(out, static_cast<std::uint32_t>(value));
  return out;
}

// What the listing's extra column shows for a command.
enum class Extra { kNone, kFirstWord, kFirstAndLastWord, kComparison, kJumpTarget };

Extra ExtraOf(std::string_view name) {
  if (name == "res" || name == "dsp" || name == "shw") return Extra::kFirstWord;
  if (name.ends_with("set") || name.ends_with("add")) return Extra::kFirstAndLastWord;
  if (name.starts_with('i')) return Extra::kComparison;
  if (name == "jmp") return Extra::kJumpTarget;
  return Extra::kNone;
}

// The most characters a number of the listing takes after its sign, and the
// most a listing line takes: six numbers of at most that, the command's
// name, the brackets and the line end.
constexpr std::size_t kMostDigits = 20;
constexpr std::size_t kMostLineSize = 8 * (kMostDigits + 1) + core::kCommandNameWidth;

// Writes the number format of value (a blank or "-", then the digits) at out
// and answers the end.
char* PutNumber(char* out, std::int64_t value) {
  const auto as_unsigned = static_cast<std::uint64_t>(value);
  *out++ = value < 0 ? '-' : ' ';
  return std::to_chars(out, out + kMostDigits, value < 0 ? 0 - as_unsigned : as_unsigned).ptr;
}

// Pads what was written from mark on with blanks to the column's width; a
// longer value runs on rather than losing digits. The line is all blanks
// before it is written, so padding is only a step on.
char* PadColumn(char* mark, char* end, std::size_t width) {
  return std::max(end, mark + width);
}

}  // namespace

FinalCode ResolveJumps(core::System& sys, const ks5x::CommandIndex& commands,
                       std::string_view intermediate) {
  const std::int16_t label_command = commands.Find("loc");
  const std::int16_t jump_command = commands.Find("jmp");
  const std::int16_t block_end_command = commands.Find(kBlockEndWord);
  std::array<bool, kCommandSlotCount> comparison{};
  for (std::size_t slot = 0; slot < kCommandSlotCount; ++slot) {
    comparison[slot] = commands.Name(slot).starts_with('i');
  }

  const std::string block_starts =
      arrays::ArrayCreate(sys, kBlockStartsTop, kBlockStartElementLength);
  // The code offset of each comparison, which is also where its record
  // starts in the final code.
  std::vector<std::int32_t> starts;
  // What BlockStarts holds, stored in one transfer once the walk is done.
  std::vector<std::string> block_start_bytes;
  std::size_t closed = 0;
  std::vector<std::int32_t> locations(static_cast<std::size_t>(kTableTop) + 1, 0);
  const auto location_of = [&locations](std::int32_t label) -> std::int32_t* {
    if (label < 0 || label > kTableTop) return nullptr;
    return &locations[static_cast<std::size_t>(label)];
  };

  FinalCode final_code;
  std::string& code = final_code.code;
  code.reserve(intermediate.size() + intermediate.size() / 4);
  std::size_t at = 0;
  RecordView record;
  while (ReadRecord(intermediate, at, record)) {
    at += record.size();
    ++final_code.records;
    const auto offset = static_cast<std::int32_t>(code.size());
    if (record.command == label_command) {
      if (std::int32_t* location = location_of(record.Target(0))) *location = offset;
      continue;
    }
    if (record.command == block_end_command) {
      // The n-th block end closes the n-th comparison. One with nothing left
      // to close is dropped: it must not patch the first record's bytes.
      if (closed < starts.size()) {
        const std::int32_t start = starts[closed++];
        PutTarget(code.data() + start + ks5x::kCompareTargetOffset, offset);
      }
      continue;
    }
    if (record.command == jump_command) {
      // Labels are defined above every jump to them; a label no line defines
      // leaves the target at 0.
      const std::int32_t* location = location_of(record.Target(ks5x::kJumpTargetWord));
      AppendWithTarget(code, record, ks5x::kJumpTargetWord, location ? *location : 0);
    } else if (comparison[record.command]) {
      block_start_bytes.push_back(Int32Bytes(offset));
      starts.push_back(offset);
      AppendWithTarget(code, record, ks5x::kCompareTargetWord, 0);
    } else {
      code.append(intermediate.substr(at - record.size(), record.size()));
    }
  }
  arrays::ArrayPutRunIntoEmpty(sys, block_starts, 0, block_start_bytes);
  arrays::ArrayDelete(sys, block_starts);
  return final_code;
}

std::string DebugListing(const ks5x::CommandIndex& commands, std::string_view code) {
  std::array<Extra, kCommandSlotCount> extras{};
  for (std::size_t slot = 0; slot < kCommandSlotCount; ++slot) {
    extras[slot] = ExtraOf(commands.Name(slot));
  }
  std::string listing(kListingHead);
  listing += "\r\n";
  listing.reserve(code.size() / 4 * kListingLineSize);
  std::size_t at = 0;
  RecordView record;
  // Each line is made here and appended whole.
  std::array<char, kMostLineSize> line;
  while (ReadRecord(code, at, record)) {
    line.fill(' ');
    char* const start = line.data();
    char* end = PadColumn(start, PutNumber(start, static_cast<std::int64_t>(at)), kPosColumn);
    const std::string& name = commands.Name(record.command);
    char* mark = end;
    end = PadColumn(mark, std::copy(name.begin(), name.end(), end), kNameColumn);
    mark = end;
    *end++ = '(';
    end = PutNumber(end, record.command);
    *end++ = ')';
    end = PadColumn(mark, end, kNumberColumn);
    mark = end;
    const std::size_t words = record.word_count;
    switch (extras[record.command]) {
      case Extra::kFirstWord:
        if (words > 0) end = PutNumber(end, record.Word(0));
        break;
      case Extra::kFirstAndLastWord:
        if (words > 0) end = PutNumber(PutNumber(end, record.Word(0)), record.Word(words - 1));
        break;
      case Extra::kComparison:
        if (words >= 2) end = PutNumber(PutNumber(end, record.Word(0)), record.Word(1));
        end = PutNumber(end, record.Target(ks5x::kCompareTargetWord));
        break;
      case Extra::kJumpTarget:
        end = PutNumber(end, record.Target(ks5x::kJumpTargetWord));
        break;
      case Extra::kNone:
        break;
    }
    end = PadColumn(mark, end, kExtraColumn);
    end = PutNumber(end, static_cast<std::int64_t>(record.size()));
    *end++ = '\r';
    *end++ = '\n';
    listing.append(start, end);
    at += record.size();
  }
  return listing;
}

}  // namespace compiler
