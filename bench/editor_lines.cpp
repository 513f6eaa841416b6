// The editor on long texts: Enter and Backspace at line 1 of a buffer holding
// 131,000 lines (each key moves every later line one slot), and opening and
// saving a virtual file of 10,000 lines, each with the screen redrawn as the
// editor does after a key. Prints the best and the median of the rounds.
//
//   bench_editor_lines [key rounds] [file rounds]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "arrays/array_files.h"
#include "core/system.h"
#include "editor/editor_keys.h"
#include "editor/editor_menu.h"
#include "editor/editor_screen.h"
#include "editor/editor_state.h"
#include "frontend/scripted/installation.h"
#include "frontend/scripted/scripted_frontend.h"
#include "hlvfs/files.h"

namespace {

constexpr std::int32_t kKeyLines = 131000;
constexpr std::int32_t kFileLines = 10000;

std::string LineText(std::int32_t n) {
  return "Line " + std::to_string(n) + " of the long text, with some words to make it wide";
}

struct Figures {
  double best = 0;
  double median = 0;
};

Figures Measure(int rounds, const std::function<void()>& step) {
  std::vector<double> times;
  for (int round = 0; round < rounds; ++round) {
    const auto start = std::chrono::steady_clock::now();
    step();
    times.push_back(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return {times.front(), times[times.size() / 2]};
}

void Print(const char* what, int rounds, const Figures& figures) {
  std::printf("%-44s %4d  %9.3f ms  %9.3f ms\n", what, rounds, figures.best * 1e3,
              figures.median * 1e3);
}

}  // namespace

int main(int argc, char** argv) {
  const int key_rounds = argc > 1 ? std::atoi(argv[1]) : 20;
  const int file_rounds = argc > 2 ? std::atoi(argv[2]) : 10;

  scripted::Session session;
  core::System sys(session.host);
  scripted::PrepareAsBooted(sys);
  sys.state.EditArrayName =
      arrays::ArrayCreate(sys, arrays::kEditBufferCount, arrays::kEditBufferElementLength);
  hlvfs::CopyHostFile(sys, arrays::ArrayPathOf(sys.state.EditArrayName), arrays::kEditCopyPath);

  std::printf("%-44s %4s  %12s  %12s\n", "", "runs", "best", "median");

  // A buffer of 131,000 lines, the cursor at column 1 of line 1: Enter moves
  // lines 1 .. 130999 down, Backspace on the new line 2 moves them back.
  std::vector<std::string> text;
  for (std::int32_t i = 0; i < kKeyLines; ++i) text.push_back(LineText(i));
  editor::PutLines(sys, 0, text);
  editor::EditorState state;
  state.LastLine = kKeyLines - 1;
  state.CursorRow = editor::kFirstTextRow + 1;
  const Figures enter = Measure(key_rounds, [&] {
    editor::HandleTextKey(sys, state, "\r");
    editor::DrawEditor(sys, state);
    // Back to line 1 for the next round without moving any line.
    editor::MoveUp(state);
  });
  Print("Enter at line 1 of 131,000 lines", key_rounds, enter);
  const Figures backspace = Measure(key_rounds, [&] {
    editor::MoveDown(state);
    editor::HandleTextKey(sys, state, "\b");
    editor::DrawEditor(sys, state);
  });
  Print("Backspace at line 2 of 131,000 lines", key_rounds, backspace);

  // A virtual file of 10,000 lines.
  {
    std::ofstream out(session.root / "TEMP" / "LONG.TXT", std::ios::binary);
    for (std::int32_t i = 0; i < kFileLines; ++i) out << LineText(i) << '\r';
  }
  hlvfs::ImportHostFile(sys, "TEMP/LONG.TXT", "long.txt");
  const Figures open = Measure(file_rounds, [&] {
    state = {};
    state.path = "long.txt";
    editor::OpenAction(sys, state, false);
    editor::DrawEditor(sys, state);
  });
  Print("Open a file of 10,000 lines", file_rounds, open);
  const Figures save = Measure(file_rounds, [&] {
    state.Modified = true;
    editor::SaveAction(sys, state);
    editor::DrawEditor(sys, state);
  });
  Print("Save a file of 10,000 lines", file_rounds, save);
  if (state.Modified) {
    std::fprintf(stderr, "bench_editor_lines: the save did not happen\n");
    return 1;
  }
  return 0;
}
