#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <set>

#include "shell/builtins.h"
#include "shell/shell_test_support.h"

namespace {

using shell_test::ShellFixture;

class RunShellTest : public ShellFixture {};

TEST_F(RunShellTest, PromptAtTheRootAndTwoLevelsDown) {
  hlvfs::MakeDir(sys, "a");
  hlvfs::MakeDir(sys, "a/b");
  RunInteractive({"cd a/b", "exit"});
  const auto lines = Lines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], "[username@host /]# cd a/b");
  EXPECT_EQ(lines[1], "[username@host /a/b]# exit");
  EXPECT_EQ(shell::PromptPath(sys), "a/b");
}

TEST_F(RunShellTest, EmptyAndBlankLinesShowThePromptAgain) {
  RunInteractive({"", "    ", "exit"});
  EXPECT_EQ(Lines(), (std::vector<std::string>{"[username@host /]#", "[username@host /]#",
                                               "[username@host /]# exit"}));
}

TEST_F(RunShellTest, ThePromptPathStopsAtADirectoryWithoutRecord) {
  hlvfs::MakeDir(sys, "a");
  hlvfs::MakeDir(sys, "a/b");
  ASSERT_NE(hlvfs::WalkPath(sys, "a/b/"), hlvfs::kDirNotFound);
  const std::int32_t inner = sys.state.CurDir;
  sys.state.CurDir = 0;
  // Remove the record of a alone: b's parent chain now leads nowhere.
  ASSERT_TRUE(hlvfs::RemoveDirEntry(sys, "a"));
  sys.state.CurDir = inner;
  EXPECT_EQ(shell::PromptPath(sys), "b");
  sys.state.CurDir = 0x12345678;  // no record at all
  EXPECT_EQ(shell::PromptPath(sys), "");
}

TEST_F(RunShellTest, ExitAndRebootEndThePromptAndOnlyRebootSetsTheFlag) {
  struct Case {
    const char* line;
    std::int16_t reboot;
  } cases[] = {{"exit", 0}, {"reboot", 1}, {"  reboot  ", 1}};
  for (const auto& c : cases) {
    sys.state.Reboot = 0;
    RunInteractive({c.line});
    EXPECT_EQ(sys.state.Reboot, c.reboot) << c.line;
    EXPECT_EQ(session.frontend.keys_left(), 0u) << c.line;
  }
}

TEST_F(RunShellTest, ANestedExitEndsOnlyItsOwnCall) {
  // The editor calls the shell with a command text; here it calls "exit".
  hooks.edit_file = [this](core::System& s, const std::string&) {
    shell::RunShell(s, "exit", hooks);
  };
  RunInteractive({"edit", "md after", "exit"});
  EXPECT_TRUE(DirExists("after"));
  EXPECT_EQ(session.frontend.keys_left(), 0u);
  EXPECT_EQ(sys.state.Reboot, 0);
}

TEST_F(RunShellTest, ACommandCallRunsOneLineAndLeavesTheKeys) {
  session.frontend.TypeLine("ver");
  Run("md x");
  EXPECT_EQ(session.frontend.keys_left(), 4u);
  EXPECT_TRUE(DirExists("x"));
  Run("reboot");
  EXPECT_EQ(sys.state.Reboot, 1) << "a command call that reboots sets the flag too";
}

TEST_F(RunShellTest, DispatchIsExactAndCaseSensitive) {
  struct Case {
    const char* line;
    bool makes_dir;
  } cases[] = {
      {"md d1", true}, {"MD d2", false}, {"Md d3", false}, {"mdx d4", false}, {" md d5", true},
  };
  for (const auto& c : cases) {
    const std::string name = std::string(c.line).substr(std::string(c.line).find(' ', 1) + 1);
    Run(c.line);
    EXPECT_EQ(DirExists(name), c.makes_dir) << c.line;
  }
  // Unknown words print nothing.
  Run("LS");
  Run("frobnicate now");
  EXPECT_TRUE(Lines().empty());
}

TEST_F(RunShellTest, AnyFirstWordBeginningWithCdIsTheCdFamily) {
  hlvfs::MakeDir(sys, "sub");
  Run("cdrom sub");
  EXPECT_EQ(shell::PromptPath(sys), "sub");
}

// Programs: the loader and the runner are the script machine's; these stand-ins
// load any file whose name ends in ".ks5" and end each process after a few steps.
class ProgramStartTest : public ShellFixture {
 protected:
  ProgramStartTest() {
    hooks.load_program = [this](core::System& s, const std::string& id) {
      loaded.push_back(id);
      if (loadable.contains(id) && loads_left > 0) {
        --loads_left;
        ++s.state.nThreads;
      }
    };
    hooks.run_step = [this](core::System& s, int) {
      ++steps_taken;
      if (++steps_in_run < steps_to_end) return;
      steps_in_run = 0;
      s.state.nThreads = 0;
      // Keys typed while a program runs are the program's: the next line is
      // typed once it has ended, behind the one key the loop's last poll takes.
      if (!after_run.empty()) {
        session.frontend.Key("");
        session.frontend.TypeLine(after_run.front());
        after_run.pop_front();
      }
    };
    session.frontend.set_poll_tick(0.25);
  }

  std::string IdOf(std::string_view name) {
    return hlvfs::HexId(hlvfs::FindEntry(sys, name, hlvfs::kFileKind));
  }

  std::vector<std::string> loaded;
  std::set<std::string> loadable;
  int loads_left = 100;
  int steps_taken = 0;
  int steps_in_run = 0;
  int steps_to_end = 8;
  std::deque<std::string> after_run;
};

TEST_F(ProgramStartTest, AFileThatLoadsRunsAndTheLineEndsWithTheDebugLine) {
  WriteVFile("demo", "program");
  loadable.insert(IdOf("demo"));
  Run("demo");
  EXPECT_EQ(loaded, (std::vector<std::string>{IdOf("demo")}));
  EXPECT_EQ(steps_taken, 8);
  // The carriage return in front ends the line the program left the cursor on.
  EXPECT_EQ(Lines(),
            (std::vector<std::string>{"", "DEBUG: 'demo' executed with 4 CPS (cycles/sec.)"}));
  EXPECT_EQ(sys.state.CPS, 4);
}

TEST_F(ProgramStartTest, TheKs5CompanionLoadsWhenTheFileItselfDoesNot) {
  WriteVFile("demo", "source text");
  WriteVFile("demo.ks5", "program");
  loadable.insert(IdOf("demo.ks5"));
  Run("demo");
  EXPECT_EQ(loaded, (std::vector<std::string>{IdOf("demo"), IdOf("demo.ks5")}));
  EXPECT_EQ(Lines().back(), "DEBUG: 'demo' executed with 4 CPS (cycles/sec.)");
}

TEST_F(ProgramStartTest, TheCompanionAloneIsNotEnough) {
  WriteVFile("demo.ks5", "program");
  loadable.insert(IdOf("demo.ks5"));
  Run("demo");
  EXPECT_TRUE(loaded.empty());
  EXPECT_TRUE(Lines().empty());
}

TEST_F(ProgramStartTest, AFileThatDoesNotLoadFallsThroughToTheBuiltins) {
  // A file named like a command that is no program: the command runs.
  WriteVFile("ver", "just text");
  Run("ver");
  EXPECT_EQ(loaded, (std::vector<std::string>{IdOf("ver")}));
  EXPECT_EQ(steps_taken, 0);
  EXPECT_NE(RowOf("Build:-1"), 0);
}

TEST_F(ProgramStartTest, ALineThatRanAProgramIsSpent) {
  // A program named exit ends its run, not the prompt.
  WriteVFile("exit", "program");
  loadable.insert(IdOf("exit"));
  loads_left = 1;
  after_run = {"exit"};
  RunInteractive({"exit"});
  // The second exit no longer loads, so it ends the prompt.
  EXPECT_EQ(loaded.size(), 2u);
  EXPECT_EQ(session.frontend.keys_left(), 0u);
  const auto lines = Lines();
  ASSERT_EQ(lines.size(), 4u);
  // Eight passes in 1.75 seconds: the last poll found a key and took no time.
  EXPECT_EQ(lines[2], "DEBUG: 'exit' executed with 5 CPS (cycles/sec.)");
  EXPECT_EQ(lines[3], "[username@host /]# exit");
}

TEST_F(ProgramStartTest, TheCycleCounterStartsAgainForEveryRun) {
  WriteVFile("demo", "program");
  loadable.insert(IdOf("demo"));
  steps_to_end = 4;
  after_run = {"demo", "reboot"};
  RunInteractive({"demo"});
  // Each run took 4 passes in 0.75 seconds (the last poll found a key); a
  // counter kept from the first run would count 8 passes in the second.
  const auto lines = Lines();
  EXPECT_EQ(
      std::count(lines.begin(), lines.end(), "DEBUG: 'demo' executed with 5 CPS (cycles/sec.)"), 2);
  EXPECT_EQ(sys.state.Reboot, 1);
}

}  // namespace
