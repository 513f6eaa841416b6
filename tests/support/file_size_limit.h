#pragma once

// Write failures made for real: a child process whose files may not grow past
// a limit (RLIMIT_FSIZE, with SIGXFSZ ignored so that a write past the limit
// fails with EFBIG instead of killing the process).

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace test_support {

// From now on this process's files may not grow past limit bytes; a write
// past it fails with EFBIG.
inline void LimitFileSize(rlim_t limit) {
  ::signal(SIGXFSZ, SIG_IGN);
  const rlimit cap{limit, limit};
  ::setrlimit(RLIMIT_FSIZE, &cap);
}

// The exit status body gives in a child process; 125 when body threw, 126
// when the child died by a signal.
inline int RunInChild(const std::function<int()>& body) {
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    int status = 125;
    try {
      status = body();
    } catch (...) {
    }
    std::fflush(nullptr);
    ::_exit(status);
  }
  int wait_status = 0;
  if (child < 0 || ::waitpid(child, &wait_status, 0) != child) return -1;
  return WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 126;
}

// The exit status body gives in a child whose files may not grow past limit
// bytes.
inline int RunWithFileSizeLimit(rlim_t limit, const std::function<int()>& body) {
  return RunInChild([&] {
    LimitFileSize(limit);
    return body();
  });
}

}  // namespace test_support
