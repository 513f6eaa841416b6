/*
 * Runs boot::InitialiseSystem under a scripted frontend and checks what a start leaves behind:
 * log, virtual file system, shared state, screen and exit status. A Session holds the host, the
 * queued keys and the installation folder; keys are queued first, then the Initialise helper
 * builds a short-lived core::System on that host and runs the boot. State inside that System is
 * gone when the helper returns, so it is examined through the helper's callbacks, while files and
 * screen text are examined afterwards. The last two tests make a folder refuse writes and expect
 * an error screen and status 0.
 */
#include "boot/initialise.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "arrays/array_files.h"
#include "core/errors.h"
#include "core/identity.h"
#include "core/system.h"
#include "frontend/scripted/boot_keys.h"
#include "frontend/scripted/scripted_frontend.h"
#include "hlvfs/paths.h"
#include "hlvfs/store.h"
#include "wrapper/xmem.h"

namespace {

namespace fs = std::filesystem;
using scripted::Session;

// Binary mode keeps the CR LF pairs, which the byte comparisons rely on. A file that cannot be
// opened reads as an empty string, so a missing log shows up as a failed comparison and not as an
// exception.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Splits at LF and drops one CR before it. A final line ending adds no empty element: "a\r\n\r\n"
// gives {"a", ""}, and "a\r\n" gives {"a"}, so back() is the last line written.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// One initialisation on a fresh System, as the start-up runs it after the
// banner. Returns the exit status when it ended the program, else -1.
int Initialise(Session& session, const std::function<void(core::System&)>& before = {},
               const std::function<void(core::System&)>& after = {}) {
  core::System sys(session.host);
  core::SetHostIdentity(sys.identity);
  core::SetReleaseIdentity(sys.identity);
  // Runs while the System is built but not yet initialised, the one moment at which a test can
  // arrange a failure inside it.
  if (before) before(sys);
  // Only ProgramExit becomes a return value. Anything else, such as the script running out of
  // keys, passes through and fails the test.
  try {
    boot::InitialiseSystem(sys);
  } catch (const core::ProgramExit& exit) {
    return exit.status;
  }
  // Reached only when the boot returned normally; checks placed in this callback do not run after
  // a ProgramExit, so callers also compare the result with -1.
  if (after) after(sys);
  return -1;
}

// Takes a new System on the same host to translate the virtual path into the host file that stores
// its content, then reads that file's raw bytes.
std::string VirtualBootLog(Session& session) {
  core::System sys(session.host);
  return ReadFile(sys.files().Resolve(hlvfs::HostPathOf(sys, ".../Halvo/Bootup.log")));
}

// The whole log of one undisturbed boot, twelve lines with the blank ones counted. The time and
// date are literal, so the comparison depends on the session's clock being fixed. Other tests use
// positions in this list: index 7 is the 'edit array' line.
const std::vector<std::string> kBootLogLines = {
    "",
    "Ostrel bootup started 10:00:00 @ 12-21-2026",
    "",
    "Setting resolution: 13h - Ok",
    "Loading and displaying bootup screen. - Ok",
    "Loading keyboard settings - Ok",
    "Initiating timers. - Ok",
    "Creating 'edit array' - Ok",
    "Creating raw copy - Ok",
    "Changing to text resolution - Ok",
    "DPMI Mode enabled",
    "xMem enabled, free: 7 Mb",
};

TEST(Initialise, LogsEveryStepAndKeepsTheLogInBothPlaces) {
  Session session;
  session.frontend.Type(scripted::FirstBootKeys());
  EXPECT_EQ(Initialise(session), -1);
  const std::string host_log = ReadFile(session.root / "BOOTUP.LOG");
  EXPECT_EQ(Lines(host_log), kBootLogLines);
  EXPECT_EQ(VirtualBootLog(session), host_log);
  // Lines has removed the CRs, so the earlier comparison cannot tell LF from CR LF; this one
  // checks the real line ending.
  EXPECT_TRUE(host_log.ends_with("xMem enabled, free: 7 Mb\r\n"));

  const std::string screen = session.ScreenText();
  EXPECT_NE(screen.find("Ostrel core loading complete.\nStatus:\n  PMode enabled.\n"
                        "  xMem enabled, available memory: 7.00Mb\n"),
            std::string::npos)
      << screen;
}

TEST(Initialise, LeavesTheSharedStateAsTheRunExpectsIt) {
  Session session;
  session.frontend.Type(scripted::FirstBootKeys());
  // The state belongs to the System that the helper destroys on return, hence the checks inside
  // the callback.
  EXPECT_EQ(Initialise(session, {},
                       [&](core::System& sys) {
                         const auto& state = sys.state;
                         EXPECT_EQ(state.BootProgress, 0);
                         EXPECT_EQ(state.PMode, 1);
                         EXPECT_EQ(state.BuildNumber, -1);
                         EXPECT_EQ(state.CurDir, 0);
                         EXPECT_EQ(state.CurDrive, 0);
                         EXPECT_EQ(state.CurUser, 0);
                         EXPECT_EQ(state.NewAccess, 12);  // left by the users step
                         EXPECT_EQ(state.NewFlags, 0);
                         EXPECT_EQ(state.nThreads, 0);
                         EXPECT_EQ(sys.display.GFX, 0);
                         EXPECT_EQ(sys.display.TXTxRes, 80);
                         // The edit buffer and its pristine copy, byte for byte.
                         const std::string name = state.EditArrayName;
                         // The name becomes part of a host path next, so a wrong length stops the
                         // callback here instead of giving a confusing file error.
                         ASSERT_EQ(name.size(), 8u);
                         const fs::path array = session.root / "ARR" / (name + ".ARR");
                         // A 6 byte head and 131075 records of 82 bytes: 6 + 10748150 = 10748156
                         // bytes.
                         EXPECT_EQ(fs::file_size(array), 6u + 131075u * 82u);
                         EXPECT_EQ(ReadFile(array),
                                   ReadFile(session.root / "ARR" / "EDITCOPY.ARR"));
                         // Takes exactly five characters, so the two padding blanks after "f++"
                         // are compared as well.
                         EXPECT_EQ(std::string(sys.commands[0].name.data(), 5), "f++  ");
                       }),
            -1);
}

TEST(Initialise, TheRecordsOfTheSystemFolders) {
  Session session;
  session.frontend.Type(scripted::FirstBootKeys());
  ASSERT_EQ(Initialise(session), -1);
  // The booted System is gone, so these records come from what the boot stored on the host.
  core::System sys(session.host);
  const auto dirs = hlvfs::ReadListFile(sys, hlvfs::kDirListPath);
  ASSERT_EQ(dirs.count(), 3);
  struct Case {
    const char* name;
    bool at_root;
  } cases[] = {{"Halvo", true}, {"system", false}, {"temp", false}};
  for (int i = 0; i < 3; ++i) {
    const auto record = dirs.Record(i);
    EXPECT_EQ(record.name, cases[i].name);
    // The strings are read with the lowest bit first: "11010000" is 1 + 2 + 8 = 11, and "10000000"
    // is 1.
    EXPECT_EQ(record.access, 11) << cases[i].name;  // "11010000"
    EXPECT_EQ(record.flags, 1) << cases[i].name;    // "10000000"
    EXPECT_EQ(record.owner, 0) << cases[i].name;
    // Parent 0 stands for the root. For the two inner folders only a parent other than 0 is
    // required, not a particular one.
    EXPECT_EQ(record.parent == 0, cases[i].at_root) << cases[i].name;
  }
  // The log was imported with the access of the rest of the boot.
  const auto files = hlvfs::ReadListFile(sys, hlvfs::kFileListPath);
  ASSERT_EQ(files.count(), 2);  // the user list, then the log
  EXPECT_EQ(files.Record(1).name, "Bootup.log");
  EXPECT_EQ(files.Record(1).access, 12);
  EXPECT_EQ(files.Record(1).flags, 0);
}

TEST(Initialise, ASecondStartPassesSilentlyOverWhatExists) {
  Session session;
  session.frontend.Type(scripted::FirstBootKeys());
  ASSERT_EQ(Initialise(session), -1);
  std::string dir_list;
  {
    core::System sys(session.host);
    dir_list = hlvfs::ReadListFile(sys, hlvfs::kDirListPath).bytes;
  }
  // The first boot created the user list, so the second asks for a login and needs different keys.
  session.frontend.Type(scripted::LoginKeys());
  EXPECT_EQ(Initialise(session), -1);
  // Nothing left over means that the second boot asked for exactly the login and no further
  // question.
  EXPECT_EQ(session.frontend.keys_left(), 0u);
  core::System sys(session.host);
  // Comparing the raw bytes catches a duplicated folder record as well as a changed one.
  EXPECT_EQ(hlvfs::ReadListFile(sys, hlvfs::kDirListPath).bytes, dir_list);
  EXPECT_EQ(hlvfs::ReadListFile(sys, hlvfs::kFileListPath).count(), 2);
  // The work folders were not cleared in between, so this log holds both
  // boots; the virtual one was replaced by it whole.
  const std::string host_log = ReadFile(session.root / "BOOTUP.LOG");
  EXPECT_EQ(Lines(host_log).size(), 2 * kBootLogLines.size());
  EXPECT_EQ(VirtualBootLog(session), host_log);
}

TEST(Initialise, WithoutTheKitTheStatusSaysSoAndBlocksGoToSwapFiles) {
  Session session;
  session.frontend.Type(scripted::FirstBootKeys());
  // The start-up failure has to be set in the first callback, before the boot tries the kit. Its
  // code 8 returns in the status text as "( 8 )".
  EXPECT_EQ(Initialise(
                session, [](core::System& sys) { sys.xmem.kit.FailStartUp(8); },
                [&](core::System& sys) {
                  EXPECT_EQ(sys.state.PMode, 0);
                  const std::int16_t h = wrapper::AllocXMem(sys, 4096);
                  EXPECT_EQ(sys.xmem.table[static_cast<std::size_t>(h)].kind, core::kSwapFile);
                  EXPECT_TRUE(
                      fs::exists(session.root / wrapper::SwapFileName(sys.xmem.table[0].address)));
                }),
            -1);
  const std::string screen = session.ScreenText();
  EXPECT_NE(screen.find("Status:\n  PMode disabled. ( 8 )\n"
                        "  xMem is disabled, using disk swapping.\n"),
            std::string::npos)
      << screen;
  const auto log = Lines(ReadFile(session.root / "BOOTUP.LOG"));
  // The two lines that normally follow, for DPMI and xMem, are absent when the kit did not start.
  EXPECT_EQ(log.back(), "Changing to text resolution - Ok");
}

TEST(Initialise, TheFreeMemoryFigureGrowsItsField) {
  struct Case {
    int extended_kb;
    const char* screen_line;
    const char* log_line;
  } cases[] = {
      {7168, "  xMem enabled, available memory: 7.00Mb", "xMem enabled, free: 7 Mb"},
      {512, "  xMem enabled, available memory: 0.50Mb", "xMem enabled, free: .5 Mb"},
      {15360, "  xMem enabled, available memory: 15.00Mb", "xMem enabled, free: 15 Mb"},
      {65535, "  xMem enabled, available memory: 64.00Mb", "xMem enabled, free: 63.99902 Mb"},
  };
  for (const auto& c : cases) {
    // A new session for each size keeps the logs apart, so back() belongs to this case's boot.
    Session session({640, c.extended_kb});
    session.frontend.Type(scripted::FirstBootKeys());
    ASSERT_EQ(Initialise(session), -1);
    EXPECT_NE(session.ScreenText().find(std::string(c.screen_line) + "\n"), std::string::npos)
        << c.extended_kb << "\n"
        << session.ScreenText();
    EXPECT_EQ(Lines(ReadFile(session.root / "BOOTUP.LOG")).back(), c.log_line) << c.extended_kb;
  }
}

TEST(Initialise, AMissingRawCopyIsLoggedAndTheBootGoesOn) {
  Session session;
  // ARR cannot be made: a host file of that name is in the way.
  { std::ofstream blocker(session.root / "ARR"); }
  session.frontend.Type(scripted::FirstBootKeys());
  EXPECT_EQ(Initialise(session), -1);
  const auto log = Lines(ReadFile(session.root / "BOOTUP.LOG"));
  // Four lines, indices 7 to 10. The failure message is followed by an empty line, which moves the
  // text resolution line from index 9 to 10.
  const std::vector<std::string> middle(log.begin() + 7, log.begin() + 11);
  EXPECT_EQ(middle,
            (std::vector<std::string>{"Creating 'edit array' - Ok",
                                      "Creating raw copy - Failed. Unable to create raw copy.", "",
                                      "Changing to text resolution - Ok"}));
  EXPECT_NE(session.ScreenText().find("  PMode enabled."), std::string::npos);
}

// Makes a folder refuse new entries, for root too (then through the
// immutable flag); false when the host allows neither.
bool MakeReadOnly(const fs::path& folder) {
  fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
  const fs::path probe = folder / "probe";
  // Permission bits do not stop root, so only a real attempt tells whether the folder refuses
  // entries. A probe that succeeds is removed again before the stronger flag is tried.
  if (::mkdir(probe.c_str(), 0700) != 0) return true;
  ::rmdir(probe.c_str());
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return false;
  int flags = 0;
  // The existing flags are read first and kept, with the immutable bit added. If reading fails,
  // the && stops before anything is written.
  const bool set = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 &&
                   (flags |= FS_IMMUTABLE_FL, ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0);
  ::close(fd);
  return set;
}

// Undoes both measures of MakeReadOnly. The immutable flag has to go first, because the kernel
// refuses a permission change on an immutable folder.
void MakeWritable(const fs::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd >= 0) {
    int flags = 0;
    // Where the file system has no such flags the call fails, and restoring the permissions is all
    // that is needed.
    if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_IMMUTABLE_FL)) {
      flags &= ~FS_IMMUTABLE_FL;
      (void)::ioctl(fd, FS_IOC_SETFLAGS, &flags);
    }
    ::close(fd);
  }
  fs::permissions(folder, fs::perms::owner_all);
}

TEST(Initialise, AReadOnlyFolderGivesTheWriteProtectionScreenAndCreatesNothing) {
  Session session;
  if (!MakeReadOnly(session.root)) GTEST_SKIP() << "this host cannot make a folder read-only";
  session.frontend.Type("x");
  const int status = Initialise(session);
  // The folder is opened up before the checks, so a failing one does not leave it locked.
  MakeWritable(session.root);
  EXPECT_EQ(status, 0);
  // The one queued key was taken by "Press any key to exit".
  EXPECT_EQ(session.frontend.keys_left(), 0u);
  EXPECT_TRUE(fs::is_empty(session.root));
  const std::string expected =
      "  ---ERROR: Running on write protected medium.\n"
      "\n"
      "\n"
      "This means that there is really not much use starting Ostrel at all.\n"
      "This problem is usually caused by one or more of the following:\n"
      "\n"
      "  1) The folder or drive where Halvo was installed is write protected.\n"
      "  2) You do not have the rights to create files and directories in this folder.\n"
      "\n"
      "If none of the above is true then please send a bugreport to:\n"
      "  halvo-maintainers@users.invalid\n"
      "Describing your system, and anything else you can think of that might be of use.\n"
      "\n"
      "\n"
      "\n"
      "\n"
      "        Press any key to exit.\n";
  // Only the start of the screen is compared, so anything below the key line is left open.
  EXPECT_EQ(session.ScreenText().substr(0, expected.size()), expected) << session.ScreenText();
  // The colours, row by row: red title, blue text, light blue list, white
  // address, grey key line.
  const auto& screen = session.host.screen;
  const std::pair<int, int> colours[] = {{1, 4},  {4, 1},   {5, 1},  {7, 9}, {8, 9},
                                         {10, 1}, {11, 15}, {12, 1}, {17, 7}};
  for (const auto& [row, colour] : colours) {
    // The string index counts from 0 and screen columns from 1. Row 1 starts with two blanks, so
    // index 2 becomes column 3, the first dash of the title.
    const int column = screen.RowText(row).find_first_not_of(' ') + 1;
    // The low four bits of a text attribute are the foreground colour; the background bits are
    // masked out.
    EXPECT_EQ(screen.cell(row, column).attr & 0x0F, colour) << "row " << row;
  }
}

TEST(Initialise, AFileSystemThatCannotBeMadeGivesItsScreen) {
  Session session;
  // The folders are there, but the directory list cannot be written.
  for (const char* folder : {"ARR", "HLVFS", "TEMP"}) fs::create_directory(session.root / folder);
  // Only HLVFS is locked. The root stays writable, so the boot gets past the write protection
  // check of the previous test and fails later.
  if (!MakeReadOnly(session.root / "HLVFS"))
    GTEST_SKIP() << "this host cannot make a folder read-only";
  session.frontend.Type("x");
  const int status = Initialise(session);
  MakeWritable(session.root / "HLVFS");
  EXPECT_EQ(status, 0);
  const std::string expected =
      "  ---ERROR: HLVFS not initialized properly.\n"
      "\n"
      "This means that there is really not much use starting Ostrel at all.\n"
      "This problem is usually caused by one or more of the following:\n"
      "\n"
      "  1) The folder or drive where Ostrel was installed is write protected.\n"
      "  2) The disk where Ostrel resides is full, or there is less than 30MB free.\n"
      "  3) You do not have the rights to create files and directories in this folder.\n"
      "  4) You placed Ostrel in a folder named something Ostrel cannot handle,\n"
      "     try renaming it to 'Halvo' or similar.\n"
      "\n"
      "If none of the above is true then please send a bugreport to:\n"
      "  halvo-maintainers@users.invalid\n"
      "Describing your system, and anything else that you think might be of use.\n"
      "\n"
      "\n"
      "\n"
      "\n"
      "        Press any key to exit.\n";
  EXPECT_EQ(session.ScreenText().substr(0, expected.size()), expected) << session.ScreenText();
  EXPECT_FALSE(fs::exists(session.root / "TEMP" / "BOOTUP.LOG"));
}

}  // namespace
