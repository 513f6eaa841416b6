#include "frontend/window/picture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/scripted/scripted_frontend.h"
#include "services/screenshot.h"

namespace {

using window::PictureRect;

std::string Show(const PictureRect& r) {
  return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
         std::to_string(r.height);
}

TEST(WindowPicture, FillsTheLargestFourByThreeRectangleCentred) {
  struct Case {
    int width, height;
    PictureRect expected;
  };
  const std::vector<Case> cases = {
      {640, 480, {0, 0, 640, 480}},
      {1280, 960, {0, 0, 1280, 960}},
      {1920, 1080, {240, 0, 1440, 1080}},  // bars left and right
      {800, 800, {0, 100, 800, 600}},      // bars above and below
      {641, 480, {0, 0, 640, 480}},        // an odd pixel stays black
      {0, 480, {0, 0, 0, 0}},
  };
  for (const Case& row : cases) {
    EXPECT_EQ(Show(window::FitPicture(row.width, row.height)), Show(row.expected))
        << row.width << " x " << row.height;
  }
}

TEST(WindowPicture, TheFirstWindowIsAWholeMultipleThatFits) {
  struct Case {
    int width, height, scale;
  };
  const std::vector<Case> cases = {
      {1280, 1024, 2}, {1920, 1050, 2}, {2560, 1440, 3},
      {3840, 2160, 3}, {800, 600, 1},   {600, 400, 1},
  };
  for (const Case& row : cases) {
    EXPECT_EQ(window::WindowScale(row.width, row.height), row.scale)
        << row.width << " x " << row.height;
  }
}

TEST(WindowPicture, TheCursorBlinksEveryEightFramesAndCharactersEverySixteen) {
  struct Case {
    double seconds;
    bool cursor, characters;
  };
  const double frame = 1.0 / window::kTextRefreshHz;
  const std::vector<Case> cases = {
      {0.0, true, true},           {7.5 * frame, true, true},   {8.5 * frame, false, true},
      {15.5 * frame, false, true}, {16.5 * frame, true, false}, {24.5 * frame, false, false},
      {32.5 * frame, true, true},
  };
  for (const Case& row : cases) {
    const services::TextPhase phase = window::PhaseAt(row.seconds);
    EXPECT_EQ(phase.cursor_shown, row.cursor) << row.seconds / frame << " frames";
    EXPECT_EQ(phase.blink_visible, row.characters) << row.seconds / frame << " frames";
  }
  EXPECT_NEAR(window::NextPhaseChange(0.5 * frame, true, true), 8 * frame, 1e-9);
  EXPECT_NEAR(window::NextPhaseChange(0.5 * frame, false, true), 16 * frame, 1e-9);
  EXPECT_NEAR(window::NextPhaseChange(9 * frame, true, false), 16 * frame, 1e-9);
  EXPECT_LT(window::NextPhaseChange(0.5 * frame, false, false), 0) << "nothing blinks: no wake";
}

// A picture whose every pixel has a colour of its own.
services::RgbaImage Numbered(int width, int height) {
  services::RgbaImage image;
  image.width = width;
  image.height = height;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      image.pixels.insert(image.pixels.end(),
                          {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 7, 255});
    }
  }
  return image;
}

struct Window {
  explicit Window(int width, int height)
      : pixels(static_cast<std::size_t>(width) * height, 0xDEADBEEF) {
    view.pixels = pixels.data();
    view.width = width;
    view.height = height;
    view.pitch = width;
    view.layout = {16, 8, 0, 24, true};  // ARGB
  }
  std::uint32_t At(int x, int y) const {
    return pixels[static_cast<std::size_t>(y) * view.width + x];
  }
  std::vector<std::uint32_t> pixels;
  window::WindowPixels view;
};

std::uint32_t Argb(int x, int y) {
  return 0xFF000000u | static_cast<std::uint32_t>(x) << 16 | static_cast<std::uint32_t>(y) << 8 | 7;
}

TEST(WindowPicture, NearestNeighbourScalingWithBlackBars) {
  // 4 x 2 pixels into a 12 x 9 window: fit 12 x 9, each column three wide,
  // rows four or five high (nearest neighbour on an uneven scale).
  const services::RgbaImage picture = Numbered(4, 2);
  Window win(14, 9);
  const PictureRect fit = window::FitPicture(14, 9);
  ASSERT_EQ(Show(fit), Show({1, 0, 12, 9}));
  window::PaintScaled(picture, fit, {0, 0, 14, 9}, win.view);
  for (int y = 0; y < 9; ++y) {
    EXPECT_EQ(win.At(0, y), 0xFF000000u) << "the bar on the left, row " << y;
    EXPECT_EQ(win.At(13, y), 0xFF000000u) << "the bar on the right, row " << y;
    for (int x = 1; x < 13; ++x) {
      EXPECT_EQ(win.At(x, y), Argb((x - 1) / 3, y * 2 / 9)) << x << "," << y;
    }
  }
}

TEST(WindowPicture, APartPaintedAloneMatchesTheWhole) {
  // A text screen's cells, as a blink repaints them, against one painting of
  // the whole window, on scales that do not divide evenly.
  const services::RgbaImage picture = Numbered(80, 50);
  for (const auto& [width, height] :
       std::vector<std::pair<int, int>>{{333, 250}, {401, 301}, {160, 100}}) {
    const PictureRect fit = window::FitPicture(width, height);
    Window whole(width, height);
    window::PaintScaled(picture, fit, {0, 0, width, height}, whole.view);
    Window parts(width, height);
    for (int y = 0; y < 50; y += 10) {
      for (int x = 0; x < 80; x += 8) {
        const PictureRect area = window::WindowAreaOf({x, y, 8, 10}, 80, 50, fit);
        window::PaintScaled(picture, fit, area, parts.view);
        // Every window pixel of the area shows a pixel of the cell.
        for (int wy = area.y; wy < area.y + area.height; ++wy) {
          for (int wx = area.x; wx < area.x + area.width; ++wx) {
            const std::uint32_t shown = whole.At(wx, wy);
            const int px = (shown >> 16) & 0xFF, py = (shown >> 8) & 0xFF;
            ASSERT_TRUE(px >= x && px < x + 8 && py >= y && py < y + 10)
                << width << "x" << height << " cell " << x << "," << y;
          }
        }
      }
    }
    for (int wy = fit.y; wy < fit.y + fit.height; ++wy) {
      for (int wx = fit.x; wx < fit.x + fit.width; ++wx) {
        ASSERT_EQ(parts.At(wx, wy), whole.At(wx, wy))
            << width << "x" << height << " at " << wx << "," << wy;
      }
    }
  }
}

// The shared renderer, as the window shows text mode live.
TEST(WindowPicture, TextModeShowsTheCursorAndTheBlinkPhase) {
  scripted::Session session;
  auto& screen = session.host.screen;
  screen.Color(14, 1);
  screen.Print("A");
  screen.Color(15 + 16, 4);  // blinking white on red
  screen.Print("B");
  screen.Color(12, 2);
  screen.Locate(3, 5);  // the cursor on a blank in light red on green

  const auto pixel = [](const services::RgbaImage& image, int x, int y) {
    const std::size_t at = (static_cast<std::size_t>(y) * image.width + x) * 4;
    return static_cast<std::uint32_t>(image.pixels[at]) << 16 | image.pixels[at + 1] << 8 |
           image.pixels[at + 2];
  };
  const int cursor_left = 4 * 8, cursor_top = 2 * 16;
  const int b_left = 8;
  // The B glyph's pixels in its visible phase.
  const services::RgbaImage shot = services::RenderRgba(screen);
  std::vector<std::pair<int, int>> b_ink;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 8; ++x) {
      if (pixel(shot, b_left + x, y) == 0xFFFFFF) b_ink.emplace_back(x, y);
    }
  }
  ASSERT_FALSE(b_ink.empty());

  struct Case {
    services::TextPhase phase;
    bool cursor, b_shown;
  };
  const std::vector<Case> cases = {
      {{}, false, true},  // a screen shot: no cursor, blinking cells visible
      {{true, true}, true, true},
      {{false, true}, true, false},
      {{true, false}, false, true},
  };
  for (const Case& row : cases) {
    const services::RgbaImage image = services::RenderRgba(screen, row.phase);
    for (int y = 0; y < 16; ++y) {
      const bool underline = row.cursor && (y == 13 || y == 14);
      for (int x = 0; x < 8; ++x) {
        // The cursor takes the foreground colour of its cell (VGA 7 on 0:
        // the cell was cleared with the colours of the start).
        ASSERT_EQ(pixel(image, cursor_left + x, cursor_top + y), underline ? 0xAAAAAAu : 0u)
            << "cursor " << row.cursor << " line " << y;
      }
    }
    for (const auto& [x, y] : b_ink) {
      EXPECT_EQ(pixel(image, b_left + x, y), row.b_shown ? 0xFFFFFFu : 0xAA0000u)
          << "blink visible " << row.phase.blink_visible;
    }
  }
}

}  // namespace

namespace {

// What a frame repaints: for each band of 16 rows the columns from the first
// to the last changed pixel; a picture that stayed repaints nothing.
TEST(WindowPicture, AFrameRepaintsTheChangedSpanOfEachBand) {
  const services::RgbaImage before = Numbered(80, 50);
  struct Case {
    std::string name;
    std::vector<std::pair<int, int>> changed;  // pixels given another colour
    std::vector<PictureRect> expected;
  };
  const std::vector<Case> cases = {
      {"nothing", {}, {}},
      {"one pixel", {{5, 3}}, {{5, 0, 1, 16}}},
      {"two in a band", {{70, 15}, {2, 1}}, {{2, 0, 69, 16}}},
      {"the first and last columns", {{0, 20}, {79, 31}}, {{0, 16, 80, 16}}},
      {"two bands", {{10, 17}, {11, 40}}, {{10, 16, 1, 16}, {11, 32, 1, 16}}},
      {"the short last band", {{40, 49}}, {{40, 48, 1, 2}}},
  };
  for (const Case& c : cases) {
    services::RgbaImage after = before;
    for (const auto& [x, y] : c.changed)
      after.pixels[(static_cast<std::size_t>(y) * 80 + x) * 4 + 2] ^= 0xFF;
    const std::vector<PictureRect> areas = window::ChangedAreas(before, after);
    std::string shown, expected;
    for (const PictureRect& r : areas) shown += Show(r) + "; ";
    for (const PictureRect& r : c.expected) expected += Show(r) + "; ";
    EXPECT_EQ(shown, expected) << c.name;
  }
}

}  // namespace
