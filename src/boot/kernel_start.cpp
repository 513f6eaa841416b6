#include "boot/kernel_start.h"

#include <string>
#include <string_view>

#include "core/errors.h"
#include "core/identity.h"
#include "core/system.h"
#include "core/util.h"
#include "gui/users.h"
#include "hlvfs/files.h"
#include "hlvfs/paths.h"
#include "hlvfs/store.h"

namespace boot {

using gui::kBlinkPeriod;
using gui::kLoginAttempts;
using gui::kUserListAccess;
using gui::kUserListFlags;
using gui::kUserListPath;
using gui::UserRecord;

namespace {

constexpr int kFatalColour = 4;
constexpr int kNormalColour = 7;
constexpr int kErrorColour = 12;  // light red, as the shell says its errors
constexpr int kHiddenColour = 0;
constexpr char kEnter = 13;
constexpr char kBackspace = 8;
// How the program ends after the damaged-list screen, and after three failed
// logins (a failure a calling script can see).
constexpr int kDamagedListStatus = 0;
constexpr int kLoginFailedStatus = 1;

constexpr const char* kFirstRunText[] = {
    "",
    "Please enter a username and password.",
    "This user will be the root administrator of this system.",
    "You may use the root commands to add/remove users later on",
    "The root is also the only one who can see hidden files,",
    "and remove protected ones.",
    "",
    "Type 'roothelp' (without the ' marks), when logged in as root,",
    "to see a list of the special commands available to you.",
    "",
};

constexpr const char* kDamagedListText[] = {
    "Warning: There seem to be a problem with the userlist.",
    "         You must reinstall Ostrel in order to fix this.",
    "",
    "  This error is the direct consequense of someone deleting",
    "  the Halvo userlist file, usually to try and gain access",
    "  to files and folders that are hidden/locked.",
    "",
};

constexpr std::string_view kMismatchLine = "Passwords did not match, please try again.";
constexpr std::string_view kRefusedLine =
    "Username and password may not be empty or hold character 255, please try again.";
constexpr std::string_view kLoginFailedLine = "Login failed three times, Ostrel will now end.";

// The first run's password: read like a typed line, but nothing is shown,
// on any background, and nothing lands in copied screen text.
std::string ReadHiddenLine(core::System& sys) {
  std::string line;
  for (;;) {
    const std::string key = sys.keyboard().Wait();
    if (key.size() != 1) continue;  // extended keys are not part of a line
    if (key[0] == kEnter) break;
    if (key[0] == kBackspace) {
      if (!line.empty()) line.pop_back();
      continue;
    }
    line += key;
  }
  sys.screen().NewLine();
  return line;
}

// The password of a login: keys without echo until Enter, a blinking cursor
// at the remembered position while waiting.
std::string ReadLoginPassword(core::System& sys) {
  auto& screen = sys.screen();
  auto& clock = sys.clock();
  const int row = screen.row(), column = screen.column();
  const auto show = [&](char ch) {
    screen.Locate(row, column);
    screen.Print(std::string(1, ch));
  };
  bool underline = false;
  show(' ');
  double last = clock.Timer();
  std::string password;
  for (;;) {
    const std::string key = sys.keyboard().Poll();
    if (key.empty()) {
      const double waited = core::ElapsedSeconds(last, clock.Timer());
      if (waited >= kBlinkPeriod) {
        underline = !underline;
        show(underline ? '_' : ' ');
        last = clock.Timer();
      } else {
        sys.host.Present();
        clock.Wait(kBlinkPeriod - waited);
      }
      continue;
    }
    if (key.size() == 1 && key[0] == kEnter) break;
    if (key.size() == 1 && key[0] == kBackspace && !password.empty()) {
      password.pop_back();
    } else {
      password += key;  // also Backspace on nothing, and both bytes of an extended key
    }
  }
  show(' ');
  screen.NewLine();
  return password;
}

// Ends the program where it stands, without the shutdown.
[[noreturn]] void EndAfterKey(core::System& sys, int status) {
  (void)sys.keyboard().Wait();
  throw core::ProgramExit{status};
}

[[noreturn]] void DamagedListScreen(core::System& sys) {
  auto& screen = sys.screen();
  screen.PrintLine("");
  screen.SetForeground(kFatalColour);
  for (const char* line : kDamagedListText) screen.PrintLine(line);
  screen.SetForeground(kNormalColour);
  for (int i = 0; i < 3; ++i) screen.PrintLine("");
  screen.PrintLine("                Press any key to end");
  EndAfterKey(sys, kDamagedListStatus);
}

// Asks for the root user until the repeated password matches, then stores
// the list: entry and content together, so that an interrupted first run
// leaves nothing behind and the next start asks again.
void CreateRootUser(core::System& sys) {
  auto& screen = sys.screen();
  for (const char* line : kFirstRunText) screen.PrintLine(line);
  std::string name, password;
  for (;;) {
    name = sys.keyboard().ReadLine("login:");
    if (!gui::StorableCredential(name)) {
      screen.PrintLine(std::string(kRefusedLine) + '\r');
      continue;
    }
    screen.Print("Password: ");
    screen.SetForeground(kHiddenColour);
    password = ReadHiddenLine(sys);
    screen.SetForeground(kNormalColour);
    screen.Print("Repeat password: ");
    screen.SetForeground(kHiddenColour);
    const std::string repeated = ReadHiddenLine(sys);
    screen.SetForeground(kNormalColour);
    if (password != repeated) {
      screen.PrintLine(std::string(kMismatchLine) + '\r');
      continue;
    }
    if (!gui::StorableCredential(password)) {
      screen.PrintLine(std::string(kRefusedLine) + '\r');
      continue;
    }
    break;
  }
  const std::string content = gui::EncodeUserRecord(gui::MakeUserRecord(sys, name, password));
  // Made with its content in one step: a list cut short by a full disk
  // would ask for a new root user at every boot.
  (void)hlvfs::ReplaceVFile(sys, kUserListPath, content);
  // A list that cannot take the record would ask again at every boot: the
  // cause is said here rather than passed over.
  if (const std::string refusal = hlvfs::TakeStoreRefusal(sys); !refusal.empty()) {
    screen.SetForeground(kErrorColour);
    screen.PrintLine(refusal + '\r');
    screen.SetForeground(kNormalColour);
  }
  // The boot goes on from the list's folder, as it does after a login.
  (void)hlvfs::WalkPath(sys, kUserListPath);
}

void LogIn(core::System& sys, const UserRecord& record) {
  auto& screen = sys.screen();
  for (int attempt = 0; attempt < kLoginAttempts; ++attempt) {
    const std::string name = sys.keyboard().ReadLine("login: ");
    screen.Print("password: ");
    const std::string password = ReadLoginPassword(sys);
    if (RecordMatches(record, name, password)) return;
  }
  screen.SetForeground(kFatalColour);
  screen.PrintLine(kLoginFailedLine);
  screen.SetForeground(kNormalColour);
  screen.PrintLine("");
  screen.PrintLine("        Press any key to exit.");
  EndAfterKey(sys, kLoginFailedStatus);
}

}  // namespace

void KernelStart(core::System& sys) {
  auto& screen = sys.screen();
  screen.PrintLine(core::kReleaseBanner);
  screen.PrintLine(std::string("Kernel ") + std::string(core::kKernelText) + " on an " +
                   core::Trim(sys.identity.machine.str()));
  sys.state.CurUser = 0;

  const std::string leaf = hlvfs::WalkPath(sys, kUserListPath);
  const bool existed = hlvfs::FindEntry(sys, leaf, hlvfs::kFileKind) != 0;
  sys.state.NewAccess = kUserListAccess;
  sys.state.NewFlags = kUserListFlags;
  if (!existed) {
    CreateRootUser(sys);
    return;
  }

  const std::int32_t id =
      hlvfs::FindEntry(sys, hlvfs::WalkPath(sys, kUserListPath), hlvfs::kFileKind);
  std::string content;
  {
    // Opening for appending makes a missing content file, empty.
    auto file = sys.files().Open(hlvfs::ContentPathOf(id), services::OpenMode::kAppend);
    const auto length = file.Length();
    file.Close();
    if (length <= 0) DamagedListScreen(sys);
    auto reader = sys.files().Open(hlvfs::ContentPathOf(id), services::OpenMode::kInput);
    content = reader.Read(static_cast<std::size_t>(length));
  }
  LogIn(sys, gui::DecodeUserRecord(content));
}
}  // namespace boot
