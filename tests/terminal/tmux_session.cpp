/*
 * Runs a shell inside a tmux server of its own and lets a test type into it, read its screen and
 * wait for text. Each request to tmux is a separate process run to its end, whose output and exit
 * status come back to the caller. The socket path ties these requests to the same server, and the
 * session name "test" picks the pane. Waiting means capturing the screen again and again until the
 * text is there, or gone, or the deadline has passed.
 */
#include "tmux_session.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace terminal_test {

// Blocks until the program ends, with no time limit. If the pipe or the start fails, the result
// comes back just as it was constructed.
ProgramResult RunProgram(const std::vector<std::string>& argv) {
  ProgramResult result;
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return result;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Both streams go into the same pipe, so the program's error messages are part of the output
  // text.
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDERR_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_fds[1]);
  if (spawned != 0) {
    ::close(pipe_fds[0]);
    return result;
  }
  // Read until the program has ended, not until the pipe closes: a tmux
  // server started by the program keeps its end open.
  ::fcntl(pipe_fds[0], F_SETFL, O_NONBLOCK);
  char buffer[4096];
  int status = 0;
  bool ended = false;
  for (;;) {
    ssize_t n = 0;
    // Emptying the pipe in each pass also keeps the program from blocking on a full one. End of
    // file and "no data yet" both just leave this inner loop.
    while ((n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0)
      result.output.append(buffer, static_cast<std::size_t>(n));
    if (ended) break;
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      ended = true;  // one more read for what it wrote last
      continue;
    }
    // Wakes up when data comes, but after 20 ms at the latest, so the end of a silent program is
    // noticed too.
    pollfd ready{pipe_fds[0], POLLIN, 0};
    ::poll(&ready, 1, 20);
  }
  ::close(pipe_fds[0]);
  // Death by a signal is reported as shells do it: signal 9 gives 137.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

// Returns the first match in the order /proc lists them, or 0 if there is none. A process that
// ends during the scan leaves no line to read and is passed over.
int FirstChildOf(int parent) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    // pid (command) state ppid ...; the command may hold blanks and brackets.
    const auto close = line.rfind(')');
    if (close == std::string::npos) continue;
    // For "12 (a) b) S 7" the text after the last bracket is " S 7": state S, parent 7.
    std::istringstream fields(line.substr(close + 1));
    std::string state;
    int ppid = 0;
    if (fields >> state >> ppid && ppid == parent) return std::stoi(name);
  }
  return 0;
}

TmuxSession::TmuxSession(const std::filesystem::path& directory, int width, int height)
    : socket_(directory / "tmux.socket") {
  // A plain shell with a fixed prompt, in the given folder.
  const ProgramResult result =
      Tmux({"new-session", "-d", "-s", "test", "-x", std::to_string(width), "-y",
            std::to_string(height), "-c", directory.string(), "env PS1='$ ' ENV= sh"});
  // Stays false if tmux could not start the session, and the destructor then has no server to end.
  started_ = result.status == 0;
  if (started_) (void)WaitFor("$", std::chrono::seconds(5));
}

TmuxSession::~TmuxSession() {
  if (started_) (void)Tmux({"kill-server"});
}

ProgramResult TmuxSession::Tmux(std::vector<std::string> arguments) {
  // The separate socket keeps kill-server away from other tmux servers, and /dev/null keeps the
  // user's tmux settings out.
  std::vector<std::string> argv = {"tmux", "-S", socket_.string(), "-f", "/dev/null"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return RunProgram(argv);
}

// With -l the text goes in literally: "Enter" arrives as five letters here, but as the key through
// Press.
void TmuxSession::Type(std::string_view text) {
  (void)Tmux({"send-keys", "-t", "test", "-l", std::string(text)});
}

void TmuxSession::Press(std::string_view key_name) {
  (void)Tmux({"send-keys", "-t", "test", std::string(key_name)});
}

std::string TmuxSession::Capture(bool colours) {
  std::vector<std::string> arguments = {"capture-pane", "-p", "-t", "test"};
  if (colours) arguments.push_back("-e");
  return Tmux(arguments).output;
}

bool TmuxSession::WaitFor(std::string_view text, std::chrono::milliseconds timeout) {
  return WaitForAny({std::string(text)}, timeout) == 0;
}

// Texts are tried in list order, so the lowest index wins if several are shown. The screen is read
// before the clock, so even a timeout of zero gives one look.
int TmuxSession::WaitForAny(const std::vector<std::string>& texts,
                            std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    const std::string screen = Capture();
    for (std::size_t i = 0; i < texts.size(); ++i) {
      if (screen.find(texts[i]) != std::string::npos) return static_cast<int>(i);
    }
    if (std::chrono::steady_clock::now() >= deadline) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

// A text that has not appeared yet counts as gone, so wait for it to show first.
bool TmuxSession::WaitForGone(std::string_view text, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (Capture().find(text) != std::string::npos) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

std::string TmuxSession::Query(std::string_view format) {
  std::string output = Tmux({"display-message", "-p", "-t", "test", std::string(format)}).output;
  while (!output.empty() && output.back() == '\n') output.pop_back();
  return output;
}

void TmuxSession::Resize(int width, int height) {
  (void)Tmux(
      {"resize-window", "-t", "test", "-x", std::to_string(width), "-y", std::to_string(height)});
}

}  // namespace terminal_test
