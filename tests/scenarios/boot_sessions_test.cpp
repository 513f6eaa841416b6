// Whole runs of the program from a fresh installation with the boot
// pictures in place: the first boot creates the root user, the second asks
// for a login, a reboot runs every stage again. Screen shots of the graphic
// boot screen are written to test-output/boot/ beside the build's bin folder.

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "boot/startup.h"
#include "core/system.h"
#include "display/bitmap.h"
#include "frontend/scripted/boot_keys.h"
#include "frontend/scripted/scripted_frontend.h"
#include "hlvfs/directories.h"
#include "hlvfs/files.h"
#include "hlvfs/paths.h"
#include "hlvfs/store.h"
#include "services/screenshot.h"
#include "support/screen_checks.h"

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

constexpr const char* kPictures[] = {"Bootup.bmp", "Keyboard.bmp", "Sundial.bmp",
                                     "RAM.bmp",    "Gear.bmp",     "Fail.bmp"};

// Stands in the screens seen for each wait on the graphic boot screen.
constexpr std::string_view kGraphicMark = "<mode 13h>";

// Notes the graphic screen at every wait while mode 13h is up.
class Camera : public scripted::ScriptedFrontend {
 public:
  struct Shot {
    double waited;  // the wait that began here
    std::vector<std::uint8_t> pixels;
    services::RgbaImage image;
  };
  // The text screen each time the program waits for a key or the clock:
  // what was shown, also where a later mode switch or Cls wiped it.
  std::string WaitKey() override {
    if (screen) seen.push_back(ScreenText(*screen));
    return ScriptedFrontend::WaitKey();
  }
  void Sleep(double seconds) override {
    if (screen && screen->vga().mode() == services::VideoMode::kText) {
      seen.push_back(ScreenText(*screen));
    }
    if (screen && screen->vga().mode() == services::VideoMode::kVga13) {
      const auto& segment = screen->vga().segment();
      seen.push_back(std::string(kGraphicMark));
      shots.push_back({seconds, std::vector<std::uint8_t>(segment.begin(), segment.begin() + 64000),
                       services::RenderRgba(*screen)});
    }
    ScriptedFrontend::Sleep(seconds);
  }
  const services::Screen* screen = nullptr;
  std::vector<Shot> shots;
  std::vector<std::string> seen;
};

// An installation as scripts/make-root lays it out: the pictures drawn by
// the generator and placed in the virtual folder Halvo.
class BootSessions : public ::testing::Test {
 protected:
  BootSessions() : host(camera, folder.root, {640, 7168}) {
    camera.Attach(host.screen);
    camera.screen = &host.screen;
    const fs::path drawn = folder.root / "drawn";
    fs::create_directory(drawn);
    const std::string command = std::string(HALVO_BIN_DIR) + "/boot-pictures " + drawn.string();
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    // The host side of the installation keeps its names in upper case.
    fs::create_directory(folder.root / "DRAWN");
    core::System sys(host);
    sys.files().MakeFolder("HLVFS");
    hlvfs::MakeDir(sys, "Halvo");
    for (const std::string name : kPictures) {
      std::string upper = name;
      for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      fs::copy_file(drawn / name, folder.root / "DRAWN" / upper);
      hlvfs::ImportHostFile(sys, "DRAWN/" + name, ".../Halvo/" + name);
      const bool placed =
          ReadFile(sys.files().Resolve(hlvfs::HostPathOf(sys, ".../Halvo/" + name))) ==
          ReadFile(drawn / name);
      EXPECT_TRUE(placed) << name;
    }
    fs::remove_all(folder.root / "DRAWN");
    fs::remove_all(drawn);
  }

  int Run() { return boot::RunHalvo(host); }

  // The screens as they were seen one after the other, line by line.
  std::vector<std::string> Shown() const {
    std::vector<std::string> lines;
    for (const auto& screen : camera.seen) {
      std::istringstream all(screen);
      for (std::string line; std::getline(all, line);) lines.push_back(line);
    }
    return lines;
  }

  void ExpectInOrder(const std::vector<std::string>& expected) const {
    test_support::ExpectLinesInOrder(Shown(), expected, camera.seen.back());
  }

  void SaveShots(const std::string& prefix) const {
    const fs::path out = fs::path(HALVO_BIN_DIR) / ".." / "test-output" / "boot";
    fs::create_directories(out);
    for (std::size_t i = 0; i < camera.shots.size(); ++i) {
      EXPECT_TRUE(services::WritePng(camera.shots[i].image,
                                     out / (prefix + "-" + std::to_string(i + 1) + ".png")));
    }
  }

  // The picture file as the boot reads it.
  std::string Picture(const std::string& name) {
    core::System sys(host);
    return ReadFile(sys.files().Resolve(hlvfs::HostPathOf(sys, ".../Halvo/" + name)));
  }

  // Every pixel of the picture that is not see-through is on the screen at
  // its place.
  void ExpectPictureAt(const std::vector<std::uint8_t>& screen, const std::string& name, int x0,
                       int y0) {
    const std::string file = Picture(name);
    const display::BitmapHeader header = display::DecodeBitmapHeader(file);
    ASSERT_GT(header.width, 0) << name;
    int mismatched = 0;
    for (int y = 0; y < header.height; ++y) {
      for (int x = 0; x < header.width; ++x) {
        const auto pixel = static_cast<std::uint8_t>(
            file[display::kBitmapHeaderSize +
                 static_cast<std::size_t>((header.height - 1 - y) * header.width + x)]);
        if (pixel == 255) continue;
        if (screen[static_cast<std::size_t>((y0 + y) * 320 + x0 + x)] != pixel) ++mismatched;
      }
    }
    EXPECT_EQ(mismatched, 0) << name << " at " << x0 << "," << y0;
  }

  scripted::Session folder;  // only for its temporary folder
  Camera camera;
  services::Host host;
};

TEST_F(BootSessions, FirstBootThenSecondBoot) {
  camera.Type(scripted::FirstBootKeys());
  camera.TypeLine("exit");
  ASSERT_EQ(Run(), 0);
  EXPECT_EQ(camera.keys_left(), 0u);
  SaveShots("first");

  // The waits of the boot screen, each after its picture.
  std::vector<double> waits;
  for (const auto& shot : camera.shots) waits.push_back(shot.waited);
  EXPECT_EQ(waits, (std::vector<double>{0.2, 0.2, 0.1, 0.2, 1.0}));

  // The last shot: the pictures in their places, the bar full in its frame.
  ASSERT_EQ(camera.shots.size(), 5u);
  const auto& done = camera.shots.back().pixels;
  ExpectPictureAt(done, "Keyboard.bmp", 0, 0);
  ExpectPictureAt(done, "Sundial.bmp", 0, 30);
  ExpectPictureAt(done, "RAM.bmp", 0, 60);
  ExpectPictureAt(done, "Gear.bmp", 0, 90);
  for (int x = 6; x <= 314; ++x) {
    for (int y = 180; y <= 185; ++y) ASSERT_EQ(done[y * 320 + x], 19) << x << "," << y;
  }
  for (const auto& [x, y] : {std::pair{5, 179}, {315, 179}, {5, 186}, {315, 186}, {160, 179}}) {
    EXPECT_EQ(done[y * 320 + x], 7) << x << "," << y;
  }
  // The first shot: the boot screen alone, with its palette loaded.
  ExpectPictureAt(camera.shots.front().pixels, "Bootup.bmp", 0, 0);
  const auto header = display::DecodeBitmapHeader(Picture("Bootup.bmp"));
  const auto& bar = header.palette[19];
  const auto& image = camera.shots.back().image;
  const std::size_t at = (182 * 320 + 100) * 4;
  EXPECT_NEAR(image.pixels[at], bar.red, 4);
  EXPECT_NEAR(image.pixels[at + 1], bar.green, 4);
  EXPECT_NEAR(image.pixels[at + 2], bar.blue, 4);

  ExpectInOrder({"Please enter a username and password.", "login:root", "Password:",
                 "Repeat password:", "Ostrel core loading complete.", "Status:", "  PMode enabled.",
                 "  xMem enabled, available memory: 7.00Mb", "[username@host /]# exit"});
  EXPECT_FALSE(fs::exists(folder.root / "ARR"));
  EXPECT_FALSE(fs::exists(folder.root / "TEMP"));
  const std::string first_log = ReadFile(folder.root / "BOOTUP.LOG");
  EXPECT_TRUE(first_log.ends_with("xMem enabled, free: 7 Mb\r\n")) << first_log;

  // The second start on the same installation asks for a login.
  camera.shots.clear();
  camera.Type(scripted::LoginKeys());
  camera.TypeLine("exit");
  ASSERT_EQ(Run(), 0);
  EXPECT_EQ(camera.keys_left(), 0u);
  SaveShots("second");
  EXPECT_EQ(camera.shots.size(), 5u);
  ExpectInOrder({"Repeat password:", "[username@host /]# exit", "login: root",
                 "password:", "Ostrel core loading complete.", "[username@host /]# exit"});
  const std::string second_log = ReadFile(folder.root / "BOOTUP.LOG");
  // The same steps; only the time of the start differs.
  const auto started = [](const std::string& log) { return log.substr(0, log.find(" @ ")); };
  EXPECT_NE(started(second_log), started(first_log));
  EXPECT_EQ(second_log.substr(second_log.find(" @ ")), first_log.substr(first_log.find(" @ ")));
  core::System sys(host);
  EXPECT_EQ(ReadFile(sys.files().Resolve(hlvfs::HostPathOf(sys, ".../Halvo/Bootup.log"))),
            second_log);
}

TEST_F(BootSessions, RebootRunsEveryStageAgain) {
  camera.Type(scripted::FirstBootKeys());
  camera.TypeLine("cd Halvo");
  camera.TypeLine("reboot");
  camera.Type(scripted::LoginKeys());
  camera.TypeLine("exit");
  ASSERT_EQ(Run(), 0);
  EXPECT_EQ(camera.keys_left(), 0u);
  // Two boots, each with its graphic screen and its five waits.
  EXPECT_EQ(camera.shots.size(), 10u);
  // The banner of the second boot scrolled away or was cleared by the mode
  // switch; what stays is the login of the second run at the root.
  const std::string kernel = "Kernel Pellax v11.4 / Ostrel 0.0.5 on an i386";
  const std::string mark(kGraphicMark);
  ExpectInOrder({"Loading ostrel-0.0.5........",
                 "Booting the kernel.",
                 "Memory:  0 k/7808k",
                 mark,
                 mark,
                 mark,
                 mark,
                 mark,
                 kernel,
                 "Please enter a username and password.",
                 "Repeat password:",
                 "Ostrel core loading complete.",
                 "[username@host /]# cd Halvo",
                 "[username@host /Halvo]# reboot",
                 "Loading ostrel-0.0.5........",
                 "Memory:  0 k/7808k",
                 mark,
                 mark,
                 mark,
                 mark,
                 mark,
                 kernel,
                 "login: root",
                 "password:",
                 "Ostrel core loading complete.",
                 "  PMode enabled.",
                 "[username@host /]# exit"});
  // Every wait of both boots: 15 seconds of banner and 1.7 of pictures each.
  EXPECT_NEAR(camera.slept(), 2 * 16.7, 0.01);
}

TEST_F(BootSessions, MissingPicturesStillBoot) {
  {
    core::System sys(host);
    sys.files().MakeFolder("TEMP");  // for the removal's scratch listing
    hlvfs::RemoveFiles(sys, ".../Halvo/*.bmp");
    EXPECT_EQ(hlvfs::ReadListFile(sys, hlvfs::kFileListPath).count(), 0);
  }
  camera.Type(scripted::FirstBootKeys());
  camera.TypeLine("exit");
  ASSERT_EQ(Run(), 0);
  ASSERT_EQ(camera.shots.size(), 5u);
  // Nothing drawn but the bar on the flood fill; the palette is black.
  const auto& done = camera.shots.back().pixels;
  EXPECT_EQ(done[100 * 320 + 100], 255);
  EXPECT_EQ(done[182 * 320 + 100], 19);
  EXPECT_EQ(camera.shots.back().image.pixels[(182 * 320 + 100) * 4], 0);
  EXPECT_TRUE(ReadFile(folder.root / "BOOTUP.LOG").ends_with("xMem enabled, free: 7 Mb\r\n"));
}

TEST_F(BootSessions, AFailedRawCopyShowsTheFailurePicture) {
  // ARR cannot be made (a host file of that name is in the way), so the edit
  // buffer's file and its copy are never written.
  { std::ofstream blocker(folder.root / "ARR"); }
  camera.Type(scripted::FirstBootKeys());
  camera.TypeLine("exit");
  ASSERT_EQ(Run(), 0);
  SaveShots("failed-copy");
  ASSERT_EQ(camera.shots.size(), 5u);
  const auto& done = camera.shots.back().pixels;
  ExpectPictureAt(done, "RAM.bmp", 0, 60);
  ExpectPictureAt(done, "Fail.bmp", 0, 90);
  for (int x = 6; x <= 314; ++x) ASSERT_EQ(done[182 * 320 + x], 19) << x;
  EXPECT_NE(ReadFile(folder.root / "BOOTUP.LOG")
                .find("Creating raw copy - Failed. Unable to create raw copy.\r\n\r\n"),
            std::string::npos);
}

}  // namespace
