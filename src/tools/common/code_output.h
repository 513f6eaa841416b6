#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tools/common/file_replacement.h"
#include "tools/common/source_text.h"

namespace tools {

using Bytes = std::vector<std::uint8_t>;

// The lines SourceTextEncoder makes of the bytes, without line ends.
[[nodiscard]] std::vector<std::string> BuildSourceLines(std::span<const std::uint8_t> code,
                                                        std::string_view variable, int width);

// Source text into a file, each line ended by CR LF, as DOS text files are.
class SourceTextFile final : public SourceTextSink {
 public:
  explicit SourceTextFile(FileReplacement& file) : file_(file) {}
  void Text(std::string_view text) override { file_.Write(text); }
  void LineEnd() override;

 private:
  FileReplacement& file_;
};

// A file counts as present when it exists as a regular file (a directory of
// that name does not count).
[[nodiscard]] bool FileIsPresent(const std::string& name);

// The whole file, or nothing when it cannot be opened or read.
[[nodiscard]] std::optional<Bytes> ReadWholeFile(const std::string& name);

// The whole file as text bytes, or nothing when it cannot be opened or read.
[[nodiscard]] std::optional<std::string> ReadWholeText(const std::string& name);

// Hands the file to `take` in pieces of up to piece_size bytes from its
// start, for as long as `take` returns true. False when it cannot be opened,
// or a read fails before `take` has had enough.
[[nodiscard]] bool ReadFileInPieces(const std::string& name, std::size_t piece_size,
                                    const std::function<bool(std::string_view)>& take);

// Gives the file exactly these bytes in one step (FileReplacement). False,
// with the old file as it was and no new file left, when that fails.
[[nodiscard]] bool ReplaceFileWhole(const std::string& name, std::string_view bytes);

// Creates the file anew holding exactly the bytes (ReplaceFileWhole). False
// when it cannot be written.
[[nodiscard]] bool WriteRawFile(const std::string& name, std::span<const std::uint8_t> bytes);

// Creates the file anew with each line ended by CR LF, as DOS text files
// are (FileReplacement).
[[nodiscard]] bool WriteTextLines(const std::string& name, std::span<const std::string> lines);

}  // namespace tools
