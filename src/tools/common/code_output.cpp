/*
 * Moves whole files and pieces of them between disk and memory, and collects encoded source text
 * as lines. The whole-file readers are built on ReadFileInPieces, and the writers go through
 * FileReplacement, so the target changes only when Commit succeeds.
 */
#include "tools/common/code_output.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>

namespace tools {

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::size_t kWholeReadPieceSize = 64 * 1024;

// The source text as a list of lines.
class SourceLines final : public SourceTextSink {
 public:
  void Text(std::string_view text) override { current_ += text; }
  void LineEnd() override {
    // The move leaves current_ in an unspecified state, so it is cleared before the next line is
    // gathered.
    lines_.push_back(std::move(current_));
    current_.clear();
  }
  std::vector<std::string> Take() { return std::move(lines_); }

 private:
  std::string current_;
  std::vector<std::string> lines_;
};

}  // namespace

void SourceTextFile::LineEnd() {
  file_.Write(kLineEnd);
}

std::vector<std::string> BuildSourceLines(std::span<const std::uint8_t> code,
                                          std::string_view variable, int width) {
  SourceLines lines;
  SourceTextEncoder encoder(variable, width, lines);
  encoder.Add(code);
  encoder.Finish();
  return lines.Take();
}

bool FileIsPresent(const std::string& name) {
  // With an error code the check answers false on failure instead of throwing.
  std::error_code error;
  return std::filesystem::is_regular_file(name, error);
}

std::optional<std::string> ReadWholeText(const std::string& name) {
  // Read with the C library, which reports a failed read by its return: a
  // stream iterator throws it instead.
  std::string text;
  // This callback never stops early, so false means the open or a read failed, and the partial
  // text is dropped.
  if (!ReadFileInPieces(name, kWholeReadPieceSize, [&](std::string_view piece) {
        text += piece;
        return true;
      })) {
    return std::nullopt;
  }
  return text;
}

std::optional<Bytes> ReadWholeFile(const std::string& name) {
  const std::optional<std::string> text = ReadWholeText(name);
  if (!text) return std::nullopt;
  return Bytes(text->begin(), text->end());
}

bool ReadFileInPieces(const std::string& name, std::size_t piece_size,
                      const std::function<bool(std::string_view)>& take) {
  // Closes the file on every way out, including an exception from take.
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(name.c_str(), "rb"),
                                                           &std::fclose);
  if (!in) return false;
  std::string piece(piece_size, '\0');
  for (;;) {
    const std::size_t got = std::fread(piece.data(), 1, piece.size(), in.get());
    if (got > 0 && !take(std::string_view(piece.data(), got))) return true;
    // A short piece means the end or an error, and ferror tells which. A file of exactly two
    // pieces needs a third read, which gets 0 bytes and is not handed to take. piece_size must be
    // at least 1, or no piece is ever short.
    if (got < piece.size()) return std::ferror(in.get()) == 0;
  }
}

bool ReplaceFileWhole(const std::string& name, std::string_view bytes) {
  FileReplacement file(name);
  // Write returns nothing; a failed open or write is remembered and makes Commit return false.
  file.Write(bytes);
  return file.Commit();
}

bool WriteRawFile(const std::string& name, std::span<const std::uint8_t> bytes) {
  return ReplaceFileWhole(
      name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

bool WriteTextLines(const std::string& name, std::span<const std::string> lines) {
  FileReplacement file(name);
  for (const std::string& line : lines) {
    file.Write(line);
    file.Write(kLineEnd);
  }
  return file.Commit();
}

}  // namespace tools
