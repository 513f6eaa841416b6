#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/scripted/temp_folder.h"
#include "services/frontend.h"
#include "services/host.h"

namespace scripted {

// A wait for a key when the script has none left: the run would hang, so it
// ends with the screen in the message.
class ScriptExhausted : public std::runtime_error {
 public:
  explicit ScriptExhausted(const std::string& screen)
      : std::runtime_error("no keys left; the screen was:\n" + screen) {}
};

// The program asked to be replaced by the host executable.
struct ExecRequested {
  std::string host_path;
};

// Named extended keys, as byte 0 and the scan code.
namespace keys {
inline const std::string kUp = std::string("\0H", 2);
inline const std::string kDown = std::string("\0P", 2);
inline const std::string kLeft = std::string("\0K", 2);
inline const std::string kRight = std::string("\0M", 2);
inline const std::string kHome = std::string("\0G", 2);
inline const std::string kEnd = std::string("\0O", 2);
inline const std::string kPgUp = std::string("\0I", 2);
inline const std::string kPgDn = std::string("\0Q", 2);
inline const std::string kIns = std::string("\0R", 2);
inline const std::string kDel = std::string("\0S", 2);
inline const std::string kF1 = std::string("\0;", 2);
inline const std::string kEnter = "\r";
inline const std::string kEsc = "\x1b";
inline const std::string kBackspace = "\b";
inline const std::string kTab = "\t";
}  // namespace keys

// The front end for tests and automation: keys from a list, a virtual clock,
// the screen as text and a transcript of what scrolled off.
class ScriptedFrontend : public services::Frontend {
 public:
  // The virtual clock starts at 10:00:00 on 12-21-2026 unless told otherwise.
  explicit ScriptedFrontend(services::WallTime start = {2026, 12, 21, 36000.0});

  // Queues keys: each character of text is one key.
  void Type(std::string_view text);
  // Queues the characters of line and Enter.
  void TypeLine(std::string_view line);
  // Queues one key text (an extended key such as keys::kUp).
  void Key(std::string key);
  std::size_t keys_left() const { return keys_.size(); }

  // Polls without a key also move the virtual clock by this many seconds, so
  // that a loop waiting on the clock by polling ends.
  void set_poll_tick(double seconds) { poll_tick_ = seconds; }
  // A program polling for keys that will never come would spin for ever: this
  // many polls in a row without a key end the run with ScriptExhausted
  // (0 lets it poll for ever).
  void set_idle_poll_limit(std::uint64_t polls) { idle_poll_limit_ = polls; }

  // Attaches to the screen of a host: keeps the transcript.
  void Attach(services::Screen& screen);

  std::string PollKey() override;
  std::string WaitKey() override;
  void Present(const services::Screen& screen, bool force) override;
  services::WallTime Now() override { return now_; }
  void Sleep(double seconds) override;
  bool Exec(const std::string& host_path) override;

  // The screen as lines of text, trailing blanks dropped.
  [[nodiscard]] static std::string ScreenText(const services::Screen& screen);
  // The lines that scrolled off the top, oldest first, trailing blanks dropped.
  const std::vector<std::string>& transcript() const { return transcript_; }
  // Everything shown: the transcript followed by the screen.
  [[nodiscard]] std::string AllText(const services::Screen& screen) const;
  // Writes the attached screen as a PNG: text mode in 8 x 16 cells, the
  // graphics modes at their own size. Throws when it cannot.
  void WritePng(const std::filesystem::path& path) const;
  int presents() const { return presents_; }
  double slept() const { return slept_; }

 private:
  // The oldest waiting key, taken from the queue.
  [[gnu::noinline]] std::string TakeKey();
  // The keys have run out while the run waits for one: ScriptExhausted.
  [[noreturn, gnu::noinline]] void Exhausted() const;

  std::deque<std::string> keys_;
  services::WallTime now_;
  double poll_tick_ = 0.001;
  std::uint64_t idle_poll_limit_ = 2'000'000;
  std::uint64_t idle_polls_ = 0;
  double slept_ = 0;
  const services::Screen* screen_ = nullptr;
  std::vector<std::string> transcript_;
  int presents_ = 0;
};

// A fresh installation folder with a host on the scripted front end, removed
// again at the end.
class Session {
 public:
  explicit Session(services::Machine machine = {640, 7168});
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // The whole program, as BIN/HALVO runs it.
  [[nodiscard]] int Run();
  std::string ScreenText() const { return ScriptedFrontend::ScreenText(host.screen); }
  std::string AllText() const { return frontend.AllText(host.screen); }
  bool HostExists(const std::string& relative) const;

  // The installation folder, removed when the session ends.
  TempFolder folder;
  const std::filesystem::path& root = folder.path();
  ScriptedFrontend frontend;
  services::Host host;
};

}  // namespace scripted
