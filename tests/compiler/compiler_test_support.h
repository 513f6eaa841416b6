#pragma once

// A compiler on a fresh installation folder laid out as the boot leaves it:
// the host folders, the Halvo folder for the report, the command table.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/compiler.h"
#include "core/system.h"
#include "frontend/scripted/installation.h"
#include "frontend/scripted/scripted_frontend.h"
#include "hlvfs/directories.h"
#include "hlvfs/files.h"
#include "hlvfs/paths.h"
#include "hlvfs/store.h"
#include "ks5x/command_list.h"
#include "ks5x/packed_stream.h"
#include "ks5x/program_format.h"
#include "support/virtual_files.h"

namespace compiler_test {

// Bytes written as hexadecimal pairs, blanks ignored: "3F 00".
inline std::string Hex(std::string_view pairs) {
  std::string out;
  std::string digits;
  for (char c : pairs) {
    if (c == ' ') continue;
    digits.push_back(c);
    if (digits.size() == 2) {
      out.push_back(static_cast<char>(std::stoi(digits, nullptr, 16)));
      digits.clear();
    }
  }
  return out;
}

inline std::string ToHex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    if (!out.empty()) out.push_back(' ');
    out.push_back(kDigits[c >> 4]);
    out.push_back(kDigits[c & 15]);
  }
  return out;
}

class CompilerFixture : public ::testing::Test {
 protected:
  CompilerFixture() : sys(session.host) {
    scripted::MakeWorkFolders(sys);
    hlvfs::MakeDir(sys, "Halvo");
    ks5x::LoadCommandTable(sys.commands);
  }

  void WriteVFile(std::string_view path, std::string_view bytes) {
    test_support::WriteVFile(sys, path, bytes);
  }
  std::optional<std::string> ReadVFile(std::string_view path) {
    return test_support::ReadVFile(sys, path);
  }
  // A host file of the installation folder (the name as the host stores it).
  std::optional<std::string> HostBytes(std::string_view relative) const {
    return test_support::HostBytes(sys, relative);
  }

  bool HostExists(std::string_view relative) const { return HostBytes(relative).has_value(); }

  std::size_t ArrayFileCount() const {
    return static_cast<std::size_t>(
        std::distance(std::filesystem::directory_iterator(session.root / "ARR"),
                      std::filesystem::directory_iterator{}));
  }

  // Compiles source (stored as "prog") into "prog.ks5".
  std::int16_t Compile(std::string_view source) {
    WriteVFile("prog", source);
    return compiler::CompileScript(sys, "prog", "prog.ks5");
  }

  // The report's lines, without their CR LF ends.
  std::vector<std::string> ReportLines() {
    std::vector<std::string> lines;
    const auto report = ReadVFile(compiler::kReportPath);
    if (!report) return lines;
    std::size_t start = 0;
    while (start < report->size()) {
      std::size_t end = report->find("\r\n", start);
      if (end == std::string::npos) end = report->size();
      lines.push_back(report->substr(start, end - start));
      start = end + 2;
    }
    return lines;
  }

  // The compiled program at path split into header and unpacked body.
  struct Compiled {
    ks5x::ProgramHeader header;
    std::string body;
    std::string file;
  };
  std::optional<Compiled> ReadProgram(std::string_view path = "prog.ks5") {
    const auto file = ReadVFile(path);
    if (!file) return std::nullopt;
    const auto header = ks5x::DecodeProgramHeader(*file);
    if (!header) return std::nullopt;
    return Compiled{*header, ks5x::LzwUnpack(file->substr(ks5x::kProgramHeaderSize)), *file};
  }

  scripted::Session session;
  core::System sys;
};

}  // namespace compiler_test
