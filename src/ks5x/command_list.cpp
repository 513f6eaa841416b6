#include "ks5x/command_list.h"

#include <algorithm>
#include <cctype>

#include "services/basic_number.h"

namespace ks5x {

namespace {

// One command of the built-in list. The list gives the three numbers in the
// order minimum, kind, maximum, unlike the entry's fields.
struct ListedCommand {
  std::string_view name;
  std::int16_t minimum;
  std::int16_t kind;
  std::int16_t maximum;
};

inline constexpr std::string_view kTerminator = "END";

// The KS5x command list as the system has always shipped it: the position of a
// command is its number in compiled programs. "END" closes the list.
constexpr ListedCommand kCommandList[] = {
    {"f++", 1, 1, 1},   {"f--", 1, 1, 1},       {"%set", 2, 1, 2}, {"%add", 2, 2, 2},
    {"%sub", 2, 2, 2},  {"%mul", 2, 1, 2},      {"%div", 2, 1, 2}, {"%mod", 2, 1, 2},
    {"%and", 2, 1, 2},  {"%xor", 2, 1, 2},      {"%or", 2, 1, 2},  {"%pow", 2, 1, 2},
    {"%sqr", 1, 1, 2},  {"&set", 2, 1, 2},      {"&add", 2, 2, 2}, {"&sub", 2, 2, 2},
    {"&mul", 2, 1, 2},  {"&div", 2, 1, 2},      {"&mod", 2, 1, 2}, {"&and", 2, 1, 2},
    {"&xor", 2, 1, 2},  {"&or", 2, 1, 2},       {"&pow", 2, 1, 2}, {"&sqr", 1, 1, 2},
    {"!set", 2, 1, 2},  {"!add", 2, 2, 2},      {"!sub", 2, 2, 2}, {"!mul", 2, 1, 2},
    {"!div", 2, 1, 2},  {"!mod", 2, 1, 2},      {"!and", 2, 1, 2}, {"!xor", 2, 1, 2},
    {"!or", 2, 1, 2},   {"!pow", 2, 1, 2},      {"!sqr", 1, 1, 2}, {"#set", 2, 1, 2},
    {"#add", 2, 2, 2},  {"#sub", 2, 2, 2},      {"#mul", 2, 1, 2}, {"#div", 2, 1, 2},
    {"#mod", 2, 1, 2},  {"#and", 2, 1, 2},      {"#xor", 2, 1, 2}, {"#or", 2, 1, 2},
    {"#pow", 2, 1, 2},  {"#sqr", 1, 1, 2},      {"$set", 2, 1, 2}, {"$add", 2, 2, 2},
    {"$lft", 2, 1, 2},  {"$rgt", 2, 1, 2},      {"$mid", 2, 1, 3}, {"$cpt", 1, 1, 2},
    {"$dcp", 1, 1, 2},  {"$c2h", 1, 1, 1},      {"$h2c", 1, 1, 1}, {"dsp", 0, 0, 1},
    {"shw", 0, 0, 1},   {"lct", 2, 0, 2},       {"fgc", 1, 0, 3},  {"bgc", 1, 0, 3},
    {"asc", 1, 1, 1},   {"chr", 1, 1, 1},       {"rnd", 2, 1, 2},  {"end", 0, 0, 0},
    {"jmp", 1, 0, 1},   {"loc", 1, 0, 1},       {"ret", 0, 1, 2},  {"i>>", 2, 9, 2},
    {"i<<", 2, 9, 2},   {"i=>", 2, 9, 2},       {"i=<", 2, 9, 2},  {"i==", 2, 9, 2},
    {"i!=", 2, 9, 2},   {"}", 0, 0, 0},         {"res", 1, 0, 1},  {"line", 5, 0, 6},
    {"circ", 4, 0, 4},  {"pset", 3, 0, 3},      {"key", 1, 1, 1},  {"clear", 0, 0, 0},
    {"%idiv", 2, 1, 2}, {"&idiv", 2, 1, 2},     {"noop", 0, 0, 0}, {"rjmp", 0, 0, 0},
    {"jret", 0, 0, 0},  {kTerminator, 0, 0, 0},
};

// The last slot the loader fills; the lookup's scan may look one further.
constexpr int kLastLoadedSlot = 255;

template <std::size_t N>
std::array<char, N> Padded(std::string_view text) {
  std::array<char, N> field;
  field.fill(' ');
  std::copy_n(text.begin(), std::min(text.size(), N), field.begin());
  return field;
}

// What a lookup in a mode answers for the entry found in a slot; an unknown
// mode answers kLookupBadMode.
std::int16_t EntryField(const core::CommandEntry& entry, std::int16_t slot, LookupMode mode) {
  switch (mode) {
    case LookupMode::kNumber:
      return slot;
    case LookupMode::kMinimum:
      return entry.minimum;
    case LookupMode::kKind:
      return entry.kind;
    case LookupMode::kMaximum:
      return entry.maximum;
  }
  return kLookupBadMode;
}

}  // namespace

std::string EntryName(const core::CommandEntry& entry) {
  std::string name(entry.name.begin(), entry.name.end());
  while (!name.empty() && name.back() == ' ') name.pop_back();
  return name;
}

void LoadCommandTable(core::CommandTable& table) {
  int slot = 0;
  for (const ListedCommand& listed : kCommandList) {
    if (slot > kLastLoadedSlot) break;
    core::CommandEntry& entry = table[static_cast<std::size_t>(slot)];
    entry.name = Padded<core::kCommandNameWidth>(listed.name);
    if (EntryName(entry) == kTerminator) break;
    entry.minimum = listed.minimum;
    entry.kind = listed.kind;
    entry.maximum = listed.maximum;
    entry.version = Padded<core::kTableVersionWidth>(kTableVersion);
    ++slot;
  }
}

CommandIndex::CommandIndex(const core::CommandTable& table, std::string_view min_version)
    : table_(table) {
  const std::string table_version(table[0].version.begin(), table[0].version.end());
  version_too_new_ = services::Val(min_version) > services::Val(table_version);
  for (std::size_t slot = 0; slot < names_.size(); ++slot) names_[slot] = EntryName(table[slot]);
  // The lookup walks from slot 0 to the terminator: the first slot of a name
  // is the one found, and nothing after the terminator is.
  for (std::size_t slot = 0; slot < names_.size(); ++slot) {
    if (names_[slot] == kTerminator) break;
    slots_.Emplace(names_[slot], static_cast<std::int16_t>(slot));
  }
}

std::int16_t CommandIndex::Find(std::string_view name) const {
  if (version_too_new_) return kLookupVersionTooNew;
  const std::int16_t* found = slots_.Find(name);
  return found == nullptr ? kLookupNotFound : *found;
}

std::int16_t CommandIndex::Field(std::int16_t slot, LookupMode mode) const {
  if (slot < 0) return slot;
  return EntryField(table_[static_cast<std::size_t>(slot)], slot, mode);
}

std::int16_t LookupCommand(const core::CommandTable& table, std::string_view name, int mode,
                           std::string_view min_version) {
  const std::string table_version(table[0].version.begin(), table[0].version.end());
  if (services::Val(min_version) > services::Val(table_version)) return kLookupVersionTooNew;
  for (int slot = 0; slot < core::kCommandSlots; ++slot) {
    const core::CommandEntry& entry = table[static_cast<std::size_t>(slot)];
    const std::string entry_name = EntryName(entry);
    if (entry_name == kTerminator) return kLookupNotFound;
    if (entry_name != name) continue;
    return EntryField(entry, static_cast<std::int16_t>(slot), static_cast<LookupMode>(mode));
  }
  // A table without its terminator (not loaded yet) knows no command; the
  // scan must not run past the last slot.
  return kLookupNotFound;
}

}  // namespace ks5x
