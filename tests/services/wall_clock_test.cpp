// The wall clock of the front ends works out the calendar once a second; its
// readings must be the ones a full conversion of every reading gives, also
// where the time zone moves the clock and where the clock is set back.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>

#include "services/frontend.h"

namespace {

using Reading = services::WallClock::Reading;

Reading At(std::int64_t nanoseconds) {
  return Reading(
      std::chrono::duration_cast<Reading::duration>(std::chrono::nanoseconds(nanoseconds)));
}

// The whole conversion of one reading, as the clock was read before it kept
// its second.
services::WallTime Converted(std::int64_t nanoseconds) {
  const std::time_t whole = static_cast<std::time_t>(nanoseconds / 1'000'000'000);
  const long nanos = static_cast<long>(nanoseconds % 1'000'000'000);
  tm local{};
  ::localtime_r(&whole, &local);
  services::WallTime wall;
  wall.year = local.tm_year + 1900;
  wall.month = local.tm_mon + 1;
  wall.day = local.tm_mday;
  wall.seconds = local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + nanos / 1e9;
  return wall;
}

class ZoneForTest {
 public:
  explicit ZoneForTest(const char* zone) {
    if (const char* before = std::getenv("TZ")) before_ = before, had_ = true;
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  ~ZoneForTest() {
    if (had_) {
      ::setenv("TZ", before_.c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }

 private:
  std::string before_;
  bool had_ = false;
};

TEST(WallClock, EveryReadingAsAWholeConversionGivesIt) {
  // Central Europe by its rule, without the zone files: summer time begins
  // on 2026-03-29 at 01:00:00 UTC (02:00 local becomes 03:00).
  const ZoneForTest zone("CET-1CEST,M3.5.0,M10.5.0/3");
  constexpr std::int64_t kSecond = 1'000'000'000;
  constexpr std::int64_t kSummerTime = 1'774'746'000 * kSecond;
  constexpr std::int64_t kMidnight = 1'797'894'000 * kSecond;  // 2026-12-22 00:00 local
  struct Case {
    const char* what;
    std::int64_t reading;
  };
  const Case rows[] = {
      {"a reading", kSummerTime - 5 * kSecond + 123'456'789},
      {"later in the same second", kSummerTime - 5 * kSecond + 987'654'321},
      {"the second's first nanosecond", kSummerTime - 4 * kSecond},
      {"the last before summer time", kSummerTime - 1},
      {"summer time", kSummerTime},
      {"set back across it", kSummerTime - kSecond / 2},
      {"half a second into summer time", kSummerTime + kSecond / 2},
      {"the last of a day", kMidnight - 1},
      {"the next day", kMidnight + 250'000'000},
      {"back within the same second", kMidnight + 1},
  };
  services::WallClock clock;
  for (const Case& row : rows) {
    SCOPED_TRACE(row.what);
    const services::WallTime expected = Converted(row.reading);
    const services::WallTime got = clock.At(At(row.reading));
    EXPECT_EQ(got.year, expected.year);
    EXPECT_EQ(got.month, expected.month);
    EXPECT_EQ(got.day, expected.day);
    EXPECT_EQ(got.seconds, expected.seconds);
  }
  // The rule's hour is skipped: 01:59:59.5 local, then 03:00:00.5.
  EXPECT_EQ(clock.At(At(kSummerTime - kSecond / 2)).seconds, 7199.5);
  EXPECT_EQ(clock.At(At(kSummerTime + kSecond / 2)).seconds, 10800.5);
}

}  // namespace
