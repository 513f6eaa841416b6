#pragma once

// Where and how the VGA picture sits in the window, and the adapter's blink.

#include <cstdint>
#include <vector>

#include "services/screenshot.h"

namespace window {

struct PictureRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const PictureRect&) const = default;
};

// The modes were made for a 4:3 monitor, whatever their pixel count (a
// 320 x 200 picture fills it as 640 x 400 and 640 x 480 do): the largest 4:3
// rectangle of the drawable area, centred, with black bars beside or above.
[[nodiscard]] PictureRect FitPicture(int area_width, int area_height);

// The window's first size: 640 x 480 times the largest whole factor up to 3
// that fits the usable part of the display (at least 1).
[[nodiscard]] int WindowScale(int usable_width, int usable_height);

// The VGA text mode refreshes at 70 Hz; the adapter turns its cursor on and
// off every 8 frames and blinking characters every 16.
inline constexpr double kTextRefreshHz = 70.0;
inline constexpr int kCursorFrames = 8;
inline constexpr int kBlinkFrames = 16;

// The blink phase at a time (seconds since the window opened).
[[nodiscard]] services::TextPhase PhaseAt(double seconds);

// When the next phase change that shows falls due after seconds: the
// cursor's if it is shown, else the blinking cells'; a negative value when
// neither shows.
[[nodiscard]] double NextPhaseChange(double seconds, bool cursor, bool blinking_cells);

// The parts of a picture that changed from before to after (pictures of one
// size): for every band of rows one rectangle, from the first to the last
// pixel column that differs in any of its rows; none for a band that stayed.
[[nodiscard]] std::vector<PictureRect> ChangedAreas(const services::RgbaImage& before,
                                                    const services::RgbaImage& after);

}  // namespace window

namespace window {

// Where the bytes of a 32-bit pixel go in the window's own format.
struct PixelLayout {
  int red_shift = 16;
  int green_shift = 8;
  int blue_shift = 0;
  int alpha_shift = 24;
  bool alpha = false;  // the format keeps an alpha channel, set opaque
};

// A window's pixels: width x height of 32 bits, pitch pixels a row.
struct WindowPixels {
  std::uint32_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  int pitch = 0;  // in pixels
  PixelLayout layout;
};

// Paints the part area of the window: the picture scaled by nearest
// neighbour into fit, black around it. Window pixel (x, y) of fit shows
// picture pixel ((x - fit.x) * width / fit.width, (y - fit.y) * height /
// fit.height), so a part painted alone matches the whole painted at once.
void PaintScaled(const services::RgbaImage& picture, const PictureRect& fit,
                 const PictureRect& area, WindowPixels& window);

// The window pixels that show the picture's pixels [x, x + width) x
// [y, y + height) under that mapping.
[[nodiscard]] PictureRect WindowAreaOf(const PictureRect& source, int picture_width,
                                       int picture_height, const PictureRect& fit);

}  // namespace window
