/*
 * Paints shapes and text into a grid of one-byte colour indices and turns the grid into the bytes
 * of a bitmap file. Every shape ends in Set, which drops pixels outside the grid, so callers may
 * draw over the edges; a later call simply overwrites an earlier one. Colours stay palette indices
 * until Bitmap joins them with a palette. Ramp stands apart from the canvas: it picks a dithered
 * index from a pixel's position, which suits the callbacks passed to Shade.
 */
#include "canvas.h"

#include <algorithm>
#include <cmath>

namespace pictures {

namespace {

// 14 bytes of file header, 40 of information header and 256 palette entries of 4 bytes: 14 + 40 +
// 1024 = 1078.
constexpr int kHeaderSize = 1078;
constexpr int kInfoHeaderSize = 40;
constexpr int kPixelsPerMetre = 2835;  // 72 dots per inch

// The 4 x 4 Bayer matrix, thresholds in sixteenths.
constexpr int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

// A 5 x 7 face of our own for the pictures' few words; each row is five
// characters, "#" a dot.
struct Glyph {
  char ch;
  // Text reads columns 0 to 4 of all seven rows without a length check, so each string needs at
  // least five characters.
  const char* rows[7];
};
constexpr Glyph kFace[] = {
    {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'B', {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."}},
    {'C', {".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."}},
    {'D', {"####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."}},
    {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
    {'G', {".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".####"}},
    {'H', {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'I', {".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'K', {"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"}},
    {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
    {'M', {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"}},
    {'N', {"#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#", "#...#"}},
    {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'P', {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."}},
    {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
    {'S', {".####", "#....", "#....", ".###.", "....#", "....#", "####."}},
    {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
    {'U', {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'V', {"#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."}},
    {'X', {"#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"}},
    {'Y', {"#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."}},
    {'0', {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."}},
    {'1', {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'4', {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."}},
    {'5', {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."}},
    {'.', {".....", ".....", ".....", ".....", ".....", ".##..", ".##.."}},
    {'-', {".....", ".....", ".....", ".###.", ".....", ".....", "....."}},
    {'/', {"....#", "....#", "...#.", "..#..", ".#...", "#....", "#...."}},
    {' ', {".....", ".....", ".....", ".....", ".....", ".....", "....."}},
};

// Only the characters in kFace are found; lower case is not folded to upper. Text leaves a blank
// cell for a null result.
const Glyph* FindGlyph(char ch) {
  for (const auto& glyph : kFace) {
    if (glyph.ch == ch) return &glyph;
  }
  return nullptr;
}

// Lowest byte first: 1078 is 0x0436 and is stored as 36 04 00 00. It overwrites in place, so out
// must already reach at + bytes.
void PutLe(std::string& out, std::size_t at, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

}  // namespace

Canvas::Canvas(int width, int height, std::uint8_t fill)
    : width_(width), height_(height), pixels_(static_cast<std::size_t>(width * height), fill) {}

// Outside the grid the answer is 0, which a caller can't tell from a pixel of colour 0.
std::uint8_t Canvas::At(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  return pixels_[static_cast<std::size_t>(y * width_ + x)];
}

void Canvas::Set(int x, int y, std::uint8_t colour) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  pixels_[static_cast<std::size_t>(y * width_ + x)] = colour;
}

// A negative result leaves the pixel as it was, which lets a shade cover just part of the picture.
void Canvas::Shade(const std::function<int(int, int)>& shade) {
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) {
      const int colour = shade(x, y);
      if (colour >= 0) Set(x, y, static_cast<std::uint8_t>(colour));
    }
  }
}

// Both corners are included and may come in either order; equal corners paint one pixel.
void Canvas::FillRect(int x1, int y1, int x2, int y2, std::uint8_t colour) {
  for (int y = std::min(y1, y2); y <= std::max(y1, y2); ++y) {
    for (int x = std::min(x1, x2); x <= std::max(x1, x2); ++x) Set(x, y, colour);
  }
}

void Canvas::FrameRect(int x1, int y1, int x2, int y2, std::uint8_t colour) {
  Line(x1, y1, x2, y1, colour);
  Line(x1, y2, x2, y2, colour);
  Line(x1, y1, x1, y2, colour);
  Line(x2, y1, x2, y2, colour);
}

void Canvas::FillPolygon(const std::vector<std::array<double, 2>>& points, std::uint8_t colour) {
  const std::size_t n = points.size();
  for (int y = 0; y < height_; ++y) {
    const double cy = y + 0.5;
    std::vector<double> crossings;
    for (std::size_t i = 0; i < n; ++i) {
      const auto& a = points[i];
      const auto& b = points[(i + 1) % n];
      // Counting one end of an edge but not the other makes a corner lying exactly on cy count
      // once where the outline passes through it, so the crossings stay paired. Horizontal edges
      // never pass the test, which also keeps the division below from dividing by zero.
      if ((a[1] <= cy && b[1] > cy) || (b[1] <= cy && a[1] > cy)) {
        crossings.push_back(a[0] + (cy - a[1]) * (b[0] - a[0]) / (b[1] - a[1]));
      }
    }
    std::sort(crossings.begin(), crossings.end());
    for (std::size_t i = 0; i + 1 < crossings.size(); i += 2) {
      // Starts at the first pixel whose centre is not left of the crossing: a span from 2.3 to 5.0
      // starts at ceil(1.8) = 2 and ends at 4, as 5.5 lies beyond it.
      for (int x = static_cast<int>(std::ceil(crossings[i] - 0.5)); x + 0.5 <= crossings[i + 1];
           ++x) {
        Set(x, y, colour);
      }
    }
  }
}

// Bresenham's line in integers, both ends included. From (0,0) to (3,1) the error starts at 3 - 1
// = 2 and the pixels are (0,0), (1,0), (2,1), (3,1).
void Canvas::Line(int x1, int y1, int x2, int y2, std::uint8_t colour) {
  const int dx = std::abs(x2 - x1), sx = x1 < x2 ? 1 : -1;
  const int dy = -std::abs(y2 - y1), sy = y1 < y2 ? 1 : -1;
  int error = dx + dy;
  for (;;) {
    Set(x1, y1, colour);
    if (x1 == x2 && y1 == y2) return;
    // Taken once, so that both tests see the same error and one pass can step diagonally.
    const int twice = 2 * error;
    if (twice >= dy) {
      error += dy;
      x1 += sx;
    }
    if (twice <= dx) {
      error += dx;
      y1 += sy;
    }
  }
}

void Canvas::Text(int x, int y, std::string_view text, int scale,
                  const std::function<std::uint8_t(int)>& colour_of) {
  for (const char ch : text) {
    if (const Glyph* glyph = FindGlyph(ch)) {
      for (int row = 0; row < 7; ++row) {
        for (int col = 0; col < 5; ++col) {
          if (glyph->rows[row][col] != '#') continue;
          // FillRect includes its far corner, hence the - 1: at scale 5, column 1 covers x + 5 to
          // x + 9.
          FillRect(x + col * scale, y + row * scale, x + (col + 1) * scale - 1,
                   y + (row + 1) * scale - 1, colour_of(row));
        }
      }
    }
    x += 6 * scale;
  }
}

// Each cell is five dots and a gap, and the last gap is dropped: six characters at scale 5 give
// 180 - 5 = 175. Empty text needs its own case, or the width would be negative.
int Canvas::TextWidth(std::string_view text, int scale) {
  return text.empty() ? 0 : static_cast<int>(text.size()) * 6 * scale - scale;
}

// Header fields not set here, such as compression, keep the zeros the string starts with. Standard
// bitmaps pad rows to a multiple of four bytes; none is added here, so widths such as 320 or 36
// fit both layouts.
std::string Canvas::Bitmap(const Palette& palette) const {
  const auto image = static_cast<std::uint32_t>(width_ * height_);
  std::string out(kHeaderSize, '\0');
  out[0] = 'B';
  out[1] = 'M';
  PutLe(out, 2, kHeaderSize + image, 4);
  PutLe(out, 10, kHeaderSize, 4);
  PutLe(out, 14, kInfoHeaderSize, 4);
  PutLe(out, 18, static_cast<std::uint32_t>(width_), 4);
  PutLe(out, 22, static_cast<std::uint32_t>(height_), 4);
  PutLe(out, 26, 1, 2);  // planes
  PutLe(out, 28, 8, 2);  // bits per pixel
  PutLe(out, 34, image, 4);
  PutLe(out, 38, kPixelsPerMetre, 4);
  PutLe(out, 42, kPixelsPerMetre, 4);
  PutLe(out, 46, 256, 4);
  // The entries start at 14 + 40 = 54, and the last ends at byte 1077, just before the pixels.
  for (std::size_t i = 0; i < palette.size(); ++i) {
    out[54 + 4 * i] = static_cast<char>(palette[i].b);
    out[55 + 4 * i] = static_cast<char>(palette[i].g);
    out[56 + 4 * i] = static_cast<char>(palette[i].r);
  }
  out.reserve(out.size() + image);
  for (int y = height_ - 1; y >= 0; --y) {
    for (int x = 0; x < width_; ++x) out.push_back(static_cast<char>(At(x, y)));
  }
  return out;
}

std::uint8_t Ramp(int first, int count, double t, int x, int y) {
  t = std::clamp(t, 0.0, 1.0) * (count - 1);
  const int low = static_cast<int>(std::floor(t));
  const double fraction = t - low;
  // The fraction decides how many pixels of each 4 x 4 tile take the next entry. With first 32,
  // count 64 and t 0.5, the position is 31.5; 8 exceeds the thresholds 0 to 7 plus a half, so
  // eight of sixteen pixels get 64 and the rest 63.
  const int step = fraction * 16 > kBayer[y & 3][x & 3] + 0.5 ? 1 : 0;
  return static_cast<std::uint8_t>(first + std::min(count - 1, low + step));
}

}  // namespace pictures
