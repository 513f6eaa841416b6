#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace core {
class System;
}

namespace shell {

// The state of running programs that one RunShell call keeps across its lines.
struct RunState {
  // Passes of the loop; 64-bit, since the machine makes millions a second.
  std::int64_t cycles = 0;
  // The key text the loop read last; kept from one run to the next.
  std::string last_key;
  // nThreads before the line's program was loaded.
  std::int16_t count_before = 0;
};

using StepFunction = std::function<void(core::System&, int process_number)>;
// A step that is a plain function is called by the loop without the
// std::function's own call.
using StepPointer = void (*)(core::System&, int process_number);

// The scheduler: one step for every loaded process per pass, then one key
// poll that publishes KeyCode/LastKeyCode and feeds the processes' key
// queues, and CPS. Ends when nThreads is back at run.count_before.
void RunLoop(core::System& sys, RunState& run, const StepFunction& step);

// The key text as a 16-bit code: padded on the left with zero bytes to two
// bytes, read little-endian. 0 for no key, 256 x the character or scan code.
[[nodiscard]] std::int16_t KeyCodeOf(std::string_view key);

// Feeds a key text that differs from the last one into the key queue of every
// loaded process.
void QueueKey(core::System& sys, std::string_view key);

}  // namespace shell
