// The real program in a real terminal: tmux runs a shell in a fresh
// installation folder, and the test types into it as a person would.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "tmux_session.h"

namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;
using terminal_test::RunProgram;
using terminal_test::TmuxSession;

// The boot banner alone takes 15 seconds.
constexpr seconds kBootTimeout{60};
// The shell prints the status split so the typed command line never matches.
constexpr const char* kStatusCommand = "; echo \"halvo-\"\"status=$?\"";
constexpr const char* kStatusMark = "halvo-status=";

class HalvoInTmux : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "halvo-tmux-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    const fs::path binary = fs::path(HALVO_BIN_DIR) / "halvo";
    ASSERT_TRUE(fs::exists(binary)) << binary << " is not built";
    fs::create_directories(root_ / "BIN");
    fs::copy_file(binary, root_ / "BIN" / "HALVO");
    ASSERT_EQ(RunProgram({"tmux", "-V"}).status, 0) << "tmux is not installed";
    tmux_ = std::make_unique<TmuxSession>(root_, 100, 30);
    ASSERT_TRUE(tmux_->started());
  }

  void TearDown() override {
    tmux_.reset();
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  void StartHalvo(const std::string& term) {
    tmux_->TypeLine("TERM=" + term + " ./BIN/HALVO" + kStatusCommand);
  }

  // From the start to the command prompt: a fresh installation first asks
  // for the root user's name and password.
  void ReachPrompt() {
    const int seen = tmux_->WaitForAny({"login:", "]#"}, kBootTimeout);
    ASSERT_NE(seen, -1) << "no login and no prompt; the screen:\n" << tmux_->Capture();
    if (seen == 0) {
      tmux_->TypeLine("tester");
      ASSERT_TRUE(tmux_->WaitFor("Password:", seconds(10))) << tmux_->Capture();
      tmux_->TypeLine("secret");
      ASSERT_TRUE(tmux_->WaitFor("Repeat password:", seconds(10))) << tmux_->Capture();
      tmux_->TypeLine("secret");
      ASSERT_TRUE(tmux_->WaitFor("]#", seconds(20))) << tmux_->Capture();
    }
  }

  // The pid of the program the shell in the window runs.
  int HalvoPid() {
    return terminal_test::FirstChildOf(std::atoi(tmux_->Query("#{pane_pid}").c_str()));
  }

  // Waits for the process to be gone (reaped by the shell).
  static bool Ended(int pid) {
    const auto deadline = std::chrono::steady_clock::now() + seconds(10);
    while (::kill(pid, 0) == 0) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  }

  fs::path root_;
  std::unique_ptr<TmuxSession> tmux_;
};

// A whole boot to the prompt and an exit, once for each terminal type, as
// tests of their own so that they run side by side.
class HalvoInTmuxBoot : public HalvoInTmux, public ::testing::WithParamInterface<std::string> {};

TEST_P(HalvoInTmuxBoot, ExitEndsCleanlyAndGivesTheTerminalBack) {
  StartHalvo(GetParam());
  ReachPrompt();
  EXPECT_EQ(tmux_->Query("#{alternate_on}"), "1");
  EXPECT_TRUE(fs::is_directory(root_ / "ARR"));
  EXPECT_TRUE(fs::is_directory(root_ / "TEMP"));
  // Backspace arrives as the DOS byte 8 and edits the line.
  tmux_->Type("exix");
  tmux_->Press("BSpace");
  tmux_->TypeLine("t");
  ASSERT_TRUE(tmux_->WaitFor(kStatusMark, seconds(30))) << tmux_->Capture();
  const std::string screen = tmux_->Capture();
  EXPECT_NE(screen.find(std::string(kStatusMark) + "0"), std::string::npos) << screen;
  EXPECT_EQ(tmux_->Query("#{alternate_on}"), "0");
  EXPECT_NE(screen.find("./BIN/HALVO"), std::string::npos) << "the shell's screen is back:\n"
                                                           << screen;
  EXPECT_EQ(screen.find("]#"), std::string::npos) << screen;
  EXPECT_FALSE(fs::exists(root_ / "ARR"));
  EXPECT_FALSE(fs::exists(root_ / "TEMP"));
}

INSTANTIATE_TEST_SUITE_P(Terminals, HalvoInTmuxBoot,
                         ::testing::Values("xterm-256color", "tmux-256color"),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           std::string name = info.param;
                           for (char& c : name) {
                             if (c == '-') c = '_';
                           }
                           return name;
                         });

// A signal ends the program with the terminal as it was: the shell echoes
// and runs what is typed again.
TEST_F(HalvoInTmux, TerminationSignalRestoresTheTerminal) {
  for (const int signal_number : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE("signal " + std::to_string(signal_number));
    StartHalvo("xterm-256color");
    ASSERT_TRUE(tmux_->WaitFor("Loading", seconds(10))) << tmux_->Capture();
    const int pid = HalvoPid();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(pid, signal_number), 0);
    ASSERT_TRUE(Ended(pid)) << tmux_->Capture();
    // An interactive shell drops the rest of a command line whose program
    // died of Ctrl+C's signal, so the status shows for the others only.
    if (signal_number != SIGINT) {
      EXPECT_TRUE(tmux_->WaitFor(std::string(kStatusMark) + std::to_string(128 + signal_number),
                                 seconds(5)))
          << tmux_->Capture();
    }
    EXPECT_EQ(tmux_->Query("#{alternate_on}"), "0");
    tmux_->TypeLine("echo typed-$((6*7))");
    EXPECT_TRUE(tmux_->WaitFor("typed-42", seconds(5))) << "the shell gets no cooked input:\n"
                                                        << tmux_->Capture();
    EXPECT_NE(tmux_->Capture().find("echo typed-"), std::string::npos) << "typing is not echoed";
    // A clean screen for the next round, so its marks are its own.
    tmux_->TypeLine("clear");
    EXPECT_TRUE(tmux_->WaitForGone("typed-42", seconds(5))) << tmux_->Capture();
  }
}

// The text of a capture read one character per text cell of mode 13h,
// which spans two terminal columns.
std::string EveryOtherColumn(const std::string& screen) {
  std::string text;
  std::size_t column = 0;
  for (std::size_t i = 0; i < screen.size(); ++i) {
    const auto byte = static_cast<unsigned char>(screen[i]);
    if (screen[i] == '\n') {
      text += '\n';
      column = 0;
      continue;
    }
    if ((byte & 0xC0) == 0x80) continue;  // the rest of a UTF-8 character
    if (column++ % 2 == 0) text += screen[i];
  }
  return text;
}

// A program that switches to mode 13h leaves the screen in it when it ends;
// the prompt and what the commands print after it stay text that a person,
// and capture-pane, can read.
TEST_F(HalvoInTmux, PromptAfterAMode13ProgramIsText) {
  tmux_->Resize(80, 25);
  fs::create_directories(root_ / "HLVFS");
  const fs::path source = root_ / "mode13.src";
  {
    std::ofstream out(source, std::ios::binary);
    out << "res \"QB13\"\r\n";
  }
  const fs::path hlvfs = fs::path(HALVO_BIN_DIR) / "hlvfs";
  ASSERT_EQ(
      RunProgram({hlvfs.string(), "-C", root_.string(), "put", source.string(), "/mode13"}).status,
      0);
  StartHalvo("tmux-256color");
  ReachPrompt();
  tmux_->TypeLine("compile mode13");
  tmux_->TypeLine("mode13");
  ASSERT_TRUE(tmux_->WaitFor("e x e c u t e d   w i t h", seconds(20))) << tmux_->Capture();
  tmux_->TypeLine("ver");
  ASSERT_TRUE(tmux_->WaitFor("B u i l d :", seconds(10))) << tmux_->Capture();
  const std::string screen = tmux_->Capture();
  const std::string text = EveryOtherColumn(screen);
  EXPECT_NE(text.find("DEBUG: 'mode13' executed with"), std::string::npos) << screen;
  EXPECT_NE(text.find("]# ver\n"), std::string::npos) << screen;
  EXPECT_NE(text.find("Tollbrook Ostrel"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("\xe2\x96"), std::string::npos) << "no block symbols:\n" << screen;
  tmux_->TypeLine("exit");
  EXPECT_TRUE(tmux_->WaitFor(kStatusMark, seconds(30))) << tmux_->Capture();
}

// A second start in the folder of a running HALVO is refused before it does
// anything, and the first goes on as before.
TEST_F(HalvoInTmux, ASecondStartInTheFolderIsRefusedAndTheFirstRunsOn) {
  StartHalvo("xterm-256color");
  ReachPrompt();
  const int first = HalvoPid();
  ASSERT_GT(first, 0);
  const std::string second = "cd '" + root_.string() + "' && TERM=xterm-256color ./BIN/HALVO";
  const terminal_test::ProgramResult refused = RunProgram({"sh", "-c", second + " 2>&1"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.output, "halvo: Halvo is already running in this folder (process " +
                                std::to_string(first) + ").\n");
  EXPECT_TRUE(fs::is_directory(root_ / "ARR"));
  EXPECT_TRUE(fs::is_directory(root_ / "TEMP"));
  // The first one still works, and its stored files with it.
  tmux_->TypeLine("help > h1");
  tmux_->TypeLine("cat h1");
  EXPECT_TRUE(tmux_->WaitFor("built in command prompt help.", seconds(10))) << tmux_->Capture();
  tmux_->TypeLine("exit");
  ASSERT_TRUE(tmux_->WaitFor(std::string(kStatusMark) + "0", seconds(30))) << tmux_->Capture();
}

// A HALVO killed with SIGKILL leaves no lock behind: the next start boots.
TEST_F(HalvoInTmux, AStartAfterTheHolderWasKilledBoots) {
  StartHalvo("xterm-256color");
  ASSERT_TRUE(tmux_->WaitFor("Loading", seconds(10))) << tmux_->Capture();
  const int pid = HalvoPid();
  ASSERT_GT(pid, 0);
  ASSERT_EQ(::kill(pid, SIGKILL), 0);
  ASSERT_TRUE(Ended(pid));
  // The killed program could not give the terminal back: Enter may be no
  // line end until the terminal is reset, a line feed is.
  tmux_->Type("stty sane; printf '\\033c'");
  tmux_->Press("C-j");
  ASSERT_TRUE(tmux_->WaitForGone("Loading", seconds(10))) << tmux_->Capture();
  tmux_->Type(std::string("TERM=xterm-256color ./BIN/HALVO") + kStatusCommand);
  tmux_->Press("C-j");
  ASSERT_TRUE(tmux_->WaitFor("Loading", seconds(10))) << tmux_->Capture();
  EXPECT_EQ(tmux_->Capture().find("already running"), std::string::npos) << tmux_->Capture();
  ASSERT_EQ(::kill(HalvoPid(), SIGTERM), 0);
  EXPECT_TRUE(tmux_->WaitFor(kStatusMark, seconds(10))) << tmux_->Capture();
}

TEST_F(HalvoInTmux, SmallTerminalShowsAMessageUntilEnlarged) {
  StartHalvo("tmux-256color");
  ASSERT_TRUE(tmux_->WaitFor("Loading", seconds(10))) << tmux_->Capture();
  tmux_->Resize(60, 20);
  ASSERT_TRUE(tmux_->WaitFor("The terminal is too small.", seconds(5))) << tmux_->Capture();
  EXPECT_NE(tmux_->Capture().find("this one is 60 x 20."), std::string::npos) << tmux_->Capture();
  tmux_->Resize(100, 30);
  ASSERT_TRUE(tmux_->WaitFor("Loading ostrel", seconds(5))) << tmux_->Capture();
  EXPECT_EQ(tmux_->Capture().find("too small"), std::string::npos) << tmux_->Capture();
  ASSERT_EQ(::kill(HalvoPid(), SIGTERM), 0);
  EXPECT_TRUE(tmux_->WaitFor(kStatusMark, seconds(10))) << tmux_->Capture();
}

}  // namespace

namespace {

// A hang-up in the editor with unsaved text: the text is in a recovery file
// of the store, the work folders are gone, and the next start says where.
TEST_F(HalvoInTmux, AHangUpKeepsTheEditorsUnsavedText) {
  StartHalvo("xterm-256color");
  ReachPrompt();
  tmux_->TypeLine("edit notes");
  tmux_->Type("unsaved words");
  ASSERT_TRUE(tmux_->WaitFor("unsaved words", seconds(10))) << tmux_->Capture();
  const int pid = HalvoPid();
  ASSERT_GT(pid, 0);
  ASSERT_EQ(::kill(pid, SIGHUP), 0);
  ASSERT_TRUE(Ended(pid)) << tmux_->Capture();
  EXPECT_TRUE(tmux_->WaitFor(std::string(kStatusMark) + std::to_string(128 + SIGHUP), seconds(5)))
      << tmux_->Capture();
  EXPECT_FALSE(fs::exists(root_ / "ARR")) << "the shutdown ran";
  EXPECT_FALSE(fs::exists(root_ / "TEMP")) << "the shutdown ran";

  const std::string note =
      terminal_test::RunProgram({"cat", (root_ / "RECOVER.TXT").string()}).output;
  ASSERT_TRUE(note.ends_with("notes.save\r\n") || note.ends_with("notes.save\n")) << note;
  const std::string path = note.substr(0, note.find_first_of("\r\n"));
  const fs::path tool = fs::path(HALVO_BIN_DIR) / "hlvfs";
  const auto text = RunProgram({tool.string(), "-C", root_.string(), "cat", path});
  EXPECT_EQ(text.status, 0);
  EXPECT_EQ(text.output, "unsaved words\r") << path;

  tmux_->TypeLine("clear");
  StartHalvo("xterm-256color");
  // The root user made at the first start logs in.
  ASSERT_TRUE(tmux_->WaitFor("login:", kBootTimeout)) << tmux_->Capture();
  tmux_->TypeLine("tester");
  ASSERT_TRUE(tmux_->WaitFor("password:", seconds(10))) << tmux_->Capture();
  tmux_->TypeLine("secret");
  EXPECT_TRUE(tmux_->WaitFor("A text that was not saved was recovered to " + path, seconds(30)))
      << tmux_->Capture();
  ASSERT_TRUE(tmux_->WaitFor("]#", seconds(20))) << tmux_->Capture();
  tmux_->TypeLine("exit");
  EXPECT_TRUE(tmux_->WaitFor(std::string(kStatusMark) + "0", seconds(30))) << tmux_->Capture();
  EXPECT_FALSE(fs::exists(root_ / "RECOVER.TXT")) << "said once";
}

}  // namespace
