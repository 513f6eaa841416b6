#include <ctime>

#include "services/frontend.h"

namespace services {

WallTime LocalWallTime() {
  // Working out the local time reads the time zone every time: a program
  // that asks for the time on every pass would spend most of it there.
  thread_local WallClock clock;
  return clock.At(std::chrono::system_clock::now());
}

void WallClock::WorkOutSecond(std::int64_t since_epoch) {
  std::int64_t second = since_epoch / kNanosecondsPerSecond;
  if (second * kNanosecondsPerSecond > since_epoch) --second;  // before 1970: round down
  const auto whole = static_cast<std::time_t>(second);
  tm local{};
  ::localtime_r(&whole, &local);
  start_of_second_.year = local.tm_year + 1900;
  start_of_second_.month = local.tm_mon + 1;
  start_of_second_.day = local.tm_mday;
  start_of_second_.seconds = local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec;
  second_start_ = second * kNanosecondsPerSecond;
  known_ = true;
}

}  // namespace services
