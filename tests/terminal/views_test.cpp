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
// symbols on the text grid: the picture's cells carry those colours, the
// rest of a larger terminal stays blank.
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
  frame.Reset(100, 30);
  view.Compose(screen, 0, 0, frame);
  const auto place = terminal::TextGridPlace(screen.vga(), 100, 30);
  ASSERT_TRUE(place);
  EXPECT_EQ(place->columns, 80) << "two columns a 13h text cell";
  EXPECT_EQ(place->rows, 25);
  auto colour_of = [&](int row, int column) {
    const TermCell& cell = frame.at(row, column);
    // A full block shows its foreground, anything else here its background.
    return cell.glyph == U'\u2588' ? cell.style.fg : cell.style.bg;
  };
  const TermColour red{TermColour::Kind::kRgb, 0xAA0000};
  const TermColour blue{TermColour::Kind::kRgb, 0x0000AA};
  EXPECT_EQ(colour_of(place->row + 10, place->column + 2), red);
  EXPECT_EQ(colour_of(place->row + 10, place->column + place->columns - 3), blue);
  EXPECT_EQ(frame.at(10, place->column - 1), TermCell{}) << "left of the picture";
  EXPECT_EQ(frame.at(10, place->column + 80), TermCell{}) << "right of the picture";
  EXPECT_TRUE(frame.image.empty());
  EXPECT_FALSE(frame.cursor_visible);
}

// The characters of a terminal row, one per text cell of the mode (the first
// of the columns the cell spans).
std::string TextCells(const Frame& frame, int row, int first_column, int span, int cells) {
  std::string text;
  for (int c = 0; c < cells; ++c) {
    const char32_t glyph = frame.at(row, first_column + c * span).glyph;
    text.push_back(glyph < 0x80 ? static_cast<char>(glyph) : '#');
  }
  return text;
}

Frame ComposeSymbols(const services::Screen& screen, int columns, int rows) {
  terminal::GraphicsView view(ColourDepth::kTrueColour, terminal::PixelOutput::kSymbols);
  Frame frame;
  frame.Reset(columns, rows);
  view.Compose(screen, 0, 0, frame);
  return frame;
}

// Text printed in a graphics mode shows as characters until something else
// is drawn over its cell; Cls and a mode switch start the layer afresh.
TEST(GraphicsView, TextLayerShowsIntactCellsAsCharacters) {
  services::Screen screen;
  screen.vga().SetMode(services::VideoMode::kVga13);
  screen.SetTextGeometry(40, 25);
  screen.Color(14, 1);
  screen.Print("HELLO WORLD");
  Frame frame = ComposeSymbols(screen, 80, 25);
  EXPECT_EQ(TextCells(frame, 0, 0, 2, 12), "HELLO WORLD ");
  const Style yellow_on_blue{
      {TermColour::Kind::kRgb, 0xFFFF55}, {TermColour::Kind::kRgb, 0x0000AA}, false};
  EXPECT_EQ(frame.at(0, 0), (TermCell{U'H', yellow_on_blue}));
  EXPECT_EQ(frame.at(0, 1), (TermCell{U' ', yellow_on_blue})) << "the cell's second column";
  EXPECT_EQ(frame.at(0, 22).style.bg, (TermColour{TermColour::Kind::kRgb, 0})) << "Cls's black";

  // A line through cells 2 to 4 of the first row (pixels 16-39) and a point
  // in cell 9: those become symbols, the rest stay characters.
  screen.vga().Line(16, 3, 39, 3, 15);
  screen.vga().SetPixel(72, 7, 4);
  frame = ComposeSymbols(screen, 80, 25);
  const std::string row = TextCells(frame, 0, 0, 2, 11);
  for (int c = 0; c < 11; ++c) {
    const bool crossed = (c >= 2 && c <= 4) || c == 9;
    EXPECT_EQ(row[c] == "HELLO WORLD"[c], !crossed) << "cell " << c << " of " << row;
  }

  // A bitmap writes video memory directly: it is seen too.
  screen.vga().segment()[320 * 8 + 5] = 9;
  screen.Locate(2, 1);
  screen.Print("AB");
  screen.vga().segment()[320 * 9 + 9] = 9;  // cell (2, 2)
  frame = ComposeSymbols(screen, 80, 25);
  EXPECT_EQ(frame.at(1, 0).glyph, U'A') << "printed after the write";
  EXPECT_NE(frame.at(1, 2).glyph, U'B');

  // Scrolling moves the characters with their pixels.
  screen.Locate(25, 1);
  screen.Print("LAST", true);
  frame = ComposeSymbols(screen, 80, 25);
  EXPECT_EQ(TextCells(frame, 23, 0, 2, 4), "LAST");
  EXPECT_EQ(frame.at(0, 0).glyph, U'A');

  for (const char* reset : {"cls", "mode switch"}) {
    if (std::string(reset) == "cls") {
      screen.Cls();
    } else {
      screen.Print("X");
      screen.vga().SetMode(services::VideoMode::kVga13);
    }
    frame = ComposeSymbols(screen, 80, 25);
    for (int r = 0; r < 25; ++r) {
      EXPECT_EQ(TextCells(frame, r, 0, 2, 40), std::string(40, ' ')) << reset << ", row " << r;
    }
  }
}

TEST(GraphicsView, TextLayerNeedsTheWholeGrid) {
  struct Case {
    services::VideoMode mode;
    int text_columns, text_rows;
    int columns, rows;
    bool characters;
  };
  const Case rows[] = {
      {services::VideoMode::kVga13, 40, 25, 80, 25, true},
      {services::VideoMode::kVga13, 40, 25, 79, 25, false},
      {services::VideoMode::kVga12, 80, 30, 80, 30, true},
      {services::VideoMode::kVga12, 80, 30, 80, 25, false},
  };
  for (const Case& row : rows) {
    services::Screen screen;
    screen.vga().SetMode(row.mode);
    screen.SetTextGeometry(row.text_columns, row.text_rows);
    screen.Print("Ok");
    const Frame frame = ComposeSymbols(screen, row.columns, row.rows);
    const auto place = terminal::TextGridPlace(screen.vga(), row.columns, row.rows);
    const std::string name = std::to_string(static_cast<int>(row.mode)) + " in " +
                             std::to_string(row.columns) + " x " + std::to_string(row.rows);
    EXPECT_EQ(place.has_value(), row.characters) << name;
    const int span = row.mode == services::VideoMode::kVga13 ? 2 : 1;
    const bool shown = place && frame.at(place->row, place->column).glyph == U'O' &&
                       frame.at(place->row, place->column + span).glyph == U'k';
    EXPECT_EQ(shown, row.characters) << name;
  }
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
    EXPECT_NE(frame.image.find(row.output == terminal::PixelOutput::kKitty ? "s=640,v=480"
                                                                           : "\"1;1;640;18"),
              std::string::npos)
        << static_cast<int>(row.output);
    // 900 x 522 pixels above the last row take the picture twice: 640 x 480,
    // 72 x 27 cells, centred.
    EXPECT_EQ(frame.image_row, 1);
    EXPECT_EQ(frame.image_column, 14);
    // Without the cell size in pixels there is no telling how large an
    // image comes out: symbols instead.
    Frame unknown;
    unknown.Reset(100, 30);
    view.Compose(screen, 0, 0, unknown);
    EXPECT_TRUE(unknown.image.empty());
  }
}

// A change to a picture already shown is sent as only the changed part:
// in kitty its rectangle written into the shown image, in sixels the cells
// of the strip it is in; the same picture again changes nothing.
TEST(GraphicsView, PixelTerminalsGetOnlyTheChangedPart) {
  struct Case {
    terminal::PixelOutput output;
    std::string update;  // for pixel 10,10 of 320 x 200: 20..21 x 24..26 of 640 x 480
  };
  const Case rows[] = {
      {terminal::PixelOutput::kKitty, "\x1b_Ga=f,r=1,f=24,o=z,i=1,x=20,y=24,s=2,v=3,"},
      // 9 x 18 cells: the strip of rows 18..35 is the picture's second, the
      // third cell of it holds columns 18..26; the picture starts at cell
      // row 2, column 15.
      {terminal::PixelOutput::kSixel, "\x1b[3;17H\x1bP0;1;0q\"1;1;9;18"},
  };
  for (const Case& row : rows) {
    services::Screen screen;
    screen.vga().SetMode(services::VideoMode::kVga13);
    screen.vga().dac()[1] = {63, 63, 0};
    terminal::GraphicsView view(ColourDepth::kTrueColour, row.output);
    Frame first;
    first.Reset(100, 30);
    view.Compose(screen, 9, 18, first);
    ASSERT_FALSE(first.image.empty());

    screen.vga().SetPixel(10, 10, 1);
    Frame second;
    second.Reset(100, 30);
    view.Compose(screen, 9, 18, second);
    EXPECT_NE(second.image, first.image);
    EXPECT_EQ(second.image_update_base, std::hash<std::string>{}(first.image));
    EXPECT_EQ(second.image_update.rfind(row.update, 0), 0u) << second.image_update.substr(0, 60);
    // One command: nothing else changed.
    EXPECT_EQ(second.image_update.find(row.update, 1), std::string::npos);
    EXPECT_LT(second.image_update.size(), 400u);

    Frame third;
    third.Reset(100, 30);
    view.Compose(screen, 9, 18, third);
    EXPECT_EQ(third.image, second.image);
    EXPECT_TRUE(third.image_update.empty());
  }
}

}  // namespace
