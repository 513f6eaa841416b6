#include "editor/editor.h"

#include "core/system.h"
#include "core/util.h"
#include "editor/editor_files.h"
#include "editor/editor_keys.h"
#include "editor/editor_menu.h"
#include "editor/editor_recovery.h"
#include "editor/editor_screen.h"
#include "editor/editor_state.h"
#include "services/frontend.h"
#include "services/host_errors.h"

namespace editor {

namespace {

// The cursor cell's blink on the time-of-day clock.
class CursorBlink {
 public:
  explicit CursorBlink(core::System& sys) : sys_(sys), last_flip_(sys.clock().Timer()) {}

  // Flips the state once kBlinkSeconds have passed and draws the cell when
  // its look has to change.
  void Update(const EditorState& state) {
    const double now = sys_.clock().Timer();
    if (core::ElapsedSeconds(last_flip_, now) >= kBlinkSeconds) {
      on_ = !on_;
      last_flip_ = now;
    }
    if (on_ != shown_on_) Draw(state, on_);
  }

  // The cell in the text colour, as before a key is handled.
  void Hide(const EditorState& state) { Draw(state, false); }
  // The screen was redrawn under the cursor: the cell is in the text colour.
  void Forget() { shown_on_ = false; }

 private:
  void Draw(const EditorState& state, bool on) {
    DrawCursorCell(sys_, state, on);
    shown_on_ = on;
  }

  core::System& sys_;
  double last_flip_;
  bool on_ = false;
  bool shown_on_ = false;
};

void SetTextScreen(core::System& sys) {
  auto& screen = sys.screen();
  screen.Cls();
  screen.vga().SetMode(services::VideoMode::kText);
  screen.SetTextGeometry(kScreenColumns, kScreenRows);
}

// Keys until Quit ends the text.
void RunKeys(core::System& sys, EditorState& state, bool quit, CursorBlink& blink) {
  MenuAction action = MenuAction::kNone;
  while (!quit) {
    blink.Update(state);
    const std::string key = sys.keyboard().Poll();
    if (key.empty()) {
      sys.clock().Wait(kIdleSleepSeconds);
      continue;
    }
    blink.Hide(state);
    action = MenuAction::kNone;
    if (ClassifyKey(key) == TextKey::kMenu) {
      action = RunMenu(sys, state);
    } else {
      HandleTextKey(sys, state, key);
    }
    DrawEditor(sys, state);
    blink.Forget();
    if (action == MenuAction::kNone) continue;
    quit = RunAction(sys, state, action);
    if (!quit) DrawEditor(sys, state);
  }
}

}  // namespace

void EditFile(core::System& sys, std::string_view path) {
  auto& screen = sys.screen();
  const bool cursor_was_visible = screen.cursor_visible();
  SetTextScreen(sys);
  // The editor draws its own cursor.
  screen.set_cursor_visible(false);

  EditorState state;
  state.path = std::string(path);
  state.started_with_file = !state.path.empty();
  // Loaded before the first key is read, so that no key typed ahead goes
  // into a buffer the load then empties.
  MenuAction action = state.started_with_file ? MenuAction::kOpenAtStart : MenuAction::kNone;
  bool quit = RunAction(sys, state, action);
  DrawEditor(sys, state);
  CursorBlink blink(sys);

  try {
    RunKeys(sys, state, quit, blink);
  } catch (const services::HangUp&) {
    // Told to end with changes unsaved: the text goes to a recovery file
    // first, as full-screen editors do on a hang-up.
    if (state.Modified && EditBufferPresent(sys)) (void)WriteRecovery(sys, state);
    throw;
  } catch (const services::EndRequested&) {
    // The window was closed: the same.
    if (state.Modified && EditBufferPresent(sys)) (void)WriteRecovery(sys, state);
    throw;
  }
  screen.set_cursor_visible(cursor_was_visible);
}

}  // namespace editor
