#pragma once

// What the compiler and the editor do to array files, played through the
// array operations, and a digest of every byte they leave in ARR/. The
// digest of data/array_bytes.txt was taken with the array files as they were
// when each access opened and closed its file, so a change to how the files
// are reached that changes one byte of them fails the test that replays it.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "arrays/array_files.h"
#include "compiler/compiler.h"
#include "core/system.h"
#include "hlvfs/directories.h"
#include "hlvfs/files.h"
#include "ks5x/command_list.h"

namespace array_bytes {

// FNV-1a, 64 bits: enough to tell two 10 MB files apart in a text fixture.
inline std::uint64_t Digest(const std::string& bytes) {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (const char c : bytes) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ull;
  }
  return hash;
}

inline std::string HostBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

inline std::string Int32Bytes(std::int32_t value) {
  const auto bits = static_cast<std::uint32_t>(value);
  std::string out;
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((bits >> (8 * i)) & 0xFF));
  return out;
}

// One line of the digest: what the file is, its size and its digest.
inline std::string FileLine(const std::string& role, const std::filesystem::path& path) {
  const std::string bytes = HostBytes(path);
  char line[128];
  std::snprintf(line, sizeof line, "%s %zu %016llx\n", role.c_str(), bytes.size(),
                static_cast<unsigned long long>(Digest(bytes)));
  return line;
}

// Plays the accesses in an installation folder whose ARR/ and TEMP/ exist
// and answers the digest: every file's size and digest, then what reads gave.
inline std::string Play(core::System& sys, const std::filesystem::path& root) {
  const auto path_of = [&root](const std::string& name) { return root / "ARR" / (name + ".ARR"); };
  std::string digest;
  std::string reads;
  const auto read_back = [&](const std::string& name, std::int32_t index) {
    reads += std::to_string(index) + "=" + arrays::ArrayGet(sys, name, index) + "|";
  };

  // A symbol table: names stored one after the other, then read back; a
  // shorter value over a longer one keeps the longer one's tail in the file.
  const std::string names = arrays::ArrayCreate(sys, 8192, 255);
  for (int i = 0; i < 300; ++i) arrays::ArrayPut(sys, names, i, "v" + std::to_string(i * 37));
  arrays::ArrayPut(sys, names, 7, "q");
  arrays::ArrayPut(sys, names, 8, std::string(256, 'x'));  // too long: refused
  arrays::ArrayPut(sys, names, 8193, "past the end");      // refused
  arrays::ArrayPut(sys, names, 8192, std::string(255, 'z'));
  for (const int i : {0, 7, 8, 299, 300, 8192, 8193}) read_back(names, i);
  digest += FileLine("names", path_of(names));

  // Block starts: 4-byte code offsets.
  const std::string starts = arrays::ArrayCreate(sys, 65536, 4);
  for (int i = 0; i < 500; ++i) arrays::ArrayPut(sys, starts, i, Int32Bytes(i * 1234 + 17));
  digest += FileLine("starts", path_of(starts));
  arrays::ArrayDelete(sys, starts);
  digest += std::string("starts deleted ") +
            (std::filesystem::exists(path_of(starts)) ? "no" : "yes") + "\n";

  // The edit buffer and its pristine copy, lines typed, changed, the buffer
  // reset and typed into again.
  const std::string edit =
      arrays::ArrayCreate(sys, arrays::kEditBufferCount, arrays::kEditBufferElementLength);
  sys.state.EditArrayName = edit;
  hlvfs::CopyHostFile(sys, "ARR/" + edit + ".Arr", arrays::kEditCopyPath);
  for (int i = 0; i < 400; ++i) {
    arrays::ArrayPut(sys, edit, i, std::string(static_cast<std::size_t>(i % 81), 'a' + i % 26));
  }
  for (int i = 0; i < 400; i += 3) arrays::ArrayPut(sys, edit, i, "short " + std::to_string(i));
  arrays::ArrayPut(sys, edit, 131074, "the last line");
  for (const int i : {0, 1, 3, 80, 131074}) read_back(edit, i);
  digest += FileLine("edit", path_of(edit));
  arrays::ResetEditBuffer(sys);
  digest += FileLine("edit reset", path_of(edit));
  for (int i = 0; i < 10; ++i) arrays::ArrayPut(sys, edit, i, "again " + std::to_string(i));
  for (const int i : {0, 9, 10}) read_back(edit, i);
  digest += FileLine("edit again", path_of(edit));
  digest += FileLine("copy", root / "ARR" / "EDITCOPY.ARR");

  arrays::ArrayDelete(sys, names);
  digest += "reads " + std::to_string(Digest(reads)) + "\n";

  // A compile beside the edit buffer: its tables come and go, the edit
  // buffer and its copy stay as they were.
  ks5x::LoadCommandTable(sys.commands);
  sys.files().MakeFolder("HLVFS");
  hlvfs::MakeDir(sys, "Halvo");
  std::string source;
  for (int i = 0; i < 50; ++i) {
    source += "L" + std::to_string(i) + ":\r\n%set v" + std::to_string(i % 7) + ", " +
              std::to_string(i) + "\r\ni<< v1, 3\r\n  dsp \"t\"\r\n}\r\njmp L" +
              std::to_string(i / 2) + "\r\n";
  }
  hlvfs::NewFile(sys, "p");
  (void)hlvfs::AppendVFile(sys, source, hlvfs::kNoEndCharacter,
                           hlvfs::OpenVFile(sys, "p", hlvfs::kEmptyFirst));
  digest += "compile " + std::to_string(compiler::CompileScript(sys, "p", "p.ks5")) + "\n";
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(root / "ARR")) {
    left.push_back(entry.path().filename().string());
  }
  digest += "files after the compile " + std::to_string(left.size()) + "\n";
  digest += FileLine("edit after the compile", path_of(edit));
  return digest;
}

}  // namespace array_bytes
