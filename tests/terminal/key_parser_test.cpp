#include "frontend/terminal/key_parser.h"

#include <gtest/gtest.h>

#include <deque>

#include "support/bytes.h"

namespace {

using terminal::KeyParser;
using terminal::KeyReader;
using terminal::ParseResult;

std::string Scan(int code) {
  return std::string{'\0', static_cast<char>(code)};
}

std::string Visible(const std::string& bytes) {
  return test_support::Printable(bytes);
}

struct Case {
  std::string bytes;
  std::string key;
};

// Sequences as xterm, tmux, rxvt and the Linux console send them, and the key
// texts a DOS program reads for them.
const Case kKeys[] = {
    {"a", "a"},
    {"Z", "Z"},
    {" ", " "},
    {"~", "~"},
    {"7", "7"},
    {"\r", "\r"},
    {"\x7f", "\b"},
    {"\b", "\b"},
    {"\t", "\t"},
    {"\x01", "\x01"},
    {"\x03", "\x03"},
    {"\x1a", "\x1a"},
    {"\x1b", "\x1b"},
    {"\x1b[A", Scan(72)},
    {"\x1bOA", Scan(72)},
    {"\x1b[B", Scan(80)},
    {"\x1bOB", Scan(80)},
    {"\x1b[D", Scan(75)},
    {"\x1b[C", Scan(77)},
    {"\x1b[H", Scan(71)},
    {"\x1bOH", Scan(71)},
    {"\x1b[1~", Scan(71)},
    {"\x1b[7~", Scan(71)},
    {"\x1b[F", Scan(79)},
    {"\x1bOF", Scan(79)},
    {"\x1b[4~", Scan(79)},
    {"\x1b[8~", Scan(79)},
    {"\x1b[5~", Scan(73)},
    {"\x1b[6~", Scan(81)},
    {"\x1b[2~", Scan(82)},
    {"\x1b[3~", Scan(83)},
    {"\x1b[1;5H", Scan(119)},
    {"\x1b[1;5F", Scan(117)},
    {"\x1b[7^", Scan(119)},
    {"\x1b[8^", Scan(117)},
    {"\x1b[3;5~", Scan(147)},
    {"\x1b[3^", Scan(147)},
    {"\x1b[3;3~", Scan(163)},
    {"\x1b\x1b[3~", Scan(163)},
    {"\x1b[1;3H", Scan(151)},
    {"\x1b[1;3F", Scan(159)},
    {"\x1b[1;5A", Scan(141)},
    {"\x1b[1;5B", Scan(145)},
    {"\x1b[1;5D", Scan(115)},
    {"\x1b[1;5C", Scan(116)},
    {"\x1bOa", Scan(141)},
    {"\x1bOd", Scan(115)},
    {"\x1b[5;5~", Scan(132)},
    {"\x1b[6;5~", Scan(118)},
    {"\x1b[1;2A", Scan(72)},  // Shift+Up has no code of its own
    {"\x1bOP", Scan(59)},
    {"\x1bOQ", Scan(60)},
    {"\x1bOR", Scan(61)},
    {"\x1bOS", Scan(62)},
    {"\x1b[15~", Scan(63)},
    {"\x1b[17~", Scan(64)},
    {"\x1b[18~", Scan(65)},
    {"\x1b[19~", Scan(66)},
    {"\x1b[20~", Scan(67)},
    {"\x1b[21~", Scan(68)},
    {"\x1b[23~", Scan(133)},
    {"\x1b[24~", Scan(134)},
    {"\x1b[11~", Scan(59)},
    {"\x1b[14~", Scan(62)},
    {"\x1b[[A", Scan(59)},
    {"\x1b[[E", Scan(63)},
    {"\x1b[1;2P", Scan(84)},
    {"\x1b[1;5P", Scan(94)},
    {"\x1b[1;3P", Scan(104)},
    {"\x1bO5P", Scan(94)},
    {"\x1b[15;5~", Scan(98)},
    {"\x1b[21;3~", Scan(113)},
    {"\x1b[Z", Scan(15)},
    {"\x1b"
     "a",
     Scan(30)},
    {"\x1b"
     "f",
     Scan(33)},
    {"\x1b"
     "F",
     Scan(33)},
    {"\x1bq", Scan(16)},
    {"\x1bp", Scan(25)},
    {"\x1bl", Scan(38)},
    {"\x1bz", Scan(44)},
    {"\x1bm", Scan(50)},
    {"\x1bO", Scan(24)},  // Alt+O: no third byte came
    {"\x1b"
     "1",
     Scan(120)},
    {"\x1b"
     "0",
     Scan(129)},
    // The kitty keyboard protocol (escape codes disambiguated): Esc, Alt and
    // Ctrl with characters, keys with modifiers, by code point; extra
    // modifier bits (caps lock 64, num lock 128) and event sub-fields left out.
    {"\x1b[27u", "\x1b"},
    {"\x1b[102;3u", Scan(33)},
    {"\x1b[102;4u", Scan(33)},  // Alt+Shift+f
    {"\x1b[113;3u", Scan(16)},
    {"\x1b[49;3u", Scan(120)},
    {"\x1b[97;5u", "\x01"},
    {"\x1b[122;5u", "\x1a"},
    {"\x1b[97;69u", "\x01"},
    {"\x1b[97;133u", "\x01"},
    {"\x1b[97;5:1u", "\x01"},
    {"\x1b[91;5u", "\x1b"},  // Ctrl+[
    {"\x1b[13u", "\r"},
    {"\x1b[13;5u", "\r"},
    {"\x1b[9u", "\t"},
    {"\x1b[9;2u", Scan(15)},
    {"\x1b[127u", "\b"},
    {"\x1b[127;3u", "\b"},
    {"\x1b[233u", "\x82"},
    {"\x1b[1;5P", Scan(94)},
    {"\x1b[1;2R", Scan(86)},  // Shift+F3 of kitty before 0.27
    {"\x1b[13;5~", Scan(96)},
    {"\x1b[1;3D", Scan(75)},  // Alt+Left has no code of its own
    // xterm's modifyOtherKeys: CSI 27 ; mods ; code ~.
    {"\x1b[27;5;97~", "\x01"},
    {"\x1b[27;3;102~", Scan(33)},
    {"\x1b[27;2;9~", Scan(15)},
    {"\x1b[27;5;13~", "\r"},
    {"\xc3\xa9", "\x82"},
    {"\xc3\x9f", "\xe1"},
    {"\xe2\x96\x91", "\xb0"},
    {"\xc2\xa0", "\xff"},
    {"\xe2\x95\x94", "\xc9"},
};

TEST(KeyParser, DecodesEveryKeyOfTheTable) {
  const KeyParser parser;
  for (const Case& row : kKeys) {
    const ParseResult result = parser.Parse(row.bytes, false);
    EXPECT_EQ(result.status, ParseResult::Status::kKey) << Visible(row.bytes);
    EXPECT_EQ(Visible(result.key), Visible(row.key)) << Visible(row.bytes);
    EXPECT_EQ(result.consumed, row.bytes.size()) << Visible(row.bytes);
  }
}

// A key followed at once by another: the first one ends where it should.
TEST(KeyParser, TakesOnlyTheFirstKeyOfABurst) {
  const KeyParser parser;
  for (const Case& row : kKeys) {
    if (row.bytes == "\x1b" || row.bytes == "\x1bO") continue;  // waited-for keys
    const ParseResult result = parser.Parse(row.bytes + "x", true);
    EXPECT_EQ(Visible(result.key), Visible(row.key)) << Visible(row.bytes);
    EXPECT_EQ(result.consumed, row.bytes.size()) << Visible(row.bytes);
  }
}

// Escs read at once (a paste, keys held while the program was busy) are one
// Alt prefix each: a long run of them ends, as Alt and the key after them.
TEST(KeyParser, ALongRunOfEscsEnds) {
  const KeyParser parser;
  const std::string bytes = std::string(200000, '\x1b') + "[3~";
  const ParseResult result = parser.Parse(bytes, false);
  EXPECT_EQ(Visible(result.key), Visible(Scan(163)));
  EXPECT_EQ(result.consumed, bytes.size());
}

// What a run of Escs before other bytes reads as, whole or cut short: only
// the last Esc of the run can start a sequence unless the terminal's own
// description has one that begins with two Escs.
TEST(KeyParser, RunsOfEscs) {
  using Status = ParseResult::Status;
  using terminal::Key;
  namespace mods = terminal::mods;
  struct EscRun {
    std::vector<terminal::SequenceRow> extra;
    std::string bytes;
    bool more;
    Status status;
    std::string key;
    std::size_t consumed;
  };
  const std::string esc = "\x1b";
  const std::string alt_up = terminal::ScanKeyText(Key::kUp, mods::kAlt);
  const std::string alt_f5 = terminal::ScanKeyText(Key::kF5, mods::kAlt);
  const std::string f5 = terminal::ScanKeyText(Key::kF5, mods::kNone);
  const std::vector<terminal::SequenceRow> esc_esc_x = {{"\x1b\x1bX", Key::kF5}};
  const std::vector<terminal::SequenceRow> esc_esc = {{"\x1b\x1b", Key::kF5}};
  const EscRun kRuns[] = {
      {{}, "\x1b\x1b", true, Status::kNeedMore, "", 0},
      {{}, "\x1b\x1b", false, Status::kKey, esc, 1},
      {{}, "\x1b\x1b\x1b", false, Status::kKey, esc, 1},
      {{}, "\x1b\x1b\x1b[A", false, Status::kKey, alt_up, 5},
      {{}, "\x1b\x1b\x1b[", true, Status::kNeedMore, "", 0},
      {{}, "\x1b\x1b\x1b[", false, Status::kKey, esc, 1},
      // A prefix before an Alt key or an unknown sequence prefixes nothing.
      {{}, "\x1b\x1bq", false, Status::kKey, esc, 1},
      {{}, "\x1b\x1b\x1bq", true, Status::kKey, esc, 1},
      {{}, "\x1b\x1b[99z", false, Status::kKey, esc, 1},
      {{}, "\x1bq", false, Status::kKey, terminal::AltKeyText('q'), 2},
      // A sequence of the terminal's own that begins inside the run.
      {esc_esc_x, "\x1b\x1bX", false, Status::kKey, f5, 3},
      {esc_esc_x, "\x1b\x1b\x1bX", false, Status::kKey, alt_f5, 4},
      {esc_esc_x, "\x1b\x1b\x1b\x1bXq", true, Status::kKey, alt_f5, 5},
      {esc_esc_x, "\x1b\x1b\x1b[A", false, Status::kKey, alt_up, 5},
      {esc_esc_x, "\x1b\x1b", true, Status::kNeedMore, "", 0},
      {esc_esc, "\x1b\x1b\x1b", false, Status::kKey, f5, 2},
      {esc_esc, "\x1b\x1b\x1bq", false, Status::kKey, f5, 2},
  };
  for (const EscRun& run : kRuns) {
    const KeyParser parser(run.extra);
    const ParseResult result = parser.Parse(run.bytes, run.more);
    const std::string label = Visible(run.bytes) + (run.more ? " (more)" : "");
    EXPECT_EQ(result.status, run.status) << label;
    EXPECT_EQ(Visible(result.key), Visible(run.key)) << label;
    EXPECT_EQ(result.consumed, run.consumed) << label;
  }
}

TEST(KeyParser, WaitsForTheRestOfASequence) {
  const KeyParser parser;
  for (const std::string bytes : {"\x1b", "\x1b[", "\x1b[1;5", "\x1bO", "\x1b[[", "\x1bO5", "\xc3",
                                  "\xe2\x96", "\x1b\x1b[3"}) {
    EXPECT_EQ(parser.Parse(bytes, true).status, ParseResult::Status::kNeedMore) << Visible(bytes);
    EXPECT_NE(parser.Parse(bytes, false).status, ParseResult::Status::kNeedMore) << Visible(bytes);
  }
}

// Sequences that mean nothing to a DOS program are swallowed whole instead of
// arriving as stray characters.
TEST(KeyParser, SwallowsUnknownSequencesWhole) {
  const KeyParser parser;
  const Case rows[] = {
      {"\x1b[200~", ""},
      {"\x1b[<0;3;4M", ""},
      {"\x1b[I", ""},
      {"\x1bOx", ""},
      {"\xe2\x82\xac", ""},  // the euro sign is not in code page 437
      {"\x80", ""},
      {"\x00", ""},
      {"\x1b[57399u", ""},  // kitty's keypad 0, a
                            // private-use code point
      {"\x1b[32;5u", ""},   // Ctrl+Space: byte 0 has no DOS character
      {"\x1b[8364u", ""},   // the euro sign again
      {"\x1b[97;999u", ""},
  };
  for (const Case& row : rows) {
    const ParseResult result =
        parser.Parse(row.bytes.empty() ? std::string(1, '\0') : row.bytes, false);
    EXPECT_EQ(result.status, ParseResult::Status::kSkip) << Visible(row.bytes);
    EXPECT_EQ(result.consumed, std::max<std::size_t>(1, row.bytes.size())) << Visible(row.bytes);
  }
}

// The answers to the questions asked at the start are told apart from keys.
TEST(KeyParser, KnowsTheTerminalsAnswers) {
  struct ReplyCase {
    std::string bytes;
    terminal::TerminalReply reply;
    int value = 0;
  };
  const ReplyCase rows[] = {
      {"\x1b[?1u", terminal::TerminalReply::kKittyKeyboard},
      {"\x1b[?0u", terminal::TerminalReply::kKittyKeyboard},
      {"\x1b[>4;0m", terminal::TerminalReply::kModifyOtherKeys},
      {"\x1b[?62;22c", terminal::TerminalReply::kDeviceAttributes},
      {"\x1b[?63;1;2;4;6;9;15c", terminal::TerminalReply::kDeviceAttributes, 1},  // sixel
      {"\x1b[6;13;6t", terminal::TerminalReply::kCellSize, 13},
      {"\x1b[?1;2c", terminal::TerminalReply::kDeviceAttributes},
      {"\x1b[?1;0;256S", terminal::TerminalReply::kColourRegisters, 256},
      {"\x1b[?1;0;16S", terminal::TerminalReply::kColourRegisters, 16},
      {"\x1b[?1;3;0S", terminal::TerminalReply::kNone},        // a refusal
      {"\x1b[?2;0;640;480S", terminal::TerminalReply::kNone},  // the graphics size
      {"\x1b[97u", terminal::TerminalReply::kNone},
  };
  const KeyParser parser;
  for (const ReplyCase& row : rows) {
    const ParseResult result = parser.Parse(row.bytes + "x", true);
    EXPECT_EQ(result.consumed, row.bytes.size()) << Visible(row.bytes);
    EXPECT_EQ(result.reply, row.reply) << Visible(row.bytes);
    EXPECT_EQ(result.reply_value, row.value) << Visible(row.bytes);
    if (row.reply != terminal::TerminalReply::kNone) {
      EXPECT_EQ(result.status, ParseResult::Status::kSkip) << Visible(row.bytes);
    }
  }
}

TEST(KeyParser, LearnsTheTerminalsOwnSequences) {
  const KeyParser parser({{"\x1b[99z", terminal::Key::kF5, 0},
                          {"\x1b[98z", terminal::Key::kHome, terminal::mods::kCtrl}});
  EXPECT_EQ(parser.Parse("\x1b[99z", false).key, Scan(63));
  EXPECT_EQ(parser.Parse("\x1b[98z", false).key, Scan(119));
  EXPECT_EQ(KeyParser().Parse("\x1b[99z", false).status, ParseResult::Status::kSkip);
}

// Bytes as they come from a terminal: runs of bytes, and pauses in which
// nothing arrives.
class ListSource : public terminal::ByteSource {
 public:
  static constexpr int kPause = -2;
  explicit ListSource(std::initializer_list<std::string> parts) {
    for (const std::string& part : parts) {
      if (part == "<pause>") {
        items_.push_back(kPause);
      } else {
        for (const char c : part) items_.push_back(static_cast<unsigned char>(c));
      }
    }
  }
  int Read(int) override {
    if (items_.empty()) return -1;
    const int item = items_.front();
    items_.pop_front();
    return item == kPause ? -1 : item;
  }

 private:
  std::deque<int> items_;
};

std::vector<std::string> ReadAll(ListSource& source,
                                 std::vector<terminal::TerminalReply>* replies = nullptr) {
  const KeyParser parser;
  KeyReader reader(source, parser);
  if (replies)
    reader.set_reply_hook(
        [replies](terminal::TerminalReply r, int, int) { replies->push_back(r); });
  std::vector<std::string> keys;
  for (int guard = 0; guard < 100; ++guard) {
    std::string key = reader.Next(0);
    if (key.empty()) break;
    keys.push_back(Visible(key));
  }
  return keys;
}

TEST(KeyReader, ToldEscFromAltByThePause) {
  struct ReaderCase {
    const char* name;
    std::initializer_list<std::string> input;
    std::vector<std::string> keys;
  };
  const ReaderCase rows[] = {
      {"Esc alone", {"\x1b", "<pause>"}, {"\\x1b"}},
      {"Esc, pause, letter", {"\x1b", "<pause>", "a"}, {"\\x1b", "a"}},
      {"Alt+letter", {"\x1b", "a"}, {"\\x00\\x1e"}},
      {"Esc Esc", {"\x1b", "\x1b", "<pause>"}, {"\\x1b", "\\x1b"}},
      {"a burst of keys", {"ab\x1b[Ac\x1bOP\r"}, {"a", "b", "\\x00H", "c", "\\x00;", "\\x0d"}},
      {"a sequence split without a pause", {"\x1b[", "1;5", "H"}, {"\\x00w"}},
      {"an unknown sequence among keys", {"x\x1b[200~y"}, {"x", "y"}},
      {"typed UTF-8", {"\xc3", "\xa9"}, {"\\x82"}},
  };
  for (const ReaderCase& row : rows) {
    ListSource source(row.input);
    EXPECT_EQ(ReadAll(source), row.keys) << row.name;
  }
}

// Under the kitty protocol Esc and Alt+letter need no pause to be told apart.
TEST(KeyReader, KittyKeysNeedNoPauseAndAnswersReachTheHook) {
  ListSource source({"\x1b[?1u\x1b[?62;22c\x1b[27u\x1b[102;3ua"});
  std::vector<terminal::TerminalReply> replies;
  const std::vector<std::string> keys = ReadAll(source, &replies);
  EXPECT_EQ(keys, (std::vector<std::string>{"\\x1b", "\\x00!", "a"}));
  EXPECT_EQ(replies,
            (std::vector<terminal::TerminalReply>{terminal::TerminalReply::kKittyKeyboard,
                                                  terminal::TerminalReply::kDeviceAttributes}));
}

}  // namespace
