#pragma once

// Runs a program of the build as a user would start it: in a folder, with an
// environment of its own, its output kept.

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

extern char** environ;

namespace window_test {

// The test's own environment with these changes (an empty value removes
// the variable).
inline std::vector<std::string> EnvironmentWith(const std::map<std::string, std::string>& changes) {
  std::vector<std::string> result;
  for (char** entry = environ; *entry; ++entry) {
    const std::string text = *entry;
    const std::string name = text.substr(0, text.find('='));
    if (!changes.count(name)) result.push_back(text);
  }
  for (const auto& [name, value] : changes) {
    if (!value.empty()) result.push_back(name + "=" + value);
  }
  return result;
}

struct Started {
  pid_t pid = -1;
  std::filesystem::path out;
  std::filesystem::path err;
};

// Starts program with arguments in folder; stdin reads nothing, stdout and
// stderr go to files in scratch.
inline Started Start(const std::string& program, const std::vector<std::string>& arguments,
                     const std::filesystem::path& folder,
                     const std::vector<std::string>& environment,
                     const std::filesystem::path& scratch) {
  Started started{-1, scratch / "stdout.txt", scratch / "stderr.txt"};
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (const std::string& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
  envp.push_back(nullptr);
  const std::string out = started.out.string(), err = started.err.string(), cwd = folder.string();
  started.pid = ::fork();
  if (started.pid == 0) {
    if (::chdir(cwd.c_str()) != 0) ::_exit(127);
    std::freopen("/dev/null", "r", stdin);
    std::freopen(out.c_str(), "w", stdout);
    std::freopen(err.c_str(), "w", stderr);
    ::execve(program.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  return started;
}

// The exit status, or -1 when the program did not end within the seconds
// (it is then killed).
inline int WaitFor(pid_t pid, double seconds) {
  const int tries = static_cast<int>(seconds * 100);
  for (int i = 0; i < tries; ++i) {
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid)
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    ::usleep(10'000);
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  return -1;
}

inline std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace window_test
