#pragma once

// A script machine on a fresh installation folder laid out as the boot leaves
// it (host folders, the Halvo folders, the command table), with KS5x sources
// compiled by the compiler and the prompt to run them at.

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/compiler.h"
#include "core/system.h"
#include "execute/interpreter.h"
#include "execute/loader.h"
#include "execute/runner.h"
#include "frontend/scripted/installation.h"
#include "frontend/scripted/scripted_frontend.h"
#include "hlvfs/directories.h"
#include "hlvfs/files.h"
#include "hlvfs/paths.h"
#include "hlvfs/store.h"
#include "ks5x/command_list.h"
#include "ks5x/packed_stream.h"
#include "ks5x/program_format.h"
#include "shell/run_shell.h"
#include "support/virtual_files.h"
#include "wrapper/xmem.h"

namespace execute_test {

// A line typed at the prompt; runs: it starts a program, during whose run
// the keys are pressed, one per pass of the run loop.
struct TypedLine {
  std::string text;
  bool runs = false;
  std::vector<std::string> keys = {};
};

inline TypedLine Runs(std::string text, std::vector<std::string> keys = {}) {
  return {std::move(text), true, std::move(keys)};
}

// What one step left on the screen.
struct Snapshot {
  int process = 0;
  std::string text;  // the screen rows, trailing blanks dropped
};

class MachineFixture : public ::testing::Test {
 protected:
  MachineFixture() : sys(session.host) {
    scripted::PrepareAsBooted(sys);
    hooks = shell::DefaultShellHooks();
    // Every step through the prompt's run loop leaves a snapshot behind.
    hooks.run_step = [this](core::System& s, int process) {
      execute::RunKSCMD(s, process);
      snapshots.push_back({process, session.ScreenText()});
      if (after_step) after_step(process);
      if (s.state.nThreads <= run_floor) TypePending();
    };
  }

  // The extended-memory kit running, as a boot with extended memory leaves it.
  void StartKit() {
    ASSERT_EQ(wrapper::StartXMemKit(sys), 0);
    sys.state.PMode = 1;
  }

  void WriteVFile(std::string_view path, std::string_view bytes) {
    test_support::WriteVFile(sys, path, bytes);
  }

  // The source stored as name and compiled into name + ".ks5", as the user
  // does with "compile name". Lines are joined with CR LF.
  void CompileProgram(std::string_view name, const std::vector<std::string>& lines) {
    std::string source;
    for (const auto& line : lines) source += line + "\r\n";
    WriteVFile(name, source);
    ASSERT_EQ(compiler::CompileScript(sys, name, std::string(name) + ".ks5"), compiler::kCompileOk)
        << source;
  }

  // A program file made by hand: the code section and the constant pool as
  // given, the header filled to match.
  void WriteProgram(std::string_view name, std::string_view code, std::string_view pool,
                    std::int16_t var_count = 4) {
    ks5x::ProgramHeader header;
    header.version = {'5', '1'};
    header.var_count = var_count;
    header.code_length = static_cast<std::int32_t>(code.size());
    header.location_count = 1;
    header.body_length = static_cast<std::int32_t>(code.size() + pool.size());
    header.constant_count = 1;
    const std::string body = std::string(code) + std::string(pool);
    WriteVFile(name, ks5x::EncodeProgramHeader(header) + ks5x::LzwPack(body));
  }

  // The bytes of the virtual file at name.
  std::string ProgramBytes(std::string_view name) {
    return test_support::ReadVFile(sys, name).value_or("");
  }

  // Loads name (a compiled program in the current directory) directly.
  void Load(std::string_view name) {
    execute::LoadProgram(sys, hlvfs::HexId(hlvfs::FindEntry(sys, name, hlvfs::kFileKind)));
  }

  // The lines typed at the interactive prompt, then "exit". A line that
  // runs a program is typed with the keys pressed while it runs; the user
  // types the line after it only once the run has ended (the run loop's polls
  // would take keys typed ahead).
  void Type(const std::vector<TypedLine>& lines) {
    pending.assign(lines.begin(), lines.end());
    pending.push_back({"exit"});
    TypeNextLine();
    shell::RunShell(sys, "", hooks);
  }

  // Types the pending lines up to and including the next one that runs a
  // program.
  void TypeNextLine() {
    while (!pending.empty()) {
      const TypedLine line = pending.front();
      pending.erase(pending.begin());
      session.frontend.TypeLine(line.text);
      for (const auto& key : line.keys) session.frontend.Key(key);
      if (line.runs) {
        // The run lasts until the count of programs is back where it was.
        run_floor = sys.state.nThreads;
        return;
      }
    }
  }

  // After the last step of a run: the run loop polls once more (it reads no
  // key), then the user types the next line.
  void TypePending() {
    if (pending.empty()) return;
    session.frontend.Key("");
    TypeNextLine();
  }

  // Steps process 1 until no program is loaded, at most limit steps.
  int RunAlone(int limit = 10000) {
    int steps = 0;
    while (sys.state.nThreads > 0 && steps < limit) {
      execute::RunKSCMD(sys, 1);
      ++steps;
    }
    return steps;
  }

  // The command number of the record program process fetches next.
  int NextCommand(int process = 1) {
    const auto& record = sys.processes[static_cast<std::size_t>(process - 1)];
    const std::string byte =
        wrapper::ReadXMem(sys, record.ks5, record.curloc + record.BufferLoc - 1, 1);
    return byte.empty() ? -1 : static_cast<std::uint8_t>(byte[0]);
  }

  // Compiles and loads lines as the only program and steps it up to its
  // "end" record, so that its variables can still be read.
  void RunToEnd(const std::vector<std::string>& lines, int limit = 10000) {
    CompileProgram("prog", lines);
    Load("prog.ks5");
    ASSERT_EQ(sys.state.nThreads, 1) << "the program did not load";
    for (int steps = 0; NextCommand() != kEndCommand && sys.state.nThreads > 0; ++steps) {
      ASSERT_LT(steps, limit) << "the program does not reach its end";
      execute::RunKSCMD(sys, 1);
    }
  }
  static constexpr int kEndCommand = 63;

  // Whether the host file exists, its name as the host stores it.
  bool HostExistsUpper(std::string_view relative) const {
    return test_support::HostBytes(sys, relative).has_value();
  }

  // One program's lines and what variable 0 holds when it has ended.
  struct Case {
    std::vector<std::string> lines;
    std::string r;
  };
  // Runs each case's program to its end and checks variable 0, with the
  // program's blocks in swap files and then in extended memory: the machine
  // reads and writes the two by different paths.
  void Check(const std::vector<Case>& cases) {
    for (const bool kit : {false, true}) {
      if (kit) StartKit();
      for (const Case& c : cases) {
        std::string source;
        for (const auto& line : c.lines) source += line + " | ";
        RunToEnd(c.lines);
        EXPECT_EQ(Variable(0), c.r) << source << (kit ? " (extended memory)" : " (swap files)");
        while (sys.state.nThreads > 0) execute::CallEndKS(sys, 1);
      }
      if (kit) {
        wrapper::ShutdownXMemKit(sys);
        sys.state.PMode = 0;
      }
    }
  }

  std::string Variable(int number, int process = 1) {
    return execute::GetValue(sys, static_cast<std::int16_t>(number), process);
  }

  static std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
  }

  std::vector<std::string> ScreenLines() { return LinesOf(session.ScreenText()); }

  scripted::Session session;
  core::System sys;
  shell::ShellHooks hooks;
  std::vector<Snapshot> snapshots;
  std::vector<TypedLine> pending;
  int run_floor = 0;
  std::function<void(int process)> after_step;
};

}  // namespace execute_test
