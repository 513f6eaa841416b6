// A session at the prompt, as a user types it: folders made and walked,
// files written with help > and cat >, listed in colour, removed again.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "core/identity.h"
#include "core/system.h"
#include "frontend/scripted/installation.h"
#include "frontend/scripted/scripted_frontend.h"
#include "hlvfs/directories.h"
#include "ks5x/command_list.h"
#include "shell/run_shell.h"
#include "support/screen_checks.h"

namespace {

class ShellSession : public ::testing::Test {
 protected:
  // The installation as the boot leaves it before the prompt.
  ShellSession() : sys(session.host) { scripted::PrepareAsBooted(sys); }

  void Type(const std::vector<std::string>& lines) {
    for (const auto& line : lines) session.frontend.TypeLine(line);
  }

  std::vector<std::string> Shown() const {
    std::vector<std::string> lines;
    std::istringstream all(session.AllText());
    for (std::string line; std::getline(all, line);) lines.push_back(line);
    return lines;
  }

  void ExpectInOrder(const std::vector<std::string>& expected) const {
    test_support::ExpectLinesInOrder(Shown(), expected, session.AllText());
  }

  int ColourOfRow(const std::string& text) const {
    return test_support::ColourOfRow(session.host.screen, text);
  }

  scripted::Session session;
  core::System sys;
};

TEST_F(ShellSession, FoldersFilesListingAndRemoval) {
  // Each part ends with exit and the prompt is started again, so that what a
  // part shows can be read before the next one clears the screen.
  Type({
      "md projects",
      "cd projects",
      "md notes",
      "md \"old stuff\"",
      "cd notes",
      "cd.",
      "help > guide",
      "cat guide > first second",
      "cd..",
      "cat notes/first missing",
      "exit",
  });
  shell::RunShell(sys, "");
  const std::string help_first =
      std::string(core::kReleaseBanner) + " built in command prompt help.";
  ExpectInOrder({
      "[username@host /]# md projects",
      "[username@host /]# cd projects",
      "[username@host /projects]# md notes",
      "[username@host /projects]# md \"old stuff\"",
      "[username@host /projects]# cd notes",
      "[username@host /projects/notes]# cd.",
      "notes/",
      "",
      "[username@host /projects/notes]# help > guide",
      "[username@host /projects/notes]# cat guide > first second",
      "[username@host /projects/notes]# cd..",
      // The missing source is reported before the contents appear.
      "[username@host /projects]# cat notes/first missing",
      "ERROR: File not found.",
      help_first,
      // The help text has no line end of its own: cat's empty line ends it.
      "exit                          Exit Halvo",
      "[username@host /projects]# exit",
  });
  EXPECT_EQ(ColourOfRow("Command list:"), 3);

  Type({"clear", "ls", "cd notes", "ls > listing", "cat listing", "exit"});
  shell::RunShell(sys, "");
  ExpectInOrder({
      "[username@host /projects]# ls",
      "notes",
      "old stuff",
      "",
      "[username@host /projects]# cd notes",
      "[username@host /projects/notes]# ls > listing",
      "[username@host /projects/notes]# cat listing",
      "//*cc09",
      "//*cc07",
      "guide",
      "first",
      "second",
      "",
      "[username@host /projects/notes]# exit",
  });
  EXPECT_EQ(ColourOfRow("notes"), 9);
  EXPECT_EQ(ColourOfRow("old stuff"), 9);
  EXPECT_EQ(ColourOfRow("guide"), 3) << "shown by cat, in cyan";

  Type({"clear", "rf *", "ls", "cd ...", "rd projects", "cd projects", "ver", "exit"});
  shell::RunShell(sys, "");
  EXPECT_EQ(session.frontend.keys_left(), 0u);
  ExpectInOrder({
      "[username@host /projects/notes]# rf *",
      "[username@host /projects/notes]# ls",
      "",
      "[username@host /projects/notes]# cd ...",
      "[username@host /]# rd projects",
      "[username@host /]# cd projects",
      "Path not found.",
      "",
      "[username@host /]# ver",
      std::string(core::kReleaseBanner),
      "Build:-1",
      "",
      "[username@host /]# exit",
  });
  EXPECT_EQ(ColourOfRow(std::string(core::kReleaseBanner)), 10);
  EXPECT_EQ(ColourOfRow("Build:-1"), 9);
  EXPECT_EQ(sys.state.CurDir, 0);
}

TEST_F(ShellSession, FilesOfEachKindInTheirColours) {
  // A listing of plain files after the directories: light blue, then grey.
  Type({"md box", "cd box", "md inner", "help > text", "ls", "exit"});
  shell::RunShell(sys, "");
  ExpectInOrder({"[username@host /box]# ls", "inner", "text", "", "[username@host /box]# exit"});
  EXPECT_EQ(ColourOfRow("inner"), 9);
  EXPECT_EQ(ColourOfRow("text"), 7);
}

TEST_F(ShellSession, RemovingTheFolderOneIsInReturnsToTheRoot) {
  Type({"md a", "cd a", "md b", "cd b", "rd .../a", "ls", "exit"});
  shell::RunShell(sys, "");
  ExpectInOrder({"[username@host /a/b]# rd .../a", "[username@host /]# ls", "Halvo", "",
                 "[username@host /]# exit"});
}

}  // namespace
