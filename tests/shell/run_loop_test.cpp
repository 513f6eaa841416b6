#include "shell/run_loop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/system.h"
#include "frontend/scripted/scripted_frontend.h"
#include "services/frontend.h"
#include "services/host.h"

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

// A front end on a clock of its own that lets the loop leave out polls, and
// writes down the pass of every poll and every look at the clock.
class SkippingFrontend final : public services::Frontend {
 public:
  SkippingFrontend(int skip, std::vector<std::string> keys, const int& pass)
      : skip_(skip), keys_(std::move(keys)), pass_(pass) {}

  std::string PollKey() override {
    polled_in.push_back(pass_);
    if (next_ >= keys_.size()) return {};
    return keys_[next_++];
  }
  std::string WaitKey() override { return {}; }
  void Present(const services::Screen&, bool) override {}
  services::WallTime Now() override {
    clock_read_in.push_back(pass_);
    now_.seconds += 0.5;
    return now_;
  }
  void Sleep(double) override {}
  bool Exec(const std::string&) override { return false; }
  int PollsToSkip() override { return skip_; }

  std::vector<int> polled_in;
  std::vector<int> clock_read_in;

 private:
  int skip_;
  std::vector<std::string> keys_;
  std::size_t next_ = 0;
  const int& pass_;
  services::WallTime now_;
};

TEST(RunLoopSkippingPolls, SkipsOnlyWhileTheLastKeyIsNoneAndNeverInTheLastPass) {
  struct Case {
    const char* what;
    int skip;
    std::vector<std::string> keys;  // what the polls read, in turn
    int passes;
    std::vector<int> polled_in;
    std::string queued;  // the first slots of the key queue
  } cases[] = {
      {"no skipping", 0, {}, 5, {1, 2, 3, 4, 5}, ""},
      {"two skipped after each poll, the last pass polled", 2, {}, 6, {1, 4, 6}, ""},
      // A held key polls on: its release, no key, is a change to be seen.
      {"a key, then its release", 2, {"a", "a", ""}, 8, {1, 2, 3, 6, 8}, std::string("a\0\0\0", 4)},
      {"a key read after skipped polls", 3, {"", "b"}, 8, {1, 5, 6, 8}, std::string("b\0\0\0", 4)},
  };
  for (const Case& c : cases) {
    int pass = 0;
    SkippingFrontend frontend(c.skip, c.keys, pass);
    services::Host host(frontend, ::testing::TempDir(), services::Machine{640, 0});
    core::System sys(host);
    sys.state.nThreads = 1;
    sys.processes[0].KeyboardOn = 1;
    shell::RunState run;
    std::vector<std::int16_t> key_codes;  // as each step sees KeyCode
    shell::RunLoop(sys, run, [&](core::System& s, int) {
      key_codes.push_back(s.state.KeyCode);
      if (++pass == c.passes) s.state.nThreads = 0;
    });
    EXPECT_EQ(frontend.polled_in, c.polled_in) << c.what;
    // The clock is read at the start and after each poll, never in a
    // skipped pass.
    std::vector<int> clock_read_in = {0};
    clock_read_in.insert(clock_read_in.end(), c.polled_in.begin(), c.polled_in.end());
    EXPECT_EQ(frontend.clock_read_in, clock_read_in) << c.what;
    EXPECT_EQ(Buffer(sys.processes[0]).substr(0, c.queued.size()), c.queued) << c.what;
    // A skipped pass reads as no key.
    for (std::size_t i = 1; i < key_codes.size(); ++i) {
      const int after = static_cast<int>(i);  // the pass whose poll this step sees
      const bool polled =
          std::find(c.polled_in.begin(), c.polled_in.end(), after) != c.polled_in.end();
      if (!polled) {
        EXPECT_EQ(key_codes[i], 0) << c.what << ", after pass " << after;
      }
    }
    // CPS goes by the clock as last read: 0.5 s a look.
    const double elapsed = 0.5 * static_cast<double>(c.polled_in.size());
    EXPECT_EQ(sys.state.CPS, static_cast<std::int32_t>(std::nearbyint(c.passes / elapsed)))
        << c.what;
  }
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
