#include "services/host.h"

#include <sys/sysinfo.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

namespace services {

namespace {
constexpr double kSecondsPerDay = 86400.0;
// Seconds since midnight carry about 1e-11 of precision late in the day: a
// wait that is short of its goal by less than this is over, or a clock that
// cannot move by so little would be waited on for ever.
constexpr double kWaitTolerance = 1e-9;
}  // namespace

bool StateTraceWanted(const char* value) {
  if (value == nullptr) return true;
  std::string folded(value);
  for (char& c : folded) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return folded != "off";
}

std::string Keyboard::Wait() {
  frontend_.Present(screen_, true);
  return frontend_.WaitKey();
}

std::string Keyboard::ReadLine(std::string_view prompt) {
  if (!prompt.empty()) screen_.Print(prompt);
  std::string line;
  for (;;) {
    const std::string key = Wait();
    if (key.empty()) continue;
    if (key[0] == 0) continue;  // extended keys are not part of a line
    const auto ch = static_cast<unsigned char>(key[0]);
    if (ch == 13) break;
    if (ch == 8) {
      if (line.empty()) continue;
      line.pop_back();
      int row = screen_.row();
      int column = screen_.column() - 1;
      if (column < 1) {
        column = screen_.columns();
        row = std::max(1, row - 1);
      }
      screen_.Locate(row, column);
      screen_.Print(" ");
      screen_.Locate(row, column);
      continue;
    }
    line.push_back(static_cast<char>(ch));
    screen_.Print(std::string_view(&key[0], 1));
  }
  screen_.NewLine();
  screen_.Touch();
  return line;
}

std::string Clock::TimeText() {
  const auto whole = static_cast<long>(std::floor(frontend_.Now().seconds));
  char text[16];
  std::snprintf(text, sizeof text, "%02ld:%02ld:%02ld", whole / 3600 % 24, whole / 60 % 60,
                whole % 60);
  return text;
}

std::string Clock::DateText() {
  const WallTime now = frontend_.Now();
  char text[16];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", now.month, now.day, now.year);
  return text;
}

void Clock::Wait(double seconds) {
  if (seconds <= 0) return;
  const double start = Timer();
  for (;;) {
    double elapsed = Timer() - start;
    if (elapsed < 0) elapsed += kSecondsPerDay;
    if (elapsed >= seconds - kWaitTolerance) return;
    frontend_.Sleep(seconds - elapsed);
  }
}

Machine Machine::FromHost() {
  Machine machine;
  // The memory the kernel manages, the figure /proc/meminfo shows as
  // MemTotal, in one call: reading that file cost every start an open, a
  // text the kernel makes up on the spot, and a stream and its locale.
  struct sysinfo info {};
  if (::sysinfo(&info) == 0) {
    const long long kb = static_cast<long long>(info.totalram) * info.mem_unit / 1024;
    const long long above = kb - 1024;
    machine.extended_kb = static_cast<int>(std::clamp(above, 0LL, 65535LL));
  }
  return machine;
}

}  // namespace services
