#include "editor/editor_files.h"

#include <algorithm>

#include "core/system.h"
#include "editor/editor_state.h"
#include "hlvfs/files.h"
#include "hlvfs/paths.h"

namespace editor {

void LineSplitter::Feed(std::string_view bytes) {
  for (const char byte : bytes) {
    if (after_return_) {
      after_return_ = false;
      if (byte == kLineFeed) continue;
    }
    if (byte == kLineEnd) {
      Emit();
      after_return_ = true;
      continue;
    }
    if (line_.size() == static_cast<std::size_t>(kLineLength)) {
      sink_(line_);
      line_.clear();
    }
    line_.push_back(byte);
    open_ = true;
  }
}

void LineSplitter::Finish() {
  if (open_) Emit();
}

void LineSplitter::Emit() {
  sink_(line_);
  line_.clear();
  open_ = false;
}

FileLines ReadLines(core::System& sys, std::string_view host_path) {
  auto file = sys.files().Open(host_path, services::OpenMode::kInput);
  FileLines text;
  LineSplitter splitter([&](std::string_view line) { text.lines.emplace_back(line); });
  // One line past what the buffer holds tells that the file does not fit.
  while (text.Fits() && !file.AtEnd()) {
    const std::string piece = file.Read(kReadPiece);
    if (piece.empty()) break;
    splitter.Feed(piece);
  }
  splitter.Finish();
  return text;
}

std::int32_t StoreLines(core::System& sys, const std::vector<std::string>& lines) {
  if (lines.empty()) return 0;
  const auto count =
      static_cast<std::int32_t>(std::min(lines.size(), static_cast<std::size_t>(kBufferLines)));
  PutLines(sys, 0, lines);
  PutLine(sys, count, "");
  return count;
}

bool SaveLines(core::System& sys, std::string_view leaf, std::int32_t last_line) {
  // Without the buffer nothing typed was kept; writing would only replace
  // the file's text by an empty line.
  if (!EditBufferPresent(sys)) return false;
  // Slots past the buffer's last one read as empty.
  const std::int32_t last = std::min(last_line, arrays::kEditBufferCount);
  const std::vector<std::string> lines = GetLines(sys, 0, std::max(last, 0) + 1);
  std::size_t filled = lines.size() - 1;
  while (filled > 0 && lines[filled].empty()) --filled;
  // The text is written whole, so that a save that fails leaves the file's
  // old text rather than the part that was written.
  std::string text;
  for (std::size_t i = 0; i <= filled; ++i) {
    text += lines[i];
    text.push_back(kLineEnd);
  }
  return hlvfs::ReplaceVFile(sys, leaf, text);
}

}  // namespace editor
