// The boot, from the first line of the banner to the prompt, as a first
// start (the root user is made) and as a later start (a login), on the
// scripted front end and on the terminal front end: the real time it takes
// beyond its fixed waits (the banner's 15 s and the boot screen's pauses,
// which the scripted front end's virtual clock counts as it passes them).
//
//   bench_boot [scripted|terminal|tty|all [rounds]]
//
// "terminal" runs on a pseudo-terminal whose other side takes everything, as
// a fast terminal would; "tty" on the terminal the bench runs in (run it in
// tmux: its screen shows the boot); "all" (the default) is scripted and
// terminal. The login keys are typed by the bench.

#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "boot/startup.h"
#include "core/system.h"
#include "frontend/scripted/boot_keys.h"
#include "frontend/scripted/scripted_frontend.h"
#include "frontend/terminal/terminal_frontend.h"
#include "hlvfs/directories.h"
#include "hlvfs/files.h"
#include "services/host.h"

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kPrompt = "[username@host /]# ";
constexpr const char* kPictures[] = {"Bootup.bmp", "Keyboard.bmp", "Sundial.bmp",
                                     "RAM.bmp",    "Gear.bmp",     "Fail.bmp"};

// An installation as scripts/make-root lays it out, without the program: the
// boot pictures drawn by their generator, placed in the virtual folder Halvo.
void PlacePictures(const fs::path& root) {
  const fs::path bin = fs::read_symlink("/proc/self/exe").parent_path();
  const fs::path drawn = root / "DRAWN";
  fs::create_directories(drawn);
  const std::string command = (bin / "boot-pictures").string() + " " + drawn.string();
  if (std::system(command.c_str()) != 0) {
    std::fprintf(stderr, "bench_boot: %s failed\n", command.c_str());
    std::exit(1);
  }
  scripted::ScriptedFrontend frontend;
  services::Host host(frontend, root);
  core::System sys(host);
  sys.files().MakeFolder("HLVFS");
  hlvfs::MakeDir(sys, "Halvo");
  for (const std::string name : kPictures) {
    // The host side keeps its names in upper case.
    std::string upper = name;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    fs::rename(drawn / name, drawn / upper);
    hlvfs::ImportHostFile(sys, "DRAWN/" + name, ".../Halvo/" + name);
  }
  fs::remove_all(drawn);
}

// A fresh installation folder, a copy of the one with the pictures.
class Installation {
 public:
  explicit Installation(const fs::path& model) {
    fs::copy(model, folder_.path(), fs::copy_options::recursive);
  }
  const fs::path& root() const { return folder_.path(); }

 private:
  scripted::TempFolder folder_;
};

// The prompt is up and waits for its first key: the boot is over.
struct AtPrompt {};

// Stands between the system and a front end: types the login keys, and ends
// the run when the prompt waits for a key.
class BootFrontend final : public services::Frontend {
 public:
  BootFrontend(services::Frontend& inner, std::string keys) : inner_(inner) {
    for (const char c : keys) keys_.emplace_back(1, c);
  }
  void Watch(const services::Screen& screen) { screen_ = &screen; }

  std::string PollKey() override {
    if (!keys_.empty()) return Take();
    return inner_.PollKey();
  }
  std::string WaitKey() override {
    if (!keys_.empty()) return Take();
    if (screen_ && screen_->RowText(screen_->row()).starts_with(kPrompt)) {
      if (timeline_ && last_sleep_end_) {
        std::fprintf(
            stderr, "  %.3f s from the last wait to the prompt\n",
            std::chrono::duration<double>(std::chrono::steady_clock::now() - *last_sleep_end_)
                .count());
      }
      throw AtPrompt{};
    }
    return inner_.WaitKey();
  }
  void Present(const services::Screen& screen, bool force) override {
    inner_.Present(screen, force);
  }
  services::WallTime Now() override { return inner_.Now(); }
  void Sleep(double seconds) override {
    const auto start = std::chrono::steady_clock::now();
    if (timeline_ && !last_sleep_end_)
      std::fprintf(stderr, "  %.3f s before the first wait\n",
                   std::chrono::duration<double>(start - begun_).count());
    if (timeline_ && last_sleep_end_ &&
        std::chrono::duration<double>(start - *last_sleep_end_).count() >= 0.001) {
      std::fprintf(stderr, "  %.3f s of work before a wait of %.3f s\n",
                   std::chrono::duration<double>(start - *last_sleep_end_).count(), seconds);
    }
    inner_.Sleep(seconds);
    last_sleep_end_ = std::chrono::steady_clock::now();
    const double over = std::chrono::duration<double>(*last_sleep_end_ - start).count() - seconds;
    if (timeline_ && over > 0.001) std::fprintf(stderr, "  the wait took %.3f s longer\n", over);
  }
  bool Exec(const std::string& host_path) override { return inner_.Exec(host_path); }

 private:
  std::string Take() {
    std::string key = std::move(keys_.front());
    keys_.pop_front();
    return key;
  }

  services::Frontend& inner_;
  const services::Screen* screen_ = nullptr;
  std::deque<std::string> keys_;
  // BENCH_BOOT_TIMELINE set: the work between the waits, on standard error.
  bool timeline_ = std::getenv("BENCH_BOOT_TIMELINE") != nullptr;
  std::optional<std::chrono::steady_clock::time_point> last_sleep_end_;
  std::chrono::steady_clock::time_point begun_ = std::chrono::steady_clock::now();
};

struct BootTime {
  double seconds = 0;      // real time to the prompt
  double fixed_waits = 0;  // the waits the boot makes on purpose
  // On the scripted front end's virtual clock the waits take no real time.
  bool waits_are_real = true;
};

// One boot on a front end in an installation folder; the folder keeps its
// users for the next boot.
BootTime Boot(services::Frontend& frontend, const std::filesystem::path& root, std::string keys,
              double fixed_waits) {
  BootFrontend boot(frontend, std::move(keys));
  services::Host host(boot, root, services::Machine{640, 7168});
  boot.Watch(host.screen);
  if (auto* terminal_frontend = dynamic_cast<terminal::TerminalFrontend*>(&frontend)) {
    terminal_frontend->Attach(host.screen);
  }
  if (auto* scripted_frontend = dynamic_cast<scripted::ScriptedFrontend*>(&frontend)) {
    scripted_frontend->Attach(host.screen);
  }
  const auto start = std::chrono::steady_clock::now();
  if (std::getenv("BENCH_BOOT_TIMELINE")) std::fprintf(stderr, "boot\n");
  try {
    (void)boot::RunHalvo(host);
    std::fprintf(stderr, "bench_boot: the run ended before the prompt\n");
    std::exit(1);
  } catch (const AtPrompt&) {
  }
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  return {took.count(), fixed_waits};
}

std::string FirstKeys() {
  return scripted::FirstBootKeys();
}
std::string LaterKeys() {
  return scripted::LoginKeys();
}

// The scripted boots, which also give the fixed waits: the virtual time that
// passed.
struct ScriptedBoots {
  std::vector<BootTime> first, later;
};

ScriptedBoots RunScripted(int rounds, const fs::path& model) {
  ScriptedBoots boots;
  for (int round = 0; round < rounds; ++round) {
    const Installation folder(model);
    {
      scripted::ScriptedFrontend frontend;
      BootTime time = Boot(frontend, folder.root(), FirstKeys(), 0);
      time.fixed_waits = frontend.slept();
      time.waits_are_real = false;
      boots.first.push_back(time);
    }
    {
      scripted::ScriptedFrontend frontend;
      BootTime time = Boot(frontend, folder.root(), LaterKeys(), 0);
      time.fixed_waits = frontend.slept();
      time.waits_are_real = false;
      boots.later.push_back(time);
    }
  }
  return boots;
}

// A pseudo-terminal whose other side reads everything.
class Pty {
 public:
  Pty() {
    winsize size{};
    size.ws_col = 100;
    size.ws_row = 30;
    size.ws_xpixel = 800;
    size.ws_ypixel = 480;
    if (::openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) {
      std::perror("openpty");
      std::exit(1);
    }
    reader_ = std::thread([this] {
      char buffer[1 << 16];
      for (;;) {
        pollfd ready{master_, POLLIN, 0};
        if (::poll(&ready, 1, 50) > 0) {
          if (::read(master_, buffer, sizeof buffer) <= 0) break;
        } else if (done_) {
          break;
        }
      }
    });
  }
  ~Pty() {
    done_ = true;
    reader_.join();
    ::close(slave_);
    ::close(master_);
  }
  int slave() const { return slave_; }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::atomic<bool> done_{false};
  std::thread reader_;
};

std::vector<BootTime> RunTerminal(int rounds, bool tty, const fs::path& model,
                                  const ScriptedBoots& scripted, std::vector<BootTime>& later) {
  std::vector<BootTime> first;
  for (int round = 0; round < rounds; ++round) {
    const Installation folder(model);
    for (int kind = 0; kind < 2; ++kind) {
      std::unique_ptr<Pty> pty;
      if (!tty) pty = std::make_unique<Pty>();
      terminal::TerminalFrontend frontend(tty ? 0 : pty->slave(), tty ? 1 : pty->slave());
      std::string error;
      if (!frontend.Start(error)) {
        std::fprintf(stderr, "bench_boot: %s\n", error.c_str());
        std::exit(1);
      }
      const bool first_boot = kind == 0;
      const double fixed =
          first_boot ? scripted.first.front().fixed_waits : scripted.later.front().fixed_waits;
      BootTime time = Boot(frontend, folder.root(), first_boot ? FirstKeys() : LaterKeys(), fixed);
      frontend.Stop();
      (first_boot ? first : later).push_back(time);
    }
  }
  return first;
}

void Report(const char* what, const std::vector<BootTime>& boots) {
  if (boots.empty()) return;
  std::vector<double> beyond;
  for (const BootTime& boot : boots) {
    beyond.push_back(boot.waits_are_real ? boot.seconds - boot.fixed_waits : boot.seconds);
  }
  std::sort(beyond.begin(), beyond.end());
  std::printf("%-28s fixed waits %6.2f s   beyond them: best %.3f s, median %.3f s (%zu boots)\n",
              what, boots.front().fixed_waits, beyond.front(), beyond[beyond.size() / 2],
              beyond.size());
}

}  // namespace

int main(int argc, char** argv) {
  const std::string which = argc > 1 ? argv[1] : "all";
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 0;
  if (!std::getenv("TERM")) ::setenv("TERM", "xterm-256color", 1);
  if (which != "all" && which != "scripted" && which != "terminal" && which != "tty") {
    std::fprintf(stderr, "usage: bench_boot [scripted|terminal|tty|all [rounds]]\n");
    return 2;
  }
  const scripted::TempFolder model;
  PlacePictures(model.path());
  const ScriptedBoots scripted =
      RunScripted(rounds > 0 && which == "scripted" ? rounds : 5, model.path());
  std::vector<BootTime> terminal_first, terminal_later;
  if (which == "terminal" || which == "tty" || which == "all") {
    terminal_first = RunTerminal(rounds > 0 ? rounds : 2, which == "tty", model.path(), scripted,
                                 terminal_later);
  }
  if (which == "scripted" || which == "all") {
    Report("scripted, first start", scripted.first);
    Report("scripted, later start", scripted.later);
  }
  const char* where = which == "tty" ? "this terminal" : "pseudo-terminal";
  std::string first_name = std::string(where) + ", first start";
  std::string later_name = std::string(where) + ", later start";
  Report(first_name.c_str(), terminal_first);
  Report(later_name.c_str(), terminal_later);
  return 0;
}
