/*
 * Feeds a FrameWriter hand-made and pseudo-random frames and checks the bytes it sends. Some tests
 * look for exact escape sequences in those bytes; others play them on a VtModel and ask it how its
 * screen differs from the frame. The writer sends changes against what it sent before, so a test
 * keeps one writer for successive frames and gives the model every output in order. The output
 * string starts empty for each Write, so it holds that call's bytes alone.
 */
#include "frontend/terminal/frame_writer.h"

#include <gtest/gtest.h>

#include <random>

#include "frontend/terminal/cp437.h"
#include "vt_model.h"

namespace {

using terminal::ColourDepth;
using terminal::Frame;
using terminal::FrameWriter;
using terminal::Style;
using terminal::TermCell;
using terminal::TermColour;
using terminal_test::VtModel;

constexpr int kWidth = 30;
constexpr int kHeight = 8;

Style RandomStyle(std::mt19937& random, ColourDepth depth) {
  const int fg = static_cast<int>(random() % 16);
  const int bg = static_cast<int>(random() % 8);
  Style style{terminal::VgaColour(fg, depth), terminal::VgaColour(bg, depth), random() % 7 == 0};
  // The default style replaces a finished draw, so a call takes four numbers from the generator
  // whatever comes out.
  if (random() % 9 == 0) style = Style{};
  return style;
}

// The same cell can be drawn twice, so `changes` is an upper limit, and with 0 the cursor still
// moves. The frame must have rows and columns, since its sizes are divisors here.
void Randomise(Frame& frame, std::mt19937& random, ColourDepth depth, int changes) {
  for (int i = 0; i < changes; ++i) {
    const int r = static_cast<int>(random() % frame.height);
    const int c = static_cast<int>(random() % frame.width);
    frame.at(r, c) = TermCell{terminal::kCp437Glyphs[random() % 256], RandomStyle(random, depth)};
  }
  frame.cursor_visible = random() % 4 != 0;
  frame.cursor_row = static_cast<int>(random() % frame.height);
  frame.cursor_column = static_cast<int>(random() % frame.width);
}

// Moves the first rows of a frame up as console output does.
void ScrollUp(Frame& frame, int rows, int by) {
  // Going from the top down makes the copy work in place: row r reads row r + by before that row
  // is overwritten. With rows = 6 and by = 2, rows 0 to 3 take rows 2 to 5, and rows 4 and 5
  // become blank.
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < frame.width; ++c) {
      frame.at(r, c) = r + by < rows ? frame.at(r + by, c) : TermCell{};
    }
  }
}

struct DepthCase {
  const char* name;
  ColourDepth depth;
};
constexpr DepthCase kDepths[] = {
    {"8 colours", ColourDepth::kAnsi8},
    {"16 colours", ColourDepth::kAnsi16},
    {"256 colours", ColourDepth::kIndexed256},
    {"24-bit", ColourDepth::kTrueColour},
};

// What the writer sends, played on a model terminal, gives the frame: over a
// run of random changes, scrolls and full-width rows, at every colour depth.
TEST(FrameWriter, TerminalShowsEveryFrameItWasSent) {
  for (const DepthCase& row : kDepths) {
    // The seed is the same for each depth and the depth never alters the number of draws, so all
    // depths go through the same changes.
    std::mt19937 random(1234);
    FrameWriter writer(row.depth);
    VtModel terminal(kWidth, kHeight, row.depth);
    Frame frame;
    frame.Reset(kWidth, kHeight);
    // The scrolling part is rows 0 to 5; rows 6 and 7 stay put, and the full-width row is drawn on
    // row 7.
    frame.scroll_rows = kHeight - 2;
    for (int step = 0; step < 200; ++step) {
      switch (step % 5) {
        case 0:
          ScrollUp(frame, frame.scroll_rows, 1 + static_cast<int>(random() % 3));
          break;
        case 1:
          for (int c = 0; c < kWidth; ++c)
            frame.at(kHeight - 1, c) = TermCell{U'\u2550', RandomStyle(random, row.depth)};
          break;
        default:
          break;
      }
      Randomise(frame, random, row.depth, static_cast<int>(random() % 40));
      std::string out;
      writer.Write(frame, out);
      terminal.Feed(out);
      const std::string differences = terminal.Differences(frame);
      // The model carries its screen from step to step, so after one mismatch the later
      // comparisons would mean little; the assertion ends the test there.
      ASSERT_TRUE(differences.empty()) << row.name << ", step " << step << ":\n" << differences;
    }
  }
}

TEST(FrameWriter, SendsNothingWhenNothingChanged) {
  for (const DepthCase& row : kDepths) {
    std::mt19937 random(99);
    FrameWriter writer(row.depth);
    Frame frame;
    frame.Reset(80, 25);
    frame.scroll_rows = 25;
    Randomise(frame, random, row.depth, 500);
    std::string out;
    writer.Write(frame, out);
    // Without this check, a writer that never sends anything would pass.
    ASSERT_FALSE(out.empty()) << row.name;
    out.clear();
    writer.Write(frame, out);
    EXPECT_EQ(out, "") << row.name;
  }
}

TEST(FrameWriter, SendsOnlyTheChangedCell) {
  FrameWriter writer(ColourDepth::kAnsi16);
  Frame frame;
  frame.Reset(80, 25);
  std::string out;
  writer.Write(frame, out);
  frame.at(10, 40) = TermCell{U'\u263A', {}};
  out.clear();
  writer.Write(frame, out);
  // Frame positions count from 0 and the terminal's from 1, so row 10, column 40 becomes 11;41.
  // The last three bytes are U+263A in UTF-8; the exact match leaves no room for colour or cursor
  // sequences.
  EXPECT_EQ(out, "\x1b[11;41H\xe2\x98\xba");
}

// A console that scrolls by a line costs one new row, not a whole screen.
TEST(FrameWriter, ScrollingOutputSendsOnlyTheNewRows) {
  std::mt19937 random(7);
  FrameWriter writer(ColourDepth::kIndexed256);
  VtModel terminal(80, 25, ColourDepth::kIndexed256);
  Frame frame;
  frame.Reset(80, 25);
  frame.scroll_rows = 25;
  // Each row is the one above shifted by a letter, so neighbouring rows differ in every column and
  // a scroll done by redrawing would resend the whole screen.
  for (int r = 0; r < 25; ++r) {
    for (int c = 0; c < 80; ++c) frame.at(r, c).glyph = static_cast<char32_t>('A' + (r + c) % 26);
  }
  std::string out;
  writer.Write(frame, out);
  terminal.Feed(out);
  ScrollUp(frame, 25, 1);
  for (int c = 0; c < 80; ++c) frame.at(24, c).glyph = U'z';
  out.clear();
  writer.Write(frame, out);
  terminal.Feed(out);
  EXPECT_EQ(terminal.Differences(frame), "");
  // The new row takes 80 one-byte glyphs, which leaves fewer than 40 bytes for control sequences;
  // redrawing all 25 rows would take at least 2000.
  EXPECT_LT(out.size(), 80u + 40u) << "a one-line scroll sent " << out.size() << " bytes";
}

TEST(FrameWriter, ResizeDrawsEverythingAfresh) {
  FrameWriter writer(ColourDepth::kAnsi16);
  Frame frame;
  frame.Reset(80, 25);
  frame.at(0, 0).glyph = U'x';
  frame.at(24, 79).glyph = U'y';
  std::string out;
  writer.Write(frame, out);
  // The same terminal, grown: what the old size drew must not linger.
  VtModel terminal(100, 30, ColourDepth::kAnsi16);
  terminal.Feed(out);
  frame.Reset(100, 30);
  // Only the x is set again. The y of the old size is still on the model's screen and has to go
  // for the comparison to hold.
  frame.at(0, 0).glyph = U'x';
  out.clear();
  writer.Write(frame, out);
  EXPECT_NE(out.find("\x1b[2J"), std::string::npos);
  terminal.Feed(out);
  EXPECT_EQ(terminal.Differences(frame), "");
}

TEST(FrameWriter, ImagesAreSentOnceAndErasedWhenGone) {
  FrameWriter writer(ColourDepth::kTrueColour);
  Frame frame;
  frame.Reset(80, 25);
  frame.image = "\x1bPq#0~-\x1b\\";
  // Plain marker text instead of a real sequence, so that a search of the output finds it
  // unmistakably.
  frame.image_erase = "<erase>";
  frame.image_row = 2;
  frame.image_column = 5;
  std::string out;
  writer.Write(frame, out);
  // The cursor move comes directly before the image: row 2, column 5 counted from 0 is 3;6 for the
  // terminal.
  EXPECT_NE(out.find("\x1b[3;6H\x1bPq#0~-\x1b\\"), std::string::npos) << out;
  out.clear();
  writer.Write(frame, out);
  EXPECT_EQ(out, "");
  // A new image replaces the old one in place; where the frame says how to
  // get there from the image shown, only that is sent.
  const std::string first = frame.image;
  frame.image = "\x1bPq#1~-\x1b\\";
  frame.image_update = "<only the change>";
  // The update is tied to the hash of the image it starts from, which here is the one on the
  // screen.
  frame.image_update_base = std::hash<std::string>{}(first);
  out.clear();
  writer.Write(frame, out);
  EXPECT_EQ(out.find("<erase>"), std::string::npos) << out;
  EXPECT_NE(out.find("<only the change>"), std::string::npos) << out;
  EXPECT_EQ(out.find("#1~"), std::string::npos) << out;
  frame.image = "\x1bPq#2~-\x1b\\";
  // By now the #1 image is shown, so an update based on the first one does not apply, though
  // image_update is still set.
  frame.image_update_base = std::hash<std::string>{}(first);  // not what is shown
  out.clear();
  writer.Write(frame, out);
  EXPECT_NE(out.find("#2~"), std::string::npos) << "the whole image: " << out;
  frame.image.clear();
  out.clear();
  writer.Write(frame, out);
  // The erase text has to be the very first thing sent, ahead of the screen clear.
  EXPECT_EQ(out.find("<erase>"), 0u);
  EXPECT_NE(out.find("\x1b[2J"), std::string::npos) << "image pixels are cleared off the screen";
}

// The cursor of the text before is hidden before an image is drawn, not
// after: xterm repaints the cell it took the cursor from, over the image.
TEST(FrameWriter, TheCursorGoesBeforeAnImageComes) {
  FrameWriter writer(ColourDepth::kTrueColour);
  Frame text;
  text.Reset(80, 25);
  text.cursor_visible = true;
  text.cursor_row = 12;
  text.cursor_column = 7;
  std::string out;
  writer.Write(text, out);
  ASSERT_NE(out.find("\x1b[?25h"), std::string::npos) << out;

  Frame picture;
  picture.Reset(80, 25);
  picture.image = "\x1bPq#0~-\x1b\\";
  out.clear();
  writer.Write(picture, out);
  const std::size_t hidden = out.find("\x1b[?25l");
  // The position is used in the comparisons below, so the test stops here if no hide sequence was
  // sent.
  ASSERT_NE(hidden, std::string::npos) << out;
  EXPECT_LT(hidden, out.find("\x1bPq")) << out;
  EXPECT_EQ(out.find("\x1b[?25l", hidden + 1), std::string::npos) << "hidden once: " << out;
  out.clear();
  // An unchanged picture sends neither the image nor the hide sequence again.
  writer.Write(picture, out);
  EXPECT_EQ(out, "");
}

}  // namespace
