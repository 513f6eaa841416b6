// The keys of the text, driven through the scripted front end: typing and
// wrapping, the cursor keys, Enter and Backspace, the blinking cursor.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/editor.h"
#include "editor/editor_screen.h"
#include "editor/editor_test_support.h"

namespace {

using editor_test::EditorFixture;
namespace keys = scripted::keys;

const std::string kCtrlF = "\x06";
// The explicit length of 2 keeps the leading NUL byte. Built from the literal alone, the string
// would end at that byte and be empty. The two keys below are written this way for the same
// reason.
const std::string kAltF = std::string("\0!", 2);
const std::string kCtrlHome = std::string("\0w", 2);
const std::string kCtrlEnd = std::string("\0u", 2);

// A step of a case: a key text, or a run of typed characters.
struct Keys {
  std::vector<std::string> list;
  // Adds one entry of length 1 per character, so the editor receives them as separate key presses.
  // A two-byte key must go through Key instead, because here it would be split into two keys.
  Keys& Type(std::string_view text) {
    for (const char c : text) list.emplace_back(1, c);
    return *this;
  }
  // Pushes the whole string as a single entry, which keeps a two-byte key together. Like Type, it
  // returns the object itself so that calls can be chained inside a case table.
  Keys& Key(const std::string& key, int times = 1) {
    for (int i = 0; i < times; ++i) list.push_back(key);
    return *this;
  }
};

void Queue(EditorFixture& f, const Keys& keys) {
  for (const auto& key : keys.list) f.frontend.Key(key);
}

// Runs the editor on an untitled text with the keys, then the check, then
// quits without saving.
template <typename Check>
void RunEditor(EditorFixture& f, const Keys& keys, Check check, bool modified = true) {
  // The whole script has to be queued before EditFile is called, since that call returns only
  // after the quit at the end of the queue. The check sits between the keys and the quit, so it
  // sees the screen and the buffer while the editor is still running.
  Queue(f, keys);
  f.frontend.Check(check);
  // A changed text makes Quit ask about saving, and QuitDiscarding queues an extra N as the
  // answer. The flag must match what the keys do: with true on an unchanged text the N stays in
  // the queue, and with false on a changed one the question finds no key and the script runs out.
  if (modified) {
    f.QuitDiscarding();
  } else {
    f.QuitUnmodified();
  }
  editor::EditFile(f.sys, "");
  EXPECT_EQ(f.frontend.entries_left(), 0u) << "the editor did not take the keys as expected";
}

// Keys typed into an untitled text, and the buffer lines, the position and
// the line count the status shows afterwards.
struct BufferCase {
  const char* name;
  Keys keys;
  std::vector<std::string> lines;
  // Line and column joined by one blank, both counted from 1, as EditorFixture::Position reads
  // them from the title bar.
  std::string position;
  std::string line_count;
};

void CheckBufferCases(const std::vector<BufferCase>& cases) {
  for (const auto& c : cases) {
    // Each case gets its own installation and buffer, so no text carries over from the case
    // before.
    EditorFixture f;
    // The modified argument keeps its default of true, so each case in these tables has to change
    // the text, even when the key under test does nothing. That is why the refused and ignored
    // Backspace cases type something first.
    RunEditor(f, c.keys, [&] {
      for (std::size_t i = 0; i < c.lines.size(); ++i) {
        EXPECT_EQ(f.BufferLine(static_cast<std::int32_t>(i)), c.lines[i])
            << c.name << " line " << i;
      }
      EXPECT_EQ(f.Position(), c.position) << c.name;
      EXPECT_EQ(f.LineCount(), c.line_count) << c.name;
    });
  }
}

TEST(EditorTyping, SeventyEightCharactersWrapToTheNextRow) {
  EditorFixture f;
  const std::string text(78, 'x');
  RunEditor(f, Keys().Type(text), [&] {
    EXPECT_EQ(f.BufferLine(0), text);
    EXPECT_EQ(f.BufferLine(1), "");
    EXPECT_EQ(f.Row(2), text);
    EXPECT_EQ(f.Position(), "2 1");
    // The text reaches the row the cursor went on to.
    EXPECT_EQ(f.LineCount(), "2");
  });
}

TEST(EditorTyping, InsertsAtTheCursorAndPadsBeyondTheEnd) {
  struct Case {
    const char* name;
    Keys keys;
    std::string line;
    std::string position;
  };
  // The position follows from the keys. For "ac", Left, "b" the cursor goes to column 3, back to
  // 2, and to 3 after the insertion. Four Rights lead to column 5, so x needs four blanks before
  // it and leaves the cursor at 6. For the extended key, a moves the cursor to 2, the two bytes go
  // in at columns 2 and 3 but the cursor only reaches 3, and b pushes the second byte to column 4.
  const std::vector<Case> cases = {
      {"typed in order", Keys().Type("abc"), "abc", "1 4"},
      {"inserted before the cursor's character", Keys().Type("ac").Key(keys::kLeft).Type("b"),
       "abc", "1 3"},
      {"beyond the end the gap fills with blanks", Keys().Key(keys::kRight, 4).Type("x"), "    x",
       "1 6"},
      // The cursor moves one column for the two bytes, so the next key lands
      // between them.
      {"an extended key goes in as its two bytes", Keys().Type("a").Key(keys::kDel).Type("b"),
       std::string("a\0bS", 4), "1 4"},
      {"Tab and Esc are characters like any other", Keys().Key(keys::kTab).Key(keys::kEsc),
       "\t\x1b", "1 3"},
  };
  for (const auto& c : cases) {
    EditorFixture f;
    RunEditor(f, c.keys, [&] {
      EXPECT_EQ(f.BufferLine(0), c.line) << c.name;
      EXPECT_EQ(f.Position(), c.position) << c.name;
    });
  }
}

// An 80-character line: 78 typed characters wrap, one more at column 79
// wraps again, and one at column 80 fills the line.
Keys FullLine() {
  return Keys()
      .Type(std::string(78, 'a'))
      .Key(keys::kUp)
      .Key(keys::kEnd)
      .Type("b")
      .Key(keys::kUp)
      .Key(keys::kEnd)
      .Type("c");
}

TEST(EditorTyping, AFullLineRefusesMoreButTheCursorMovesOn) {
  EditorFixture f;
  const std::string full = std::string(78, 'a') + "bc";
  // Home puts the cursor at column 1 of the full line. The z is dropped, yet the cursor still
  // advances to column 2.
  RunEditor(f, FullLine().Key(keys::kUp).Key(keys::kHome).Type("z"), [&] {
    EXPECT_EQ(f.BufferLine(0), full);
    EXPECT_EQ(f.Row(2), full);
    EXPECT_EQ(f.Position(), "1 2");
  });
}

TEST(EditorCursor, KeysMoveAsTheirTableSays) {
  struct Case {
    const char* name;
    Keys keys;
    std::string position;
  };
  const std::vector<Case> cases = {
      {"Right", Keys().Key(keys::kRight, 3), "1 4"},
      {"Left stops at column 1", Keys().Key(keys::kRight).Key(keys::kLeft, 3), "1 1"},
      {"Right stops at column 80", Keys().Key(keys::kRight, 90), "1 80"},
      {"Down", Keys().Key(keys::kDown, 2), "3 1"},
      {"Up stops at the first line", Keys().Key(keys::kDown).Key(keys::kUp, 3), "1 1"},
      {"Down at row 25 moves the window", Keys().Key(keys::kDown, 30), "31 1"},
      {"Up at row 2 moves the window back", Keys().Key(keys::kDown, 30).Key(keys::kUp, 26), "5 1"},
      {"Home", Keys().Type("abc").Key(keys::kHome), "1 1"},
      {"End goes just past the text", Keys().Type("abc").Key(keys::kHome).Key(keys::kEnd), "1 4"},
      {"End of an empty line", Keys().Key(keys::kRight, 9).Key(keys::kEnd), "1 1"},
      {"End of a full line stays on it", FullLine().Key(keys::kUp).Key(keys::kEnd), "1 80"},
      {"PgDn moves the window, not the row", Keys().Key(keys::kDown).Key(keys::kPgDn), "25 1"},
      {"PgUp stops at the top", Keys().Key(keys::kPgDn).Key(keys::kDown, 3).Key(keys::kPgUp, 2),
       "4 1"},
      {"Ctrl+Home keeps the column",
       Keys().Key(keys::kDown, 40).Key(keys::kRight, 5).Key(kCtrlHome), "1 6"},
      {"Ctrl+End on a short text lands on its last line",
       Keys().Key(keys::kEnter, 5).Key(kCtrlHome).Key(kCtrlEnd), "6 1"},
      {"Ctrl+End lands twelve rows above the end of a long text",
       Keys().Key(keys::kEnter, 30).Key(kCtrlHome).Key(kCtrlEnd), "29 1"},
  };
  for (const auto& c : cases) {
    EditorFixture f;
    // Cursor keys alone change nothing; a case that typed asks on Quit.
    const bool modified = std::any_of(c.keys.list.begin(), c.keys.list.end(),
                                      [](const std::string& k) { return k.size() == 1; });
    // An entry of one byte counts as typing, while the cursor keys are longer. A new case whose
    // one-byte keys leave the text unchanged would break this rule, and the unused N would then
    // fail the check for leftover entries.
    RunEditor(
        f, c.keys, [&] { EXPECT_EQ(f.Position(), c.position) << c.name; }, modified);
  }
}

TEST(EditorCursor, TheWindowShowsTheLinesFromTopLine) {
  EditorFixture f;
  Keys keys;
  // Each line ends with Enter, so the 40 lines are followed by an empty one and the status counts
  // 41.
  for (int i = 0; i < 40; ++i) keys.Type("line " + std::to_string(i)).Key(keys::kEnter);
  keys.Key(kCtrlHome).Key(keys::kPgDn);
  RunEditor(f, keys, [&] {
    EXPECT_EQ(f.Row(2), "line 23");
    EXPECT_EQ(f.Row(18), "line 39");
    EXPECT_EQ(f.Row(19), "");
    EXPECT_EQ(f.Row(25), "");
    EXPECT_EQ(f.Attr(2, 1), 0x17) << "text is 7 on 1";
    EXPECT_EQ(f.Attr(25, 80), 0x17) << "rows are padded to 80 columns";
    EXPECT_EQ(f.LineCount(), "41");
  });
}

TEST(EditorEnter, SplitsTheLineAtTheCursor) {
  using Case = BufferCase;
  // In the padded case nine Rights from column 1 reach column 10, so the upper part becomes nine
  // characters long: "ab" and seven blanks. In the case with later lines End must follow
  // Ctrl+Home, which keeps column 6 from typing "three"; a split there would pad "one" instead of
  // ending right after it.
  const std::vector<Case> cases = {
      {"in the middle",
       Keys().Type("abcdef").Key(keys::kHome).Key(keys::kRight, 3).Key("\r"),
       {"abc", "def", ""},
       "2 1",
       "2"},
      {"beyond the end the line is padded",
       Keys().Type("ab").Key(keys::kHome).Key(keys::kRight, 9).Key("\r"),
       {"ab       ", "", ""},
       "2 1",
       "2"},
      {"the later lines move down",
       Keys()
           .Type("one")
           .Key("\r")
           .Type("two")
           .Key("\r")
           .Type("three")
           .Key(kCtrlHome)
           .Key(keys::kEnd)
           .Key("\r"),
       {"one", "", "two", "three", ""},
       "2 1",
       "4"},
      {"at column 1 the line moves down whole",
       Keys().Type("one").Key(keys::kHome).Key("\r"),
       {"", "one", ""},
       "2 1",
       "2"},
  };
  CheckBufferCases(cases);
}

TEST(EditorBackspace, RemovesOrJoins) {
  using Case = BufferCase;
  // Together the two lines would make 90 characters, more than the 80 a line holds. The different
  // letters show which text ended up where if a join were done in part.
  const std::string fifty(50, 'f');
  const std::string forty(40, 'g');
  const std::vector<Case> cases = {
      {"the character left of the cursor", Keys().Type("abc").Key("\b"), {"ab"}, "1 3", "1"},
      {"in the middle", Keys().Type("abc").Key(keys::kLeft).Key("\b"), {"ac"}, "1 2", "1"},
      {"beyond the end only the cursor moves",
       Keys().Type("ab").Key(keys::kRight, 3).Key("\b"),
       {"ab"},
       "1 5",
       "1"},
      {"at the start of the first line nothing happens",
       Keys().Type("ab").Key(keys::kHome).Key("\b"),
       {"ab"},
       "1 1",
       "1"},
      {"at column 1 the line joins the one above and the rest moves up",
       Keys()
           .Type("abc")
           .Key("\r")
           .Type("def")
           .Key("\r")
           .Type("ghi")
           .Key(keys::kUp)
           .Key(keys::kHome)
           .Key("\b"),
       {"abcdef", "ghi", ""},
       "1 4",
       "2"},
      {"an empty line joins wherever the cursor is",
       Keys().Type("ab").Key("\r").Key(keys::kRight, 4).Key("\b"),
       {"ab", ""},
       "1 3",
       "1"},
      {"a join past 80 characters is refused and nothing moves",
       Keys()
           .Type(fifty)
           .Key("\r")
           .Type(forty)
           .Key("\r")
           .Type("z")
           .Key(keys::kUp)
           .Key(keys::kHome)
           .Key("\b"),
       {fifty, forty, "z"},
       "2 1",
       "3"},
      {"below the text the last line stays part of it",
       Keys().Type("a").Key("\r").Type("x").Key(keys::kDown).Key("\b"),
       {"a", "x", ""},
       "2 2",
       "2"},
  };
  CheckBufferCases(cases);
}

TEST(EditorBackspace, AJoinAtTheTopRowScrollsTheWindowUp) {
  EditorFixture f;
  Keys keys;
  for (int i = 0; i < 30; ++i) keys.Type("l" + std::to_string(i)).Key("\r");
  // Row 2 with the window at line 10: line 10 is on top.
  keys.Key(kCtrlHome).Key(keys::kDown, 33).Key(keys::kUp, 23);
  // The cursor is on row 2 at "l10", and the line it joins, "l9", is just above the window. The
  // window has to move up by one for the joined line to be seen, and the cursor lands at column 3,
  // after the two characters of "l9".
  keys.Key(keys::kHome).Key("\b");
  RunEditor(f, keys, [&] {
    EXPECT_EQ(f.Position(), "10 3") << "the cursor stays on row 2, the window moves";
    EXPECT_EQ(f.Row(2), "l9l10");
    EXPECT_EQ(f.BufferLine(9), "l9l10");
    EXPECT_EQ(f.BufferLine(10), "l11");
  });
}

TEST(EditorCursor, TheCursorCellBlinksOverItsCharacter) {
  EditorFixture f;
  f.frontend.Type("abc");
  f.frontend.Key(keys::kHome);
  f.frontend.Key(keys::kRight);
  f.frontend.Check([&] {
    EXPECT_EQ(f.host.screen.cell(2, 2).ch, 'b');
    EXPECT_EQ(f.Attr(2, 2), 0x17) << "just after a key the cell is in the text colour";
  });
  // The time is virtual, and the keyboard returns no key until it has passed, so the editor keeps
  // polling and can switch the cell. A pause of 0.16 s is just over one blink interval; two of
  // them make 0.32 s, past the second switch at 0.30 s but well before a third.
  f.frontend.Pause(0.16);
  f.frontend.Check([&] {
    EXPECT_EQ(f.host.screen.cell(2, 2).ch, 'b');
    EXPECT_EQ(f.Attr(2, 2), 0x70) << "after 0.15 s it is 0 on 7";
    EXPECT_EQ(f.Attr(2, 1), 0x17);
  });
  f.frontend.Pause(0.16);
  f.frontend.Check([&] { EXPECT_EQ(f.Attr(2, 2), 0x17) << "and after another 0.15 s off again"; });
  f.QuitDiscarding();
  editor::EditFile(f.sys, "");
  EXPECT_EQ(f.frontend.entries_left(), 0u);
  // The blink sleeps between polls instead of spinning.
  EXPECT_GT(f.frontend.slept(), 0.3);
}

TEST(EditorCursor, RunningOutOfKeysEndsTheTestInsteadOfHanging) {
  EditorFixture f;
  f.frontend.Type("abc");
  // No quit is queued, so after the three characters the polls find nothing. Once the idle limit
  // of virtual seconds is exceeded, the front end throws, which ends the editor's loop.
  EXPECT_THROW(editor::EditFile(f.sys, ""), scripted::ScriptExhausted);
}

TEST(EditorScreen, TheTitleCentresTheNameAndShowsTheStatus) {
  EditorFixture f;
  f.frontend.Check([&] {
    // Offsets in the string are one less than screen columns: the name starts at column 38, the
    // line count at 60 and the position at 65. Each number is drawn with a blank on both sides.
    std::string expected(80, ' ');
    expected.replace(2, 4, "File");
    expected.replace(37, 9, "< notes >");
    expected.replace(59, 3, " 1 ");
    expected.replace(64, 6, " 1  1 ");
    EXPECT_EQ(f.host.screen.RowText(1), expected);
    EXPECT_EQ(f.Attr(1, 1), 0x70);
    EXPECT_EQ(f.Attr(1, 3), 0x7F) << "the F is 15 on 7";
    EXPECT_EQ(f.Attr(1, 4), 0x70);
    EXPECT_EQ(f.Attr(1, 38), 0x70);
  });
  f.QuitUnmodified();
  editor::EditFile(f.sys, "notes");
  EXPECT_EQ(f.frontend.entries_left(), 0u);
}

TEST(EditorScreen, ALongNameIsCutAtTheEndOfTheBar) {
  EditorFixture f;
  // With its leading "< " the name is 102 characters long, so it starts at column 1 and still
  // fills the bar at column 80. The closing bracket falls off the end.
  const std::string path(100, 'n');
  f.frontend.Check([&] {
    EXPECT_EQ(f.RowPart(1, 1, 3), "< n");
    EXPECT_EQ(f.RowPart(1, 76, 5), "nnnnn");
    EXPECT_EQ(f.Row(2), "") << "nothing spills into the text";
  });
  f.QuitUnmodified();
  editor::EditFile(f.sys, path);
  EXPECT_EQ(f.frontend.entries_left(), 0u);
}

TEST(EditorScreen, TitleColumnRoundsHalvesToEven) {
  struct Case {
    std::size_t length;
    int column;
  };
  // The expected values are 40 minus half the length, with halves going to the even neighbour and
  // 1 as the lowest result. Length 1 gives 39.5 and so 40, length 3 gives 38.5 and so 38, and
  // length 5 gives 37.5 and so 38 again. Length 79 would give 0 and is held at 1.
  const Case cases[] = {{1, 40}, {2, 39}, {3, 38}, {4, 38}, {5, 38},
                        {7, 36}, {0, 40}, {78, 1}, {79, 1}, {120, 1}};
  for (const auto& c : cases) {
    EXPECT_EQ(editor::TitleColumn(c.length), c.column) << "length " << c.length;
  }
}

TEST(EditorScreen, StatusNumbersReachTheirColumns) {
  EditorFixture f;
  RunEditor(f, Keys().Key(keys::kEnter, 11).Key(keys::kRight, 9), [&] {
    EXPECT_EQ(f.RowPart(1, 60, 5), " 12  ");
    EXPECT_EQ(f.RowPart(1, 65, 10), " 12  10   ");
  });
}

TEST(EditorMenu, DrawsTheFileMenuOverTheText) {
  EditorFixture f;
  f.frontend.Key(kCtrlF);
  f.frontend.Check([&] {
    const std::vector<std::string> box = {
        "\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xBF",
        "\xB3 New        \xB3",
        "\xC3\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xB4",
        "\xB3 Open...    \xB3",
        "\xB3 Save       \xB3",
        "\xB3 Save As... \xB3",
        "\xC3\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xB4",
        "\xB3 Compile... \xB3",
        "\xB3 Help...    \xB3",
        "\xC3\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xB4",
        "\xB3 Quit       \xB3",
        "\xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xD9",
    };
    for (std::size_t i = 0; i < box.size(); ++i) {
      // The box covers rows 2 to 13 and columns 2 to 15, which makes column 16 the first cell of
      // text beside it.
      const int row = 2 + static_cast<int>(i);
      EXPECT_EQ(f.RowPart(row, 2, 14), box[i]) << "menu row " << row;
      EXPECT_EQ(f.Attr(row, 2), 0x70) << "menu row " << row;
    }
    struct Hot {
      int row, column;
      std::uint8_t attr;
    };
    // The bright letter is the one that picks the entry. For Save As it is the A at column 9,
    // since S already belongs to Save, so the S at column 4 stays plain. The cells of row 1 check
    // that the File title changes colour up to column 7 while the menu is open and that the bar
    // resumes at column 8.
    const Hot hot[] = {{3, 4, 0x7F}, {5, 4, 0x7F}, {6, 4, 0x7F}, {7, 9, 0x7F},  {12, 4, 0x7F},
                       {3, 5, 0x70}, {7, 4, 0x70}, {9, 4, 0x78}, {10, 4, 0x78}, {9, 3, 0x70},
                       {1, 2, 0x07}, {1, 3, 0x07}, {1, 4, 0x08}, {1, 7, 0x08},  {1, 8, 0x70}};
    for (const auto& h : hot) {
      EXPECT_EQ(f.Attr(h.row, h.column), h.attr) << "cell " << h.row << "," << h.column;
    }
    EXPECT_EQ(f.RowPart(1, 2, 6), " File ");
    EXPECT_EQ(f.Attr(2, 16), 0x17) << "the text shows right of the box";
  });
  f.frontend.Key(keys::kUp);  // not a menu key
  f.frontend.Type("x");       // nor is this
  // Esc closes the menu only because the menu is open; typed into the text it would be inserted as
  // a character.
  f.frontend.Key(keys::kEsc);
  f.frontend.Check([&] {
    EXPECT_EQ(f.RowPart(3, 2, 14), std::string(14, ' ')) << "Esc closed the menu";
    EXPECT_EQ(f.BufferLine(0), "") << "the keys the menu ignored went nowhere";
    EXPECT_EQ(f.Attr(1, 3), 0x7F);
  });
  f.frontend.Key(kAltF);
  // No answer follows the q, because the text is still unchanged. Had the x above reached the
  // buffer, Quit would ask and find the queue empty.
  f.frontend.Type("q");  // lower case works
  editor::EditFile(f.sys, "");
  EXPECT_EQ(f.frontend.entries_left(), 0u);
}

TEST(EditorExit, LeavesTheScreenClearInThePromptColours) {
  EditorFixture f;
  // The cursor is made visible beforehand so that the check inside the run shows the editor hiding
  // it.
  f.host.screen.set_cursor_visible(true);
  f.frontend.Check(
      [&] { EXPECT_FALSE(f.host.screen.cursor_visible()) << "the editor draws its own"; });
  f.frontend.Type("abc");
  f.QuitDiscarding();
  editor::EditFile(f.sys, "");
  EXPECT_EQ(f.frontend.entries_left(), 0u);
  // The loop starts at row 1, so the title bar must be gone as well as the text. Row compares
  // characters only, which is why the colours are checked separately below.
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(f.Row(row), "") << "row " << row;
  EXPECT_EQ(f.host.screen.foreground(), 7);
  EXPECT_EQ(f.host.screen.background(), 0);
  EXPECT_EQ(f.Attr(1, 1), 0x07);
  EXPECT_TRUE(f.host.screen.cursor_visible());
  EXPECT_EQ(f.host.screen.row(), 1);
  EXPECT_EQ(f.BufferLine(0), "") << "every exit empties the buffer";
}

TEST(EditorExit, StartsInTextModeFromAGraphicsMode) {
  EditorFixture f;
  // The video mode and the text geometry are set separately, and the check covers both: the editor
  // must bring back text mode as well as 80 columns by 25 rows.
  f.host.screen.vga().SetMode(services::VideoMode::kVga13);
  f.host.screen.SetTextGeometry(40, 25);
  f.frontend.Check([&] {
    EXPECT_EQ(f.host.screen.vga().mode(), services::VideoMode::kText);
    EXPECT_EQ(f.host.screen.columns(), 80);
    EXPECT_EQ(f.host.screen.rows(), 25);
  });
  f.QuitUnmodified();
  editor::EditFile(f.sys, "");
  EXPECT_EQ(f.frontend.entries_left(), 0u);
}

}  // namespace
