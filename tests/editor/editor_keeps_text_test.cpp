// Paths on which the editor used to lose text: Quit, New and Open after a
// save that did not happen, Open over unsaved changes, Esc in the name
// prompts, names longer than the prompt's field and files longer than the
// buffer. And the short-lived dialogs, read at the moment they are drawn.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "editor/editor.h"
#include "editor/editor_files.h"
#include "editor/editor_test_support.h"
#include "editor/name_field.h"

namespace {

using editor_test::DialogText;
using editor_test::EditorFixture;
using editor_test::FileCount;
using editor_test::kCtrlF;
using editor_test::Menu;
namespace keys = scripted::keys;

// 13 characters long. With one more typed behind it the cursor is in column 15, which the position
// check below relies on.
const std::string kText = "precious text";

// Takes a name because most callers loop over cases, and the message has to tell which one failed.
void ExpectAllKeysUsed(const EditorFixture& f, const std::string& name) {
  EXPECT_EQ(f.frontend.entries_left(), 0u)
      << name << ": the editor did not take the keys as expected";
}

// A file of n empty lines.
std::string EmptyLines(std::int32_t n) {
  return std::string(static_cast<std::size_t>(n), '\r');
}

// Runs three menu entries with four ways for the save to fail. Each time the action behind the
// question must be called off as well: going on to quit, empty or replace the text would lose it.
TEST(EditorKeepsText, QuitNewAndOpenStayWhenTheSaveTheyOfferedDidNotHappen) {
  struct Failure {
    const char* name;
    std::vector<std::string> keys;  // after "Y" to the save question
  };
  // The blank closes the path-not-found box, and N refuses to overwrite the file that each run
  // creates. The refused name needs no further key.
  const std::vector<Failure> failures = {
      {"a missing folder", {"nodir/x\r", " "}},
      {"a name the store refuses", {"a\"b\r"}},
      {"N to the overwrite question", {"other\r", "N"}},
      {"Esc in the name prompt", {keys::kEsc}},
  };
  for (const char action : {'Q', 'N', 'O'}) {
    for (const Failure& failure : failures) {
      const std::string name = std::string(1, action) + " after " + failure.name;
      EditorFixture f;
      f.WriteVirtualFile("other", "other\r");
      f.frontend.Type(kText);
      Menu(f, action);
      f.frontend.Type("Y");
      for (const auto& key : failure.keys) f.frontend.Type(key);
      // The path-not-found box drops keys typed ahead; a pause ends them.
      f.frontend.Pause(0.05);
      // One more character shows that the keys reach the text again and not a box or a prompt.
      f.frontend.Type("!");
      f.frontend.Check([&] {
        EXPECT_EQ(f.BufferLine(0), kText + "!") << name << ": back in the text, with the text";
        EXPECT_EQ(f.Row(2), kText + "!") << name;
        // 14 characters are in the line, so the cursor stands behind them in column 15.
        EXPECT_EQ(f.Position(), "1 15") << name;
      });
      // Still unsaved: Quit asks again.
      f.QuitDiscarding();
      editor::EditFile(f.sys, "");
      ExpectAllKeysUsed(f, name);
      EXPECT_EQ(f.ReadVirtualFile("other"), "other\r") << name;
      // The one file is other, made above; the failed saves added none.
      EXPECT_EQ(FileCount(f), 1) << name;
    }
  }
}

// With either answer Open goes on to its own prompt; they differ in whether the text is in a file
// by then.
TEST(EditorKeepsText, OpenAsksAboutUnsavedChangesAsQuitDoes) {
  struct Case {
    const char* name;
    std::vector<std::string> answers;
    std::optional<std::string> saved;
  };
  const std::vector<Case> cases = {
      {"N discards", {"N"}, std::nullopt},
      {"Y saves under a name asked for", {"Y", "kept\r"}, kText + "\r"},
  };
  for (const auto& c : cases) {
    EditorFixture f;
    f.WriteVirtualFile("other", "loaded\r");
    f.frontend.Type(kText);
    Menu(f, 'O');
    f.frontend.Check([&] {
      EXPECT_EQ(f.RowPart(10, 24, 35), "\xDA" + std::string(33, '\xC4') + "\xBF") << c.name;
      EXPECT_EQ(DialogText(f, 11, 24, 35), " File not saved, save now? [Y/N]") << c.name;
    });
    for (const auto& answer : c.answers) f.frontend.Type(answer);
    f.frontend.Check([&] {
      EXPECT_EQ(DialogText(f, 11, 2, 62), " Load:") << c.name;
      // The name prompt of Save reaches down to row 13, where its lower edge would show under the
      // Load prompt if it were not removed.
      EXPECT_EQ(f.Row(13), "") << c.name << ": no box of the save is left below";
    });
    f.frontend.TypeLine("other");
    f.frontend.Check([&] {
      EXPECT_EQ(f.Row(2), "loaded") << c.name;
      EXPECT_EQ(f.RowPart(1, 38, 9), "< other >") << c.name;
    });
    // Opened and unchanged: Quit asks nothing.
    f.QuitUnmodified();
    editor::EditFile(f.sys, "");
    ExpectAllKeysUsed(f, c.name);
    // nullopt for the discarded text: no such file may exist.
    EXPECT_EQ(f.ReadVirtualFile("kept"), c.saved) << c.name;
  }
}

// The Load prompt must come at once, since the script has no answer for a question.
TEST(EditorKeepsText, AnUnchangedTextIsReplacedByOpenWithoutAQuestion) {
  EditorFixture f;
  f.WriteVirtualFile("first", "first\r");
  f.WriteVirtualFile("other", "loaded\r");
  Menu(f, 'O');
  f.frontend.Check([&] { EXPECT_EQ(DialogText(f, 11, 2, 62), " Load:"); });
  f.frontend.TypeLine("other");
  f.frontend.Check([&] { EXPECT_EQ(f.Row(2), "loaded"); });
  f.QuitUnmodified();
  editor::EditFile(f.sys, "first");
  ExpectAllKeysUsed(f, "open");
}

// Esc differs from an empty name, which in Open gives up the current text: here the text, its
// title and the name it is saved under stay.
TEST(EditorKeepsText, EscInANamePromptReturnsToTheTextUnchanged) {
  struct Case {
    const char* name;
    char entry;
    const char* prompt;
  };
  const Case cases[] = {
      {"Save of an untitled text", 'S', " Save:"},
      {"Save As", 'A', " Save:"},
      {"Open", 'O', " Load:"},
  };
  for (const Case& c : cases) {
    for (const bool named : {false, true}) {
      const std::string name = std::string(c.name) + (named ? ", named" : ", untitled");
      if (c.entry == 'S' && named) continue;  // Save of a named text asks for no name
      EditorFixture f;
      // Made in the untitled runs too, so the file count at the end is 1 for all of them.
      f.WriteVirtualFile("named", "");
      // Both forms are nine characters wide, to match the part of the title row compared below.
      const std::string title = named ? "< named >" : std::string(9, ' ');
      // Open asks first about changes; an unchanged text goes straight to it.
      if (c.entry != 'O') f.frontend.Type(kText);
      Menu(f, c.entry);
      f.frontend.Check([&] { EXPECT_EQ(DialogText(f, 11, 2, 62), c.prompt) << name; });
      f.frontend.Key(keys::kEsc);
      f.frontend.Check([&] {
        EXPECT_EQ(f.RowPart(1, 38, 9), title) << name << ": the name stays";
        EXPECT_EQ(f.Row(11), "") << name << ": the box is gone";
      });
      f.frontend.Type("!");
      // In the Open runs nothing was typed before the prompt, so the mark is the whole text.
      const std::string typed = c.entry != 'O' ? kText + "!" : "!";
      f.frontend.Check([&] { EXPECT_EQ(f.BufferLine(0), typed) << name; });
      // A named text is still saved under its name without a question.
      if (named) Menu(f, 'S');
      // The typed characters are still unsaved in an untitled text, so its Quit has a question to
      // answer.
      if (!named) f.QuitDiscarding();
      if (named) f.QuitUnmodified();
      editor::EditFile(f.sys, named ? "named" : "");
      ExpectAllKeysUsed(f, name);
      EXPECT_EQ(FileCount(f), 1) << name << ": no file is made";
      EXPECT_EQ(f.ReadVirtualFile("named"),
                named ? std::optional(typed + "\r") : std::optional(std::string()))
          << name;
    }
  }
}

// The field has 54 cells from column 9. It shows the last 53 characters and a blank for the
// cursor, so a name of 70 loses its first 17 from view, and the cursor is in column 9 + 53 = 62.
TEST(EditorKeepsText, ALongNameScrollsInsideTheField) {
  EditorFixture f;
  std::string long_name;
  // Running through the alphabet makes a view that is off by a few characters show different
  // letters.
  for (int i = 0; i < 70; ++i) long_name.push_back(static_cast<char>('a' + i % 26));
  f.frontend.Type(kText);
  Menu(f, 'S');
  f.frontend.Type(long_name);
  f.frontend.Check([&] {
    EXPECT_EQ(f.RowPart(11, 9, 54), long_name.substr(70 - 53) + " ")
        << "the name's end and the cursor";
    // Column 63 is directly behind the field, where an overlong name would run into the border
    // first.
    EXPECT_EQ(f.RowPart(11, 63, 1), "\xB3") << "the border stays";
    EXPECT_EQ(f.RowPart(11, 64, 17), std::string(17, ' ')) << "nothing beyond the box";
    EXPECT_EQ(DialogText(f, 12, 2, 62), "   Press enter without typing a filename to discard.");
    EXPECT_EQ(f.host.screen.row(), 11);
    EXPECT_EQ(f.host.screen.column(), 62);
  });
  for (int i = 0; i < 30; ++i) f.frontend.Key(keys::kBackspace);
  f.frontend.Check([&] {
    // 40 characters fit again, so the name is shown from its start with 14 blanks, and the cursor
    // is at 9 + 40 = 49.
    EXPECT_EQ(f.RowPart(11, 9, 54), long_name.substr(0, 40) + std::string(14, ' '));
    EXPECT_EQ(f.host.screen.column(), 49);
  });
  f.frontend.Key(keys::kEnter);
  f.QuitUnmodified();
  editor::EditFile(f.sys, "");
  ExpectAllKeysUsed(f, "long name");
  EXPECT_EQ(f.ReadVirtualFile(long_name.substr(0, 40)), kText + "\r");
}

// A field of 5 cells shows at most 4 characters, because the last cell is the cursor's: abcd still
// fits, while abcde loses its first letter.
TEST(EditorNameField, ShowsTheNamesEndAndACellForTheCursor) {
  struct Case {
    std::string name;
    std::string shown;
  };
  const Case cases[] = {
      {"", "     "}, {"abc", "abc  "}, {"abcd", "abcd "}, {"abcde", "bcde "}, {"abcdefgh", "efgh "},
  };
  for (const Case& c : cases) EXPECT_EQ(editor::FieldText(c.name, 5), c.shown) << c.name;
}

TEST(EditorKeepsText, AFileLongerThanTheBufferIsNotOpened) {
  // One line more than fits, the shortest file that must be refused.
  const std::int32_t too_many = editor::kBufferLines + 1;
  // From the menu: the text and its name stay.
  {
    EditorFixture f;
    f.WriteVirtualFile("huge", EmptyLines(too_many));
    // Opened empty and then typed into, so the text has both a name and unsaved changes when the
    // long file is refused.
    f.WriteVirtualFile("mine", "");
    Menu(f, 'O');
    f.frontend.TypeLine("mine");
    f.frontend.Type(kText);
    Menu(f, 'O');
    // N gives up the changes, but as the file cannot be opened they must still be there
    // afterwards.
    f.frontend.Type("N");
    f.frontend.TypeLine("huge");
    f.frontend.Check([&] {
      EXPECT_EQ(f.RowPart(10, 27, 26), "\xDA" + std::string(24, '\xC4') + "\xBF");
      EXPECT_EQ(f.RowPart(11, 27, 26), "\xB3 File too long to edit. \xB3");
      EXPECT_EQ(f.RowPart(12, 27, 26), "\xC0" + std::string(24, '\xC4') + "\xD9");
    });
    f.frontend.Type(" ");
    f.frontend.Check([&] {
      EXPECT_EQ(f.Row(2), kText);
      EXPECT_EQ(f.RowPart(1, 38, 8), "< mine >");
    });
    // No name is asked for and the text is written, so both the name and the mark for unsaved
    // changes came through the refused Open.
    Menu(f, 'S');
    f.QuitUnmodified();
    editor::EditFile(f.sys, "");
    ExpectAllKeysUsed(f, "from the menu");
    EXPECT_EQ(f.ReadVirtualFile("mine"), kText + "\r");
    // The long file must not come back shortened to what the buffer holds.
    EXPECT_EQ(f.ReadVirtualFile("huge"), EmptyLines(too_many));
  }
  // At start: an untitled empty text.
  {
    EditorFixture f;
    f.WriteVirtualFile("huge", EmptyLines(too_many));
    f.frontend.Check([&] { EXPECT_EQ(DialogText(f, 11, 27, 26), " File too long to edit."); });
    f.frontend.Type(" ");
    f.frontend.Check([&] {
      // Looks for the title's bracket in the whole row, so that a title at another column would be
      // noticed too.
      EXPECT_EQ(f.Row(1).find('<'), std::string::npos) << "untitled";
      EXPECT_EQ(f.LineCount(), "1");
    });
    f.QuitUnmodified();
    editor::EditFile(f.sys, "huge");
    ExpectAllKeysUsed(f, "at start");
    EXPECT_EQ(f.ReadVirtualFile("huge"), EmptyLines(too_many));
  }
}

// The limit from the other side: exactly kBufferLines lines must load and be written back without
// losing the last one.
TEST(EditorKeepsText, AFileAsLongAsTheBufferIsSavedBackWhole) {
  EditorFixture f(arrays::kEditBufferCount);
  std::string bytes;
  // Numbered lines make a lost, doubled or exchanged line show up in the comparison.
  for (std::int32_t i = 0; i < editor::kBufferLines; ++i) bytes += "L" + std::to_string(i) + "\r";
  f.WriteVirtualFile("full", bytes);
  f.frontend.Check([&] { EXPECT_EQ(f.Row(2), "L0"); });
  f.frontend.Type("+");
  Menu(f, 'S');
  f.QuitUnmodified();
  editor::EditFile(f.sys, "full");
  ExpectAllKeysUsed(f, "full");
  // Only the first line differs, now +L0; the rest must match byte for byte.
  EXPECT_EQ(f.ReadVirtualFile("full"), "+" + bytes);
}

// The same box as from the menu, here before there is any text on the screen. The name given at
// the start must be forgotten.
TEST(EditorKeepsText, APathNotFoundAtStartShowsTheBoxAndAnUntitledText) {
  EditorFixture f;
  f.frontend.Check([&] {
    EXPECT_EQ(f.RowPart(10, 30, 19), "\xDA" + std::string(17, '\xC4') + "\xBF");
    EXPECT_EQ(DialogText(f, 11, 30, 19), " Path not found.");
    EXPECT_EQ(f.RowPart(12, 30, 19), "\xC0" + std::string(17, '\xC4') + "\xD9");
  });
  f.frontend.Type(" ");
  f.frontend.Check([&] {
    EXPECT_EQ(f.Row(1).find('<'), std::string::npos) << "untitled";
    EXPECT_EQ(f.Row(11), "");
  });
  f.QuitUnmodified();
  editor::EditFile(f.sys, "nodir/x");
  ExpectAllKeysUsed(f, "path not found");
}

// The Saving, Creating new and Closing boxes stay up only while the work
// runs; the screen's change hook sees them as they are drawn.
TEST(EditorKeepsText, TheShortLivedDialogsShowTheirTexts) {
  struct Box {
    const char* text;
    int column, width;
  };
  const Box boxes[] = {{" Saving...", 35, 13}, {" Creating new", 33, 16}, {" Closing...", 35, 14}};
  EditorFixture f;
  std::vector<std::string> seen;
  // Called on changes of the screen while the editor works, between two entries of the script,
  // where a Check could not look.
  f.host.screen.set_change_hook([&] {
    for (const Box& box : boxes) {
      // The hook also sees boxes half drawn. One counts when its upper left corner, its text and
      // its lower right corner are all there.
      const bool whole = f.RowPart(10, box.column, 1) == "\xDA" &&
                         f.RowPart(12, box.column + box.width - 1, 1) == "\xD9" &&
                         DialogText(f, 11, box.column, box.width) == box.text;
      // Further changes while the same box is up must not add it again, so it is compared with the
      // last one seen.
      if (whole && (seen.empty() || seen.back() != box.text)) seen.emplace_back(box.text);
    }
  });
  f.frontend.Type(kText);
  Menu(f, 'S');
  f.frontend.TypeLine("saved");
  Menu(f, 'N');
  f.QuitUnmodified();
  editor::EditFile(f.sys, "");
  // The hook refers to seen, which is destroyed before f, so it is taken off before the locals go.
  f.host.screen.set_change_hook({});
  ExpectAllKeysUsed(f, "dialogs");
  // The order matters as well: saving, then New on the saved text, then leaving.
  EXPECT_EQ(seen, (std::vector<std::string>{" Saving...", " Creating new", " Closing..."}));
}

}  // namespace

namespace {

TEST(EditorKeepsText, ASaveTheStoreRefusesSaysWhyAndKeepsTheText) {
  EditorFixture f;
  // Written while the list is still intact, because a new file needs a record in it.
  f.WriteVirtualFile("other", "other\r");
  // The file list's count is damaged: no new file can get a record.
  const std::filesystem::path list = f.sys.files().Resolve(hlvfs::kFileListPath);
  std::string bytes = test_support::HostBytes(f.sys, hlvfs::kFileListPath).value_or("");
  ASSERT_GE(bytes.size(), 2u);
  // The count is in the first two bytes, low byte first: 0xFF 0x7F is 0x7FFF = 32767, the number
  // the message repeats.
  bytes.replace(0, 2, "\xff\x7f");
  // The temporary stream closes at the end of this statement, so the damaged list is in place
  // before the editor starts.
  std::ofstream(list, std::ios::binary | std::ios::trunc) << bytes;

  f.frontend.Type(kText);
  Menu(f, 'S');
  f.frontend.TypeLine("new");
  const std::string refusal =
      "ERROR: FileList.hff count 32767 is damaged: run hlvfs check --repair.";
  // Searched for within the row, since the box's border and the blanks stand around it.
  f.frontend.Check([&] { EXPECT_NE(f.Row(11).find(refusal), std::string::npos) << f.Row(11); });
  // Closes the message box; the mark after it must go into the text.
  f.frontend.Type(" ");
  f.frontend.Type("!");
  f.frontend.Check([&] { EXPECT_EQ(f.BufferLine(0), kText + "!") << "the text stays"; });
  // Still unsaved: Quit asks again.
  f.QuitDiscarding();
  editor::EditFile(f.sys, "");
  ExpectAllKeysUsed(f, "refused save");
  // The refused save must leave the list as it was, neither repaired nor extended.
  EXPECT_EQ(test_support::HostBytes(f.sys, hlvfs::kFileListPath), bytes);
}

}  // namespace
