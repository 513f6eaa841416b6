// CODEPICK's peak memory (the child's ru_maxrss) and time on a large listing,
// at one byte a line, at the default width and as raw bytes, and TALLY's time
// and peak memory on a large build.dmp. Each is the best time of a few runs
// and the largest peak.
//
//   bench_tools [--before FOLDER] [listing megabytes] [build.dmp megabytes]
//
// With --before, the codepick and tally programs in FOLDER (built from an
// older tree) run on the same files beside the ones built here, and their
// outputs must be the same bytes.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/scripted/temp_folder.h"
#include "listing_maker.h"

namespace {

constexpr int kRounds = 3;

struct Measured {
  bool ok = true;
  double seconds = 1e30;  // the best of the rounds
  long peak_kb = 0;       // the largest of the rounds
};

// One run of the program in `folder`, its screen thrown away: the wall time
// and the child's peak resident size.
Measured RunOnce(const std::string& program, const std::vector<std::string>& arguments,
                 const std::filesystem::path& folder) {
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& word : arguments) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  std::fflush(nullptr);
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = ::fork();
  if (child == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    if (::chdir(folder.c_str()) != 0 || null < 0 || ::dup2(null, 1) < 0) ::_exit(120);
    ::execv(program.c_str(), argv.data());
    ::_exit(121);
  }
  int status = 0;
  rusage usage{};
  Measured measured;
  measured.ok = child > 0 && ::wait4(child, &status, 0, &usage) == child && WIFEXITED(status) &&
                WEXITSTATUS(status) == 0;
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  measured.seconds = took.count();
  measured.peak_kb = usage.ru_maxrss;
  return measured;
}

template <typename Prepare>
Measured Best(const std::string& program, const std::vector<std::string>& arguments,
              const std::filesystem::path& folder, Prepare prepare) {
  Measured best;
  for (int round = 0; round < kRounds; ++round) {
    prepare();
    const Measured one = RunOnce(program, arguments, folder);
    best.ok = best.ok && one.ok;
    best.seconds = std::min(best.seconds, one.seconds);
    best.peak_kb = std::max(best.peak_kb, one.peak_kb);
  }
  return best;
}

// Compared a piece at a time: what this process holds counts in a child's
// peak, which starts as a copy of it.
bool SameFiles(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::ifstream in_a(a, std::ios::binary);
  std::ifstream in_b(b, std::ios::binary);
  if (!in_a || !in_b) return false;
  std::vector<char> piece_a(1 << 16);
  std::vector<char> piece_b(1 << 16);
  for (;;) {
    in_a.read(piece_a.data(), static_cast<std::streamsize>(piece_a.size()));
    in_b.read(piece_b.data(), static_cast<std::streamsize>(piece_b.size()));
    if (in_a.gcount() != in_b.gcount()) return false;
    if (!std::equal(piece_a.begin(), piece_a.begin() + in_a.gcount(), piece_b.begin())) {
      return false;
    }
    if (in_a.gcount() == 0) return true;
  }
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void PrintRow(const char* what, const Measured& after, const std::optional<Measured>& before) {
  std::printf("  %-14s", what);
  if (before) {
    std::printf("%9.3f s %9.1f MB   ", before->seconds,
                static_cast<double>(before->peak_kb) / 1024);
  }
  std::printf("%9.3f s %9.1f MB", after.seconds, static_cast<double>(after.peak_kb) / 1024);
  if (before) {
    std::printf("   time x%.2f, memory x%.3f", after.seconds / before->seconds,
                static_cast<double>(after.peak_kb) / static_cast<double>(before->peak_kb));
  }
  std::printf("%s\n", after.ok && (!before || before->ok) ? "" : "   (a run FAILED)");
}

void PrintHeading(bool with_before) {
  std::printf("  %-14s", "");
  if (with_before) std::printf("%-25s", "      before");
  std::printf("%s\n", with_before ? "      after" : "      time      peak");
}

bool BenchCodepick(const std::filesystem::path& folder, std::size_t megabytes,
                   const std::optional<std::filesystem::path>& before) {
  const std::filesystem::path listing = folder / "big.lst";
  WriteFile(listing, tool_test::ListingMaker(45).Make(megabytes * 1000 * 1000));
  std::printf("CODEPICK on a %.1f MB listing\n",
              static_cast<double>(std::filesystem::file_size(listing)) / 1e6);
  PrintHeading(before.has_value());
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    const char* output;
  };
  const Case cases[] = {
      {"/width:1", {"/width:1", "big.lst"}, "big.BAS"},
      {"default width", {"big.lst"}, "big.BAS"},
      {"/bin", {"/bin", "big.lst"}, "big.BIN"},
  };
  bool same = true;
  const auto nothing = [] {};
  for (const Case& c : cases) {
    std::optional<Measured> old;
    if (before) {
      old = Best((*before / "codepick").string(), c.arguments, folder, nothing);
      std::filesystem::rename(folder / c.output, folder / "before.out");
    }
    const Measured now = Best(CODEPICK_PROGRAM, c.arguments, folder, nothing);
    PrintRow(c.what, now, old);
    if (before && !SameFiles(folder / c.output, folder / "before.out")) {
      std::printf("  %s: the outputs DIFFER\n", c.what);
      same = false;
    }
    std::filesystem::remove(folder / c.output);
    std::filesystem::remove(folder / "before.out");
  }
  std::filesystem::remove(listing);
  return same;
}

bool BenchTally(const std::filesystem::path& folder, std::size_t megabytes,
                const std::optional<std::filesystem::path>& before) {
  // The number, then text as far as the size asks: what a build.dmp that
  // something else wrote into would look like.
  const std::filesystem::path original = folder / "build.dmp";
  {
    // Written a line at a time: what this process holds counts in a child's
    // peak.
    std::ofstream out(original, std::ios::binary);
    constexpr std::string_view kLine = "line of text after the build number\r\n";
    out << "41\r\n";
    for (std::size_t size = 4; size < megabytes * 1000 * 1000; size += kLine.size()) out << kLine;
  }
  const std::filesystem::path file = folder / "BIN/build.dmp";
  std::filesystem::create_directories(file.parent_path());
  std::printf("TALLY on a %.1f MB BIN/build.dmp\n",
              static_cast<double>(std::filesystem::file_size(original)) / 1e6);
  PrintHeading(before.has_value());
  const auto fresh = [&] {
    std::filesystem::copy_file(original, file, std::filesystem::copy_options::overwrite_existing);
  };
  std::optional<Measured> old;
  if (before) {
    old = Best((*before / "tally").string(), {}, folder, fresh);
    std::filesystem::rename(file, folder / "before.dmp");
  }
  const Measured now = Best(TALLY_PROGRAM, {}, folder, fresh);
  PrintRow("", now, old);
  const bool same = !before || SameFiles(file, folder / "before.dmp");
  if (!same) std::printf("  the build numbers DIFFER\n");
  std::filesystem::remove_all(file.parent_path());
  std::filesystem::remove(original);
  return same;
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<std::filesystem::path> before;
  std::vector<std::size_t> sizes;
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    if (word == "--before" && i + 1 < argc) {
      before = argv[++i];
    } else {
      sizes.push_back(std::strtoul(word.c_str(), nullptr, 10));
    }
  }
  const std::size_t listing_mb = sizes.size() > 0 ? sizes[0] : 45;
  const std::size_t build_mb = sizes.size() > 1 ? sizes[1] : 200;
  const scripted::TempFolder folder("halvo-bench-tools");
  const bool codepick_same = BenchCodepick(folder.path(), listing_mb, before);
  const bool tally_same = BenchTally(folder.path(), build_mb, before);
  return codepick_same && tally_same ? 0 : 1;
}
