/*
 * Draws lines, boxes, circles, flood fills and bitmap text, then reads the pixels back and
 * compares them with expected pictures or point sets. The expectations come from hand-drawn rows,
 * a second line walk, the equation of an ellipse, or font files installed on the machine. Some
 * tests drive a Vga directly; others build a scripted session and a System on its host, and call
 * SetScreenMode before drawing. Shapes are drawn in a colour other than the 0 of a cleared screen,
 * so looking for that colour finds exactly what was drawn.
 */
#include "display/drawing.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/errors.h"
#include "core/system.h"
#include "display/screen_modes.h"
#include "frontend/scripted/scripted_frontend.h"
#include "services/font.h"

namespace {

using services::Vga;
using services::VideoMode;
using Point = std::pair<int, int>;

std::vector<std::uint8_t> Frame(const Vga& vga) {
  std::vector<std::uint8_t> frame;
  for (int y = 0; y < vga.height(); ++y) {
    for (int x = 0; x < vga.width(); ++x) frame.push_back(vga.Pixel(x, y));
  }
  return frame;
}

// A set ignores drawing order and repeated writes, so a shape may touch a pixel twice and still
// match. The colour must not already be on the screen, or old pixels join the result.
std::set<Point> PixelsOf(const Vga& vga, std::uint8_t colour) {
  std::set<Point> pixels;
  for (int y = 0; y < vga.height(); ++y) {
    for (int x = 0; x < vga.width(); ++x) {
      if (vga.Pixel(x, y) == colour) pixels.insert({x, y});
    }
  }
  return pixels;
}

// A picture of the top left corner of the screen: '#' for the colour, '.'
// for anything else.
std::string Corner(const Vga& vga, int width, int height, std::uint8_t colour) {
  // The width and height are not checked against the screen, so callers pick a corner that fits
  // the mode.
  std::string picture;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) picture += vga.Pixel(x, y) == colour ? '#' : '.';
    picture += '\n';
  }
  return picture;
}

std::string Picture(std::initializer_list<const char*> rows) {
  std::string picture;
  // Ends rows with a newline just as Corner and Digits do, so the strings compare directly and a
  // failure prints as a picture.
  for (const char* row : rows) picture += std::string(row) + '\n';
  return picture;
}

// The textbook integer Bresenham walk over the unbounded plane.
std::set<Point> ReferenceLine(int x1, int y1, int x2, int y2) {
  std::set<Point> points;
  const int dx = std::abs(x2 - x1);
  const int dy = std::abs(y2 - y1);
  const int sx = x1 < x2 ? 1 : -1;
  const int sy = y1 < y2 ? 1 : -1;
  // For (0,0)-(4,1) err starts at 3 and the walk gives (0,0), (1,0), (2,0), (3,1), (4,1). Walked
  // from the other end, the middle pixel is (2,1) instead, so the direction of a line matters and
  // the test has both.
  int err = dx - dy;
  for (;;) {
    points.insert({x1, y1});
    // Checked after the insert, so a line whose ends coincide still yields its one point.
    if (x1 == x2 && y1 == y2) break;
    // Taken once before both tests, because the first may change err. When both pass, the step is
    // diagonal.
    const int e2 = 2 * err;
    if (e2 > -dy) {
      err -= dy;
      x1 += sx;
    }
    if (e2 < dx) {
      err += dx;
      y1 += sy;
    }
  }
  return points;
}

// Clips by filtering the full walk. The line under test must therefore light the pixels of the
// unclipped line; restarting the walk at the screen edge would reset the error term and could
// shift them.
std::set<Point> OnScreen(const std::set<Point>& points, int width, int height) {
  std::set<Point> visible;
  for (const Point& p : points) {
    if (p.first >= 0 && p.second >= 0 && p.first < width && p.second < height) visible.insert(p);
  }
  return visible;
}

TEST(DisplayDrawing, LinesAreBresenhamsAndClippedAtTheEdge) {
  // The fixed seed repeats the same lines from run to run. The range reaches past both screen
  // sizes on all sides, so that clipping is exercised.
  std::mt19937 random(7);
  std::uniform_int_distribution<int> near(-300, 900);
  struct Case {
    VideoMode mode;
    int x1, y1, x2, y2;
  };
  // The last fixed case starts at x 700, right of the 640 columns, so its expected set is empty.
  // The one from -30000 to 30000 has 60001 points, of which 320 are visible.
  std::vector<Case> cases = {
      {VideoMode::kVga13, 0, 0, 6, 2},           {VideoMode::kVga13, 0, 0, 4, 1},
      {VideoMode::kVga13, 4, 1, 0, 0},           {VideoMode::kVga13, 10, 10, 10, 10},
      {VideoMode::kVga13, 5, 0, 5, 199},         {VideoMode::kVga13, -30000, 100, 30000, 100},
      {VideoMode::kVga13, -50, -50, 400, 260},   {VideoMode::kVga13, 319, -5, -20, 210},
      {VideoMode::kVga12, -1000, 479, 1639, -1}, {VideoMode::kVga12, 700, 10, 900, 400},
  };
  for (int i = 0; i < 60; ++i) {
    cases.push_back({i % 2 ? VideoMode::kVga12 : VideoMode::kVga13, near(random), near(random),
                     near(random), near(random)});
  }
  for (const Case& c : cases) {
    const std::string row = "(" + std::to_string(c.x1) + "," + std::to_string(c.y1) + ")-(" +
                            std::to_string(c.x2) + "," + std::to_string(c.y2) + ") mode " +
                            std::to_string(static_cast<int>(c.mode));
    Vga vga;
    vga.SetMode(c.mode);
    vga.Line(c.x1, c.y1, c.x2, c.y2, 9);
    EXPECT_EQ(PixelsOf(vga, 9),
              OnScreen(ReferenceLine(c.x1, c.y1, c.x2, c.y2), vga.width(), vga.height()))
        << row;
  }
}

TEST(DisplayDrawing, BoxesOutlinedFilledAndClipped) {
  // The first filled box names its corners in reverse and must cover the same area as if they were
  // in order. The clipped outline must not be pulled in to the screen edge: that would draw sides
  // along row 0 and column 0.
  struct Case {
    int style;
    int x1, y1, x2, y2;
    std::string picture;
  } cases[] = {
      {display::kBoxOutline, 1, 1, 5, 4,
       Picture({"........", ".#####..", ".#...#..", ".#...#..", ".#####..", "........"})},
      {display::kFilledBox, 5, 4, 1, 1,
       Picture({"........", ".#####..", ".#####..", ".#####..", ".#####..", "........"})},
      // Corners off the screen: only the sides that are on it show.
      {display::kBoxOutline, -3, -2, 3, 2,
       Picture({"...#....", "...#....", "####....", "........", "........", "........"})},
      {display::kFilledBox, -300, -9, 2, 1,
       Picture({"###.....", "###.....", "........", "........", "........", "........"})},
      {display::kStraightLine, 0, 5, 7, 5,
       Picture({"........", "........", "........", "........", "........", "########"})},
  };
  for (const Case& c : cases) {
    const std::string row = "style " + std::to_string(c.style) + " (" + std::to_string(c.x1) + "," +
                            std::to_string(c.y1) + ")-(" + std::to_string(c.x2) + "," +
                            std::to_string(c.y2) + ")";
    scripted::Session session;
    core::System sys(session.host);
    display::SetScreenMode(sys, "QB13", 0);
    display::DrawLine(sys, c.x1, c.y1, c.x2, c.y2, 4, c.style);
    // Compares just the top left 8 by 6 pixels; anything drawn outside them goes unnoticed here.
    EXPECT_EQ(Corner(sys.screen().vga(), 8, 6, 4), c.picture) << row;
  }
}

TEST(DisplayDrawing, CirclesAreRoundOnAFourToThreeScreen) {
  // Mode 12h has square pixels: the circle of radius 3.
  Vga vga;
  vga.SetMode(VideoMode::kVga12);
  vga.Circle(3, 3, 3, 5);
  EXPECT_EQ(Corner(vga, 7, 7, 5),
            Picture({"..###..", ".#...#.", "#.....#", "#.....#", "#.....#", ".#...#.", "..###.."}));

  // Mode 13h pixels are taller than wide: the vertical radius is 5/6 of r.
  struct Case {
    // The vertical radius is rounded to the nearest pixel: 50 * 5/6 is 41.67, which gives 42. The
    // ratio follows from 320x200 pixels filling a 4:3 screen.
    int radius;
    int vertical;
  } cases[] = {{6, 5}, {12, 10}, {50, 42}, {90, 75}};
  for (const Case& c : cases) {
    // Setting the mode again empties the screen. Without that, the previous circle would be
    // measured along with this one.
    vga.SetMode(VideoMode::kVga13);
    vga.Circle(160, 100, c.radius, 7);
    const std::set<Point> pixels = PixelsOf(vga, 7);
    // The start values lie outside the screen, so if nothing is drawn the four extent checks below
    // fail, although the loop over the pixels has nothing to object to.
    int left = 1000, right = -1, top = 1000, bottom = -1;
    for (const auto& [x, y] : pixels) {
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
      // Every pixel lies on the ellipse, to within a pixel.
      const double dx = x - 160.0, dy = y - 100.0;
      // This is 1 exactly on the ellipse. One pixel of vertical error changes it by at most 1 /
      // vertical, which is the tolerance: 0.2 for radius 6.
      const double along = std::hypot(dx / c.radius, dy / c.vertical);
      EXPECT_NEAR(along, 1.0, 1.0 / c.vertical) << "radius " << c.radius << " at " << x << "," << y;
      // Symmetric in both axes.
      EXPECT_TRUE(pixels.count({320 - x, y}) && pixels.count({x, 200 - y}))
          << "radius " << c.radius << " at " << x << "," << y;
    }
    EXPECT_EQ(left, 160 - c.radius) << c.radius;
    EXPECT_EQ(right, 160 + c.radius) << c.radius;
    EXPECT_EQ(top, 100 - c.vertical) << c.radius;
    EXPECT_EQ(bottom, 100 + c.vertical) << c.radius;
  }

  // A circle over the corner keeps exactly its on-screen part.
  Vga whole, cut;
  whole.SetMode(VideoMode::kVga13);
  cut.SetMode(VideoMode::kVga13);
  whole.Circle(100, 100, 30, 3);
  cut.Circle(0, 0, 30, 3);
  std::set<Point> expected;
  for (const auto& [x, y] : PixelsOf(whole, 3)) {
    // Keeps the lower right quarter, axes included, and moves the centre from (100,100) to (0,0).
    // The whole circle fits on the screen, so nothing is lost before the comparison.
    if (x >= 100 && y >= 100) expected.insert({x - 100, y - 100});
  }
  EXPECT_EQ(PixelsOf(cut, 3), expected);

  // Radius 0 is a point; a negative radius or a far-off centre draws nothing.
  vga.SetMode(VideoMode::kVga13);
  vga.Circle(10, 10, 0, 2);
  EXPECT_EQ(PixelsOf(vga, 2), (std::set<Point>{{10, 10}}));
  vga.Circle(50, 50, -4, 2);
  // The vertical radius is about 27306, so the lowest point is near y = -2694, still above the
  // screen.
  vga.Circle(30000, -30000, 32767, 2);
  EXPECT_EQ(PixelsOf(vga, 2).size(), 1u);
}

// Paints a picture of colour digits ('.' is 0) into the top left corner.
void Paint(Vga& vga, std::initializer_list<const char*> rows) {
  int y = 0;
  for (const char* row : rows) {
    // Stops at the end of the string, so rows may differ in length. A digit gives one of the
    // colours 0 to 9, the range in which Digits reads back what was painted.
    for (int x = 0; row[x]; ++x) vga.SetPixel(x, y, row[x] == '.' ? 0 : row[x] - '0');
    ++y;
  }
}

// The top left corner as colour digits, '.' for 0.
std::string Digits(const Vga& vga, int width, int height) {
  std::string picture;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const int p = vga.Pixel(x, y);
      picture += p == 0 ? '.' : static_cast<char>('0' + p);
    }
    picture += '\n';
  }
  return picture;
}

TEST(DisplayDrawing, FloodFillPaintsUpToTheBorder) {
  Vga vga;
  vga.SetMode(VideoMode::kVga13);
  // A pixel of the paint colour inside, and a diagonal gap in the right wall
  // that a fill of four-way neighbours cannot pass.
  Paint(vga, {"44444444.", "4......4.", "4..2...4.", "4.....4..", "4444444..", "........."});
  // Starts at (2,2) with paint 2 and border 4. Inside pixel (6,2) meets outside pixel (7,3) only
  // at a corner; a fill that took diagonal steps would leak there and colour the right-hand dots.
  vga.FloodFill(2, 2, 2, 4);
  EXPECT_EQ(Digits(vga, 9, 6), Picture({"44444444.", "42222224.", "42222224.", "4222224..",
                                        "4444444..", "........."}));

  // Starting on the border colour, or off the screen, paints nothing.
  const auto before = Frame(vga);
  vga.FloodFill(0, 0, 9, 4);
  vga.FloodFill(-1, 3, 9, 4);
  vga.FloodFill(3, 200, 9, 4);
  EXPECT_EQ(Frame(vga), before);

  // The boot screen's fill of the empty screen from its corner.
  scripted::Session session;
  core::System sys(session.host);
  display::SetScreenMode(sys, "QB13", 0);
  display::FloodFill(sys, 0, 0, 255);
  // Looks at the memory rather than at pixels, so that bytes past the picture can be checked too.
  auto& segment = sys.screen().vga().segment();
  EXPECT_EQ(std::count(segment.begin(), segment.begin() + 64000, 255), 64000);
  // The 1536 bytes after the 320 * 200 visible ones must stay 0: the fill may not run on past the
  // last row.
  EXPECT_EQ(std::count(segment.begin() + 64000, segment.end(), 0), 65536 - 64000);
}

TEST(DisplayDrawing, NothingIsDrawnWhileSvgaIsSetOrInTextMode) {
  for (const char* mode : {"QB13", "QB12", "QB0"}) {
    scripted::Session session;
    core::System sys(session.host);
    display::SetScreenMode(sys, mode, 0);
    // Set after the mode switch, because a successful SetScreenMode puts SVGA back to 0. For QB0
    // it stays 0, so text mode alone has to stop the drawing.
    sys.display.SVGA = std::string(mode) == "QB0" ? 0 : 1;
    const auto before = Frame(sys.screen().vga());
    // A copy, not a reference, so later writes to video memory cannot change it. Comparing memory
    // as well catches writes that no pixel shows.
    const auto segment = sys.screen().vga().segment();
    display::DrawLine(sys, 0, 0, 50, 50, 3, display::kStraightLine);
    display::DrawLine(sys, 0, 0, 50, 50, 3, display::kBoxOutline);
    display::DrawLine(sys, 0, 0, 50, 50, 3, display::kFilledBox);
    display::DrawCircle(sys, 20, 20, 10, 3);
    display::DrawPoint(sys, 5, 5, 3);
    display::FloodFill(sys, 1, 1, 3);
    EXPECT_EQ(Frame(sys.screen().vga()), before) << mode;
    EXPECT_EQ(sys.screen().vga().segment(), segment) << mode;
  }
  // Once SVGA is clear again the same calls draw.
  scripted::Session session;
  core::System sys(session.host);
  display::SetScreenMode(sys, "QB13", 0);
  display::DrawPoint(sys, 5, 5, 3);
  EXPECT_EQ(sys.screen().vga().Pixel(5, 5), 3);
}

TEST(DisplayDrawing, ANegativeColourIsAnIllegalFunctionCall) {
  scripted::Session session;
  core::System sys(session.host);
  display::SetScreenMode(sys, "QB13", 0);
  try {
    display::DrawPoint(sys, 5, 5, -1);
    // Reached only when the call returns normally, so a missing error fails the test instead of
    // passing unnoticed.
    ADD_FAILURE() << "no error";
  } catch (const core::CrashError& error) {
    EXPECT_EQ(error.code, 5);
  }
  // Inside a script command the error is dropped and nothing is drawn.
  sys.state.ActivityMarker = "RunKSCMD";
  // The same kind of bad colour that threw above must now return quietly; an exception here would
  // leave the test body and fail it.
  display::DrawLine(sys, 0, 0, 9, 9, -3, display::kFilledBox);
  display::DrawCircle(sys, 20, 20, 5, -1);
  EXPECT_TRUE(PixelsOf(sys.screen().vga(), 0).size() == 64000u);
}

// ---------------------------------------------------------------------------
// Text in the graphics modes

std::vector<std::uint8_t> ReadGzip(const std::string& path) {
  std::vector<std::uint8_t> bytes;
  gzFile file = gzopen(path.c_str(), "rb");
  // A file that cannot be opened gives an empty vector. Callers assert the size before they index
  // into the result.
  if (!file) return bytes;
  std::uint8_t buffer[4096];
  int got = 0;
  // gzread returns 0 at the end and a negative number on an error. Both end the loop, so a damaged
  // file yields just the bytes read so far.
  while ((got = gzread(file, buffer, sizeof buffer)) > 0)
    bytes.insert(bytes.end(), buffer, buffer + got);
  gzclose(file);
  return bytes;
}

// The glyph rows of a PSF1 file: the header is 4 bytes.
std::vector<std::uint8_t> FileGlyph(const std::vector<std::uint8_t>& psf, int ch, int rows) {
  const int height = psf[3];
  // Glyphs are stored one after another, height bytes apiece. In the 9-row font 'A' (65) starts at
  // 4 + 65 * 9 = 589. Asking for fewer rows than the height drops the lowest ones, which is how
  // the 8-row face is compared with the 9-row file.
  const auto at = psf.begin() + 4 + ch * height;
  return {at, at + rows};
}

TEST(DisplayFonts, TheBuiltInFacesAreConsoleDatas) {
  const auto psf16 = ReadGzip("/usr/share/consolefonts/default8x16.psf.gz");
  const auto psf9 = ReadGzip("/usr/share/consolefonts/default8x9.psf.gz");
  // Fatal checks, since the loop below indexes all 256 glyphs and would read past the end of a
  // short or missing file.
  ASSERT_GE(psf16.size(), 4u + 256 * 16);
  ASSERT_GE(psf9.size(), 4u + 256 * 9);
  ASSERT_EQ(services::Font8x16().height, 16);
  ASSERT_EQ(services::Font8x8().height, 8);
  for (int ch = 0; ch < 256; ++ch) {
    const auto glyph16 = services::Font8x16().Glyph(static_cast<std::uint8_t>(ch));
    const auto glyph8 = services::Font8x8().Glyph(static_cast<std::uint8_t>(ch));
    EXPECT_EQ(std::vector<std::uint8_t>(glyph16.begin(), glyph16.end()), FileGlyph(psf16, ch, 16))
        << "glyph " << ch;
    EXPECT_EQ(std::vector<std::uint8_t>(glyph8.begin(), glyph8.end()), FileGlyph(psf9, ch, 8))
        << "glyph " << ch;
  }
}

TEST(DisplayFonts, ParserRefusesWhatIsNoPsf1Font) {
  std::vector<std::uint8_t> good = {0x36, 0x04, 0x00, 0x02};
  // The header's fourth byte gives a height of 2, so 256 glyphs need 512 bytes after it. Removing
  // a single byte, as a case below does, is enough for a refusal.
  good.resize(4 + 256 * 2, 0x55);
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    bool parses;
  } cases[] = {
      {"a two-row font", good, true},
      {"empty", {}, false},
      {"PSF2 magic", {0x72, 0xB5, 0x4A, 0x86, 0, 0, 0, 0}, false},
      {"glyphs cut short", std::vector<std::uint8_t>(good.begin(), good.end() - 1), false},
      {"height 0", {0x36, 0x04, 0x00, 0x00}, false},
  };
  for (const Case& c : cases) {
    const auto font = services::ParsePsf1(c.bytes);
    EXPECT_EQ(font.has_value(), c.parses) << c.name;
    if (font) {
      EXPECT_EQ(font->height, 2) << c.name;
    }
  }
}

// The pixels of a text cell as a picture, one character per pixel: '#' for
// the foreground, '.' for the background, '?' for anything else.
std::string CellPicture(const Vga& vga, int row, int column, int height, std::uint8_t fg,
                        std::uint8_t bg) {
  std::string picture;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < 8; ++x) {
      // Rows and columns count from 1. With 8-pixel rows, row 3 column 40 starts at x = 312, y =
      // 16.
      const std::uint8_t p = vga.Pixel((column - 1) * 8 + x, (row - 1) * height + y);
      picture += p == fg ? '#' : p == bg ? '.' : '?';
    }
    picture += '\n';
  }
  return picture;
}

std::string GlyphPicture(std::span<const std::uint8_t> glyph) {
  std::string picture;
  for (const std::uint8_t bits : glyph) {
    // The highest bit is the leftmost pixel: 0x18 becomes "...##...".
    for (int x = 0; x < 8; ++x) picture += (bits << x) & 0x80 ? '#' : '.';
    picture += '\n';
  }
  return picture;
}

TEST(DisplayText, PrintingInMode13hDrawsTheGlyphsAndWrapsAtFortyColumns) {
  const auto psf9 = ReadGzip("/usr/share/consolefonts/default8x9.psf.gz");
  ASSERT_GE(psf9.size(), 4u + 256 * 9);
  scripted::Session session;
  core::System sys(session.host);
  display::SetScreenMode(sys, "QB13", 0);
  auto& screen = sys.screen();
  const Vga& vga = screen.vga();
  screen.Color(14, 1);
  screen.Print("A\xC9");
  EXPECT_EQ(CellPicture(vga, 1, 1, 8, 14, 1), GlyphPicture(FileGlyph(psf9, 'A', 8)));
  EXPECT_EQ(CellPicture(vga, 1, 2, 8, 14, 1), GlyphPicture(FileGlyph(psf9, 0xC9, 8)));

  // Column 41 does not exist: the 40th character is the last of the row.
  screen.Locate(3, 1);
  screen.Color(12, 0);
  // The dashes fill columns 1 to 39, 'x' takes column 40 and 'y' wraps to the next row, leaving
  // the cursor at row 4, column 2.
  screen.Print(std::string(39, '-') + "xy");
  EXPECT_EQ(CellPicture(vga, 3, 40, 8, 12, 0), GlyphPicture(FileGlyph(psf9, 'x', 8)));
  EXPECT_EQ(CellPicture(vga, 4, 1, 8, 12, 0), GlyphPicture(FileGlyph(psf9, 'y', 8)));
  EXPECT_EQ(screen.row(), 4);
  EXPECT_EQ(screen.column(), 2);

  // The cursor moves as in text mode; CLS clears the picture.
  screen.Locate(25, 40);
  // Filling the very last cell must not scroll at once, or the glyph would be found in row 24.
  screen.Print("z");
  EXPECT_EQ(CellPicture(vga, 25, 40, 8, 12, 0), GlyphPicture(FileGlyph(psf9, 'z', 8)));
  screen.Cls();
  // The background was last set to 0, so a cleared screen is 64000 pixels of 0.
  EXPECT_EQ(PixelsOf(vga, 0).size(), 64000u);
}

TEST(DisplayText, ScrollingMovesThePictureUpOneTextRow) {
  struct Case {
    const char* mode;
    int rows, height;
  } cases[] = {{"QB13", 25, 8}, {"QB12", 30, 16}};
  for (const Case& c : cases) {
    scripted::Session session;
    core::System sys(session.host);
    display::SetScreenMode(sys, c.mode, 0);
    auto& screen = sys.screen();
    const Vga& vga = screen.vga();
    screen.Locate(2, 3);
    screen.Color(10, 0);
    screen.Print("B");
    // On the bottom row NewLine has nowhere to go but to scroll. The 8-pixel and 16-pixel rows
    // make sure the picture moves by the text height of the mode.
    screen.Locate(c.rows, 1);
    screen.Color(7, 4);
    screen.Print("C");
    // Both cells are captured before the scroll and looked for one row higher afterwards.
    const std::string b = CellPicture(vga, 2, 3, c.height, 10, 0);
    const std::string last = CellPicture(vga, c.rows, 1, c.height, 7, 4);
    screen.NewLine();
    EXPECT_EQ(CellPicture(vga, 1, 3, c.height, 10, 0), b) << c.mode;
    EXPECT_EQ(CellPicture(vga, c.rows - 1, 1, c.height, 7, 4), last) << c.mode;
    // The new bottom row is blank in the background colour.
    std::string blank;
    for (int y = 0; y < c.height; ++y) blank += "........\n";
    for (int column = 1; column <= screen.columns(); ++column) {
      // The blank row must be in background 4, the colour current at the scroll, and not in the 0
      // that 'B' was printed on. CellPicture would show 0 as '?'.
      EXPECT_EQ(CellPicture(vga, c.rows, column, c.height, 7, 4), blank)
          << c.mode << " column " << column;
    }
  }
}

}  // namespace
