#include "boot/initialise.h"

#include <cmath>
#include <string>
#include <string_view>

#include "arrays/array_files.h"
#include "boot/kernel_start.h"
#include "core/errors.h"
#include "core/system.h"
#include "core/util.h"
#include "display/bitmap.h"
#include "display/drawing.h"
#include "display/screen_modes.h"
#include "gui/users.h"
#include "hlvfs/directories.h"
#include "hlvfs/files.h"
#include "hlvfs/store.h"
#include "ks5x/command_list.h"
#include "services/basic_number.h"
#include "wrapper/xmem.h"

namespace boot {

namespace {

constexpr std::string_view kBootLog = "TEMP/bootup.log";
constexpr std::string_view kWriteTest = "TEMP/WPM.chk";
constexpr std::string_view kVirtualBootLog = ".../Halvo/Bootup.log";
constexpr std::string_view kHostBootLog = "Bootup.log";

// The boot screen: 320 bytes a line of mode 13h, colour 255 both the flood
// fill under the pictures and the pictures' see-through colour.
constexpr int kBytesPerLine = 320;
constexpr int kScreenFill = 255;
constexpr int kTransparent = 255;
constexpr int kBarFrameColour = 7;
constexpr int kBarColour = 19;
constexpr int kBarTop = 180, kBarBottom = 185;

// Where the fills of the edit array and of its raw copy move the bar: the
// callbacks' progress value is added to the left edge.
constexpr double kArrayBarLeft = 79;
constexpr double kCopyBarLeft = 269;
constexpr double kCopyProgressStep = 0.015;

constexpr double kBytesPerMegabyte = 1048576.0;

// Screen colours of the two fatal screens.
constexpr int kRed = 4, kBlue = 1, kLightBlue = 9, kWhite = 15, kGrey = 7;

void Log(core::System& sys, std::string_view text, bool end_line) {
  auto log = sys.files().Open(kBootLog, services::OpenMode::kAppend);
  if (end_line) {
    log.WriteLine(text);
  } else {
    log.Write(text);
  }
}

void Bar(core::System& sys, int x1, int x2) {
  display::DrawLine(sys, x1, kBarTop, x2, kBarBottom, kBarColour, display::kFilledBox);
}

// The moving end of the bar while a long file step runs.
void BarStep(core::System& sys, double left) {
  Bar(sys, static_cast<int>(std::nearbyint(left)), static_cast<int>(std::nearbyint(left + 1)));
}

void Picture(core::System& sys, std::string_view name, int x, int y, int palette_flag = 0) {
  display::DrawBitmap(sys, display::kVideoSegment, kBytesPerLine, x, y,
                      ".../Halvo/" + std::string(name), palette_flag, kTransparent);
}

// Shows the picture and holds it for a moment. The moment begins when the
// picture is drawn: showing it on a terminal takes part of the wait instead
// of adding to it.
void Pause(core::System& sys, double seconds) {
  auto& clock = sys.clock();
  const double drawn = clock.Timer();
  sys.host.Present();
  clock.Wait(seconds - core::ElapsedSeconds(drawn, clock.Timer()));
}

// One of the two screens that end the boot: the title, then why it may have
// happened and whom to tell.
struct FatalScreen {
  std::string_view title;
  bool blank_before_blue;
  std::initializer_list<std::string_view> reasons;
  std::string_view closing;
};

const FatalScreen kWriteProtectedScreen = {
    "  ---ERROR: Running on write protected medium.",
    true,
    {"  1) The folder or drive where Halvo was installed is write protected.",
     "  2) You do not have the rights to create files and directories in this folder."},
    "Describing your system, and anything else you can think of that might be of use.",
};

const FatalScreen kFileSystemScreen = {
    "  ---ERROR: HLVFS not initialized properly.",
    false,
    {"  1) The folder or drive where Ostrel was installed is write protected.",
     "  2) The disk where Ostrel resides is full, or there is less than 30MB free.",
     "  3) You do not have the rights to create files and directories in this folder.",
     "  4) You placed Ostrel in a folder named something Ostrel cannot handle,",
     "     try renaming it to 'Halvo' or similar."},
    "Describing your system, and anything else that you think might be of use.",
};

[[noreturn]] void ShowFatalScreen(core::System& sys, const FatalScreen& fatal) {
  auto& screen = sys.screen();
  screen.SetForeground(kRed);
  screen.PrintLine(fatal.title);
  if (fatal.blank_before_blue) screen.PrintLine("");
  screen.SetForeground(kBlue);
  screen.PrintLine("");
  screen.PrintLine("This means that there is really not much use starting Ostrel at all.");
  screen.PrintLine("This problem is usually caused by one or more of the following:");
  screen.PrintLine("");
  screen.SetForeground(kLightBlue);
  for (const auto reason : fatal.reasons) screen.PrintLine(reason);
  screen.SetForeground(kBlue);
  screen.PrintLine("");
  screen.PrintLine("If none of the above is true then please send a bugreport to:");
  screen.SetForeground(kWhite);
  screen.PrintLine("  " + sys.settings.maintainers_contact);
  screen.SetForeground(kBlue);
  screen.PrintLine(fatal.closing);
  for (int i = 0; i < 3; ++i) screen.PrintLine("");
  screen.SetForeground(kGrey);
  screen.PrintLine("");
  screen.PrintLine("        Press any key to exit.");
  (void)sys.keyboard().Wait();
  throw core::ProgramExit{0};
}

// The free extended memory as the status line shows it: two decimals,
// right-aligned in a field that grows with the figure.
int MegabyteFieldWidth(double megabytes) {
  if (megabytes < 10) return 5;
  if (megabytes < 100) return 6;
  return 7;
}

// The steps before the boot screen: host folders, the write test, the
// virtual file system's own folders.
void PrepareFolders(core::System& sys) {
  auto& files = sys.files();
  auto& state = sys.state;
  files.MakeFolder("ARR");
  files.MakeFolder("HLVFS");
  files.MakeFolder("TEMP");
  { auto probe = files.Open(kWriteTest, services::OpenMode::kOutput); }
  if (hlvfs::HostFileExists(sys, kWriteTest) == 0) ShowFatalScreen(sys, kWriteProtectedScreen);

  hlvfs::StoreStartHook(sys);
  state.NewAccess = static_cast<std::uint8_t>(core::BinToInt(std::string_view("11010000")));
  state.CurUser = static_cast<std::uint8_t>(core::BinToInt(std::string_view("00000000")));
  state.NewFlags = static_cast<std::uint8_t>(core::BinToInt(std::string_view("10000000")));
  hlvfs::SetCurDir(sys, 0);
  hlvfs::SetCurDrive(sys, 0);
  hlvfs::MakeDir(sys, "Halvo");
  hlvfs::MakeDir(sys, "Halvo/system");
  hlvfs::MakeDir(sys, "Halvo/temp");
  state.NewFlags = 0;
  if (hlvfs::FindEntry(sys, "Halvo", hlvfs::kDirKind) == 0) ShowFatalScreen(sys, kFileSystemScreen);
  state.NewAccess = static_cast<std::uint8_t>(core::BinToInt(std::string_view("11000000")));
  state.NewFlags = 0;
}

// The boot screen's steps that do work beyond drawing and logging; each
// answers false when it failed.
bool SetGraphicsMode(core::System& sys) {
  display::SetScreenMode(sys, "QB13", 0);
  return true;
}

bool SeedRandomNumbers(core::System& sys) {
  sys.rnd.Seed(sys.clock().Timer());
  return true;
}

bool CreateEditArray(core::System& sys) {
  std::string name =
      arrays::ArrayCreate(sys, arrays::kEditBufferCount, arrays::kEditBufferElementLength,
                          [&sys](double progress) { BarStep(sys, kArrayBarLeft + progress); });
  // The name field holds 8 characters; a failed creation leaves it blank.
  name.resize(arrays::kArrayNameLength, ' ');
  sys.state.EditArrayName = name;
  return !core::Trim(name).empty();
}

bool CopyEditArray(core::System& sys) {
  double copied = 0;
  hlvfs::CopyHostFile(sys, arrays::ArrayPathOf(sys.state.EditArrayName), arrays::kEditCopyPath,
                      [&sys, &copied](std::size_t) {
                        if (sys.state.BootProgress != 1) return;
                        copied += kCopyProgressStep;
                        BarStep(sys, kCopyBarLeft + copied);
                      });
  return hlvfs::HostFileExists(sys, arrays::kEditCopyPath) != 0;
}

bool LoadCommands(core::System& sys) {
  Bar(sys, 300, 310);
  ks5x::LoadCommandTable(sys.commands);
  Bar(sys, 300, 314);
  Pause(sys, 1.0);
  return true;
}

bool SetTextMode(core::System& sys) {
  display::SetScreenMode(sys, "QB12", 0);
  display::SetScreenMode(sys, "QB0", 0);
  return true;
}

void FillScreen(core::System& sys) {
  display::FloodFill(sys, 0, 0, kScreenFill);
}
void DrawBarFrame(core::System& sys) {
  display::DrawLine(sys, 5, 179, 315, 186, kBarFrameColour, display::kBoxOutline);
}
void BarToKeyboard(core::System& sys) {
  Bar(sys, 6, 40);
}
void BarToTimers(core::System& sys) {
  Bar(sys, 40, 80);
}

// One step of the boot screen, in this order: its title logged, its picture
// drawn and held, its work done, then "Ok" logged and the bar moved on, or,
// when the work failed, the bar drawn to failure_bar, the failure picture
// over the step's own and the failure logged.
struct BootStep {
  std::string_view title = {};  // empty: nothing logged for the step
  std::string_view picture = {};
  int x = 0;
  int y = 0;
  int palette_flag = 0;
  double pause = 0;
  bool (*work)(core::System&) = nullptr;
  void (*after)(core::System&) = nullptr;
  std::string_view failure = {};
  int failure_bar = 0;
  bool blank_after_failure = false;
};

const BootStep kBootSteps[] = {
    {.title = "Setting resolution: 13h - ", .work = SetGraphicsMode, .after = FillScreen},
    {.title = "Loading and displaying bootup screen. - ",
     .picture = "Bootup.bmp",
     .palette_flag = 1,
     .pause = 0.2,
     .after = DrawBarFrame},
    // There is no resident keyboard routine to switch off on this host: the
    // step shows its picture and logs, so the boot screen keeps its order.
    {.title = "Loading keyboard settings - ",
     .picture = "Keyboard.bmp",
     .pause = 0.2,
     .after = BarToKeyboard},
    {.title = "Initiating timers. - ",
     .picture = "Sundial.bmp",
     .y = 30,
     .pause = 0.1,
     .work = SeedRandomNumbers,
     .after = BarToTimers},
    {.title = "Creating 'edit array' - ",
     .picture = "RAM.bmp",
     .y = 60,
     .work = CreateEditArray,
     .failure = "Failed. Unable to create 'edit array'.",
     .failure_bar = 270},
    {.title = "Creating raw copy - ",
     .picture = "Gear.bmp",
     .y = 90,
     .pause = 0.2,
     .work = CopyEditArray,
     .failure = "Failed. Unable to create raw copy.",
     .failure_bar = 300,
     .blank_after_failure = true},
    {.work = LoadCommands},
    {.title = "Changing to text resolution - ", .work = SetTextMode},
};

void RunBootStep(core::System& sys, const BootStep& step) {
  if (!step.title.empty()) Log(sys, step.title, false);
  if (!step.picture.empty()) Picture(sys, step.picture, step.x, step.y, step.palette_flag);
  if (step.pause > 0) Pause(sys, step.pause);
  const bool done = step.work == nullptr || step.work(sys);
  if (!done) {
    Bar(sys, 6, step.failure_bar);
    Picture(sys, "Fail.bmp", step.x, step.y);
    Log(sys, step.failure, true);
    if (step.blank_after_failure) Log(sys, "", true);
    return;
  }
  if (!step.title.empty()) Log(sys, "Ok", true);
  if (step.after != nullptr) step.after(sys);
}

// The graphic boot screen, while the edit buffer and the command table are
// made.
void RunBootScreen(core::System& sys) {
  auto& clock = sys.clock();
  Log(sys, "", true);
  Log(sys, "Ostrel bootup started " + clock.TimeText() + " @ " + clock.DateText(), true);
  Log(sys, "", true);
  for (const BootStep& step : kBootSteps) RunBootStep(sys, step);
}

// The status lines: protected mode and the free extended memory.
void ReportMemoryStatus(core::System& sys) {
  auto& screen = sys.screen();
  screen.PrintLine("Ostrel core loading complete.");
  screen.PrintLine("Status:");
  const int status = wrapper::StartXMemKit(sys);
  if (status != 0) {
    screen.PrintLine("  PMode disabled. (" + services::BasicNumberText(status) + ")");
    sys.state.PMode = 0;
  } else {
    screen.PrintLine("  PMode enabled.");
    sys.state.PMode = 1;
  }
  if (sys.state.PMode == 1) {
    Log(sys, "DPMI Mode enabled", true);
    const double megabytes = static_cast<double>(wrapper::FreeXMemBytes(sys)) / kBytesPerMegabyte;
    screen.Print("  xMem enabled, available memory:");
    screen.PrintFixed(megabytes, MegabyteFieldWidth(megabytes));
    Log(sys, "xMem enabled, free:" + services::BasicNumberText(megabytes) + "Mb", true);
    screen.PrintLine("Mb");
  } else {
    screen.PrintLine("  xMem is disabled, using disk swapping.");
  }
}

}  // namespace

void InitialiseSystem(core::System& sys) {
  sys.screen().Cls();
  sys.state.BuildNumber = -1;
  sys.state.BootProgress = 1;
  PrepareFolders(sys);
  RunBootScreen(sys);
  boot::KernelStart(sys);
  ReportMemoryStatus(sys);

  auto& state = sys.state;
  state.CurUser = 0;
  state.NewFlags = 0;
  state.BootProgress = 0;
  state.nThreads = 0;
  hlvfs::ImportHostFile(sys, kBootLog, kVirtualBootLog);
  hlvfs::CopyHostFile(sys, kBootLog, kHostBootLog);
  hlvfs::SetCurDir(sys, 0);
  hlvfs::SetCurDrive(sys, 0);
}

void StoreStopHook(core::System& sys) {
  hlvfs::StoreStopHook(sys);
}
void FreeAllExtendedMemory(core::System& sys) {
  wrapper::FreeXMem(sys, core::kAllBlocks);
}
void ShutdownExtendedMemoryKit(core::System& sys) {
  wrapper::ShutdownXMemKit(sys);
}

}  // namespace boot
