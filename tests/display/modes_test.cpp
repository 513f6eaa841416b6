#include <gtest/gtest.h>

#include <string>

#include "core/system.h"
#include "display/screen_modes.h"
#include "frontend/scripted/scripted_frontend.h"

namespace {

using core::DisplayState;
using display::SetScreenMode;
using services::VideoMode;

struct Expected {
  std::int16_t GFX, xRes, yRes, TXTxRes, TXTyRes, cRange;
};

void ExpectDisplay(const DisplayState& d, const Expected& e, std::int16_t svga,
                   const std::string& row) {
  EXPECT_EQ(d.GFX, e.GFX) << row;
  EXPECT_EQ(d.xRes, e.xRes) << row;
  EXPECT_EQ(d.yRes, e.yRes) << row;
  EXPECT_EQ(d.TXTxRes, e.TXTxRes) << row;
  EXPECT_EQ(d.TXTyRes, e.TXTyRes) << row;
  EXPECT_EQ(d.cRange, e.cRange) << row;
  EXPECT_EQ(d.SVGA, svga) << row;
}

constexpr Expected kText{0, 0, 0, 80, 25, 31};
constexpr Expected kVga12{1, 640, 480, 40, 25, 15};
constexpr Expected kVga13{1, 320, 200, 40, 25, 255};
// A refused request from mode 13h: only TXTxRes (and SVGA) change.
constexpr Expected kRefusedIn13{1, 320, 200, 0, 25, 255};

TEST(DisplayModes, ModeTableAndProgramNumbers) {
  struct Case {
    const char* text;
    int program;
    Expected display;
    std::int16_t svga;  // set to 7 before the call
    VideoMode video;    // the adapter afterwards (the calls start in mode 13h)
    bool record;        // program 3's record receives the values
  } cases[] = {
      {"QB0", 0, kText, 0, VideoMode::kText, false},
      {"QB12", 0, kVga12, 0, VideoMode::kVga12, false},
      {"QB13", 0, kVga13, 0, VideoMode::kVga13, false},
      {"QB13", 3, kVga13, 0, VideoMode::kVga13, true},
      // Programs get mode 13 only.
      {"QB12", 3, kRefusedIn13, 0, VideoMode::kVga13, false},
      {"QB0", 3, kRefusedIn13, 0, VideoMode::kVga13, false},
      {"QB14", 0, kRefusedIn13, 0, VideoMode::kVga13, false},
      // Not beginning with "QB": nothing at all happens, SVGA included.
      {"qb13", 0, kVga13, 7, VideoMode::kVga13, false},
      {"XQB0", 0, kVga13, 7, VideoMode::kVga13, false},
      {"", 0, kVga13, 7, VideoMode::kVga13, false},
      // The rest is read as VAL reads a number and rounded, halves to even.
      {"QB13.4", 3, kVga13, 0, VideoMode::kVga13, true},
      {"QB12.5", 0, kVga12, 0, VideoMode::kVga12, false},
      {"QB13.5", 0, kRefusedIn13, 0, VideoMode::kVga13, false},
      {"QB 13", 3, kVga13, 0, VideoMode::kVga13, true},
      {"QB13abc", 3, kVga13, 0, VideoMode::kVga13, true},
      {"QB1.3E1", 3, kVga13, 0, VideoMode::kVga13, true},
      {"QB1.2D1", 0, kVga12, 0, VideoMode::kVga12, false},
      {"QB", 0, kText, 0, VideoMode::kText, false},
      {"QB-0.4", 0, kText, 0, VideoMode::kText, false},
      {"QBx13", 0, kText, 0, VideoMode::kText, false},
      {"QB99999999999", 0, kRefusedIn13, 0, VideoMode::kVga13, false},
      {"QB1E300", 0, kRefusedIn13, 0, VideoMode::kVga13, false},
  };
  for (const Case& c : cases) {
    const std::string row = std::string("\"") + c.text + "\", program " + std::to_string(c.program);
    scripted::Session session;
    core::System sys(session.host);
    SetScreenMode(sys, "QB13", 0);
    sys.display.SVGA = 7;
    SetScreenMode(sys, c.text, c.program);
    ExpectDisplay(sys.display, c.display, c.svga, row);
    EXPECT_EQ(sys.screen().vga().mode(), c.video) << row;
    const core::ProcessRecord& record = sys.processes[2];
    if (c.record) {
      EXPECT_EQ(record.xRes, 320) << row;
      EXPECT_EQ(record.yRes, 200) << row;
      EXPECT_EQ(record.cBPP, 255) << row;
    } else {
      EXPECT_EQ(record.xRes, 0) << row;
      EXPECT_EQ(record.cBPP, 0) << row;
    }
  }
}

TEST(DisplayModes, OnlyTheAskingProgramsRecordChanges) {
  scripted::Session session;
  core::System sys(session.host);
  SetScreenMode(sys, "QB13", 1);
  SetScreenMode(sys, "QB0", 0);
  EXPECT_EQ(sys.processes[0].xRes, 320);
  EXPECT_EQ(sys.processes[0].yRes, 200);
  EXPECT_EQ(sys.processes[0].cBPP, 255);
  for (int i = 1; i < core::kProcessSlots; ++i) {
    EXPECT_EQ(sys.processes[i], core::ProcessRecord{}) << "record " << i;
  }
  // A program number beyond the table has no record to write.
  SetScreenMode(sys, "QB13", core::kProcessSlots + 1);
  EXPECT_EQ(sys.display.xRes, 320);
}

TEST(DisplayModes, ASwitchClearsVideoMemoryAndLoadsTheDefaultPalette) {
  scripted::Session session;
  core::System sys(session.host);
  SetScreenMode(sys, "QB13", 0);
  auto& vga = sys.screen().vga();
  vga.segment()[100] = 9;
  vga.segment()[65535] = 9;  // beyond the visible 64000 bytes as well
  vga.dac()[4] = {1, 2, 3};
  SetScreenMode(sys, "QB13", 0);
  EXPECT_EQ(vga.segment()[100], 0);
  EXPECT_EQ(vga.segment()[65535], 0);
  EXPECT_EQ(vga.dac(), services::kDefaultPalette);

  // A refused request switches nothing: the picture stays.
  vga.segment()[100] = 9;
  SetScreenMode(sys, "QB12", 2);
  EXPECT_EQ(vga.segment()[100], 9);
}

TEST(DisplayModes, TheConsolePrintsInTheTextGeometryOfTheMode) {
  struct Case {
    const char* text;
    int columns, rows;
  } cases[] = {{"QB13", 40, 25}, {"QB12", 80, 30}, {"QB0", 80, 25}};
  for (const Case& c : cases) {
    scripted::Session session;
    core::System sys(session.host);
    auto& screen = sys.screen();
    screen.Print("before");
    SetScreenMode(sys, c.text, 0);
    EXPECT_EQ(screen.columns(), c.columns) << c.text;
    EXPECT_EQ(screen.rows(), c.rows) << c.text;
    // The switch clears the screen; a line one longer than the row wraps.
    EXPECT_EQ(screen.CharAt(1, 1), ' ') << c.text;
    screen.Print(std::string(c.columns, 'a') + "b");
    EXPECT_EQ(screen.CharAt(1, c.columns), 'a') << c.text;
    EXPECT_EQ(screen.CharAt(2, 1), 'b') << c.text;
  }
}

}  // namespace
