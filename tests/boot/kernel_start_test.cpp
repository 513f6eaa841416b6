/*
 * Runs boot::KernelStart with scripted keys on an installation whose virtual file system holds the
 * folder Halvo. Without a user list the start asks for a name and a repeated password and creates
 * one; with a list it demands a login, and three failures or a list without content end the
 * program. Installation keeps the host and folder, while its Start builds a new System for every
 * run, so the user list reaches the next run through the disk. Keys are queued before Start, and
 * the outcome is read from the screen text and the stored record.
 */
#include "boot/kernel_start.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/errors.h"
#include "core/identity.h"
#include "core/system.h"
#include "frontend/scripted/boot_keys.h"
#include "frontend/scripted/scripted_frontend.h"
#include "gui/users.h"
#include "hlvfs/directories.h"
#include "hlvfs/files.h"
#include "hlvfs/paths.h"
#include "hlvfs/store.h"
#include "services/hex_cipher.h"

namespace {

using scripted::FirstBootKeys;
using scripted::LoginKeys;
using scripted::Session;

// An installation whose virtual file system has the folder Halvo, as the
// boot leaves it before the kernel start.
struct Installation {
  // Members are initialised before this body runs, so session is ready here although it is
  // declared last.
  Installation() { Prepare(); }
  void Prepare() {
    core::System sys(session.host);
    // The virtual directory list is stored under HLVFS, so the host folder has to exist before
    // MakeDir can record an entry.
    sys.files().MakeFolder("HLVFS");
    sys.files().MakeFolder("TEMP");
    hlvfs::MakeDir(sys, "Halvo");
  }
  // One kernel start on a fresh System; the exit status when it ended the
  // program, -1 when the start-up would go on.
  int Start() {
    core::System sys(session.host);
    core::SetHostIdentity(sys.identity);
    try {
      boot::KernelStart(sys);
    } catch (const core::ProgramExit& exit) {
      // Leaves before the state checks below, which describe only a start that goes on.
      return exit.status;
    }
    // Checked in here so that a first run and a later login are both held to the same final state.
    EXPECT_EQ(sys.state.NewAccess, gui::kUserListAccess);
    EXPECT_EQ(sys.state.NewFlags, gui::kUserListFlags);
    EXPECT_EQ(sys.state.CurUser, 0);
    return -1;
  }
  // The id of the user list's entry, or 0 when there is none. The content file's path is derived
  // from this id, so both content helpers below need an existing entry.
  std::int32_t ListId() {
    core::System sys(session.host);
    return hlvfs::FindEntry(sys, hlvfs::WalkPath(sys, gui::kUserListPath), hlvfs::kFileKind);
  }
  std::string Content() {
    std::ifstream in(session.root / hlvfs::ContentPathOf(ListId()), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  void WriteContent(const std::string& bytes) {
    // Opening for output truncates, so the old content is replaced whole; an empty string leaves
    // an existing file of zero bytes.
    std::ofstream out(session.root / hlvfs::ContentPathOf(ListId()), std::ios::binary);
    out << bytes;
  }
  std::string Screen() { return session.AllText(); }
  Session session;
};

TEST(KernelStart, FirstRunCreatesTheRootUserAndTheNextStartAsksForALogin) {
  Installation inst;
  inst.session.frontend.Type(FirstBootKeys("root", "secret"));
  EXPECT_EQ(inst.Start(), -1);
  EXPECT_EQ(inst.session.frontend.keys_left(), 0u);
  const std::string first = inst.Screen();
  EXPECT_NE(first.find(std::string("Tollbrook Ostrel \xE1-release 0.1 (Glenvarre)\n") +
                       "Kernel Pellax v11.4 / Ostrel 0.0.5 on an i386\n\n" +
                       "Please enter a username and password.\n"),
            std::string::npos)
      << first;
  EXPECT_NE(first.find("login:root\nPassword:\nRepeat password:\n"), std::string::npos) << first;
  // Searches the complete text, prompts and echo included, so a password echoed at either question
  // would be found.
  EXPECT_EQ(first.find("secret"), std::string::npos) << "the password was shown";

  // The list: in the folder Halvo, access 12, flags 1, its content enciphered.
  {
    core::System sys(inst.session.host);
    const auto list = hlvfs::ReadListFile(sys, hlvfs::kFileListPath);
    ASSERT_EQ(list.count(), 1);
    const hlvfs::EntryRecord entry = list.Record(0);
    // The two trailing blanks belong to the stored name.
    EXPECT_EQ(entry.name, "Users  ");
    EXPECT_EQ(entry.access, 12);
    EXPECT_EQ(entry.flags, 1);
    EXPECT_EQ(entry.parent, hlvfs::FindEntry(sys, "Halvo", hlvfs::kDirKind));
  }
  const gui::UserRecord record = gui::DecodeUserRecord(inst.Content());
  EXPECT_EQ(inst.Content()[0], '\x01');
  // Name and password are each enciphered with the other as the key, so a record can be checked
  // only by someone who supplies both. The role uses a fixed key from the settings.
  EXPECT_EQ(services::Decipher(record.name, "secret"), "root");
  EXPECT_EQ(services::Decipher(record.password, "root"), "secret");
  EXPECT_EQ(services::Decipher(record.role, core::Settings{}.role_key), "Admin");
  // One byte more than the five letters of "Admin": the enciphered form is longer than its text.
  EXPECT_EQ(record.role.size(), 6u);

  inst.session.frontend.Type(LoginKeys("root", "secret"));
  EXPECT_EQ(inst.Start(), -1);
  EXPECT_EQ(inst.session.frontend.keys_left(), 0u);
  // The text of both starts is in one string. Cutting off the first, with 20 characters of
  // overlap, keeps its "Please enter a username" out of the search below.
  const std::string second = inst.Screen().substr(first.size() - 20);
  EXPECT_NE(second.find("login: root\npassword:\n"), std::string::npos) << second;
  EXPECT_EQ(second.find("Please enter a username"), std::string::npos) << second;
}

TEST(KernelStart, MismatchedRepetitionAsksTheWholeQuestionAgain) {
  Installation inst;
  // The repetition "two" differs from "one". The keys that follow begin with a name again, so they
  // fit only if the whole question restarts.
  inst.session.frontend.Type("root\rone\rtwo\r");
  inst.session.frontend.Type(FirstBootKeys("admin", "pw"));
  EXPECT_EQ(inst.Start(), -1);
  EXPECT_NE(inst.Screen().find("Repeat password:\nPasswords did not match, please try again.\n\n"
                               "login:admin\n"),
            std::string::npos)
      << inst.Screen();
  const gui::UserRecord record = gui::DecodeUserRecord(inst.Content());
  EXPECT_TRUE(gui::RecordMatches(record, "admin", "pw"));
  EXPECT_FALSE(gui::RecordMatches(record, "root", "one"));
}

// The queued keys also fix when each input is refused. A bad name is rejected at once, after one
// Enter; a bad password only after its repetition, hence the three Enters of the second case. Were
// the moment different, the valid answers that follow would land at the wrong prompts.
TEST(KernelStart, EmptyOrUnstorableNamesAndPasswordsAreAskedAgain) {
  struct Case {
    const char* name;
    std::string keys;
  } cases[] = {
      {"empty name", "\r"},
      {"empty password", "root\r\r\r"},
      {"name with 255", "ro\xFFot\r"},
      {"password with 255", "root\rpa\xFFss\rpa\xFFss\r"},
  };
  for (const auto& c : cases) {
    Installation inst;
    inst.session.frontend.Type(c.keys);
    inst.session.frontend.Type(FirstBootKeys());
    EXPECT_EQ(inst.Start(), -1) << c.name;
    EXPECT_NE(inst.Screen().find("Username and password may not be empty or hold character "
                                 "255, please try again."),
              std::string::npos)
        << c.name << "\n"
        << inst.Screen();
    EXPECT_TRUE(gui::RecordMatches(gui::DecodeUserRecord(inst.Content()), scripted::kRootName,
                                   scripted::kRootPassword))
        << c.name;
  }
}

TEST(KernelStart, AnInterruptedFirstRunLeavesNoListBehind) {
  Installation inst;
  inst.session.frontend.Type("root\rsecret\r");  // the terminal closes before the repetition
  // Start turns only ProgramExit into a status, so the exception for the exhausted script comes
  // through to here.
  EXPECT_THROW((void)inst.Start(), scripted::ScriptExhausted);
  EXPECT_EQ(inst.ListId(), 0);
  // The next start asks again instead of finding a damaged list.
  inst.session.frontend.Type(FirstBootKeys());
  EXPECT_EQ(inst.Start(), -1);
  EXPECT_NE(inst.ListId(), 0);
}

// A list holding one user, made directly.
void StoreUser(Installation& inst, std::string_view name, std::string_view password) {
  {
    core::System sys(inst.session.host);
    // Creates the entry first, since WriteContent finds the content file through the entry's id.
    // The block ends this System before the content is written.
    hlvfs::NewFile(sys, gui::kUserListPath);
  }
  core::System sys(inst.session.host);
  inst.WriteContent(gui::EncodeUserRecord(gui::MakeUserRecord(sys, name, password)));
}

// Each case gives whole attempts, and those that fail three times end with an "x" for the closing
// key prompt. Comparison is exact: "Secret", "Root" and "root " with a blank all fail. Backspace
// removes the character before it, so "secrx\bet" becomes "secret". Six Enters make three attempts
// with empty name and password.
TEST(KernelStart, LoginAttempts) {
  struct Case {
    const char* what;
    std::string keys;
    int status;  // -1: logged in
  } cases[] = {
      {"right at once", LoginKeys("root", "secret"), -1},
      {"right at the third attempt",
       LoginKeys("root", "wrong") + LoginKeys("root", "Secret") + LoginKeys("root", "secret"), -1},
      {"three wrong passwords",
       LoginKeys("root", "wrong") + LoginKeys("root", "secre") + LoginKeys("root", "secrett") + "x",
       1},
      {"wrong name",
       LoginKeys("admin", "secret") + LoginKeys("Root", "secret") + LoginKeys("root ", "secret") +
           "x",
       1},
      {"Backspace mends the password", LoginKeys("root", "secrx\bet"), -1},
      {"Backspace at the end", LoginKeys("root", "secrett\b"), -1},
      {"empty name and password", std::string("\r\r\r\r\r\rx"), 1},
  };
  for (const auto& c : cases) {
    Installation inst;
    StoreUser(inst, "root", "secret");
    inst.session.frontend.Type(c.keys);
    EXPECT_EQ(inst.Start(), c.status) << c.what << "\n" << inst.Screen();
    // Together with the status this fixes the number of attempts: a fourth question would run out
    // of keys, and an earlier end would leave some.
    EXPECT_EQ(inst.session.frontend.keys_left(), 0u) << c.what;
    const bool ended =
        inst.Screen().find("Login failed three times, Ostrel will now end.") != std::string::npos;
    // The message has to appear exactly when the status is 1, so a successful login showing it
    // fails too.
    EXPECT_EQ(ended, c.status == 1) << c.what << "\n" << inst.Screen();
  }
}

TEST(KernelStart, BackspaceOnAnEmptyPasswordAndExtendedKeysArePartOfIt) {
  // Backspace deletes only while there is something to delete; on an empty password it is stored
  // as a character. For "a", "\b", "\b" the first removes the "a" and the second stays, giving
  // "\b". An extended key adds two characters, a zero and its code, so that password is built with
  // an explicit length of 3 to keep the zero.
  struct Case {
    const char* what;
    std::string stored;
    std::vector<std::string> keys;
  } cases[] = {
      {"Backspace first", std::string("\b1"), {"\b", "1"}},
      {"Backspace after emptying", std::string("\b"), {"a", "\b", "\b"}},
      {"an extended key", std::string("x\0H", 3), {"x", scripted::keys::kUp}},
  };
  for (const auto& c : cases) {
    Installation inst;
    StoreUser(inst, "root", c.stored);
    inst.session.frontend.TypeLine("root");
    // Sent as single keystrokes, so the two characters of an extended key arrive together.
    for (const auto& key : c.keys) inst.session.frontend.Key(key);
    inst.session.frontend.Key(scripted::keys::kEnter);
    EXPECT_EQ(inst.Start(), -1) << c.what << "\n" << inst.Screen();
  }
}

// Holds the keys back until the virtual clock reaches a time, noting what
// the cell behind the password prompt shows at every poll meanwhile.
class LateKeys : public scripted::ScriptedFrontend {
 public:
  std::string PollKey() override {
    // The screen pointer is set only after the host exists; until then nothing is recorded.
    if (screen && Now().seconds < release_at) {
      seen.push_back({Now().seconds, screen->CharAt(row, column)});
    }
    if (Now().seconds < release_at) {
      // Moves the virtual clock on. The empty string means that no key is waiting, and the sleep
      // guarantees that repeated polls reach release_at.
      Sleep(0.001);
      return {};
    }
    return ScriptedFrontend::PollKey();
  }
  // Not owned: it points into the host, which has to outlive the polling.
  const services::Screen* screen = nullptr;
  int row = 0, column = 0;
  double release_at = 0;
  std::vector<std::pair<double, int>> seen;
};

TEST(KernelStart, TheCursorBlinksAtThePasswordAndIsClearedAfterEnter) {
  Installation inst;
  StoreUser(inst, "root", "pw");
  LateKeys frontend;
  // A second host on the same folder, so the user list stored above is found while the keys come
  // from the delaying frontend.
  services::Host host(frontend, inst.session.root, {640, 7168});
  frontend.Attach(host.screen);
  core::System sys(host);
  frontend.TypeLine("root");
  frontend.TypeLine("pw");
  frontend.screen = &host.screen;
  // The kernel banner takes rows 1 and 2; the login rows 3 and 4; the
  // cursor waits after "password: " on row 4.
  frontend.row = 4;
  // "password: " fills ten columns, so the cursor stands in column 11, counted from 1.
  frontend.column = 11;
  // Half a second holds six whole blink periods of 0.075 seconds, enough for the five changes
  // demanded below.
  frontend.release_at = frontend.Now().seconds + 0.5;
  boot::KernelStart(sys);
  // Confirms the assumed rows before the recorded cells are judged; with another layout they would
  // belong to some other text.
  ASSERT_EQ(host.screen.RowText(3).substr(0, 11), "login: root");
  ASSERT_EQ(host.screen.RowText(4).substr(0, 10), "password: ");

  // A space first, then "_" and a space in turn, every 0.075 seconds.
  ASSERT_FALSE(frontend.seen.empty());
  EXPECT_EQ(frontend.seen.front().second, ' ');
  std::vector<double> changes;
  for (std::size_t i = 1; i < frontend.seen.size(); ++i) {
    const auto [time, ch] = frontend.seen[i];
    EXPECT_TRUE(ch == ' ' || ch == '_') << ch;
    // Records the time of the first poll that shows a new character, which can be slightly later
    // than the change itself; the tolerance of 0.002 seconds below allows for that.
    if (ch != frontend.seen[i - 1].second) changes.push_back(time);
  }
  ASSERT_GE(changes.size(), 5u);
  for (std::size_t i = 1; i < changes.size(); ++i) {
    EXPECT_NEAR(changes[i] - changes[i - 1], gui::kBlinkPeriod, 0.002) << i;
  }
  // Fewer polls than milliseconds waited: the wait sleeps between blinks.
  EXPECT_LT(frontend.seen.size(), 60u);
  // After Enter a space stands where the cursor blinked.
  EXPECT_EQ(host.screen.CharAt(4, 11), ' ');
  EXPECT_EQ(host.screen.row(), 5);
}

TEST(KernelStart, AListWithoutContentGivesTheDamagedListScreen) {
  struct Case {
    const char* what;
    bool remove_content;
  } cases[] = {{"content file deleted", true}, {"content file emptied", false}};
  for (const auto& c : cases) {
    Installation inst;
    inst.session.frontend.Type(FirstBootKeys());
    // A normal first run has to succeed, so that there is an entry whose content can then be
    // spoilt.
    ASSERT_EQ(inst.Start(), -1);
    if (c.remove_content) {
      // Only the host file goes; the entry stays in the virtual file list. The next start
      // therefore finds a list and does not take itself for a first run.
      std::filesystem::remove(inst.session.root / hlvfs::ContentPathOf(inst.ListId()));
    } else {
      inst.WriteContent("");
    }
    inst.session.frontend.Type("x");
    // This ending has status 0, unlike the 1 after three failed logins.
    EXPECT_EQ(inst.Start(), 0) << c.what;
    const std::string screen = inst.session.ScreenText();
    EXPECT_NE(screen.find("Warning: There seem to be a problem with the userlist.\n"
                          "         You must reinstall Ostrel in order to fix this.\n\n"
                          "  This error is the direct consequense of someone deleting\n"),
              std::string::npos)
        << c.what << "\n"
        << screen;
    EXPECT_NE(screen.find("\n\n\n\n                Press any key to end"), std::string::npos)
        << screen;
    EXPECT_EQ(inst.session.frontend.keys_left(), 0u);
    // The colours: the warning in red, the key line in grey.
    const auto& s = inst.session.host.screen;
    // The rows are searched by their text, so the check does not depend on where the message
    // stands. The assertions above have already required both texts to be present.
    for (int row = 1; row <= s.rows(); ++row) {
      if (s.RowText(row).starts_with("Warning:")) {
        EXPECT_EQ(s.cell(row, 1).attr & 0x0F, 4);
      }
      if (s.RowText(row).find("Press any key") != std::string::npos) {
        // Sixteen blanks precede the text, so its first letter is in column 17.
        EXPECT_EQ(s.cell(row, 17).attr & 0x0F, 7);
      }
    }
  }
}

}  // namespace
