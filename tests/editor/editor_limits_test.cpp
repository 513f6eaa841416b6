// The far end of the full-size edit buffer: how low the window and the
// cursor go, and what Enter does there.

#include <gtest/gtest.h>

#include <string>

#include "editor/editor.h"
#include "editor/editor_state.h"
#include "editor/editor_test_support.h"

namespace {

using editor_test::EditorFixture;
namespace keys = scripted::keys;

TEST(EditorLimits, TheWindowStopsAtLine131050AndEnterOnTheLowestLineKeepsTheText) {
  EditorFixture f(arrays::kEditBufferCount);
  // 5698 pages of 23 lines pass line 131050.
  for (int i = 0; i < 5698; ++i) f.frontend.Key(keys::kPgDn);
  f.frontend.Check([&] { EXPECT_EQ(f.Position(), "131051 1"); });
  for (int i = 0; i < 30; ++i) f.frontend.Key(keys::kDown);
  f.frontend.Type("end");
  f.frontend.Key(keys::kHome);
  f.frontend.Key(keys::kRight);
  f.frontend.Check([&] {
    EXPECT_EQ(f.Position(), "131074 2") << "the lowest line is 131073";
    EXPECT_EQ(f.Row(25), "end");
    EXPECT_EQ(f.BufferLine(editor::kLowestLine), "end");
    // Six digits reach under the position at column 65, which covers them.
    EXPECT_EQ(f.LineCount(), "1310");
  });
  // The cursor cannot go lower, so a split here would have nowhere to put
  // the new line: Enter does nothing.
  f.frontend.Key(keys::kEnter);
  f.frontend.Check([&] {
    EXPECT_EQ(f.BufferLine(editor::kLowestLine), "end");
    EXPECT_EQ(f.BufferLine(arrays::kEditBufferCount), "");
    EXPECT_EQ(f.Position(), "131074 2");
  });
  // Ctrl+End from the top lands two lines above the end; the window stops at
  // its limit, so the cursor is lower on the screen than row 12.
  f.frontend.Key(std::string("\0w", 2));
  f.frontend.Key(std::string("\0u", 2));
  f.frontend.Check([&] {
    EXPECT_EQ(f.Position(), "131072 2");
    EXPECT_EQ(f.Row(2), "");
    EXPECT_EQ(f.Row(25), "end");
  });
  f.QuitDiscarding();
  editor::EditFile(f.sys, "");
  EXPECT_EQ(f.frontend.entries_left(), 0u);
}

}  // namespace
