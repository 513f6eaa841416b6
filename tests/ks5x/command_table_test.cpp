/*
 * Checks the table that LoadCommandTable fills and LookupCommand searches. Commands take slots 0
 * to 84 and the terminator slot 85. A lookup gives the command's slot in mode 0 and one of its
 * fields in modes 1 to 3, or a negative number: -1 for an unknown mode, -2 for too high a version,
 * -3 for a name not found.
 */
#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "ks5x/command_list.h"

namespace {

using ks5x::LookupCommand;

class CommandTableTest : public ::testing::Test {
 protected:
  // Member initialisers run before the constructor body, so the table already exists here although
  // it is declared below.
  CommandTableTest() { ks5x::LoadCommandTable(*table); }
  std::unique_ptr<core::CommandTable> table = std::make_unique<core::CommandTable>();
};

TEST_F(CommandTableTest, LookupTable) {
  struct Case {
    const char* name;
    int mode;
    const char* min_version;
    int expected;
  } cases[] = {
      {"f++", 0, "0", 0},
      {"%set", 0, "0", 2},
      {"end", 0, "00", 63},
      {"jret", 0, "0", 84},
      {"line", 0, "0", 75},
      {"line", 1, "0", 5},
      {"line", 3, "0", 6},
      {"line", 2, "0", 0},
      {"i==", 2, "0", 9},
      {"$mid", 3, "0", 3},
      {"clear", 0, "0", 79},
      {"}", 0, "0", 73},
      // The terminator and anything not spelt exactly are not found.
      {"END", 0, "0", -3},
      {"%SET", 0, "0", -3},
      {"%set ", 0, "0", -3},
      {"", 0, "0", -3},
      {"cls", 0, "0", -3},
      // Unknown modes, and versions above the table's.
      {"line", 4, "0", -1},
      {"line", -1, "0", -1},
      {"line", 0, "52", -2},
      {"nosuch", 0, "52", -2},
      {"line", 0, "51", 75},
      {"line", 0, "5", 75},
      {"line", 0, " 51", 75},
      {"line", 0, "51.5", -2},
  };
  // The version is checked before the name: "nosuch" with version 52 gives -2, not -3. The table's
  // own version, 51, still passes.
  for (const auto& c : cases) {
    EXPECT_EQ(LookupCommand(*table, c.name, c.mode, c.min_version), c.expected)
        << c.name << " mode " << c.mode << " version " << c.min_version;
  }
}

TEST_F(CommandTableTest, EntriesHoldTheListInFieldOrder) {
  // "$mid" is listed as 2, 1, 3 (minimum, kind, maximum).
  const auto& mid = (*table)[50];
  EXPECT_EQ(ks5x::EntryName(mid), "$mid");
  EXPECT_EQ(mid.minimum, 2);
  EXPECT_EQ(mid.kind, 1);
  EXPECT_EQ(mid.maximum, 3);
  EXPECT_EQ(std::string(mid.version.begin(), mid.version.end()), "51");

  std::array<std::uint8_t, core::kCommandEntrySize> bytes{};
  core::EncodeCommandEntry(mid, bytes);
  // Five name bytes padded with a space, three 16-bit little-endian numbers and two version
  // characters make 13. The maximum is stored before the kind, unlike in the list.
  const std::array<std::uint8_t, 13> expected = {'$', 'm', 'i', 'd', ' ', 2,  0,
                                                 3,   0,   1,   0,   '5', '1'};
  EXPECT_EQ(bytes, expected);
  EXPECT_EQ(core::DecodeCommandEntry(bytes), mid);
}

TEST_F(CommandTableTest, TheTerminatorKeepsOnlyItsName) {
  const auto& end = (*table)[85];
  EXPECT_EQ(std::string(end.name.begin(), end.name.end()), "END  ");
  EXPECT_EQ(end.minimum, 0);
  EXPECT_EQ(end.maximum, 0);
  EXPECT_EQ(end.kind, 0);
  // The version stays two zero bytes, not "51".
  EXPECT_EQ(end.version, (std::array<char, 2>{}));
  // Slots behind it stay as they were made: zero bytes.
  EXPECT_EQ((*table)[86], core::CommandEntry{});
  EXPECT_EQ((*table)[256], core::CommandEntry{});
  // Every command carries the table version.
  for (int slot = 0; slot < 85; ++slot) {
    EXPECT_EQ(std::string((*table)[slot].version.begin(), (*table)[slot].version.end()), "51")
        << "slot " << slot;
  }
}

TEST(CommandTableUnloaded, KnowsNoCommandAndStaysInsideTheTable) {
  // make_unique zeroes the table, so no terminator ends the search and the table's size has to.
  // The empty name must not match an empty slot either.
  const auto table = std::make_unique<core::CommandTable>();
  EXPECT_EQ(LookupCommand(*table, "end", 0, "00"), -3);
  EXPECT_EQ(LookupCommand(*table, "", 0, "0"), -3);
}

}  // namespace
