// The program itself, as an installer runs it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>

#include "tool_fixture.h"

namespace hlvfs_tool_test {
namespace {

// Single quotes make the shell take each character literally, spaces and $ included. A quote
// inside the text can't be escaped there, so it closes the string, adds an escaped quote and opens
// a new one: it's becomes 'it'\''s'.
std::string Quote(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out.push_back(c);
    }
  }
  return out + "'";
}

class RoundTrip : public ToolTest {
 public:
  // Runs the program with -C on the installation folder; stdout goes to a
  // host file that the result carries.
  Result Program(const std::string& arguments) {
    const fs::path out = session.root / "stdout.bin";
    const fs::path err = session.root / "stderr.txt";
    const std::string command = Quote(std::string(HALVO_BIN_DIR) + "/hlvfs") + " -C " +
                                Quote(session.root.string()) + " " + arguments + " >" +
                                Quote(out.string()) + " 2>" + Quote(err.string());
    // The command goes through a shell, which carries out the redirections. The call returns when
    // the program has ended, so both output files are complete before they are read.
    const int raw = std::system(command.c_str());
    Result result;
    // The raw value is a wait status, not an exit code. An end without a normal exit gives -1,
    // which matches no step.
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    result.out = ReadFile(out);
    result.err = ReadFile(err);
    return result;
  }
};

TEST_F(RoundTrip, BinaryFileInAndOutThenTheTreeAway) {
  const fs::path original = session.root / "every-byte.bin";
  WriteFile(original, AllBytes());
  const fs::path back = session.root / "back.bin";
  struct Step {
    std::string arguments;
    int status;
    std::string out;
  };
  // The order matters: each step is a process of its own and finds what earlier steps left in the
  // installation folder.
  const Step steps[] = {
      {"mkdir /docs", 0, ""},
      {"mkdir /docs/bin", 0, ""},
      {"put " + Quote(original.string()) + " /docs/bin/data.bin", 0, ""},
      {"ls /", 0, "docs/\n"},
      {"ls /docs", 0, "bin/\n"},
      {"ls /docs/bin", 0, "data.bin\n"},
      {"get /docs/bin/data.bin " + Quote(back.string()), 0, ""},
      {"cat /docs/bin/data.bin", 0, AllBytes()},
      {"check", 0, ""},
      {"rmdir /docs", 0, ""},
      {"ls", 0, ""},
      {"check", 0, ""},
      {"ls /docs", 1, ""},
  };
  for (const auto& step : steps) {
    const Result result = Program(step.arguments);
    EXPECT_EQ(result.status, step.status) << step.arguments << ": " << result.err;
    EXPECT_EQ(result.out, step.out) << step.arguments;
    // A get to a host file prints nothing, so its bytes are compared here as well.
    if (step.arguments.starts_with("get")) {
      EXPECT_EQ(ReadFile(back), AllBytes());
    }
  }
  // Only the two lists are left in the store, and no scratch folder.
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(Host("HLVFS"))) {
    left.push_back(entry.path().filename().string());
  }
  // Directory iteration has no fixed order.
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"DIRLIST.HFD", "FILELIST.HFF"}));
  EXPECT_FALSE(fs::exists(Host("TEMP")));
}

}  // namespace
}  // namespace hlvfs_tool_test
