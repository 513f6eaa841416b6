#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/scripted/temp_folder.h"

namespace tool_test {

// A fresh folder under the system's temporary folder, removed afterwards.
class TempFolder : public scripted::TempFolder {
 public:
  TempFolder() : scripted::TempFolder("halvo-tools") {}
  std::string File(std::string_view name) const { return (path() / name).string(); }
};

void WriteFile(const std::string& name, std::string_view bytes);
void WriteFile(const std::string& name, const std::vector<std::uint8_t>& bytes);
std::string ReadFile(const std::string& name);
std::vector<std::uint8_t> ReadBytes(const std::string& name);
bool Exists(const std::string& name);

struct ProgramRun {
  int status = -1;     // exit status, -1 when it did not exit normally
  std::string screen;  // standard output and error
};

// Runs a program in `folder` with the given arguments, each passed as one word.
ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const std::filesystem::path& folder);

// An object file built record by record; the checksum byte is appended and
// the length field filled in.
class ObjectBuilder {
 public:
  ObjectBuilder& Record(std::uint8_t type, const std::vector<std::uint8_t>& contents);
  ObjectBuilder& Raw(const std::vector<std::uint8_t>& bytes);
  // A public names record in segment 1 with (name, offset) pairs.
  ObjectBuilder& Publics(const std::vector<std::pair<std::string, std::uint16_t>>& names,
                         std::uint8_t segment = 1);
  ObjectBuilder& EnumeratedData(std::uint16_t offset, const std::vector<std::uint8_t>& data,
                                std::uint8_t segment = 1);
  ObjectBuilder& IteratedData(std::uint16_t offset, std::uint16_t repeat,
                              const std::vector<std::uint8_t>& content, std::uint8_t segment = 1);
  ObjectBuilder& ModuleEnd();
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
};

// The byte values of BASIC source lines V = "..." / V = V + "...".
std::vector<std::uint8_t> DecodeSourceLines(const std::vector<std::string>& lines);

// Lines of a text, split at CR LF.
std::vector<std::string> SplitCrLf(const std::string& text);

}  // namespace tool_test
