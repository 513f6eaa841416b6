// CODEPICK's screens and output files, byte for byte, against what the tool
// printed and wrote before its output was streamed (tests/tools/data/codepick,
// see the README there). These bytes are fixed: a run that differs is a
// fault, never a reason to record them again.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "listing_maker.h"
#include "tool_test_support.h"

namespace {

const std::filesystem::path kData =
    std::filesystem::path(HALVO_SOURCE_DIR) / "tests/tools/data/codepick";

std::string ReadData(const std::filesystem::path& name) {
  std::ifstream in(name, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + name.string());
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::uint64_t Fnv1a64(std::string_view bytes) {
  std::uint64_t hash = 14695981039346656037ULL;
  for (const char c : bytes) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ULL;
  }
  return hash;
}

// One recorded run: the arguments ("@" stands for the listing's name), the
// output file's name ("-" when there is none), the exit status, the screen,
// and the output's bytes or their length and hash.
struct GoldenRun {
  std::vector<std::string> arguments;
  std::string file;
  int status = 0;
  std::string screen;
  bool output_present = false;
  std::string output;  // empty when only its hash was kept
  std::size_t output_size = 0;
  std::uint64_t output_hash = 0;
};

struct GoldenFile {
  std::uint64_t seed = 0;  // for a made listing: ListingMaker's seed and size
  std::size_t size = 0;
  std::vector<GoldenRun> runs;
};

// The recorded file: lines "case a|b|c", "file NAME", "status N",
// "screen LEN" then LEN bytes and a line feed, and one of "output LEN" then
// LEN bytes and a line feed, "output-fnv1a64 LEN HEX" or "output absent".
class GoldenReader {
 public:
  explicit GoldenReader(std::string text) : text_(std::move(text)) {}

  GoldenFile Read() {
    GoldenFile golden;
    while (at_ < text_.size()) {
      std::istringstream words(Line());
      std::string key;
      words >> key;
      if (key == "listing") {
        words >> golden.seed >> golden.size;
        continue;
      }
      Expect(key == "case", "case");
      GoldenRun run;
      std::string joined;
      words >> joined;
      std::size_t start = 0;
      for (std::size_t bar = joined.find('|'); bar != std::string::npos;
           bar = joined.find('|', start)) {
        run.arguments.push_back(joined.substr(start, bar - start));
        start = bar + 1;
      }
      run.arguments.push_back(joined.substr(start));
      // Names with blanks: the rest of the case line belongs to its last word.
      std::string rest;
      std::getline(words, rest);
      run.arguments.back() += rest;
      run.file = Value("file ");
      run.status = std::stoi(Value("status "));
      run.screen = Counted(std::stoul(Value("screen ")));
      std::istringstream output(Line());
      output >> key;
      if (key == "output") {
        std::string size;
        output >> size;
        if (size != "absent") {
          run.output_present = true;
          run.output = Counted(std::stoul(size));
          run.output_size = run.output.size();
          run.output_hash = Fnv1a64(run.output);
        }
      } else {
        Expect(key == "output-fnv1a64", "output");
        std::string hash;
        output >> run.output_size >> hash;
        run.output_present = true;
        run.output_hash = std::stoull(hash, nullptr, 16);
      }
      golden.runs.push_back(std::move(run));
    }
    return golden;
  }

 private:
  void Expect(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(std::string("golden file: expected ") + what);
  }
  std::string Line() {
    const std::size_t end = text_.find('\n', at_);
    Expect(end != std::string::npos, "a line");
    std::string line = text_.substr(at_, end - at_);
    at_ = end + 1;
    return line;
  }
  std::string Value(std::string_view key) {
    std::string line = Line();
    Expect(line.starts_with(key), key.data());
    return line.substr(key.size());
  }
  std::string Counted(std::size_t size) {
    Expect(at_ + size < text_.size() && text_[at_ + size] == '\n', "counted bytes");
    std::string bytes = text_.substr(at_, size);
    at_ += size + 1;
    return bytes;
  }

  std::string text_;
  std::size_t at_ = 0;
};

// Where two texts first differ, for a failure message that can be followed.
std::string FirstDifference(const std::string& got, const std::string& want) {
  std::size_t at = 0;
  while (at < got.size() && at < want.size() && got[at] == want[at]) ++at;
  const auto around = [at](const std::string& text) {
    const std::size_t from = at < 40 ? 0 : at - 40;
    return "[" + text.substr(from, 80) + "]";
  };
  return "first difference at byte " + std::to_string(at) + " of " + std::to_string(got.size()) +
         " (recorded " + std::to_string(want.size()) + "): got " + around(got) + " recorded " +
         around(want);
}

void CheckRecordedRuns(const std::string& stem) {
  const GoldenFile golden = GoldenReader(ReadData(kData / (stem + ".golden"))).Read();
  ASSERT_FALSE(golden.runs.empty()) << stem;
  const std::string listing = golden.size > 0
                                  ? tool_test::ListingMaker(golden.seed).Make(golden.size)
                                  : ReadData(kData / (stem + ".lst"));
  const std::string listing_name = stem + ".lst";
  for (const GoldenRun& run : golden.runs) {
    std::vector<std::string> arguments = run.arguments;
    std::string what = stem + ":";
    for (std::string& word : arguments) {
      if (word == "@") word = listing_name;
      what += " " + word;
    }
    tool_test::TempFolder folder;
    tool_test::WriteFile(folder.File(listing_name), listing);
    const tool_test::ProgramRun got =
        tool_test::RunProgram(CODEPICK_PROGRAM, arguments, folder.path());
    EXPECT_EQ(got.status, run.status) << what;
    EXPECT_EQ(got.screen, run.screen) << what;
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
      left.push_back(entry.path().filename().string());
    }
    std::sort(left.begin(), left.end());
    std::vector<std::string> expected{listing_name};
    if (run.output_present) expected.push_back(run.file);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(left, expected) << what;
    if (!run.output_present) continue;
    const std::string output = tool_test::ReadFile(folder.File(run.file));
    if (!run.output.empty() || run.output_size == 0) {
      EXPECT_TRUE(output == run.output) << what << ": " << FirstDifference(output, run.output);
    } else {
      EXPECT_EQ(output.size(), run.output_size) << what;
      EXPECT_EQ(Fnv1a64(output), run.output_hash) << what;
    }
  }
}

TEST(CodepickGolden, HandWrittenListings) {
  for (const char* stem : {"sample", "edges", "empty", "nocode"}) CheckRecordedRuns(stem);
}

TEST(CodepickGolden, MadeListingOfTwoMegabytes) {
  CheckRecordedRuns("generated");
}

}  // namespace
