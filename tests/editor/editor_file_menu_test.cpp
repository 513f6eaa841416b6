// The File menu and its dialogs: saving (names, overwriting, line ends),
// opening (at start and from the menu), New and Quit, and the editor without
// its edit buffer.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/editor.h"
#include "editor/editor_files.h"
#include "editor/editor_test_support.h"

namespace {

using editor_test::DialogText;
using editor_test::EditorFixture;
using editor_test::FileCount;
using editor_test::kCtrlF;
using editor_test::Menu;
namespace keys = scripted::keys;

// Entries left over mean the editor ended before reaching them, for instance because a question
// took a key meant for something else. Called after EditFile has returned.
void ExpectAllKeysUsed(const EditorFixture& f) {
  EXPECT_EQ(f.frontend.entries_left(), 0u) << "the editor did not take the keys as expected";
}

// The calls before EditFile only queue a script. The editor takes the keys while it runs, and a
// Check runs when its turn comes, so it sees the screen and the files as they are between two
// keys.
TEST(EditorSave, AnUntitledTextAsksForANameOnceAndEndsLinesWithCarriageReturns) {
  EditorFixture f;
  f.frontend.Type("abc");
  f.frontend.Key(keys::kEnter);
  f.frontend.Type("def");
  Menu(f, 'S');
  f.frontend.Check([&] {
    // The box spans columns 2 to 63: a corner, 60 horizontals and a corner.
    EXPECT_EQ(f.RowPart(10, 2, 62), "\xDA" + std::string(60, '\xC4') + "\xBF");
    EXPECT_EQ(DialogText(f, 11, 2, 62), " Save:");
    EXPECT_EQ(DialogText(f, 12, 2, 62), "   Press enter without typing a filename to discard.");
    EXPECT_EQ(f.RowPart(13, 2, 1), "\xC0");
    EXPECT_EQ(f.Attr(11, 3), 0x70);
  });
  f.frontend.TypeLine("notes");
  f.frontend.Check([&] {
    // The last line gets its carriage return too, although Enter was not pressed after it.
    EXPECT_EQ(f.ReadVirtualFile("notes"), "abc\rdef\r");
    EXPECT_EQ(f.RowPart(1, 38, 9), "< notes >");
  });
  // The cursor stands in column 4 after def and keeps that column on the empty third line, so ghi
  // is stored behind three blanks.
  f.frontend.Key(keys::kDown);
  f.frontend.Type("ghi");
  // Saving again writes at once: the next key is typed into the text.
  Menu(f, 'S');
  f.frontend.Check([&] { EXPECT_EQ(f.ReadVirtualFile("notes"), "abc\rdef\r   ghi\r"); });
  f.QuitUnmodified();
  editor::EditFile(f.sys, "");
  ExpectAllKeysUsed(f);
}

// Empty lines at the end of the text are dropped on saving, but a text with nothing else still
// gives one carriage return and not an empty file.
TEST(EditorSave, WritesUpToTheLastLineThatIsNotEmpty) {
  struct Case {
    const char* name;
    // Typed one after the other, with "\r" as Enter. In the first case a, b and three empty lines
    // are in the buffer, and "a\rb\r" is written.
    std::vector<std::string> keys;
    std::string saved;
  };
  const std::vector<Case> cases = {
      {"three empty lines at the end are left out", {"a", "\r", "b", "\r", "\r", "\r"}, "a\rb\r"},
      {"empty lines inside are kept", {"a", "\r", "\r", "b"}, "a\r\rb\r"},
      {"a text of empty lines is one empty line", {"\r", "\r"}, "\r"},
      {"blanks are text", {"\r", " "}, "\r \r"},
  };
  for (const auto& c : cases) {
    EditorFixture f;
    for (const auto& key : c.keys) f.frontend.Type(key);
    Menu(f, 'S');
    f.frontend.TypeLine("out");
    f.QuitUnmodified();
    editor::EditFile(f.sys, "");
    ExpectAllKeysUsed(f);
    // Read once the editor has returned, so this is what stays in the store after Quit.
    EXPECT_EQ(f.ReadVirtualFile("out"), c.saved) << c.name;
  }
}

// Giving a new name and being allowed to write over its file are separate steps: after N the title
// already shows the new name, yet the next Save must ask again.
TEST(EditorSave, SaveAsAsksForANameAndAboutOverwriting) {
  EditorFixture f;
  f.WriteVirtualFile("notes", "old\r");
  f.WriteVirtualFile("other", "other\r");
  // End puts the cursor behind old, so the text becomes older and differs from what either file
  // holds.
  f.frontend.Key(keys::kEnd);
  f.frontend.Type("er");
  Menu(f, 'A');
  f.frontend.TypeLine("other");
  f.frontend.Check([&] {
    EXPECT_EQ(DialogText(f, 11, 27, 32), " File exist. Overwrite? [Y/N]");
    EXPECT_EQ(f.RowPart(10, 27, 1), "\xDA");
    EXPECT_EQ(f.RowPart(10, 58, 1), "\xBF");
  });
  // The question keeps waiting after this key. That older is saved further down shows that x did
  // not slip into the text.
  f.frontend.Type("x");  // neither Y nor N
  f.frontend.Type("N");
  f.frontend.Check([&] {
    EXPECT_EQ(f.ReadVirtualFile("other"), "other\r") << "N writes nothing";
    EXPECT_EQ(f.ReadVirtualFile("notes"), "old\r");
    EXPECT_EQ(f.RowPart(1, 38, 9), "< other >") << "the name stays";
  });
  // The name is still not known as this text's: Save asks about it again.
  Menu(f, 'S');
  // The lower-case letter is accepted as well.
  f.frontend.Type("y");
  f.frontend.Check([&] { EXPECT_EQ(f.ReadVirtualFile("other"), "older\r"); });
  f.QuitUnmodified();
  editor::EditFile(f.sys, "notes");
  ExpectAllKeysUsed(f);
  // Save As writes under the new name and leaves the file the text came from as it was.
  EXPECT_EQ(f.ReadVirtualFile("notes"), "old\r");
}

TEST(EditorSave, AnEmptyNameDiscardsTheSave) {
  EditorFixture f;
  f.frontend.Type("x");
  Menu(f, 'S');
  // Enter alone, which is an empty name.
  f.frontend.TypeLine("");
  // No title is shown: the text is still untitled.
  f.frontend.Check([&] { EXPECT_EQ(f.RowPart(1, 30, 20), std::string(20, ' ')); });
  // The text is still unsaved.
  f.QuitDiscarding();
  editor::EditFile(f.sys, "");
  ExpectAllKeysUsed(f);
  EXPECT_EQ(FileCount(f), 0);
}

// The first key closes the box and the rest of those typed ahead are thrown away, so that they do
// not end up in the text.
TEST(EditorSave, AMissingFolderShowsPathNotFoundAndDropsTheKeysTypedAhead) {
  EditorFixture f;
  f.frontend.Type("x");
  Menu(f, 'S');
  f.frontend.TypeLine("nodir/notes");
  f.frontend.Check([&] {
    EXPECT_EQ(f.RowPart(10, 30, 19), "\xDA" + std::string(17, '\xC4') + "\xBF");
    EXPECT_EQ(DialogText(f, 11, 30, 19), " Path not found.");
    EXPECT_EQ(f.RowPart(12, 30, 19), "\xC0" + std::string(17, '\xC4') + "\xD9");
  });
  // The space closes the box; zzz is already waiting by then and must be dropped.
  f.frontend.Type(" zzz");
  // The pause ends the keys typed ahead. Without it the keys of the Quit below could be dropped
  // along with zzz.
  f.frontend.Pause(0.05);
  f.frontend.Check([&] {
    EXPECT_EQ(f.BufferLine(0), "x") << "the keys after the one that closed the box are gone";
    EXPECT_EQ(f.RowPart(1, 30, 20), std::string(20, ' ')) << "the path was forgotten";
  });
  f.QuitDiscarding();
  editor::EditFile(f.sys, "");
  ExpectAllKeysUsed(f);
  // The failed path must not leave the system in another directory.
  EXPECT_EQ(f.sys.state.CurDir, 0);
}

// The script holds no key for closing a box, so after the refusal the next keys must find the
// editor back in the text.
TEST(EditorSave, ANameTheFileSystemRefusesLeavesTheTextUnsaved) {
  for (const char* name : {"FNF", "Halvo/", "a\"b"}) {
    EditorFixture f;
    f.frontend.Type("x");
    Menu(f, 'S');
    f.frontend.TypeLine(name);
    // Quit still asks: nothing was written.
    f.QuitDiscarding();
    editor::EditFile(f.sys, "");
    ExpectAllKeysUsed(f);
    EXPECT_EQ(FileCount(f), 0) << name;
  }
}

TEST(EditorSave, AFileInAFolderKeepsTheCurrentDirectory) {
  EditorFixture f;
  // The folder has to exist before the file in it is named, or the path would not be found.
  hlvfs::MakeDir(f.sys, "docs");
  f.frontend.Type("text");
  Menu(f, 'S');
  // Checked while the editor is still running, right after the save; the check after EditFile
  // covers the way out.
  f.frontend.Check([&] { EXPECT_EQ(f.sys.state.CurDir, 0); });
  f.QuitUnmodified();
  editor::EditFile(f.sys, "docs/a.txt");
  ExpectAllKeysUsed(f);
  EXPECT_EQ(f.sys.state.CurDir, 0);
  EXPECT_EQ(f.ReadVirtualFile("docs/a.txt"), "text\r");
  // A save that lost the folder part of the name would leave the file here.
  EXPECT_EQ(f.ReadVirtualFile("a.txt"), std::nullopt);
}

TEST(EditorOpen, AMissingFileGivesAnEmptyTextUnderItsName) {
  EditorFixture f;
  f.frontend.Check([&] {
    // Two columns more than the title, to show that nothing follows it.
    EXPECT_EQ(f.RowPart(1, 36, 13), "< new.txt >  ");
    EXPECT_EQ(f.Row(2), "");
    // An empty text counts as one line.
    EXPECT_EQ(f.LineCount(), "1");
  });
  f.frontend.Type("hi");
  // Save makes the file without asking for a name or about overwriting.
  Menu(f, 'S');
  f.QuitUnmodified();
  editor::EditFile(f.sys, "new.txt");
  ExpectAllKeysUsed(f);
  EXPECT_EQ(f.ReadVirtualFile("new.txt"), "hi\r");
}

// Only a carriage return ends a line. A line feed directly after it is skipped, and one anywhere
// else stays in the text as a character.
TEST(EditorOpen, ReadsLinesEndedByCarriageReturns) {
  EditorFixture f;
  f.WriteVirtualFile("text", "one\r\ntwo\rthr\nee\r");
  f.frontend.Check([&] {
    EXPECT_EQ(f.Row(2), "one");
    EXPECT_EQ(f.Row(3), "two");
    // BufferLine counts from 0 and gives the stored characters, while the first line of text is on
    // screen row 2.
    EXPECT_EQ(f.BufferLine(2), "thr\nee");
    EXPECT_EQ(f.BufferLine(3), "");
    // Three lines read: LastLine is 4.
    EXPECT_EQ(f.LineCount(), "5");
    EXPECT_EQ(f.Position(), "1 1");
  });
  // A loaded file is saved under its name without questions.
  f.frontend.Type("1");
  Menu(f, 'S');
  f.QuitUnmodified();
  editor::EditFile(f.sys, "text");
  ExpectAllKeysUsed(f);
  // The carriage return and line feed after one come back as a carriage return alone; the line
  // feed inside the third line survives.
  EXPECT_EQ(f.ReadVirtualFile("text"), "1one\rtwo\rthr\nee\r");
}

// A buffer line holds 80 characters, so 100 become a line of 80 and one of 20. Splitting does not
// count as a change: Quit asks nothing.
TEST(EditorOpen, LongLinesAreKeptAsSeveralLines) {
  EditorFixture f;
  const std::string long_line(100, 'L');
  f.WriteVirtualFile("wide", long_line + "\rshort\r");
  f.frontend.Check([&] {
    EXPECT_EQ(f.BufferLine(0), std::string(80, 'L'));
    EXPECT_EQ(f.BufferLine(1), std::string(20, 'L'));
    EXPECT_EQ(f.BufferLine(2), "short");
  });
  f.QuitUnmodified();
  editor::EditFile(f.sys, "wide");
  ExpectAllKeysUsed(f);
}

TEST(EditorOpen, AMissingFolderShowsPathNotFound) {
  EditorFixture f;
  Menu(f, 'O');
  f.frontend.TypeLine("nodir/x");
  f.frontend.Check([&] { EXPECT_EQ(DialogText(f, 11, 30, 19), " Path not found."); });
  // This key closes the box. Unlike after a failed save, the word typed right behind it must
  // arrive in the text.
  f.frontend.Type(" ");
  f.frontend.Type("typed");
  f.frontend.Check([&] {
    EXPECT_EQ(f.BufferLine(0), "typed") << "Open drops no keys";
    EXPECT_EQ(f.RowPart(1, 30, 20), std::string(20, ' '));
  });
  f.QuitDiscarding();
  editor::EditFile(f.sys, "");
  ExpectAllKeysUsed(f);
}

// Were the first file's name kept, the Save here would write the new text over that file.
TEST(EditorOpen, AnEmptyNameAfterAFileLeavesAnUntitledTextThatSaveAsksAbout) {
  EditorFixture f;
  f.WriteVirtualFile("first", "first\r");
  Menu(f, 'O');
  f.frontend.TypeLine("");
  f.frontend.Type("new");
  // The earlier file's name is gone with its text: Save asks for a name.
  Menu(f, 'S');
  f.frontend.TypeLine("second");
  f.QuitUnmodified();
  editor::EditFile(f.sys, "first");
  ExpectAllKeysUsed(f);
  EXPECT_EQ(f.ReadVirtualFile("first"), "first\r");
  EXPECT_EQ(f.ReadVirtualFile("second"), "new\r");
}

TEST(EditorNew, AsksAboutChangesAndEmptiesTheText) {
  struct Case {
    const char* name;
    std::vector<std::string> answers;
    // What the file kept must hold at the end; nullopt means that it must not exist.
    std::optional<std::string> kept;
  };
  const std::vector<Case> cases = {
      {"N discards", {"N"}, std::nullopt},
      {"Y saves under a name asked for", {"Y", "kept\r"}, "x\r"},
  };
  for (const auto& c : cases) {
    EditorFixture f;
    f.frontend.Type("x");
    Menu(f, 'N');
    f.frontend.Check([&] {
      EXPECT_EQ(f.RowPart(10, 24, 35), "\xDA" + std::string(33, '\xC4') + "\xBF") << c.name;
      EXPECT_EQ(DialogText(f, 11, 24, 35), " File not saved, save now? [Y/N]") << c.name;
    });
    // For Y the second answer goes to the name prompt, so the save is complete before the text is
    // emptied.
    for (const auto& answer : c.answers) f.frontend.Type(answer);
    f.frontend.Check([&] {
      EXPECT_EQ(f.Row(2), "") << c.name;
      EXPECT_EQ(f.BufferLine(0), "") << c.name;
      EXPECT_EQ(f.RowPart(1, 30, 20), std::string(20, ' ')) << c.name;
      EXPECT_EQ(f.Position(), "1 1") << c.name;
    });
    f.QuitUnmodified();
    editor::EditFile(f.sys, "");
    ExpectAllKeysUsed(f);
    EXPECT_EQ(f.ReadVirtualFile("kept"), c.kept) << c.name;
  }
}

// No answer is queued, so a question would take the keys of the Quit and the script would no
// longer fit.
TEST(EditorNew, AnUnchangedTextIsReplacedWithoutAQuestion) {
  EditorFixture f;
  f.WriteVirtualFile("file", "content\r");
  Menu(f, 'N');
  f.frontend.Check([&] {
    EXPECT_EQ(f.Row(2), "");
    EXPECT_EQ(f.RowPart(1, 30, 20), std::string(20, ' '));
  });
  f.QuitUnmodified();
  editor::EditFile(f.sys, "file");
  ExpectAllKeysUsed(f);
}

// The save offered by Quit goes through the same name prompt as the menu's Save, since the text is
// untitled.
TEST(EditorQuit, AChangedTextIsOfferedForSaving) {
  EditorFixture f;
  f.frontend.Type("last words");
  Menu(f, 'Q');
  f.frontend.Type("Y");
  f.frontend.TypeLine("farewell");
  editor::EditFile(f.sys, "");
  ExpectAllKeysUsed(f);
  EXPECT_EQ(f.ReadVirtualFile("farewell"), "last words\r");
}

TEST(EditorWithoutBuffer, ShowsAndKeepsNothingAndLeavesFilesAlone) {
  // A name of eight blanks and one of eight zero bytes must both be taken as no buffer.
  for (const std::string& name : {std::string(8, ' '), std::string(8, '\0')}) {
    EditorFixture f;
    f.WriteVirtualFile("keep", "precious\r");
    // A boot that could not make the buffer could not copy it either.
    f.sys.files().Kill(arrays::kEditCopyPath);
    // Set after the fixture is built and before EditFile, which then runs without a buffer.
    f.sys.state.EditArrayName = name;
    f.frontend.Check([&] { EXPECT_EQ(f.Row(2), ""); });
    f.frontend.Type("abc");
    f.frontend.Check([&] {
      EXPECT_EQ(f.Row(2), "") << "nothing typed can be kept";
      // The cursor still advances over three typed characters although none of them is kept.
      EXPECT_EQ(f.Position(), "1 4");
    });
    // With nothing in the buffer, this Save could only empty the file, so it must write nothing.
    Menu(f, 'S');
    Menu(f, 'Q');
    // Typing marked the text as changed and the Save did not clear that, so Quit asks; saying Y
    // must not touch the file either.
    f.frontend.Type("Y");
    editor::EditFile(f.sys, "keep");
    ExpectAllKeysUsed(f);
    EXPECT_EQ(f.ReadVirtualFile("keep"), "precious\r");
  }
}

TEST(EditorLineSplitter, CutsLinesAtCarriageReturns) {
  struct Case {
    const char* name;
    // Handed to Feed one at a time, to show that where the input is divided does not change the
    // lines.
    std::vector<std::string> pieces;
    std::vector<std::string> lines;
  };
  const std::string eighty(80, 'e');
  // The pair "a\r" and "\nb" needs the splitter to remember the carriage return from one piece to
  // the next. Exactly 80 characters and a return give one line, without an empty one behind it.
  const std::vector<Case> cases = {
      {"nothing", {""}, {}},
      {"a last line without an end", {"a"}, {"a"}},
      {"an ended line", {"a\r"}, {"a"}},
      {"CR LF", {"a\r\nb\r\n"}, {"a", "b"}},
      {"empty lines", {"\r\r"}, {"", ""}},
      {"a line feed alone is text", {"a\nb"}, {"a\nb"}},
      {"only the line feed right after the return is skipped", {"a\r\n\nb"}, {"a", "\nb"}},
      {"CR and LF in different pieces", {"a\r", "\nb"}, {"a", "b"}},
      {"80 characters fit one line", {eighty + "\r"}, {eighty}},
      {"longer lines go on in the next", {eighty + "xy\r"}, {eighty, "xy"}},
      {"twice 80", {eighty, eighty}, {eighty, eighty}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> lines;
    // Each line is copied into a string at once, so the test does not depend on how long the view
    // stays valid.
    editor::LineSplitter splitter([&](std::string_view line) { lines.emplace_back(line); });
    for (const auto& piece : c.pieces) splitter.Feed(piece);
    // Finish hands out a last line that had no end, such as a alone; after "a\r" or no input there
    // is nothing left to hand out.
    splitter.Finish();
    EXPECT_EQ(lines, c.lines) << c.name;
  }
}

}  // namespace
