/*
 * Runs the program from a queue of keys and a virtual clock, so that sleeping takes no real time.
 * Keys join at the back of the queue and are taken from the front by polls and waits; once it is
 * empty, a wait throws at once, while a poll moves the clock and throws only past the idle limit.
 * Rows reach the transcript through a hook that Attach sets, so text scrolled off earlier is not
 * in it.
 */
#include "frontend/scripted/scripted_frontend.h"

#include <cstdlib>
#include <system_error>

#include "boot/startup.h"
#include "services/screenshot.h"

namespace scripted {

namespace {

constexpr double kSecondsPerDay = 86400.0;

std::string TrimRight(std::string text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.pop_back();
  return text;
}

}  // namespace

ScriptedFrontend::ScriptedFrontend(services::WallTime start) : now_(start) {}

void ScriptedFrontend::Type(std::string_view text) {
  // Each byte becomes its own key, so a two-byte extended key has to go through Key instead.
  for (const char c : text) keys_.emplace_back(1, c);
}

void ScriptedFrontend::TypeLine(std::string_view line) {
  Type(line);
  keys_.push_back(keys::kEnter);
}

void ScriptedFrontend::Key(std::string key) {
  keys_.push_back(std::move(key));
}

void ScriptedFrontend::Attach(services::Screen& screen) {
  screen_ = &screen;
  // The hook captures this, so the front end must stay at its address for as long as the screen
  // may scroll.
  screen.set_scroll_hook(
      [this](std::string_view row) { transcript_.push_back(TrimRight(std::string(row))); });
}

// A program that runs without keys polls on every pass of the run loop: the
// idle poll keeps to the clock's tick, and taking a key or giving up is
// done out of line.
std::string ScriptedFrontend::PollKey() {
  if (!keys_.empty()) return TakeKey();
  // The count rises before the test: a limit of 3 lets three idle polls pass and the fourth
  // throws.
  if (idle_poll_limit_ != 0 && ++idle_polls_ > idle_poll_limit_) Exhausted();
  Sleep(poll_tick_);
  return {};
}

std::string ScriptedFrontend::TakeKey() {
  idle_polls_ = 0;
  std::string key = std::move(keys_.front());
  keys_.pop_front();
  return key;
}

void ScriptedFrontend::Exhausted() const {
  throw ScriptExhausted(screen_ ? ScreenText(*screen_) : std::string("(no screen)"));
}

std::string ScriptedFrontend::WaitKey() {
  if (keys_.empty())
    throw ScriptExhausted(screen_ ? ScreenText(*screen_) : std::string("(no screen)"));
  std::string key = std::move(keys_.front());
  keys_.pop_front();
  return key;
}

void ScriptedFrontend::Present(const services::Screen&, bool) {
  ++presents_;
}

void ScriptedFrontend::Sleep(double seconds) {
  if (seconds <= 0) return;
  slept_ += seconds;
  now_.seconds += seconds;
  // A long sleep can cross several midnights: 36000 plus 180000 seconds gives two more days and
  // 43200 seconds.
  while (now_.seconds >= kSecondsPerDay) {
    now_.seconds -= kSecondsPerDay;
    ++now_.day;  // the virtual calendar is simple: days only grow
  }
}

bool ScriptedFrontend::Exec(const std::string& host_path) {
  // Leaves by exception, so the program never resumes after the call and the catcher gets the
  // path.
  throw ExecRequested{host_path};
}

std::string ScriptedFrontend::ScreenText(const services::Screen& screen) {
  std::string text;
  for (int row = 1; row <= screen.rows(); ++row) {
    text += TrimRight(screen.RowText(row));
    text += '\n';
  }
  return text;
}

std::string ScriptedFrontend::AllText(const services::Screen& screen) const {
  std::string text;
  for (const auto& line : transcript_) text += line + '\n';
  return text + ScreenText(screen);
}

void ScriptedFrontend::WritePng(const std::filesystem::path& path) const {
  if (!screen_) throw std::runtime_error("no screen is attached");
  if (!services::WritePng(services::RenderRgba(*screen_), path)) {
    throw std::runtime_error("cannot write " + path.string());
  }
}

// ---------------------------------------------------------------------------

Session::Session(services::Machine machine) : host(frontend, root, machine) {
  frontend.Attach(host.screen);
}

int Session::Run() {
  return boot::RunHalvo(host);
}

bool Session::HostExists(const std::string& relative) const {
  std::error_code ec;
  // With the error code overload, a failed lookup gives false instead of throwing.
  return std::filesystem::exists(root / relative, ec);
}

}  // namespace scripted
