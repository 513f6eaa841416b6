/*
 * Checks the text screen model by printing to it and reading back rows, cell attributes and the
 * cursor, all counted from 1. The keyboard and clock cases run on a scripted front end instead:
 * keys are queued before the read that takes them, and a wait moves the scripted time on. Each
 * case builds its own screen, session or host, so no state passes between them.
 */
#include "services/screen.h"

#include <gtest/gtest.h>

#include "frontend/scripted/scripted_frontend.h"

namespace {

using services::Screen;

std::string Row(const Screen& screen, int row) {
  // RowText pads with blanks, so they are cut here and the expected texts stay short. A blank row
  // gives an empty string.
  std::string text = screen.RowText(row);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

TEST(ScreenModel, ByteThirteenEndsTheLineAndLongTextWraps) {
  Screen screen;
  screen.Print("ab\rcd");
  EXPECT_EQ(Row(screen, 1), "ab");
  EXPECT_EQ(Row(screen, 2), "cd");
  EXPECT_EQ(screen.row(), 2);
  EXPECT_EQ(screen.column(), 3);

  // Exactly 80 characters and a line end give one line, not an empty one too.
  screen.Cls();
  screen.PrintLine(std::string(80, 'x'));
  screen.Print("y");
  EXPECT_EQ(Row(screen, 2), "y");
  // The cursor is at column 2 after "y", so 79 of the 80 characters fit and the last one wraps to
  // row 3.
  screen.Print(std::string(80, 'z'));
  EXPECT_EQ(Row(screen, 3), "z");
  EXPECT_EQ(Row(screen, 2), "y" + std::string(79, 'z'));
}

TEST(ScreenModel, ScrollsAtTheLastRowAndReportsTheLostLine) {
  Screen screen;
  std::vector<std::string> lost;
  screen.set_scroll_hook([&](std::string_view row) { lost.emplace_back(row.substr(0, 6)); });
  for (int i = 1; i <= 26; ++i) screen.PrintLine("line" + std::to_string(i));
  ASSERT_EQ(lost.size(), 2u);
  EXPECT_EQ(lost[0], "line1 ");
  EXPECT_EQ(lost[1], "line2 ");
  EXPECT_EQ(Row(screen, 1), "line3");
  EXPECT_EQ(Row(screen, 24), "line26");
  EXPECT_EQ(Row(screen, 25), "");
  EXPECT_EQ(screen.row(), 25);
}

TEST(ScreenModel, PrintZonesAreFourteenColumnsWide) {
  Screen screen;
  screen.Print("a");
  screen.NextZone();
  EXPECT_EQ(screen.column(), 15);
  // Fourteen characters from column 15 end at column 29, itself the start of a zone, so NextZone
  // goes on to 43.
  screen.Print(std::string(14, 'b'));
  screen.NextZone();
  EXPECT_EQ(screen.column(), 43);
  screen.Locate(1, 72);
  screen.NextZone();  // no zone left on this line
  EXPECT_EQ(screen.row(), 2);
  EXPECT_EQ(screen.column(), 1);
}

TEST(ScreenModel, FixedWidthNumbers) {
  Screen screen;
  screen.PrintFixed(6.5, 5);
  screen.PrintFixed(63.999, 6);
  screen.PrintFixed(1234.5, 5);
  // 63.999 rounds to 64.00. 1234.50 needs seven places but has five, so it is printed whole behind
  // a percent sign.
  EXPECT_EQ(Row(screen, 1), " 6.50 64.00%1234.50");
}

TEST(ScreenModel, ColoursCursorAndCharacterCodes) {
  Screen screen;
  screen.Color(20, 1);  // 16-31 blink
  // 20 is 16 + 4: blink sets 0x80, background 1 gives 0x10 and foreground 4 stays, together 0x94.
  EXPECT_EQ(screen.attribute(), 0x80 | 0x10 | 4);
  screen.Cls();
  EXPECT_EQ(screen.cell(25, 80).attr, 0x14);  // CLS fills with the background
  screen.Locate(3, 10);
  screen.Print("\xE1");
  EXPECT_EQ(screen.CharAt(3, 10), 0xE1);
  EXPECT_EQ(screen.cell(3, 10).attr, 0x94);
  EXPECT_EQ(screen.CharAt(0, 1), 0);
  EXPECT_EQ(screen.CharAt(26, 1), 0);
  EXPECT_EQ(screen.row(), 3);
  EXPECT_EQ(screen.column(), 11);
}

TEST(Keyboard, LineInputEchoesAndTakesBackspace) {
  scripted::Session session;
  session.frontend.Type("ab");
  session.frontend.Key(scripted::keys::kBackspace);
  session.frontend.Key(scripted::keys::kUp);  // not part of a line
  session.frontend.TypeLine("c d");
  EXPECT_EQ(session.host.keyboard.ReadLine("login: "), "ac d");
  EXPECT_EQ(Row(session.host.screen, 1), "login: ac d");
  EXPECT_EQ(session.host.screen.row(), 2);
}

TEST(Clock, TextsAndSleepingWaits) {
  scripted::Session session;
  auto& clock = session.host.clock;
  EXPECT_EQ(clock.TimeText(), "10:00:00");
  EXPECT_EQ(clock.DateText(), "12-21-2026");
  clock.Wait(2.5);
  EXPECT_DOUBLE_EQ(clock.Timer(), 36002.5);
  EXPECT_DOUBLE_EQ(session.frontend.slept(), 2.5);
}

TEST(Clock, WaitsAcrossMidnight) {
  scripted::ScriptedFrontend frontend({2026, 12, 21, 86399.5});
  services::Host host(frontend, std::filesystem::temp_directory_path(), {640, 0});
  // 86399.5 + 1.0 passes the 86400 seconds of a day, so the timer restarts and reads 0.5.
  host.clock.Wait(1.0);
  EXPECT_DOUBLE_EQ(host.clock.Timer(), 0.5);
  EXPECT_EQ(host.clock.TimeText(), "00:00:00");
}

}  // namespace
