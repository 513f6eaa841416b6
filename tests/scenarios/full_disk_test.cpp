// The disk fills under a running HALVO. The next command that writes shows
// the crash screen with the full-disk error line instead of failing
// silently, and after a restart the same user logs in and finds every
// directory and file as it was.

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "boot/startup.h"
#include "core/system.h"
#include "editor/editor_test_support.h"
#include "frontend/scripted/boot_keys.h"
#include "frontend/scripted/temp_folder.h"
#include "hlvfs/directories.h"
#include "hlvfs/paths.h"
#include "support/file_size_limit.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kCrashLine = "Halvo encountered an unrecoverable error";
constexpr const char* kDiskFullLine = "  Error code: 61 (h3D b10111100)";
// The boot log is written anew at every start; only its name is compared.
constexpr const char* kBootLog = ".../Halvo/Bootup.log";

// Every directory and file from the root down, each file with its bytes.
std::map<std::string, std::string> Tree(core::System& sys, const std::string& dir = ".../") {
  std::map<std::string, std::string> tree;
  const std::string listing =
      hlvfs::ListEntries(sys, dir + "**", hlvfs::kListAll, hlvfs::kMemoryTarget);
  for (const auto& entry : hlvfs::ParseListingText(listing)) {
    const std::string path = dir + entry.name;
    if (entry.kind == hlvfs::kDirLetter) {
      tree[path + "/"] = "";
      tree.merge(Tree(sys, path + "/"));
    } else {
      std::ifstream in(sys.files().Resolve(hlvfs::HostPathOf(sys, path)), std::ios::binary);
      tree[path] = path == kBootLog ? std::string("(the boot log)")
                                    : std::string(std::istreambuf_iterator<char>(in), {});
    }
  }
  return tree;
}

// A command that writes, typed on the full disk, and the crash screen's
// option taken then. Options 2 and 4 try to save ARR and TEMP, which the
// full disk refuses too: the save gives up quietly and the run still ends
// or restarts.
struct Command {
  const char* what;
  std::function<void(editor_test::PacedFrontend&)> before;  // typed before the disk fills
  std::function<void(editor_test::PacedFrontend&)> type;    // typed on the full disk
  const char* option;
};

const std::vector<Command>& Commands() {
  const auto nothing = [](editor_test::PacedFrontend&) {};
  static const std::vector<Command> commands = {
      {"help into a new file", nothing, [](auto& in) { in.TypeLine("help > x"); }, "1"},
      {"cat into several files", nothing,
       [](auto& in) { in.TypeLine("cat docs/h1 > a b c d e f g"); }, "2"},
      {"a compile", nothing, [](auto& in) { in.TypeLine("compile docs/h1"); }, "4"},
      {"the editor's save",
       [](auto& in) {
         in.TypeLine("edit saved.txt");
         in.Type("some text");
       },
       [](auto& in) {
         in.Key("\x06");  // Ctrl+F opens the File menu
         in.Type("S");
       },
       "2"},
  };
  return commands;
}

// One installation folder and the HALVO runs on it, each run on a fresh
// front end.
class FullDisk : public ::testing::Test {
 protected:
  void TearDown() override {
    if (mounted_) ::umount2(root().c_str(), MNT_DETACH);
  }

  fs::path root() const { return folder_.path() / "root"; }

  // A small file system of its own for the installation, when this process
  // may mount one.
  bool MountSmallDisk() {
    fs::create_directory(root());
    if (::geteuid() != 0) return false;
    mounted_ = ::mount("tmpfs", root().c_str(), "tmpfs", 0, "size=64m") == 0;
    return mounted_;
  }

  // A run of HALVO with the keys type queues; its exit status.
  int Run(const std::function<void(editor_test::PacedFrontend&)>& type,
          std::string* screen = nullptr) {
    editor_test::PacedFrontend in;
    services::Host host(in, root(), services::Machine{640, 7168});
    in.AttachScreen(host.screen);
    type(in);
    int status = 0;
    try {
      status = boot::RunHalvo(host);
    } catch (const scripted::ExecRequested&) {
      status = 0;  // a restart from the crash screen
    }
    if (screen) *screen = scripted::ScriptedFrontend::ScreenText(host.screen);
    return in.entries_left() == 0 ? status : 100;
  }

  std::map<std::string, std::string> Store() {
    editor_test::PacedFrontend in;
    services::Host host(in, root(), services::Machine{640, 7168});
    core::System sys(host);
    return Tree(sys);
  }

  // The first boot makes the root user and some files.
  void FirstBoot() {
    ASSERT_EQ(Run([](auto& in) {
                in.Type(scripted::FirstBootKeys());
                in.TypeLine("md docs");
                in.TypeLine("help > docs/h1");
                in.TypeLine("exit");
              }),
              0);
  }

  // A run that logs in, lists, has the disk filled, then types the command:
  // 0 when the crash screen showed the full disk and its option ended the
  // run or asked for a restart.
  int FillThenType(const Command& command, const std::function<void()>& fill) {
    std::string screen;
    const int status = Run(
        [&](auto& in) {
          in.Type(scripted::LoginKeys());
          in.TypeLine("ls");
          command.before(in);
          in.Check(fill);
          command.type(in);
          in.Type(command.option);
        },
        &screen);
    if (screen.find(kCrashLine) == std::string::npos ||
        screen.find(kDiskFullLine) == std::string::npos) {
      std::fprintf(stderr, "%s: no full-disk crash screen:\n%s\n", command.what, screen.c_str());
      return 101;
    }
    return status;
  }

  // After the restart the same user logs in and the store is as it was.
  void ExpectTheSameAfterARestart(const Command& command,
                                  const std::map<std::string, std::string>& before) {
    EXPECT_TRUE(Store() == before) << command.what << ": the store changed";
    std::string screen;
    EXPECT_EQ(Run(
                  [](auto& in) {
                    in.Type(scripted::LoginKeys());
                    in.TypeLine("ls");
                    in.TypeLine("exit");
                  },
                  &screen),
              0)
        << command.what << ":\n"
        << screen;
    EXPECT_NE(screen.find("Ostrel core loading complete."), std::string::npos) << screen;
    EXPECT_TRUE(Store() == before) << command.what;
  }

  scripted::TempFolder folder_;
  bool mounted_ = false;
};

TEST_F(FullDisk, AFileSizeLimitShowsTheCrashScreenAndTheStoreStaysWhole) {
  fs::create_directory(root());
  FirstBoot();
  const auto before = Store();
  ASSERT_TRUE(before.count(".../docs/h1"));
  for (const auto& command : Commands()) {
    // The limit comes between two commands of a running HALVO, in a child so
    // that this process keeps writing.
    const int status = test_support::RunInChild(
        [&] { return FillThenType(command, [] { test_support::LimitFileSize(512); }); });
    EXPECT_EQ(status, 0) << command.what;
    ExpectTheSameAfterARestart(command, before);
  }
}

TEST_F(FullDisk, AFullFileSystemShowsTheCrashScreenAndTheStoreStaysWhole) {
  if (!MountSmallDisk()) GTEST_SKIP() << "cannot mount a small file system here (needs root)";
  FirstBoot();
  const auto before = Store();
  const fs::path filler = root() / "FILLER";
  for (const auto& command : Commands()) {
    const auto fill = [&] {
      std::ofstream out(filler, std::ios::binary);
      const std::string block(4096, 'f');
      while (out.write(block.data(), block.size())) {
      }
    };
    EXPECT_EQ(FillThenType(command, fill), 0) << command.what;
    fs::remove(filler);
    ExpectTheSameAfterARestart(command, before);
  }
}

}  // namespace
