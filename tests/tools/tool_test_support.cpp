/*
 * Gives the tool tests their files, their program runs and their object files. Bytes go to and
 * from disk unchanged, a program is run through the shell with its output collected as one text,
 * and ObjectBuilder strings records together in memory, its typed methods laying out the contents
 * and leaving length and checksum to Record. Two helpers at the end take a tool's text output
 * apart again.
 */
#include "tool_test_support.h"

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "tools/segpeel/object_file.h"

namespace tool_test {

void WriteFile(const std::string& name, std::string_view bytes) {
  // Binary mode keeps CR LF and zero bytes as given. The folder must exist already, as a stream
  // does not create one.
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out << bytes;
}

void WriteFile(const std::string& name, const std::vector<std::uint8_t>& bytes) {
  WriteFile(name, std::string(bytes.begin(), bytes.end()));
}

std::string ReadFile(const std::string& name) {
  // A file that cannot be opened reads as an empty string, so use Exists to tell a missing file
  // from an empty one.
  std::ifstream in(name, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<std::uint8_t> ReadBytes(const std::string& name) {
  const std::string text = ReadFile(name);
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

bool Exists(const std::string& name) {
  return std::filesystem::exists(name);
}

namespace {

// Within single quotes the shell takes everything literally except the quote itself, which is
// written by closing, escaping and reopening: a'b becomes 'a'\''b'. An empty word becomes '' and
// still counts as an argument.
std::string ShellWord(const std::string& word) {
  std::string quoted = "'";
  for (const char c : word) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

}  // namespace

ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const std::filesystem::path& folder) {
  // The program is looked up after the cd, so a relative path with a slash in it would start from
  // `folder`. If the cd fails, the program does not run.
  std::string command = "cd " + ShellWord(folder.string()) + " && " + ShellWord(program);
  for (const std::string& argument : arguments) command += " " + ShellWord(argument);
  command += " 2>&1";
  ProgramRun run;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  std::array<char, 4096> buffer{};
  std::size_t got = 0;
  // The pipe is read to its end before pclose, so a program with much output does not block on a
  // full pipe.
  while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
    run.screen.append(buffer.data(), got);
  }
  const int status = pclose(pipe);
  // pclose returns a wait status, not the exit code.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

ObjectBuilder& ObjectBuilder::Record(std::uint8_t type, const std::vector<std::uint8_t>& contents) {
  std::array<std::uint8_t, segpeel::kRecordHeaderSize> header{};
  // The length counts the checksum byte too, so contents may hold at most 65534 bytes before the
  // 16-bit field wraps.
  segpeel::EncodeRecordHeader({type, static_cast<std::uint16_t>(contents.size() + 1)}, header);
  bytes_.insert(bytes_.end(), header.begin(), header.end());
  bytes_.insert(bytes_.end(), contents.begin(), contents.end());
  std::uint8_t sum = 0;
  for (const std::uint8_t b : header) sum = static_cast<std::uint8_t>(sum + b);
  for (const std::uint8_t b : contents) sum = static_cast<std::uint8_t>(sum + b);
  // Makes all bytes of the record add up to 0 modulo 256. For ModuleEnd, 8A + 02 + 00 is 8C, so
  // the checksum is 74.
  bytes_.push_back(static_cast<std::uint8_t>(0x100 - sum));
  return *this;
}

ObjectBuilder& ObjectBuilder::Raw(const std::vector<std::uint8_t>& bytes) {
  bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  return *this;
}

ObjectBuilder& ObjectBuilder::Publics(
    const std::vector<std::pair<std::string, std::uint16_t>>& names, std::uint8_t segment) {
  std::vector<std::uint8_t> contents{0, segment};
  for (const auto& [name, offset] : names) {
    // One length byte, so a name can have at most 255 characters. The offset follows low byte
    // first.
    contents.push_back(static_cast<std::uint8_t>(name.size()));
    contents.insert(contents.end(), name.begin(), name.end());
    contents.push_back(static_cast<std::uint8_t>(offset & 0xFF));
    contents.push_back(static_cast<std::uint8_t>(offset >> 8));
    contents.push_back(0);  // type index
  }
  return Record(0x90, contents);
}

ObjectBuilder& ObjectBuilder::EnumeratedData(std::uint16_t offset,
                                             const std::vector<std::uint8_t>& data,
                                             std::uint8_t segment) {
  std::vector<std::uint8_t> contents{segment, static_cast<std::uint8_t>(offset & 0xFF),
                                     static_cast<std::uint8_t>(offset >> 8)};
  contents.insert(contents.end(), data.begin(), data.end());
  return Record(0xA0, contents);
}

ObjectBuilder& ObjectBuilder::IteratedData(std::uint16_t offset, std::uint16_t repeat,
                                           const std::vector<std::uint8_t>& content,
                                           std::uint8_t segment) {
  segpeel::IteratedDataHead head;
  head.segment_index = segment;
  head.offset = offset;
  head.repeat_count = repeat;
  // One block, itself repeated once and holding plain bytes, so the data expands to `repeat`
  // copies of `content`: 10000 times one byte gives 10000 bytes from a short record. `content` is
  // limited to 255 bytes by its length field.
  head.block_count = 1;
  head.inner_repeat_count = 1;
  head.inner_block_count = 0;
  head.content_length = static_cast<std::uint8_t>(content.size());
  std::array<std::uint8_t, segpeel::kIteratedDataHeadSize> encoded{};
  segpeel::EncodeIteratedDataHead(head, encoded);
  std::vector<std::uint8_t> contents(encoded.begin(), encoded.end());
  contents.insert(contents.end(), content.begin(), content.end());
  return Record(0xA2, contents);
}

ObjectBuilder& ObjectBuilder::ModuleEnd() {
  return Record(0x8A, {0x00});
}

std::vector<std::uint8_t> DecodeSourceLines(const std::vector<std::string>& lines) {
  std::vector<std::uint8_t> bytes;
  for (const std::string& line : lines) {
    const std::size_t open = line.find('"');
    const std::size_t close = line.rfind('"');
    // Skips lines with no quote or a single one.
    if (open == std::string::npos || close == open) continue;
    const std::string hex = line.substr(open + 1, close - open - 1);
    // Two hex digits make a byte, so "B409" gives B4 and 09; an odd last digit is dropped.
    for (std::size_t at = 0; at + 1 < hex.size(); at += 2) {
      bytes.push_back(static_cast<std::uint8_t>(std::stoul(hex.substr(at, 2), nullptr, 16)));
    }
  }
  return bytes;
}

std::vector<std::string> SplitCrLf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // A CR LF at the very end adds no empty line, but one in the middle does: "a\r\n\r\nb\r\n" gives
  // "a", "" and "b".
  while (start < text.size()) {
    const std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

}  // namespace tool_test
