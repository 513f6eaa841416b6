// Throughput of the packer and the unpacker on 20 MB of text, of binaries
// (the host's own programs and libraries, joined) and of random bytes, beside
// Debian's compress (ncompress) packing and unpacking the same bytes. Both
// sides go file to file: ours streams the file through LzwPacker and
// LzwUnpacker in 64 KB pieces, so its memory is the dictionary and the
// buffers whatever the size. One run prints the times (best of several) and
// the ratios; a ratio below 1 means ours is faster, and the peak memory of
// each side packing and unpacking the file as a process of its own.
//
//   bench_packed_stream [megabytes]
//   bench_packed_stream --stream pack|unpack         (standard input to output)
//   bench_packed_stream --peak FROM TO PROGRAM ARGS  (prints PROGRAM's peak memory)

#include "ks5x/packed_stream.h"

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
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/scripted/temp_folder.h"

namespace {

constexpr int kRounds = 5;

// Pseudo-words with a skewed choice and carriage returns: what compiled
// bodies and their constants look like, only larger.
std::string MakeText(std::size_t size) {
  std::mt19937 random(20);
  std::vector<std::string> words;
  for (int k = 0; k < 5000; ++k) {
    std::string word;
    const int length = 2 + static_cast<int>(random() % 9);
    for (int j = 0; j < length; ++j) word.push_back(static_cast<char>('a' + random() % 26));
    words.push_back(word);
  }
  std::string text;
  text.reserve(size + 16);
  while (text.size() < size) {
    const std::size_t pick = (random() % words.size()) * (random() % words.size()) / words.size();
    text += words[pick];
    text.push_back(random() % 12 == 0 ? '\r' : ' ');
  }
  text.resize(size);
  return text;
}

// The host's programs and libraries in name order, joined and cut to size.
std::string MakeBinaries(std::size_t size) {
  std::vector<std::filesystem::path> files;
  for (const char* folder : {"/usr/bin", "/usr/lib/x86_64-linux-gnu"}) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
      if (entry.is_regular_file(ec) && !entry.is_symlink(ec)) files.push_back(entry.path());
    }
  }
  std::sort(files.begin(), files.end());
  std::string bytes;
  for (const auto& file : files) {
    if (bytes.size() >= size) break;
    std::ifstream in(file, std::ios::binary);
    bytes.append(std::istreambuf_iterator<char>(in), {});
  }
  bytes.resize(std::min(bytes.size(), size));
  return bytes;
}

std::string MakeRandom(std::size_t size) {
  std::mt19937 random(21);
  std::string bytes(size, '\0');
  for (char& b : bytes) b = static_cast<char>(random());
  return bytes;
}

template <typename Work>
double BestSeconds(Work work) {
  double best = 1e30;
  for (int round = 0; round < kRounds; ++round) {
    const auto start = std::chrono::steady_clock::now();
    work();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    best = std::min(best, took.count());
  }
  return best;
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool RunCommand(const std::string& command) {
  return std::system(command.c_str()) == 0;
}

// One file through a packer or unpacker in pieces, into another file.
template <typename Coder, typename... Args>
void Stream(const std::filesystem::path& from, const std::filesystem::path& to, Args... args) {
  std::FILE* in = std::fopen(from.c_str(), "rb");
  std::FILE* out = std::fopen(to.c_str(), "wb");
  Coder coder([out](std::string_view bytes) { std::fwrite(bytes.data(), 1, bytes.size(), out); },
              args...);
  std::vector<char> piece(1 << 16);
  std::size_t got;
  while ((got = std::fread(piece.data(), 1, piece.size(), in)) > 0) {
    coder.Write(std::string_view(piece.data(), got));
  }
  coder.Finish();
  std::fclose(in);
  std::fclose(out);
}

// The peak memory of a process has to be read from one forked by a small
// process: a process forked from this one (large, the inputs in memory) and
// then replaced keeps the peak of what it was forked from. So this program
// runs itself as that small process (RunForPeak), and it runs the program.
long PeakKilobytes(const std::string& self, const std::vector<std::string>& program,
                   const std::filesystem::path& from, const std::filesystem::path& to) {
  std::string command = "'" + self + "' --peak '" + from.string() + "' '" + to.string() + "'";
  for (const std::string& arg : program) command += " '" + arg + "'";
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return 0;
  long kilobytes = 0;
  if (std::fscanf(pipe, "%ld", &kilobytes) != 1) kilobytes = 0;
  pclose(pipe);
  return kilobytes;
}

// Runs the program from argv[4] on with its standard input and output
// redirected to the files argv[2] and argv[3] and prints its peak memory in
// kilobytes (0 when it could not be run).
int RunForPeak(char** argv) {
  const pid_t pid = fork();
  if (pid == 0) {
    const int in = open(argv[2], O_RDONLY);
    const int out = open(argv[3], O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0) _exit(127);
    execvp(argv[4], argv + 4);
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  const bool ran = pid > 0 && wait4(pid, &status, 0, &usage) == pid && WIFEXITED(status) &&
                   WEXITSTATUS(status) != 127;
  std::printf("%ld\n", ran ? usage.ru_maxrss : 0L);
  return 0;
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

bool Measure(const char* name, const std::string& input, const std::filesystem::path& folder,
             const std::string& self) {
  const auto ours_packed = folder / "ours.lzw";
  const auto ours_unpacked = folder / "ours.out";
  WriteFile(folder / "input", input);
  const double pack = BestSeconds([&] { Stream<ks5x::LzwPacker>(folder / "input", ours_packed); });
  const double unpack = BestSeconds([&] { Stream<ks5x::LzwUnpacker>(ours_packed, ours_unpacked); });
  const std::string packed = ReadFile(ours_packed);
  if (ReadFile(ours_unpacked) != input || packed != ks5x::LzwPack(input)) {
    std::printf("%s: round trip FAILED\n", name);
    return false;
  }

  const auto raw = folder / "input";
  const auto z = folder / "input.Z";
  const std::string pack_command = "compress -c '" + raw.string() + "' > '" + z.string() + "'";
  // File to file, as ours goes.
  const std::string unpack_command =
      "compress -d -c '" + z.string() + "' > '" + (folder / "peer.out").string() + "'";
  bool ok = RunCommand(pack_command);
  const double peer_pack = ok ? BestSeconds([&] { ok = ok && RunCommand(pack_command); }) : 0;
  const double peer_unpack = ok ? BestSeconds([&] { ok = ok && RunCommand(unpack_command); }) : 0;
  const double mb = static_cast<double>(input.size()) / 1e6;
  std::printf("%s, %.1f MB\n", name, mb);
  std::printf("  LzwPacker  %7.1f ms  %7.1f MB/s  packed to %5.1f%%\n", pack * 1e3, mb / pack,
              100.0 * static_cast<double>(packed.size()) / static_cast<double>(input.size()));
  std::printf("  LzwUnpacker%7.1f ms  %7.1f MB/s\n", unpack * 1e3, mb / unpack);
  if (!ok) {
    std::printf("  compress could not be run (Debian package ncompress)\n");
    return true;
  }
  std::printf("  compress   %7.1f ms  %7.1f MB/s  packed to %5.1f%%\n", peer_pack * 1e3,
              mb / peer_pack,
              100.0 * static_cast<double>(std::filesystem::file_size(z)) /
                  static_cast<double>(input.size()));
  std::printf("  compress -d%7.1f ms  %7.1f MB/s\n", peer_unpack * 1e3, mb / peer_unpack);
  std::printf("  time ratio ours/compress: pack %.2f, unpack %.2f\n", pack / peer_pack,
              unpack / peer_unpack);
  const auto scratch = folder / "scratch";
  std::printf(
      "  peak memory: LzwPacker %ld KB, LzwUnpacker %ld KB, compress %ld KB, compress -d %ld KB\n",
      PeakKilobytes(self, {self, "--stream", "pack"}, raw, scratch),
      PeakKilobytes(self, {self, "--stream", "unpack"}, ours_packed, scratch),
      PeakKilobytes(self, {"compress", "-c"}, raw, scratch),
      PeakKilobytes(self, {"compress", "-d", "-c"}, z, scratch));
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 5 && std::string_view(argv[1]) == "--peak") return RunForPeak(argv);
  if (argc == 3 && std::string_view(argv[1]) == "--stream") {
    if (std::string_view(argv[2]) == "pack") {
      Stream<ks5x::LzwPacker>("/dev/stdin", "/dev/stdout");
    } else {
      Stream<ks5x::LzwUnpacker>("/dev/stdin", "/dev/stdout");
    }
    return 0;
  }
  const std::string self = std::filesystem::read_symlink("/proc/self/exe");
  const std::size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 20;
  const std::size_t size = megabytes * 1000 * 1000;
  const scripted::TempFolder folder("halvo-bench-packed");
  const bool ok = Measure("text", MakeText(size), folder.path(), self) &&
                  Measure("binaries", MakeBinaries(size), folder.path(), self) &&
                  Measure("random bytes", MakeRandom(size), folder.path(), self);
  return ok ? 0 : 1;
}
