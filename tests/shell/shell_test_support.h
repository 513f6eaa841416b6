#pragma once

// A shell on a fresh installation folder, laid out as the boot leaves it:
// the host folders, the Halvo folders, the command table.

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "compiler/command_table.h"
#include "core/system.h"
#include "frontend/scripted/scripted_frontend.h"
#include "hlvfs/directories.h"
#include "hlvfs/files.h"
#include "hlvfs/paths.h"
#include "hlvfs/store.h"
#include "shell/run_shell.h"

namespace shell_test {

class ShellFixture : public ::testing::Test {
 protected:
  ShellFixture() : sys(session.host) {
    for (const char* folder : {"ARR", "HLVFS", "TEMP"}) sys.files().MakeFolder(folder);
    for (const char* dir : {"Halvo", "Halvo/system", "Halvo/temp"}) hlvfs::MakeDir(sys, dir);
    compiler::LoadCommandTable(sys.commands);
  }

  // One line as typed at a prompt of its own (a command call).
  void Run(std::string_view command) { shell::RunShell(sys, command, hooks); }

  // The lines typed, then the interactive prompt until exit.
  void RunInteractive(const std::vector<std::string>& lines) {
    for (const auto& line : lines) session.frontend.TypeLine(line);
    shell::RunShell(sys, "", hooks);
  }

  // A virtual file at path with the bytes as its content.
  void WriteVFile(std::string_view path, std::string_view bytes) {
    hlvfs::NewFile(sys, path);
    const auto handle = hlvfs::OpenVFile(sys, path, hlvfs::kEmptyFirst);
    ASSERT_NE(handle, hlvfs::kFileNotFound) << path;
    (void)hlvfs::AppendVFile(sys, bytes, hlvfs::kNoEndCharacter, handle);
  }

  // The content of the virtual file at path; nothing when there is no such file.
  std::optional<std::string> ReadVFile(std::string_view path) {
    const std::int32_t saved = sys.state.CurDir;
    const std::string leaf = hlvfs::WalkPath(sys, path);
    const std::int32_t id =
        leaf == hlvfs::kDirNotFound ? 0 : hlvfs::FindEntry(sys, leaf, hlvfs::kFileKind);
    sys.state.CurDir = saved;
    if (id == 0) return std::nullopt;
    return HostBytes(hlvfs::ContentPathOf(id));
  }

  bool DirExists(std::string_view path) {
    const std::int32_t saved = sys.state.CurDir;
    const std::string leaf = hlvfs::WalkPath(sys, path);
    const bool found =
        leaf != hlvfs::kDirNotFound && hlvfs::FindEntry(sys, leaf, hlvfs::kDirKind) != 0;
    sys.state.CurDir = saved;
    return found;
  }

  std::string HostBytes(std::string_view relative) {
    std::string upper(relative);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::ifstream in(session.root / upper, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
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
