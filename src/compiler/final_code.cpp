// Passes 6 and 7, the debug listing and the constant pool: from the
// intermediate records to the program body.

#include <vector>

#include "arrays/array_files.h"
#include "arrays/array_runs.h"
#include "compiler/compile_passes.h"
#include "core/system.h"
#include "ks5x/command_list.h"
#include "ks5x/program_format.h"
#include "services/bytes.h"

namespace compiler {

namespace {

constexpr std::string_view kLookupVersion = "0";

constexpr std::string_view kListingHead = "Pos  CMD  CMDC    Extra Info     CLen";
constexpr std::size_t kPosColumn = 5;
constexpr std::size_t kNameColumn = 5;
constexpr std::size_t kNumberColumn = 7;
constexpr std::size_t kExtraColumn = 15;

// A column: padded with blanks to its width; a longer value runs on rather
// than losing digits.
// Appends the text padded with spaces to the column's width.
void AppendColumn(std::string& out, std::string_view text, std::size_t width) {
  out += text;
  if (text.size() < width) out.append(width - text.size(), ' ');
}

std::string Int32Bytes(std::int32_t value) {
  std::string out;
  services::le::AppendU32(out, static_cast<std::uint32_t>(value));
  return out;
}

}  // namespace

FinalCode ResolveJumps(core::System& sys, std::string_view intermediate) {
  const ks5x::CommandIndex commands(sys.commands, kLookupVersion);
  const std::int16_t label_command = commands.Find("loc");
  const std::int16_t jump_command = commands.Find("jmp");
  const std::int16_t block_end_command = commands.Find(kBlockEndWord);

  const std::string block_starts =
      arrays::ArrayCreate(sys, kBlockStartsTop, kBlockStartElementLength);
  // Mirrors BlockStarts: the code offset of each comparison, and where its
  // record is among the written ones.
  struct BlockStart {
    std::int32_t offset;
    std::size_t record;
  };
  std::vector<BlockStart> starts;
  // What BlockStarts holds, stored in one transfer once the walk is done.
  std::vector<std::string> block_start_bytes;
  std::size_t closed = 0;
  std::vector<std::int32_t> locations(static_cast<std::size_t>(kTableTop) + 1, 0);
  const auto location_of = [&locations](std::int32_t label) -> std::int32_t* {
    if (label < 0 || label > kTableTop) return nullptr;
    return &locations[static_cast<std::size_t>(label)];
  };

  FinalCode final_code;
  std::vector<ks5x::CommandRecord> written;
  std::int32_t offset = 0;
  std::size_t at = 0;
  while (const auto record = ks5x::DecodeCommandRecord(intermediate, at)) {
    at += ks5x::EncodedSize(*record);
    ++final_code.records;
    const std::string& name = commands.Name(record->command);
    if (record->command == label_command) {
      if (std::int32_t* location = location_of(ks5x::TargetAt(*record, 0))) *location = offset;
      continue;
    }
    if (record->command == block_end_command) {
      // The n-th block end closes the n-th comparison. One with nothing left
      // to close is dropped: it must not patch the first record's bytes.
      if (closed < starts.size()) {
        const BlockStart& start = starts[closed++];
        SetTargetAt(written[start.record], ks5x::kCompareTargetWord, offset);
      }
      continue;
    }
    ks5x::CommandRecord out = *record;
    if (record->command == jump_command) {
      // Labels are defined above every jump to them; a label no line defines
      // leaves the target at 0.
      const std::int32_t* location = location_of(ks5x::TargetAt(*record, ks5x::kJumpTargetWord));
      SetTargetAt(out, ks5x::kJumpTargetWord, location ? *location : 0);
    } else if (name.starts_with('i')) {
      block_start_bytes.push_back(Int32Bytes(offset));
      starts.push_back({offset, written.size()});
      SetTargetAt(out, ks5x::kCompareTargetWord, 0);
    }
    offset += static_cast<std::int32_t>(EncodedSize(out));
    written.push_back(std::move(out));
  }
  arrays::ArrayPutRun(sys, block_starts, 0, block_start_bytes);
  arrays::ArrayDelete(sys, block_starts);
  for (const ks5x::CommandRecord& record : written) AppendCommandRecord(final_code.code, record);
  return final_code;
}

std::string DebugListing(core::System& sys, std::string_view code) {
  const ks5x::CommandIndex commands(sys.commands, kLookupVersion);
  std::string listing(kListingHead);
  listing += "\r\n";
  std::size_t at = 0;
  while (const auto record = ks5x::DecodeCommandRecord(code, at)) {
    const std::vector<std::uint16_t>& words = record->words;
    const std::string& name = commands.Name(record->command);
    std::string extra;
    if (name == "res" || name == "dsp" || name == "shw") {
      if (!words.empty()) extra = NumberFormat(words.front());
    } else if (name.ends_with("set") || name.ends_with("add")) {
      if (!words.empty()) extra = NumberFormat(words.front()) + NumberFormat(words.back());
    } else if (name.starts_with('i')) {
      if (words.size() >= 2) extra = NumberFormat(words[0]) + NumberFormat(words[1]);
      extra += NumberFormat(ks5x::TargetAt(*record, ks5x::kCompareTargetWord));
    } else if (name == "jmp") {
      extra = NumberFormat(ks5x::TargetAt(*record, ks5x::kJumpTargetWord));
    }
    const std::size_t length = ks5x::EncodedSize(*record);
    AppendColumn(listing, NumberFormat(static_cast<std::int64_t>(at)), kPosColumn);
    AppendColumn(listing, name, kNameColumn);
    AppendColumn(listing, "(" + NumberFormat(record->command) + ")", kNumberColumn);
    AppendColumn(listing, extra, kExtraColumn);
    listing += NumberFormat(static_cast<std::int64_t>(length));
    listing += "\r\n";
    at += length;
  }
  return listing;
}

}  // namespace compiler
