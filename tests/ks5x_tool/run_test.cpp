// ks5x run: a program's dsp/shw output as text, keys fed in, how it stopped
// as the exit status, and every reason a program is refused.

#include <string>
#include <vector>

#include "ks5x/packed_stream.h"
#include "ks5x/program_format.h"
#include "tool_fixture.h"
#include "tools/ks5x/key_text.h"

namespace {

using ks5x_tool_test::ToolFixture;

// Command numbers of the table, as a hand-made code section needs them.
constexpr char kDsp = 55;
constexpr char kJmp = 64;

// Adds programs that no source would compile to: odd headers, and code without an end.
class Run : public ToolFixture {
 protected:
  // A compiled program made by hand: code and pool as given, the header
  // matching them unless changed by tweak.
  std::string WriteProgram(const std::string& name, const std::string& code,
                           const std::string& pool, void (*tweak)(ks5x::ProgramHeader&) = nullptr) {
    ks5x::ProgramHeader header;
    header.version = {'5', '1'};
    header.var_count = 1;
    // The lengths are those before packing: 4 bytes of code and 6 of pool give a code length of 4
    // and a body length of 10.
    header.code_length = static_cast<std::int32_t>(code.size());
    header.location_count = 1;
    header.body_length = static_cast<std::int32_t>(code.size() + pool.size());
    header.constant_count = 2;
    // Runs after the fields are filled and before they are encoded, so a test can override any of
    // them.
    if (tweak) tweak(header);
    // Only the body is packed; the encoded header stands in front of it as it is.
    WriteBytes(name, ks5x::EncodeProgramHeader(header) + ks5x::LzwPack(code + pool));
    return Path(name);
  }
};

// The program echoes every key but the empty one until it reads "x".
const std::vector<std::string> kEcho = {
    "$add \"x\", stop", "loop:", "key k", "i== k, none", "jmp loop", "}",
    "i== k, stop",      "end",   "}",     "dsp k",       "jmp loop",
};

TEST_F(Run, WritesWhatTheProgramShowsAndSaysHowItStopped) {
  struct Case {
    std::string name;
    std::vector<std::string> source;
    std::vector<std::string> options;
    std::string out;
    // 0 for a program that ran to its end, 2 for one stopped by Ctrl+Del, 3 for one that used up
    // --max-steps.
    int status;
  };
  // dsp writes bare text, while shw keeps a string's quotes and ends the line. In "forever" the 7
  // steps alternate dsp and jmp, so dsp runs on steps 1, 3, 5 and 7 and leaves four dots. In
  // "keys" both \r and {Enter} come out as a line feed, and the x that stops the program is not
  // echoed. "end-key" ends before its b is echoed. "no-keys-left" keeps polling after q until the
  // step limit stops it.
  const std::vector<Case> cases = {
      {"escapes",
       {"dsp \"one\\ntwo\\\\n \"", "shw \"three\"", "%set n, 2", "shw n", "dsp n", "dsp n"},
       {},
       "one\ntwo\\n \"three\"\n2\n22",
       0},
      {"loop",
       {"%set n, 3", "top:", "shw n", "n--", "i>> n, 0", "jmp top", "}"},
       {},
       "3\n2\n1\n",
       0},
      {"keys", kEcho, {"--keys", "ab\\ra{Enter}x"}, "ab\na\n", 0},
      {"keys-extended", kEcho, {"--keys={Up}\\0;x"}, std::string("\0H\0;", 4), 0},
      {"end-key", kEcho, {"--keys", "{Ctrl+Del}b"}, "", 2},
      {"forever", {"top:", "dsp \".\"", "jmp top"}, {"--max-steps", "7"}, "....", 3},
      {"no-keys-left", kEcho, {"--keys", "q", "--max-steps", "50"}, "q", 3},
      {"graphics-text", {"res \"QB13\"", "shw sys.xRes", "dsp sys.TXTxRes"}, {}, "320\n40", 0},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"run", WriteSource(c.name + ".k", c.source)};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const auto result = Tool(args);
    EXPECT_EQ(result.out, c.out) << c.name;
    EXPECT_EQ(result.status, c.status) << c.name << ": " << result.err;
    // Stopping early is told by the status alone; statuses 2 and 3 write no message either.
    EXPECT_EQ(result.err, "") << c.name;
  }
}

TEST_F(Run, AProgramWithoutEndStopsAtTheEndOfItsCode) {
  const std::string code = {kDsp, 1, 1, 0x20};
  // The length 6 is given because the pool holds a zero byte, at which a plain C string would end.
  const std::string path = WriteProgram("tail.ks5", code, std::string("\x04\0\"hi\"", 6));
  const auto result = Tool({"run", path});
  EXPECT_EQ(result.out, "hi");
  // Running off the code is not a normal end. The sources above without an end statement give 0,
  // so this needs hand-made code.
  EXPECT_EQ(result.status, 2);
}

TEST_F(Run, ACompiledProgramRunsAsItsSourceDoes) {
  const std::string source = WriteSource("twice.k", {"dsp \"a\"", "shw \"b\""});
  ASSERT_EQ(Tool({"compile", source, Path("twice.ks5")}).status, 0);
  const auto from_source = Tool({"run", source});
  const auto from_program = Tool({"run", Path("twice.ks5")});
  // Pins the text itself, so that two runs failing alike cannot pass the comparison below.
  EXPECT_EQ(from_source.out, "a\"b\"\n");
  EXPECT_EQ(from_program.out, from_source.out);
  EXPECT_EQ(from_program.status, 0);
}

TEST_F(Run, EveryRefusalSaysWhyInOneLine) {
  const std::string jump_to_start = {kJmp, 2, 0, 0, 0, 0};
  struct Case {
    std::string name;
    std::string path;
    std::string err_start;  // after "ks5x: PATH: "
    // The default lets the rows that need no options leave them out.
    std::vector<std::string> options = {};
  };
  // WriteBytes returns nothing, so the comma expressions write the file and then yield its path.
  // All the files exist before the first run. Only the start of each message is given, as some go
  // on with details, such as the memory row after its semicolon.
  const std::vector<Case> cases = {
      {"missing", Path("nothing-here.ks5"), "not found"},
      {"binary", (WriteBytes("blob", std::string(200, '\x01')), Path("blob")),
       "not a KS5x program (nor a source: Source appears to be binary.)"},
      {"short", (WriteBytes("short.ks5", "KS51"), Path("short.ks5")), "not a KS5x program"},
      {"newer",
       WriteProgram("newer.ks5", jump_to_start, "",
                    [](ks5x::ProgramHeader& h) {
                      h.version = {'5', '2'};
                    }),
       "compiled for command table version 52, newer than this system's 51"},
      {"signature",
       WriteProgram("sig.ks5", jump_to_start, "",
                    [](ks5x::ProgramHeader& h) { h.signature[3] = 'Q'; }),
       "its signature is not that of a KS5x program"},
      {"display", WriteSource("wide.k", {"xRes 320", "shw sys.xRes"}),
       "it needs a display with xRes 320, the display has 0 (--mode 13 starts it in mode 13h)"},
      {"text-rows", WriteSource("rows.k", {"TXTyRes 30", "shw sys.xRes"}),
       "it needs a display with TXTyRes 30, the display has 25"},
      {"memory", WriteSource("greedy.k", {"xMem 2000000000", "shw \"no\""}),
       "it asks for 2000000000 bytes of extended memory; "},
      {"damaged",
       (WriteBytes("bad.ks5", ks5x::EncodeProgramHeader([] {
                                // The header itself is acceptable and promises 6 unpacked bytes,
                                // so the refusal comes from the three bytes that follow it.
                                ks5x::ProgramHeader h;
                                h.version = {'5', '1'};
                                h.code_length = 6;
                                h.body_length = 6;
                                return h;
                              }()) +
                                  std::string(3, '\xff')),
        Path("bad.ks5")),
       "the packed body is damaged or the memory blocks cannot be had"},
      {"syntax", WriteSource("typo.k", {"shw \"a\"", "shoo \"b\""}),
       "does not compile: Syntax not found. (Row: 2)"},
      {"keys", WriteSource("fine.k", {"shw 1"}), "", {"--keys", "{Hyper}"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"run", c.path};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const auto result = Tool(args);
    // A bad --keys is reported against the option, not the path, so that row leaves err_start
    // empty.
    const std::string start = c.name == "keys" ? "ks5x: --keys: unknown key name {Hyper}"
                                               : "ks5x: " + c.path + ": " + c.err_start;
    // Searching backwards from position 0 can match only there, which makes this a test for a
    // prefix.
    EXPECT_EQ(result.err.rfind(start, 0), 0u) << c.name << ": " << result.err;
    // Exactly one line feed: a second line of explanation would fail.
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << c.name;
    EXPECT_EQ(result.status, 1) << c.name;
    EXPECT_EQ(result.out, "") << c.name;
  }
}

// The xRes 320 that is refused without --mode is met here, along with yRes and Colors.
TEST_F(Run, Mode13LetsAProgramThatNeedsItLoad) {
  const std::string path =
      WriteSource("wide.k", {"xRes 320", "yRes 200", "Colors 255", "shw sys.xRes"});
  const auto result = Tool({"run", path, "--mode", "13"});
  EXPECT_EQ(result.out, "320\n");
  EXPECT_EQ(result.status, 0) << result.err;
}

TEST(KeyText, TheNotationGivesDosKeyTexts) {
  struct Case {
    std::string text;
    std::vector<std::string> keys;
    std::string error;
  };
  // Extended keys are two bytes starting with zero, so they are built with an explicit length. \r
  // and \n both give the Enter key, and \0\x93 is the same key as {Ctrl+Del}. An error discards
  // the keys already read: "a\" gives none, not "a".
  const std::vector<Case> cases = {
      {"ab", {"a", "b"}, ""},
      {"\\r\\n\\t\\b\\e\\\\\\{", {"\r", "\r", "\t", "\b", "\x1b", "\\", "{"}, ""},
      {"\\x41\\x7e", {"A", "~"}, ""},
      {"\\0H\\0\\x93", {std::string("\0H", 2), std::string("\0\x93", 2)}, ""},
      {"{Up}{F10}{Del}", {std::string("\0H", 2), std::string("\0D", 2), std::string("\0S", 2)}, ""},
      {"{Ctrl+Del}{Alt+Del}", {std::string("\0\x93", 2), std::string("\0\xa3", 2)}, ""},
      {"{Alt+F}{Shift+Tab}{Enter}{Esc}",
       {std::string("\0!", 2), std::string("\0\x0f", 2), "\r", "\x1b"},
       ""},
      {"", {}, ""},
      {"a\\", {}, "a lone \\ at the end"},
      {"\\q", {}, "unknown escape \\q"},
      {"\\x4", {}, "\\x needs two hexadecimal digits"},
      {"\\0", {}, "\\0 needs a scan code after it"},
      {"\\x00", {}, "byte 0 alone is no key (\\0 begins an extended key)"},
      {"{Up", {}, "a { without its }"},
      {"{Ctrl+Q}", {}, "unknown key name {Ctrl+Q}"},
  };
  for (const Case& c : cases) {
    const auto result = ks5x_tool::ParseKeyText(c.text);
    EXPECT_EQ(result.keys, c.keys) << c.text;
    EXPECT_EQ(result.error, c.error) << c.text;
  }
}

}  // namespace
