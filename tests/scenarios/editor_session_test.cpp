// Sessions at the prompt that go through the editor: write a file, look at
// it with cat, change it again.

#include <gtest/gtest.h>

#include <string>

#include "editor/editor.h"
#include "editor/editor_test_support.h"
#include "shell/run_shell.h"

namespace {

using editor_test::EditorFixture;
namespace keys = scripted::keys;

const std::string kCtrlF = "\x06";

shell::ShellHooks EditorHooks() {
  shell::ShellHooks hooks;
  hooks.edit_file = [](core::System& sys, const std::string& path) { editor::EditFile(sys, path); };
  return hooks;
}

// The screen rows as text, trailing blanks dropped.
std::string Screen(const EditorFixture& f) {
  return scripted::ScriptedFrontend::ScreenText(f.host.screen);
}

TEST(EditorSession, WriteSaveQuitAndCatTheFile) {
  EditorFixture f;
  auto& in = f.frontend;
  in.TypeLine("edit notes.txt");
  in.Type("Hello");
  in.Key(keys::kEnter);
  in.Type("World");
  in.Check([&] {
    EXPECT_EQ(f.Row(2), "Hello");
    EXPECT_EQ(f.Row(3), "World");
    EXPECT_NE(f.Row(1).find("< notes.txt >"), std::string::npos) << f.Row(1);
  });
  in.Key(kCtrlF);
  in.Type("S");
  in.Key(kCtrlF);
  in.Type("Q");
  in.Check([&] {
    EXPECT_EQ(f.Row(1), "[username@host /]#") << "the editor left a clear screen to the prompt";
  });
  in.TypeLine("cat notes.txt");
  in.Check([&] {
    const std::string screen = Screen(f);
    EXPECT_NE(screen.find("[username@host /]# cat notes.txt\nHello\nWorld\n"), std::string::npos)
        << screen;
    EXPECT_EQ(f.ReadVirtualFile("notes.txt"), "Hello\rWorld\r");
  });
  in.TypeLine("exit");
  shell::RunShell(f.sys, "", EditorHooks());
  EXPECT_EQ(in.entries_left(), 0u);
}

TEST(EditorSession, QuittingAChangedFileOffersToSaveIt) {
  EditorFixture f;
  f.WriteVirtualFile("todo", "milk\r");
  auto& in = f.frontend;
  in.TypeLine("edit todo");
  in.Key(kCtrlF);
  in.Type("\x1b");  // Esc closes the menu again
  in.Key(std::string("\0u", 2));
  in.Type("eggs");
  in.Key(kCtrlF);
  in.Type("Q");
  in.Check([&] {
    EXPECT_NE(f.Row(11).find("File not saved, save now? [Y/N]"), std::string::npos) << f.Row(11);
  });
  in.Type("Y");
  in.TypeLine("edit");
  in.Check([&] { EXPECT_EQ(f.RowPart(1, 30, 20), std::string(20, ' ')) << "untitled"; });
  in.Key(kCtrlF);
  in.Type("Q");
  in.TypeLine("exit");
  shell::RunShell(f.sys, "", EditorHooks());
  EXPECT_EQ(in.entries_left(), 0u);
  // After loading one line LastLine is 2, and on a short text Ctrl+End goes
  // to LastLine itself: eggs landed below an empty line.
  EXPECT_EQ(f.ReadVirtualFile("todo"), "milk\r\reggs\r");
}

TEST(EditorSession, QuitAfterASaveIntoAMissingFolderKeepsTheText) {
  EditorFixture f;
  auto& in = f.frontend;
  in.TypeLine("edit");
  in.Type("draft");
  in.Key(kCtrlF);
  in.Type("q");
  in.Type("y");
  in.TypeLine("nodir/x");
  in.Check([&] { EXPECT_NE(f.Row(11).find("Path not found."), std::string::npos) << f.Row(11); });
  in.Type(" ");
  in.Pause(0.05);
  in.Check([&] {
    EXPECT_EQ(f.Row(2), "draft") << "still in the editor, with the text";
    EXPECT_NE(f.Row(1).find(" File"), std::string::npos) << f.Row(1);
  });
  // Saved now under a good name, it goes.
  in.Key(kCtrlF);
  in.Type("q");
  in.Type("y");
  in.TypeLine("draft.txt");
  in.Check([&] { EXPECT_EQ(f.Row(1), "[username@host /]#"); });
  in.TypeLine("exit");
  shell::RunShell(f.sys, "", EditorHooks());
  EXPECT_EQ(in.entries_left(), 0u);
  EXPECT_EQ(f.ReadVirtualFile("draft.txt"), "draft\r");
}

}  // namespace
