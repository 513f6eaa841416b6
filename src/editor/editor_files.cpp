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

std::int32_t LoadLines(core::System& sys, std::string_view host_path) {
  auto file = sys.files().Open(host_path, services::OpenMode::kInput);
  std::int32_t count = 0;
  LineSplitter splitter([&](std::string_view line) {
    PutLine(sys, count, line);
    ++count;
  });
  // Past the last slot nothing more can be stored.
  while (count <= arrays::kEditBufferCount && !file.AtEnd()) {
    const std::string piece = file.Read(kReadPiece);
    if (piece.empty()) break;
    splitter.Feed(piece);
  }
  splitter.Finish();
  if (count > 0) PutLine(sys, count, "");
  return count;
}

std::int32_t LastFilledLine(core::System& sys, std::int32_t last_line) {
  // Slots past the buffer's last one read as empty.
  for (std::int32_t i = std::min(last_line, arrays::kEditBufferCount); i > 0; --i) {
    if (!GetLine(sys, i).empty()) return i;
  }
  return 0;
}

bool SaveLines(core::System& sys, std::string_view leaf, std::int32_t last_line) {
  // Without the buffer nothing typed was kept; writing would only replace
  // the file's text by an empty line.
  if (!EditBufferPresent(sys)) return false;
  // The text is written whole, so that a save that fails leaves the file's
  // old text rather than the part that was written.
  std::string text;
  const std::int32_t last = LastFilledLine(sys, last_line);
  for (std::int32_t i = 0; i <= last; ++i) {
    text += GetLine(sys, i);
    text.push_back(static_cast<char>(kLineEnd));
  }
  return hlvfs::ReplaceVFile(sys, leaf, text);
}

}  // namespace editor
