// Printing 1,000,000 lines through the screen model with the terminal front
// end attached to a pseudo-terminal, a key poll after each line as the run
// loop polls after each step: the time it takes and the bytes that reach the
// terminal. Frames go out at most 60 times a second, so the bytes stay a
// small multiple of one screen per frame, not of the lines printed.
//
//   bench_terminal_print [lines]

#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "frontend/terminal/terminal_frontend.h"
#include "services/screen.h"

int main(int argc, char** argv) {
  const long lines = argc > 1 ? std::atol(argv[1]) : 1'000'000;
  if (!std::getenv("TERM")) ::setenv("TERM", "xterm-256color", 1);

  winsize size{};
  size.ws_col = 80;
  size.ws_row = 25;
  int master = -1;
  int slave = -1;
  if (::openpty(&master, &slave, nullptr, nullptr, &size) != 0) {
    std::perror("openpty");
    return 1;
  }
  // The terminal's side: take everything, as a fast terminal would.
  std::atomic<bool> done{false};
  std::atomic<unsigned long long> received{0};
  std::thread reader([&] {
    char buffer[1 << 16];
    for (;;) {
      pollfd ready{master, POLLIN, 0};
      if (::poll(&ready, 1, 50) > 0) {
        const ssize_t n = ::read(master, buffer, sizeof buffer);
        if (n <= 0) break;
        received += static_cast<unsigned long long>(n);
      } else if (done) {
        break;
      }
    }
  });

  char line[96];
  auto print_all = [&](services::Screen& target, services::Frontend* frontend) {
    const auto start = std::chrono::steady_clock::now();
    for (long n = 1; n <= lines; ++n) {
      std::snprintf(line, sizeof line,
                    "Line %ld of the benchmark, printed through the screen model", n);
      target.PrintLine(line);
      if (frontend) (void)frontend->PollKey();
    }
    return std::chrono::steady_clock::now() - start;
  };
  // The screen model alone, for comparison: what the front end adds is the
  // difference.
  services::Screen bare;
  const std::chrono::duration<double> bare_took = print_all(bare, nullptr);

  services::Screen screen;
  {
    terminal::TerminalFrontend frontend(slave, slave);
    std::string error;
    if (!frontend.Start(error)) {
      std::fprintf(stderr, "bench_terminal_print: %s\n", error.c_str());
      return 1;
    }
    frontend.Attach(screen);
    const auto start = std::chrono::steady_clock::now();
    (void)print_all(screen, &frontend);
    frontend.Present(screen, true);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    frontend.Stop();
    const double sent = static_cast<double>(frontend.bytes_sent());
    std::printf("lines printed      %ld\n", lines);
    std::printf("time               %.3f s (%.0f ns a line)\n", took.count(),
                took.count() * 1e9 / lines);
    std::printf("without front end  %.3f s (%.0f ns a line)\n", bare_took.count(),
                bare_took.count() * 1e9 / lines);
    std::printf("frames sent        %llu\n",
                static_cast<unsigned long long>(frontend.frames_sent()));
    std::printf("key polls sent     %llu\n", static_cast<unsigned long long>(frontend.key_polls()));
    std::printf("bytes sent         %.0f (%.3f a line)\n", sent, sent / lines);
  }
  ::close(slave);
  done = true;
  reader.join();
  std::printf("bytes the pty read %llu\n", static_cast<unsigned long long>(received.load()));
  ::close(master);
  return 0;
}
