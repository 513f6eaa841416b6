#include "shell/run_loop.h"

#include <gtest/gtest.h>

#include <limits>

#include "core/system.h"
#include "frontend/scripted/scripted_frontend.h"

namespace {

using core::ProcessRecord;

std::string Buffer(const ProcessRecord& record) {
  return std::string(record.KeyBuffer.begin(), record.KeyBuffer.end());
}

// A key buffer holding these bytes, then zero bytes.
std::string Queue(std::string_view bytes) {
  std::string buffer(bytes);
  buffer.resize(core::kKeyBufferWidth, '\0');
  return buffer;
}

class RunLoopTest : public ::testing::Test {
 protected:
  RunLoopTest() : sys(session.host) {}

  // Runs the loop over the loaded processes; every process ends in the given
  // pass (counting from 1), before that pass polls the keyboard.
  void RunPasses(int ending_pass) {
    int pass = 0;
    int seen_process_one = 0;
    shell::RunLoop(sys, run, [&](core::System& s, int process) {
      steps.push_back(process);
      if (process == 1) ++seen_process_one;
      pass = seen_process_one;
      if (pass == ending_pass && process == 1) s.state.nThreads = run.count_before;
    });
    passes = pass;
  }

  scripted::Session session;
  core::System sys;
  shell::RunState run;
  std::vector<int> steps;
  int passes = 0;
};

TEST_F(RunLoopTest, StepsEveryProcessOncePerPassInNumberOrder) {
  sys.state.nThreads = 3;
  RunPasses(2);
  // The count is taken when a pass begins: a process that ends during the
  // pass does not shorten it.
  EXPECT_EQ(steps, (std::vector<int>{1, 2, 3, 1, 2, 3}));
  EXPECT_EQ(run.cycles, 2);
}

TEST_F(RunLoopTest, KeysQueueWhenKeyboardIsOnAndReplaceWhenOff) {
  sys.state.nThreads = 2;
  sys.processes[0].KeyboardOn = 1;
  sys.processes[1].KeyboardOn = 0;
  session.frontend.Type("ab");
  session.frontend.Key(scripted::keys::kUp);
  RunPasses(4);  // three polls with keys, then the processes end
  EXPECT_EQ(sys.processes[0].GotKey, 3);
  EXPECT_EQ(Buffer(sys.processes[0]), Queue(std::string("a\0b\0\0H", 6)));
  EXPECT_EQ(sys.processes[1].GotKey, 1);
  EXPECT_EQ(Buffer(sys.processes[1]), Queue(std::string("\0H", 2)));
  EXPECT_EQ(sys.state.LastKeyCode, 72 * 256);
  EXPECT_EQ(sys.state.KeyCode, 0) << "no key at the last poll";
}

TEST_F(RunLoopTest, AHeldKeyQueuesOnceAndItsReleaseIsAChangeToo) {
  sys.state.nThreads = 1;
  sys.processes[0].KeyboardOn = 1;
  session.frontend.Type("xx");
  RunPasses(4);  // polls: x, x, (none)
  EXPECT_EQ(sys.processes[0].GotKey, 2);
  EXPECT_EQ(Buffer(sys.processes[0]), Queue("x"));
  EXPECT_EQ(sys.state.LastKeyCode, 'x' * 256);
}

TEST_F(RunLoopTest, AFullQueueLosesTheKey) {
  struct Case {
    const char* name;
    std::int16_t keyboard_on;
    std::int16_t got_key;
    std::int16_t expected_got_key;
    std::string expected_slot31;
    char expected_first;
  } cases[] = {
      {"on, one slot left", 1, 31, 32, std::string("k\0", 2), '\0'},
      {"on, full", 1, 32, 32, std::string("\0\0", 2), '\0'},
      {"off, full", 0, 32, 32, std::string("\0\0", 2), '\0'},
      {"off, not full", 0, 31, 1, std::string("\0\0", 2), 'k'},
  };
  for (const auto& c : cases) {
    scripted::Session local;
    core::System s(local.host);
    s.state.nThreads = 1;
    s.processes[0].KeyboardOn = c.keyboard_on;
    s.processes[0].GotKey = c.got_key;
    local.frontend.Type("k");
    shell::RunState state;
    int calls = 0;
    // The process ends in the second pass, after one poll with the key.
    shell::RunLoop(s, state, [&](core::System& sy, int) {
      if (++calls == 2) sy.state.nThreads = 0;
    });
    const std::string buffer = Buffer(s.processes[0]);
    EXPECT_EQ(s.processes[0].GotKey, c.expected_got_key) << c.name;
    EXPECT_EQ(buffer.substr(62, 2), c.expected_slot31) << c.name;
    EXPECT_EQ(buffer[0], c.expected_first) << c.name;
  }
}

TEST_F(RunLoopTest, NoKeysQueueOnceTheProcessesHaveEnded) {
  sys.state.nThreads = 1;
  sys.processes[0].KeyboardOn = 1;
  session.frontend.Type("q");
  RunPasses(1);  // the process ends before the first poll
  EXPECT_EQ(sys.processes[0].GotKey, 0);
  EXPECT_EQ(sys.state.KeyCode, 'q' * 256) << "the key code is published all the same";
  EXPECT_EQ(sys.state.LastKeyCode, 0);
  EXPECT_EQ(run.last_key, "");
}

TEST_F(RunLoopTest, EndsWhenTheCountIsBackAtTheCountBeforeTheLoad) {
  // One program was running already; the line loaded a second one.
  sys.state.nThreads = 2;
  run.count_before = 1;
  int passes_begun = 0;
  shell::RunLoop(sys, run, [&](core::System& s, int process) {
    if (process == 1 && ++passes_begun == 3) s.state.nThreads = 1;
  });
  EXPECT_EQ(passes_begun, 3);
  EXPECT_EQ(run.cycles, 3);
  EXPECT_EQ(sys.state.nThreads, 1);
}

TEST_F(RunLoopTest, PassesPerSecondAreRoundedToTheNearest) {
  struct Case {
    double tick;
    int expected;
  } cases[] = {{0.3, 3}, {0.15, 7}, {0.001, 1000}};
  for (const auto& c : cases) {
    scripted::Session local;
    core::System s(local.host);
    local.frontend.set_poll_tick(c.tick);
    s.state.nThreads = 1;
    shell::RunState state;
    int calls = 0;
    shell::RunLoop(s, state, [&](core::System& sy, int) {
      if (++calls == 6) sy.state.nThreads = 0;
    });
    EXPECT_EQ(s.state.CPS, c.expected) << "tick " << c.tick;
  }
}

TEST_F(RunLoopTest, TheCycleCounterGoesPastThe32BitRange) {
  run.cycles = std::numeric_limits<std::int32_t>::max() - 1;
  sys.state.nThreads = 1;
  RunPasses(3);
  EXPECT_EQ(run.cycles, std::int64_t{std::numeric_limits<std::int32_t>::max()} + 2);
  EXPECT_GT(sys.state.CPS, 0);
}

TEST(KeyCode, TheKeyTextAsASixteenBitCode) {
  struct Case {
    std::string key;
    std::int16_t expected;
  } cases[] = {
      {"", 0},
      {"a", 'a' * 256},
      {"\r", 13 * 256},
      {std::string("\0H", 2), 72 * 256},
      {std::string("\0\x85", 2), static_cast<std::int16_t>(0x8500)},
      {"\xE1", static_cast<std::int16_t>(0xE100)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(shell::KeyCodeOf(c.key), c.expected) << "key of " << c.key.size() << " bytes";
  }
}

}  // namespace
