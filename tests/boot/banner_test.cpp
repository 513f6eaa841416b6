/*
 * Runs the boot sequence on a scripted machine and checks what it prints and when it pauses. The
 * memory line is first tested alone, then as part of the whole banner together with the total time
 * slept. The last test uses a frontend that records the screen at the start of each sleep, which
 * ties a pause to the text shown before it.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "boot/initialise.h"
#include "core/identity.h"
#include "core/system.h"
#include "frontend/scripted/scripted_frontend.h"

namespace {

TEST(BootBanner, MemoryLineFromTheMachinesMemorySizes) {
  // The total is the sum of both sizes: 640 + 384 = 1024 is just enough, while 640 + 383 = 1023
  // gives the message instead.
  struct Case {
    int base_kb, extended_kb;
    const char* expected;
  } cases[] = {
      {640, 7168, " 0 k/7808k"},
      {640, 384, " 0 k/1024k"},
      {640, 383, "Ostrel requires atleast 1 MB of RAM"},
      {640, 0, "Ostrel requires atleast 1 MB of RAM"},
      // From 32 MB on the total no longer fits 16 bits.
      {640, 32128, " 0 k/32768k"},
      {640, 65535, " 0 k/66175k"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(boot::MemoryLineText({c.base_kb, c.extended_kb}), c.expected)
        << c.base_kb << " + " << c.extended_kb;
  }
}

TEST(BootBanner, PrintsItsLinesAndWaitsFifteenSeconds) {
  struct Case {
    services::Machine machine;
    const char* memory_line;
  } cases[] = {
      {{640, 7168}, "Memory:  0 k/7808k"},
      {{640, 200}, "Memory: Ostrel requires atleast 1 MB of RAM"},
      {{640, 65535}, "Memory:  0 k/66175k"},
  };
  for (const auto& c : cases) {
    scripted::Session session(c.machine);
    core::System sys(session.host);
    core::SetReleaseIdentity(sys.identity);
    boot::RunBootSequence(sys);
    const std::string expected = std::string(
                                     "Loading ostrel-0.0.5........\n"
                                     "Booting the kernel.\n"
                                     "Console:\n"
                                     "\n") +
                                 c.memory_line + "\n\n";
    EXPECT_EQ(session.ScreenText().substr(0, expected.size()), expected) << c.memory_line;
    // The machine with 640 + 200 = 840 KB gets the full wait too: the message does not cut the
    // banner short.
    EXPECT_DOUBLE_EQ(session.frontend.slept(), 15.0) << c.memory_line;
  }
}

// Notes the screen each time the program sleeps.
class Timeline : public scripted::ScriptedFrontend {
 public:
  // The mark is taken before the base class sleeps, so it shows the screen as the wait begins.
  // Until the test sets screen, sleeps leave no mark.
  void Sleep(double seconds) override {
    if (screen) marks.push_back({Now().seconds - start, ScreenText(*screen)});
    ScriptedFrontend::Sleep(seconds);
  }
  const services::Screen* screen = nullptr;
  double start = 0;
  std::vector<std::pair<double, std::string>> marks;
};

TEST(BootBanner, EachWaitFollowsItsLine) {
  Timeline frontend;
  // Only the root folder of this session is used; the host below runs on the Timeline.
  scripted::Session root_folder;
  services::Host host(frontend, root_folder.root, {640, 7168});
  frontend.Attach(host.screen);
  frontend.screen = &host.screen;
  frontend.start = frontend.Now().seconds;
  core::System sys(host);
  core::SetReleaseIdentity(sys.identity);
  boot::RunBootSequence(sys);
  // What the screen shows when each wait begins, by the seconds gone by.
  const std::pair<double, const char*> expected[] = {
      {0, "Loading\n"},
      {1, "Loading ostrel-0.0.5\n"},
      {2, "Loading ostrel-0.0.5.\n"},
      {8, "Loading ostrel-0.0.5.......\n"},
      {9, "Loading ostrel-0.0.5........\nBooting the kernel.\n"},
      {11, "Loading ostrel-0.0.5........\nBooting the kernel.\nConsole:\n\n\n"},
      {12,
       "Loading ostrel-0.0.5........\nBooting the kernel.\nConsole:\n\n"
       "Memory:  0 k/7808k\n\n"},
  };
  // The table names seven of the twelve waits, and the exact count catches one added or lost in
  // between.
  ASSERT_EQ(frontend.marks.size(), 12u);
  for (const auto& [at, screen_starts] : expected) {
    // The times are compared with ==, which relies on the clock adding up without rounding, as
    // whole seconds do.
    const auto mark = std::find_if(frontend.marks.begin(), frontend.marks.end(),
                                   [at = at](const auto& m) { return m.first == at; });
    ASSERT_NE(mark, frontend.marks.end()) << at;
    // The newline ending each expected text matters: without it, "Loading" would also match a
    // screen that already shows the version.
    EXPECT_TRUE(mark->second.starts_with(screen_starts)) << at << ":\n" << mark->second;
  }
}

}  // namespace
