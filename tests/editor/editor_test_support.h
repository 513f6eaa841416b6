#pragma once

// A fixture for driving the editor through the scripted front end: keys with
// pauses and checks between them, and an installation folder with the work
// folders, the virtual folder Halvo and an edit buffer.

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <variant>

#include "arrays/array_files.h"
#include "core/system.h"
#include "frontend/scripted/installation.h"
#include "frontend/scripted/scripted_frontend.h"
#include "frontend/scripted/temp_folder.h"
#include "hlvfs/directories.h"
#include "hlvfs/files.h"
#include "hlvfs/paths.h"
#include "hlvfs/store.h"
#include "support/virtual_files.h"

namespace editor_test {

// The scripted front end with a queue of its own: besides keys it holds
// pauses (the keyboard stays silent for some virtual seconds) and checks
// (run when the program reaches them, at a poll or a wait). A poll loop that
// stays without keys for longer than kIdleLimit virtual seconds ends with
// ScriptExhausted, as a wait without keys does, so no test can hang.
class PacedFrontend : public scripted::ScriptedFrontend {
 public:
  static constexpr double kIdleLimit = 5.0;
  static constexpr double kTick = 0.001;

  void Type(std::string_view text) {
    for (const char c : text) queue_.emplace_back(std::string(1, c));
  }
  void TypeLine(std::string_view line) {
    Type(line);
    Key(scripted::keys::kEnter);
  }
  void Key(std::string key) { queue_.emplace_back(std::move(key)); }
  void Pause(double seconds) { queue_.emplace_back(PauseEntry{seconds, std::nullopt}); }
  void Check(std::function<void()> check) { queue_.emplace_back(std::move(check)); }
  std::size_t entries_left() const { return queue_.size(); }

  void AttachScreen(services::Screen& screen) {
    screen_ = &screen;
    Attach(screen);
  }

  std::string PollKey() override {
    for (;;) {
      if (queue_.empty()) {
        if (!idle_since_) idle_since_ = Now().seconds;
        if (Now().seconds - *idle_since_ > kIdleLimit) throw Exhausted();
        Sleep(kTick);
        return {};
      }
      idle_since_.reset();
      auto& front = queue_.front();
      if (auto* pause = std::get_if<PauseEntry>(&front)) {
        if (!pause->until) pause->until = Now().seconds + pause->seconds;
        if (Now().seconds < *pause->until) {
          Sleep(kTick);
          return {};
        }
        queue_.pop_front();
        continue;
      }
      if (auto* check = std::get_if<std::function<void()>>(&front)) {
        auto run = std::move(*check);
        queue_.pop_front();
        run();
        return {};
      }
      std::string key = std::move(std::get<std::string>(front));
      queue_.pop_front();
      return key;
    }
  }

  std::string WaitKey() override {
    for (;;) {
      if (queue_.empty()) throw Exhausted();
      auto& front = queue_.front();
      if (auto* pause = std::get_if<PauseEntry>(&front)) {
        Sleep(pause->seconds);
        queue_.pop_front();
        continue;
      }
      if (auto* check = std::get_if<std::function<void()>>(&front)) {
        auto run = std::move(*check);
        queue_.pop_front();
        run();
        continue;
      }
      std::string key = std::move(std::get<std::string>(front));
      queue_.pop_front();
      return key;
    }
  }

 private:
  struct PauseEntry {
    double seconds;
    std::optional<double> until;
  };
  using Entry = std::variant<std::string, PauseEntry, std::function<void()>>;

  scripted::ScriptExhausted Exhausted() const {
    return scripted::ScriptExhausted(screen_ ? ScreenText(*screen_) : std::string("(no screen)"));
  }

  std::deque<Entry> queue_;
  std::optional<double> idle_since_;
  const services::Screen* screen_ = nullptr;
};

// Slots of the small edit buffer most tests use; the editor's limits do not
// depend on it.
inline constexpr std::int32_t kSmallBuffer = 400;

// An installation folder as the boot leaves it for the editor.
class EditorFixture {
 public:
  explicit EditorFixture(std::int32_t buffer_count = kSmallBuffer)
      : host(frontend, root, services::Machine{640, 7168}), sys(host) {
    frontend.AttachScreen(host.screen);
    scripted::MakeWorkFolders(sys);
    hlvfs::SetCurDir(sys, 0);
    hlvfs::MakeDir(sys, "Halvo");
    const std::string name =
        arrays::ArrayCreate(sys, buffer_count, arrays::kEditBufferElementLength);
    sys.state.EditArrayName = name;
    hlvfs::CopyHostFile(sys, arrays::ArrayPathOf(name), arrays::kEditCopyPath);
  }
  EditorFixture(const EditorFixture&) = delete;
  EditorFixture& operator=(const EditorFixture&) = delete;

  // Makes or replaces a virtual file with these bytes (from the current
  // directory).
  void WriteVirtualFile(std::string_view path, std::string_view bytes) {
    {
      auto file = sys.files().Open("TEMP/FIXTURE.IN", services::OpenMode::kOutput);
      file.Write(bytes);
    }
    hlvfs::ImportHostFile(sys, "TEMP/FIXTURE.IN", path);
  }
  // The bytes of a virtual file, or nothing when there is no such file.
  std::optional<std::string> ReadVirtualFile(std::string_view path) {
    return test_support::ReadVFile(sys, path);
  }

  // A screen row without its trailing blanks.
  std::string Row(int row) const {
    std::string text = host.screen.RowText(row);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.pop_back();
    return text;
  }
  // Part of a row: count characters from column (1-based).
  std::string RowPart(int row, int column, int count) const {
    return host.screen.RowText(row).substr(static_cast<std::size_t>(column - 1),
                                           static_cast<std::size_t>(count));
  }
  std::uint8_t Attr(int row, int column) const { return host.screen.cell(row, column).attr; }
  // The line and column the status shows, as "line col".
  std::string Position() const {
    std::istringstream in(RowPart(1, 65, 16));
    std::string line, column;
    in >> line >> column;
    return line + " " + column;
  }
  // The line count the status shows.
  std::string LineCount() const {
    std::istringstream in(RowPart(1, 60, 5));
    std::string count;
    in >> count;
    return count;
  }
  std::string BufferLine(std::int32_t index) {
    return arrays::ArrayGet(sys, sys.state.EditArrayName, index);
  }

  // Opens the menu and quits without saving.
  void QuitDiscarding() {
    frontend.Key("\x06");
    frontend.Type("Q");
    frontend.Type("N");
  }
  void QuitUnmodified() {
    frontend.Key("\x06");
    frontend.Type("Q");
  }

  scripted::TempFolder folder{"halvo-editor"};
  const std::filesystem::path& root = folder.path();
  PacedFrontend frontend;
  services::Host host;
  core::System sys;
};

// The editor's menu key.
inline const std::string kCtrlF = "\x06";

// Opens the menu and picks an entry by its letter.
inline void Menu(EditorFixture& f, char entry) {
  f.frontend.Key(kCtrlF);
  f.frontend.Type(std::string(1, entry));
}

// The inner text of a dialog row, between its borders.
inline std::string DialogText(const EditorFixture& f, int row, int column, int width) {
  std::string text = f.RowPart(row, column + 1, width - 2);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// How many files the store holds.
inline int FileCount(EditorFixture& f) {
  return hlvfs::ReadListFile(f.sys, hlvfs::kFileListPath).visible();
}

}  // namespace editor_test
