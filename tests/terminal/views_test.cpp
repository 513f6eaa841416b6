#include <gtest/gtest.h>

#include <cmath>

#include "frontend/terminal/graphics_view.h"
#include "frontend/terminal/text_view.h"

namespace {

using terminal::ColourDepth;
using terminal::Frame;
using terminal::Style;
using terminal::TermCell;
using terminal::TermColour;

TEST(TextView, CellsCursorAndColours) {
  services::Screen screen;
  screen.Color(14, 1);
  screen.Print("\xc9\xcd\xbb");
  screen.Color(31, 4);  // blinking white on red
  screen.Print("\x01");
  screen.Color(7, 0);
  screen.Locate(3, 5);
  Frame frame;
  frame.Reset(90, 30);
  terminal::ComposeText(screen, ColourDepth::kAnsi16, frame);
  const Style yellow_on_blue{{TermColour::Kind::kAnsi, 11}, {TermColour::Kind::kAnsi, 4}, false};
  EXPECT_EQ(frame.at(0, 0), (TermCell{U'\u2554', yellow_on_blue}));
  EXPECT_EQ(frame.at(0, 1), (TermCell{U'\u2550', yellow_on_blue}));
  EXPECT_EQ(frame.at(0, 3),
            (TermCell{U'\u263A',
                      Style{{TermColour::Kind::kAnsi, 15}, {TermColour::Kind::kAnsi, 1}, true}}));
  EXPECT_EQ(frame.at(0, 4).style,
            (Style{{TermColour::Kind::kAnsi, 7}, {TermColour::Kind::kAnsi, 0}, false}));
  EXPECT_EQ(frame.at(0, 80), TermCell{}) << "beyond the screen the terminal keeps its own colours";
  EXPECT_EQ(frame.at(25, 0), TermCell{});
  EXPECT_TRUE(frame.cursor_visible);
  EXPECT_EQ(frame.cursor_row, 2);
  EXPECT_EQ(frame.cursor_column, 4);
  EXPECT_EQ(frame.scroll_rows, 25);
}

std::string Row(const Frame& frame, int row) {
  std::string text;
  for (int c = 0; c < frame.width; ++c) text.push_back(static_cast<char>(frame.at(row, c).glyph));
  return text;
}

TEST(TextView, TooSmallTerminalGetsAMessage) {
  struct Case {
    int width, height;
    std::vector<std::string> expected;
  };
  const Case rows[] = {
      {60,
       20,
       {"The terminal is too small.", "Halvo needs 80 x 25;", "this one is 60 x 20.",
        "Enlarge it to go on."}},
      {79, 25, {"this one is 79 x 25."}},
      {12, 2, {"The terminal", "Halvo needs "}},
      {1, 1, {"T"}},
  };
  for (const Case& row : rows) {
    Frame frame;
    frame.Reset(row.width, row.height);
    terminal::ComposeTooSmall(80, 25, frame);
    std::string all;
    for (int r = 0; r < frame.height; ++r) all += Row(frame, r) + "\n";
    for (const std::string& line : row.expected) {
      EXPECT_NE(all.find(line), std::string::npos) << row.width << " x " << row.height << ":\n"
                                                   << all;
    }
    EXPECT_FALSE(frame.cursor_visible);
  }
}

TEST(GraphicsView, PictureKeepsTheMonitorShape) {
  struct Case {
    int columns, rows, cell_width, cell_height;
    terminal::ImagePlace expected;
  };
  const Case rows[] = {
      {80, 25, 0, 0, {0, 6, 67, 25}},   // cells of unknown size: 1 x 2
      {80, 60, 1, 2, {15, 0, 80, 30}},  // a tall terminal: full width
      {200, 50, 10, 20, {0, 33, 133, 50}},
      {100, 30, 9, 18, {0, 10, 80, 30}},
  };
  for (const Case& row : rows) {
    const auto place = terminal::FitPicture(row.columns, row.rows, row.cell_width, row.cell_height);
    const std::string name = std::to_string(row.columns) + " x " + std::to_string(row.rows);
    EXPECT_EQ(place.row, row.expected.row) << name;
    EXPECT_EQ(place.column, row.expected.column) << name;
    EXPECT_EQ(place.columns, row.expected.columns) << name;
    EXPECT_EQ(place.rows, row.expected.rows) << name;
    const double cw = row.cell_width ? row.cell_width : 1,
                 ch = row.cell_height ? row.cell_height : 2;
    EXPECT_NEAR(place.columns * cw / (place.rows * ch), 4.0 / 3.0, 0.05) << name;
  }
}

// A mode 13h screen, red on the left and blue on the right, drawn with
// symbols: the picture's cells carry those colours, the rest stays blank.
TEST(GraphicsView, SymbolsShowTheFramebuffer) {
  services::Screen screen;
  screen.vga().SetMode(services::VideoMode::kVga13);
  screen.vga().dac()[1] = {42, 0, 0};
  screen.vga().dac()[2] = {0, 0, 42};
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) screen.vga().SetPixel(x, y, x < 160 ? 1 : 2);
  }
  terminal::GraphicsView view(ColourDepth::kTrueColour, terminal::PixelOutput::kSymbols);
  Frame frame;
  frame.Reset(80, 25);
  view.Compose(screen, 0, 0, frame);
  const auto place = terminal::FitPicture(80, 25, 0, 0);
  auto colour_of = [&](int row, int column) {
    const TermCell& cell = frame.at(row, column);
    // A full block shows its foreground, anything else here its background.
    return cell.glyph == U'\u2588' ? cell.style.fg : cell.style.bg;
  };
  const TermColour red{TermColour::Kind::kRgb, 0xAA0000};
  const TermColour blue{TermColour::Kind::kRgb, 0x0000AA};
  EXPECT_EQ(colour_of(place.row + 10, place.column + 2), red);
  EXPECT_EQ(colour_of(place.row + 10, place.column + place.columns - 3), blue);
  EXPECT_EQ(frame.at(10, 0), TermCell{}) << "left of the picture";
  EXPECT_EQ(frame.at(10, 79), TermCell{}) << "right of the picture";
  EXPECT_TRUE(frame.image.empty());
  EXPECT_FALSE(frame.cursor_visible);
}

TEST(GraphicsView, PixelTerminalsGetAnImage) {
  struct Case {
    terminal::PixelOutput output;
    std::string starts;
  };
  const Case rows[] = {
      {terminal::PixelOutput::kSixel, "\x1bP"},
      {terminal::PixelOutput::kKitty, "\x1b_G"},
  };
  for (const Case& row : rows) {
    services::Screen screen;
    screen.vga().SetMode(services::VideoMode::kVga13);
    screen.vga().dac()[1] = {63, 63, 0};
    screen.vga().SetPixel(10, 10, 1);
    terminal::GraphicsView view(ColourDepth::kTrueColour, row.output);
    Frame frame;
    frame.Reset(100, 30);
    view.Compose(screen, 9, 18, frame);
    ASSERT_FALSE(frame.image.empty()) << static_cast<int>(row.output);
    EXPECT_NE(frame.image.find(row.starts), std::string::npos) << static_cast<int>(row.output);
    const auto place = terminal::FitPicture(100, 29, 9, 18);
    EXPECT_EQ(frame.image_row, place.row);
    EXPECT_EQ(frame.image_column, place.column);
    // Without the cell size in pixels there is no telling how large an
    // image comes out: symbols instead.
    Frame unknown;
    unknown.Reset(100, 30);
    view.Compose(screen, 0, 0, unknown);
    EXPECT_TRUE(unknown.image.empty());
  }
}

}  // namespace
