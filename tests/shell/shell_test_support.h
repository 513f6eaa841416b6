#pragma once

// A shell on a fresh installation folder, laid out as the boot leaves it:
// the host folders, the Halvo folders, the command table.

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/system.h"
#include "frontend/scripted/installation.h"
#include "frontend/scripted/scripted_frontend.h"
#include "hlvfs/directories.h"
#include "hlvfs/files.h"
#include "hlvfs/paths.h"
#include "hlvfs/store.h"
#include "ks5x/command_list.h"
#include "shell/run_shell.h"
#include "support/virtual_files.h"

namespace shell_test {

class ShellFixture : public ::testing::Test {
 protected:
  ShellFixture() : sys(session.host) { scripted::PrepareAsBooted(sys); }

  // One line as typed at a prompt of its own (a command call).
  void Run(std::string_view command) { shell::RunShell(sys, command, hooks); }

  // The lines typed, then the interactive prompt until exit.
  void RunInteractive(const std::vector<std::string>& lines) {
    for (const auto& line : lines) session.frontend.TypeLine(line);
    shell::RunShell(sys, "", hooks);
  }

  void WriteVFile(std::string_view path, std::string_view bytes) {
    test_support::WriteVFile(sys, path, bytes);
  }
  std::optional<std::string> ReadVFile(std::string_view path) {
    return test_support::ReadVFile(sys, path);
  }
  bool DirExists(std::string_view path) { return test_support::DirExists(sys, path); }
  std::string HostBytes(std::string_view relative) {
    return test_support::HostBytes(sys, relative).value_or("");
  }

  // The screen rows that are not blank, trailing blanks dropped, with what
  // scrolled off in front.
  std::vector<std::string> Lines() {
    std::vector<std::string> lines;
    std::istringstream all(session.AllText());
    for (std::string line; std::getline(all, line);) lines.push_back(line);
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
  }

  // The row holding text (first from the top), 0 when none does.
  int RowOf(std::string_view text) {
    for (int row = 1; row <= sys.screen().rows(); ++row) {
      if (sys.screen().RowText(row).find(text) != std::string::npos) return row;
    }
    return 0;
  }

  // The foreground colour the first character of text was printed in.
  int ColourOf(std::string_view text) {
    for (int row = 1; row <= sys.screen().rows(); ++row) {
      const auto at = sys.screen().RowText(row).find(text);
      if (at != std::string::npos) {
        return sys.screen().cell(row, static_cast<int>(at) + 1).attr & 0x0F;
      }
    }
    return -1;
  }

  scripted::Session session;
  core::System sys;
  shell::ShellHooks hooks = shell::DefaultShellHooks();
};

}  // namespace shell_test
