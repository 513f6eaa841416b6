#pragma once

// Runs ks5x command lines in the process, on host files of a scratch folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "frontend/scripted/temp_folder.h"
#include "tools/ks5x/tool.h"
#include "tools/ks5x/workspace.h"

namespace ks5x_tool_test {

struct ToolResult {
  int status = 0;
  std::string out;
  std::string err;
};

class ToolFixture : public ::testing::Test {
 protected:
  // A host path in the scratch folder.
  std::string Path(const std::string& name) const { return (folder.path() / name).string(); }

  // Writes the lines as a source, each ended with CR LF as the editor saves.
  std::string WriteSource(const std::string& name, const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) text += line + "\r\n";
    WriteBytes(name, text);
    return Path(name);
  }

  void WriteBytes(const std::string& name, const std::string& bytes) {
    ASSERT_TRUE(ks5x_tool::WriteHostFile(Path(name), bytes)) << name;
  }

  std::string ReadBytes(const std::string& name) const {
    return ks5x_tool::ReadHostFile(Path(name)).value_or("(missing)");
  }

  static ToolResult Tool(const std::vector<std::string>& args) {
    std::ostringstream out;
    std::ostringstream err;
    const int status = ks5x_tool::RunTool(args, out, err);
    return {status, out.str(), err.str()};
  }

  scripted::TempFolder folder{"ks5x-test"};
};

}  // namespace ks5x_tool_test
