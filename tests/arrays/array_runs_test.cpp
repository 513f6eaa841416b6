// Runs of slots must leave exactly the bytes the single accesses leave: the
// crash screen saves the array files as they are.

#include "arrays/array_runs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "arrays/array_files.h"
#include "core/system.h"
#include "frontend/scripted/scripted_frontend.h"
#include "hlvfs/files.h"

namespace {

constexpr std::int32_t kCount = 9;  // slots 0 .. 9
constexpr std::int16_t kLength = 6;

struct Fixture {
  Fixture() : sys(session.host) {
    sys.files().MakeFolder("ARR");
    sys.files().MakeFolder("TEMP");
  }
  std::string HostBytes(const std::string& relative) const {
    std::ifstream in(session.root / relative, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  void SetHostBytes(const std::string& relative, const std::string& bytes) const {
    std::ofstream(session.root / relative, std::ios::binary) << bytes;
  }
  std::string ArrayBytes(const std::string& name) const {
    return HostBytes("ARR/" + name + ".ARR");
  }
  scripted::Session session;
  core::System sys;
};

// An array whose slots hold leftovers past their values (a long value
// overwritten by a short one) and a damaged slot or two, as a long editing
// session and a bad disk leave them.
std::string MakeWornArray(Fixture& f, bool damaged) {
  const std::string name = arrays::ArrayCreate(f.sys, kCount, kLength);
  for (std::int32_t i = 0; i <= kCount; ++i) {
    arrays::ArrayPut(f.sys, name, i, std::string(kLength, static_cast<char>('a' + i)));
    if (i % 3 != 0)
      arrays::ArrayPut(f.sys, name, i, std::string(i % 3, static_cast<char>('A' + i)));
  }
  if (damaged) {
    std::string bytes = f.ArrayBytes(name);
    const auto slot = [](int i) { return 6 + (kLength + 2) * i; };
    bytes[slot(4)] = '\xFF', bytes[slot(4) + 1] = '\xFF';  // a negative length
    bytes[slot(7)] = 9, bytes[slot(7) + 1] = 0;            // longer than the slot
    f.SetHostBytes("ARR/" + name + ".ARR", bytes);
  }
  return name;
}

TEST(ArrayRuns, AMoveLeavesTheBytesOfTheSingleMovesInTheirOrder) {
  struct Case {
    const char* name;
    std::int32_t from, to, count;
  };
  const Case cases[] = {
      {"down one slot, as Enter moves lines", 2, 3, 6},
      {"up one slot, as Backspace moves lines", 3, 2, 6},
      {"down into the last slot", 0, 1, 9},
      {"up from past the last slot", 6, 5, 5},
      {"down past the last slot", 7, 8, 4},
      {"one slot", 5, 6, 1},
      {"nothing", 5, 6, 0},
      {"wholly past the count", 12, 11, 2},
  };
  for (const bool damaged : {false, true}) {
    for (const Case& c : cases) {
      Fixture single, run;
      const std::string a = MakeWornArray(single, damaged);
      const std::string b = MakeWornArray(run, damaged);
      // The editor's loops: from the far end when moving towards the end.
      if (c.to > c.from) {
        for (std::int32_t k = c.count - 1; k >= 0; --k) {
          arrays::ArrayPut(single.sys, a, c.to + k, arrays::ArrayGet(single.sys, a, c.from + k));
        }
      } else {
        for (std::int32_t k = 0; k < c.count; ++k) {
          arrays::ArrayPut(single.sys, a, c.to + k, arrays::ArrayGet(single.sys, a, c.from + k));
        }
      }
      arrays::ArrayMoveRun(run.sys, b, c.from, c.to, c.count);
      EXPECT_EQ(run.ArrayBytes(b), single.ArrayBytes(a)) << c.name << (damaged ? ", damaged" : "");
    }
  }
}

TEST(ArrayRuns, GetAndPutAnswerAndLeaveWhatTheSingleAccessesDo) {
  const std::vector<std::string> values = {"", "x", "abcdef", "toolong", "yz", "q", "r"};
  for (const bool damaged : {false, true}) {
    for (const std::int32_t first : {0, 3, 6, 9, 10}) {
      Fixture single, run;
      const std::string a = MakeWornArray(single, damaged);
      const std::string b = MakeWornArray(run, damaged);
      std::vector<std::string> expected;
      for (std::int32_t k = 0; k < 5; ++k)
        expected.push_back(arrays::ArrayGet(single.sys, a, first + k));
      EXPECT_EQ(arrays::ArrayGetRun(run.sys, b, first, 5), expected) << first;

      for (std::size_t k = 0; k < values.size(); ++k) {
        arrays::ArrayPut(single.sys, a, first + static_cast<std::int32_t>(k), values[k]);
      }
      arrays::ArrayPutRun(run.sys, b, first, values);
      EXPECT_EQ(run.ArrayBytes(b), single.ArrayBytes(a)) << first << (damaged ? ", damaged" : "");
    }
  }
}

// Into a fresh array, from any first slot on, the run that skips reading
// the empty slots leaves what the single puts leave.
TEST(ArrayRuns, APutIntoEmptySlotsLeavesWhatTheSinglePutsDo) {
  const std::vector<std::string> values = {"abc", "", "x", "abcdef", "toolong", "yz", "q"};
  for (const std::int32_t first : {0, 3, 6, 9, 10}) {
    Fixture single, run;
    const std::string a = arrays::ArrayCreate(single.sys, kCount, kLength);
    const std::string b = arrays::ArrayCreate(run.sys, kCount, kLength);
    for (std::size_t k = 0; k < values.size(); ++k) {
      arrays::ArrayPut(single.sys, a, first + static_cast<std::int32_t>(k), values[k]);
    }
    arrays::ArrayPutRunIntoEmpty(run.sys, b, first, values);
    EXPECT_EQ(run.ArrayBytes(b), single.ArrayBytes(a)) << first;
  }
}

// A long run into a table of wide slots, as the compiler stores its names,
// is written a piece at a time: the bytes are still those of the single
// puts, wherever a piece begins or ends, and whichever values are refused.
TEST(ArrayRuns, ALongPutIntoEmptySlotsLeavesWhatTheSinglePutsDo) {
  constexpr std::int32_t kWideCount = 1000;
  constexpr std::int16_t kWideLength = 255;
  std::vector<std::string> values;
  for (int k = 0; k < 700; ++k) {
    // Every so often a value too long for its slot, an empty one, or one
    // that fills the slot.
    const std::size_t size = k % 97 == 0   ? kWideLength + 1
                             : k % 31 == 0 ? 0
                             : k % 53 == 0 ? kWideLength
                                           : 1 + k % 12;
    values.emplace_back(size, static_cast<char>('a' + k % 26));
  }
  for (const std::int32_t first : {0, 1, 127, 300}) {
    Fixture single, run;
    const std::string a = arrays::ArrayCreate(single.sys, kWideCount, kWideLength);
    const std::string b = arrays::ArrayCreate(run.sys, kWideCount, kWideLength);
    for (std::size_t k = 0; k < values.size(); ++k) {
      arrays::ArrayPut(single.sys, a, first + static_cast<std::int32_t>(k), values[k]);
    }
    arrays::ArrayPutRunIntoEmpty(run.sys, b, first, values);
    EXPECT_EQ(run.ArrayBytes(b), single.ArrayBytes(a)) << first;
  }
}

TEST(ArrayRuns, ABadNameOrAMissingFileIsRefusedSilently) {
  Fixture f;
  for (const std::string& name : {std::string("1234567"), std::string("00000000")}) {
    EXPECT_EQ(arrays::ArrayGetRun(f.sys, name, 0, 2), (std::vector<std::string>{"", ""})) << name;
    arrays::ArrayPutRun(f.sys, name, 0, {"a"});
    arrays::ArrayMoveRun(f.sys, name, 0, 1, 1);
    EXPECT_FALSE(std::filesystem::exists(f.session.root / "ARR" / (name + ".ARR"))) << name;
  }
}

TEST(ArrayRuns, OverwritingAHostFileGivesTheBytesOfACopy) {
  struct Case {
    const char* name;
    std::string source;
    std::string target;  // empty: no target file
  };
  const Case cases[] = {
      {"the same length", "fresh bytes", "worn  bytes"},
      {"a longer target is cut", "short", "a much longer target"},
      {"a shorter target grows", "a longer source", "tiny"},
      {"a missing target is made", "made", ""},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.SetHostBytes("TEMP/SOURCE", c.source);
    if (!c.target.empty()) f.SetHostBytes("TEMP/TARGET", c.target);
    arrays::OverwriteHostFile(f.sys, "TEMP/SOURCE", "TEMP/TARGET");
    EXPECT_EQ(f.HostBytes("TEMP/TARGET"), c.source) << c.name;
  }
  // A missing source leaves the target alone, as a copy does.
  Fixture f;
  f.SetHostBytes("TEMP/TARGET", "kept");
  arrays::OverwriteHostFile(f.sys, "TEMP/MISSING", "TEMP/TARGET");
  EXPECT_EQ(f.HostBytes("TEMP/TARGET"), "kept");
}

}  // namespace
