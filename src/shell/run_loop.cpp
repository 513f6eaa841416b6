#include "shell/run_loop.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/system.h"
#include "core/util.h"
#include "services/bytes.h"

namespace shell {

std::int16_t KeyCodeOf(std::string_view key) {
  // The last two bytes of the key text after two zero bytes.
  const std::size_t n = key.size();
  const char padded[2] = {n >= 2 ? key[n - 2] : '\0', n >= 1 ? key[n - 1] : '\0'};
  return static_cast<std::int16_t>(services::le::U16(padded));
}

void QueueKey(core::System& sys, std::string_view key) {
  const int loaded = std::clamp<int>(sys.state.nThreads, 0, core::kProcessSlots);
  for (int i = 0; i < loaded; ++i) {
    core::ProcessRecord& record = sys.processes[static_cast<std::size_t>(i)];
    if (record.GotKey >= core::kKeyQueueSlots) continue;  // full: the key is lost for it
    if (record.KeyboardOn != 0) {
      core::WriteKeySlot(record, record.GotKey, key);
      ++record.GotKey;
    } else {
      record.KeyBuffer.fill('\0');
      core::WriteKeySlot(record, 0, key);
      record.GotKey = 1;
    }
  }
}

namespace {

// The loop with step as a callable: a StepPointer or the StepFunction.
template <class Step>
void Loop(core::System& sys, RunState& run, const Step& step) {
  auto& state = sys.state;
  // An end key read in the last pass of the run before must not end this
  // one at its first step.
  state.KeyCode = 0;
  const double start = sys.clock().Timer();
  double elapsed = 0;
  // Polls the front end lets the loop leave out: each reads as no key, the
  // clock as it was last read. Only while the last key was none (no key is
  // then no change) and not in the run's last pass.
  int skip = 0;
  for (;;) {
    ++run.cycles;
    const int passes = state.nThreads;
    for (int process = 1; process <= passes; ++process) {
      if (step) step(sys, process);
    }
    if (skip > 0 && run.last_key.empty() && state.nThreads > run.count_before) {
      --skip;
      state.KeyCode = 0;
    } else {
      const std::string key = sys.keyboard().Poll();
      state.KeyCode = KeyCodeOf(key);
      if (key != run.last_key && state.nThreads != 0) {
        run.last_key = key;
        if (state.KeyCode != 0) state.LastKeyCode = state.KeyCode;
        QueueKey(sys, key);
      }
      elapsed = core::ElapsedSeconds(start, sys.clock().Timer());
      skip = sys.keyboard().PollsToSkip();
    }
    if (elapsed > 0) {
      const double rate = std::nearbyint(static_cast<double>(run.cycles) / elapsed);
      state.CPS = static_cast<std::int32_t>(
          std::min(rate, static_cast<double>(std::numeric_limits<std::int32_t>::max())));
    }
    if (state.nThreads <= run.count_before) break;
  }
}

}  // namespace

void RunLoop(core::System& sys, RunState& run, const StepFunction& step) {
  if (const StepPointer* direct = step.target<StepPointer>(); direct && *direct) {
    return Loop(sys, run, *direct);
  }
  Loop(sys, run, step);
}

}  // namespace shell
