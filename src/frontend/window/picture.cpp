/*
 * Works out where a 4:3 picture sits in a window, when its blinking next shows, and which window
 * pixels must be painted again. A repaint runs in steps: FitPicture gives the picture's place,
 * ChangedAreas finds the differing rectangles in picture pixels, WindowAreaOf turns them into
 * window pixels and PaintScaled fills those. The last two must keep to the same rounding, or a
 * partial repaint would leave stale pixels at its edges. The blink functions count whole frames
 * from a time in seconds, so equal times give equal phases.
 */
#include "frontend/window/picture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace window {

namespace {

constexpr int kAspectWidth = 4;
constexpr int kAspectHeight = 3;
constexpr int kBaseWidth = 640;
constexpr int kBaseHeight = 480;
constexpr int kMaxScale = 3;

double FrameAt(double seconds) {
  return std::floor(seconds * kTextRefreshHz);
}

double NextMultiple(double seconds, int frames) {
  const double frame = FrameAt(seconds);
  // The + 1 makes the result a later multiple even when the frame is one already: with 8 frames a
  // step, frame 8 gives 16. At 0.15 s the frame is 10, so the next change is frame 16, about 0.229
  // s.
  const double next = (std::floor(frame / frames) + 1) * frames;
  return next / kTextRefreshHz;
}

// The height of a band of ChangedAreas: a text row, so that a change within
// one row repaints that row's band alone.
constexpr int kBandHeight = 16;
constexpr int kPixelBytes = 4;

}  // namespace

PictureRect FitPicture(int area_width, int area_height) {
  if (area_width <= 0 || area_height <= 0) return {};
  PictureRect rect;
  // The ratios are compared by cross-multiplying, which avoids fractions. For 1920 x 1080, 5760 >
  // 4320, so the height limits: the picture is 1440 x 1080 with x at 240.
  if (static_cast<long>(area_width) * kAspectHeight >
      static_cast<long>(area_height) * kAspectWidth) {
    rect.height = area_height;
    rect.width = static_cast<int>(static_cast<long>(area_height) * kAspectWidth / kAspectHeight);
  } else {
    rect.width = area_width;
    rect.height = static_cast<int>(static_cast<long>(area_width) * kAspectHeight / kAspectWidth);
  }
  rect.x = (area_width - rect.width) / 2;
  rect.y = (area_height - rect.height) / 2;
  return rect;
}

int WindowScale(int usable_width, int usable_height) {
  const int scale = std::min(usable_width / kBaseWidth, usable_height / kBaseHeight);
  // A display smaller than the base size gives 0 here, which is raised to 1; the window may then
  // exceed the usable area.
  return std::clamp(scale, 1, kMaxScale);
}

services::TextPhase PhaseAt(double seconds) {
  const auto frame = static_cast<long long>(FrameAt(seconds));
  services::TextPhase phase;
  // The cursor shows in frames 0-7 and hides in 8-15; blinking cells show in 0-15 and hide in
  // 16-31.
  phase.cursor_shown = (frame / kCursorFrames) % 2 == 0;
  phase.blink_visible = (frame / kBlinkFrames) % 2 == 0;
  return phase;
}

double NextPhaseChange(double seconds, bool cursor, bool blinking_cells) {
  // The cursor's step is enough when cells blink too: 16 is a multiple of 8, so each cell change
  // falls on a cursor change.
  if (cursor) return NextMultiple(seconds, kCursorFrames);
  if (blinking_cells) return NextMultiple(seconds, kBlinkFrames);
  return -1;
}

std::vector<PictureRect> ChangedAreas(const services::RgbaImage& before,
                                      const services::RgbaImage& after) {
  std::vector<PictureRect> areas;
  const std::size_t row_bytes = static_cast<std::size_t>(after.width) * kPixelBytes;
  for (int top = 0; top < after.height; top += kBandHeight) {
    const int bottom = std::min(after.height, top + kBandHeight);
    // An empty span to start with: left stays beyond right unless some row of the band differs.
    int left = after.width;
    int right = 0;
    for (int y = top; y < bottom; ++y) {
      // Both pictures are indexed with the row size of after, so before must have the same
      // dimensions.
      const std::uint8_t* was = before.pixels.data() + y * row_bytes;
      const std::uint8_t* is = after.pixels.data() + y * row_bytes;
      if (std::equal(is, is + row_bytes, was)) continue;
      int first = 0;
      // No bound is needed in this loop or the one from the right: the row is known to differ, so
      // both stop at a differing pixel.
      while (std::equal(is + first * kPixelBytes, is + (first + 1) * kPixelBytes,
                        was + first * kPixelBytes)) {
        ++first;
      }
      int last = after.width - 1;
      while (std::equal(is + last * kPixelBytes, is + (last + 1) * kPixelBytes,
                        was + last * kPixelBytes)) {
        --last;
      }
      left = std::min(left, first);
      right = std::max(right, last + 1);
    }
    if (left < right) areas.push_back({left, top, right - left, bottom - top});
  }
  return areas;
}

}  // namespace window

namespace window {

namespace {

constexpr int kRgbaBytes = 4;

std::uint32_t Pack(const std::uint8_t* rgba, const PixelLayout& layout) {
  std::uint32_t pixel = (std::uint32_t{rgba[0]} << layout.red_shift) |
                        (std::uint32_t{rgba[1]} << layout.green_shift) |
                        (std::uint32_t{rgba[2]} << layout.blue_shift);
  // Alpha is set opaque whatever the source's fourth byte holds.
  if (layout.alpha) pixel |= std::uint32_t{0xFF} << layout.alpha_shift;
  return pixel;
}

// The first window coordinate whose picture coordinate is at least source.
int FirstWindowCoordinate(int source, int picture_size, int fit_start, int fit_size) {
  // (x - start) * picture / fit >= source  <=>  x - start >= ceil(source * fit / picture)
  const long long scaled = static_cast<long long>(source) * fit_size;
  // Adding picture_size - 1 rounds the division up. With 640 pixels fitted to 1000, source 1 gives
  // 1639 / 640 = 2: offset 2 maps back to pixel 1, while offset 1 still maps to 0.
  return fit_start + static_cast<int>((scaled + picture_size - 1) / picture_size);
}

}  // namespace

void PaintScaled(const services::RgbaImage& picture, const PictureRect& fit,
                 const PictureRect& area, WindowPixels& window) {
  const int left = std::max(0, area.x);
  const int top = std::max(0, area.y);
  const int right = std::min(window.width, area.x + area.width);
  const int bottom = std::min(window.height, area.y + area.height);
  if (left >= right || top >= bottom) return;
  // Packed rather than written as 0, since a layout with alpha needs those bits set for black too.
  const std::uint32_t black = Pack(std::array<std::uint8_t, 4>{0, 0, 0, 255}.data(), window.layout);
  // Guards the divisions by the fit's size below; without a drawable picture the whole area turns
  // black.
  const bool drawable = picture.width > 0 && picture.height > 0 && fit.width > 0 && fit.height > 0;
  // The picture's column of every window column of the area (-1: outside).
  std::vector<int> columns(static_cast<std::size_t>(right - left), -1);
  for (int x = left; x < right; ++x) {
    if (drawable && x >= fit.x && x < fit.x + fit.width) {
      columns[x - left] =
          static_cast<int>(static_cast<long long>(x - fit.x) * picture.width / fit.width);
    }
  }
  // Picture rows packed once each; neighbouring window rows share them.
  std::vector<std::uint32_t> packed(static_cast<std::size_t>(std::max(0, picture.width)));
  int packed_row = -1;
  for (int y = top; y < bottom; ++y) {
    std::uint32_t* out = window.pixels + static_cast<std::size_t>(y) * window.pitch;
    const bool inside = drawable && y >= fit.y && y < fit.y + fit.height;
    if (!inside) {
      std::fill(out + left, out + right, black);
      continue;
    }
    const int row =
        static_cast<int>(static_cast<long long>(y - fit.y) * picture.height / fit.height);
    // Scaling 400 rows to 960, window offsets 0 to 2 all map to row 0 and offset 3 to row 1, so
    // one packing serves several rows.
    if (row != packed_row) {
      const std::uint8_t* in =
          picture.pixels.data() + static_cast<std::size_t>(row) * picture.width * kRgbaBytes;
      for (int x = 0; x < picture.width; ++x) packed[x] = Pack(in + x * kRgbaBytes, window.layout);
      packed_row = row;
    }
    for (int x = left; x < right; ++x) {
      const int column = columns[x - left];
      out[x] = column < 0 ? black : packed[column];
    }
  }
}

PictureRect WindowAreaOf(const PictureRect& source, int picture_width, int picture_height,
                         const PictureRect& fit) {
  if (picture_width <= 0 || picture_height <= 0) return {};
  const int left = FirstWindowCoordinate(source.x, picture_width, fit.x, fit.width);
  // The right edge is the first coordinate of the pixel after the source, so neighbouring sources
  // meet without gap or overlap. When shrinking, the result can be empty: at half size, source
  // pixel 1 gives left 1 and right 1, and PaintScaled returns at once.
  const int right = FirstWindowCoordinate(source.x + source.width, picture_width, fit.x, fit.width);
  const int top = FirstWindowCoordinate(source.y, picture_height, fit.y, fit.height);
  const int bottom =
      FirstWindowCoordinate(source.y + source.height, picture_height, fit.y, fit.height);
  return {left, top, right - left, bottom - top};
}

}  // namespace window
