#include "services/vga.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace services {

namespace {

constexpr int kGlyphWidth = 8;
// The radius a circle can have: the largest 16-bit coordinate, which keeps
// the error terms of the ellipse within 64 bits.
constexpr int kMaxRadius = 32767;
// The BASIC console's default circle aspect in mode 13h, 4/3 x 200/320.
constexpr int kMode13AspectNumerator = 5;
constexpr int kMode13AspectDenominator = 6;
constexpr std::uint8_t kDacComponentMask = 0x3F;

}  // namespace

void Vga::SetMode(VideoMode mode) {
  mode_ = mode;
  std::fill(segment_.begin(), segment_.end(), 0);
  planar_.assign(mode == VideoMode::kVga12 ? kMode12Width * kMode12Height : 0, 0);
  dac_ = kDefaultPalette;
  dac_index_ = 0;
  dac_component_ = 0;
  ResetTextLayer(0);
}

int Vga::width() const {
  switch (mode_) {
    case VideoMode::kVga12:
      return kMode12Width;
    case VideoMode::kVga13:
      return kMode13Width;
    default:
      return 0;
  }
}

int Vga::height() const {
  switch (mode_) {
    case VideoMode::kVga12:
      return kMode12Height;
    case VideoMode::kVga13:
      return kMode13Height;
    default:
      return 0;
  }
}

std::uint8_t Vga::Pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width() || y >= height()) return 0;
  const std::size_t at = static_cast<std::size_t>(y) * width() + x;
  return mode_ == VideoMode::kVga13 ? segment_[at] : planar_[at];
}

void Vga::SetPixel(int x, int y, std::uint8_t colour) {
  if (x < 0 || y < 0 || x >= width() || y >= height()) return;
  const std::size_t at = static_cast<std::size_t>(y) * width() + x;
  if (mode_ == VideoMode::kVga13) {
    segment_[at] = colour;
  } else {
    planar_[at] = colour & 15;
  }
}

void Vga::Clear(std::uint8_t colour) {
  if (mode_ == VideoMode::kVga13) {
    std::fill_n(segment_.begin(), kMode13Width * kMode13Height, colour);
  }
  if (mode_ == VideoMode::kVga12) {
    colour &= 15;
    std::fill(planar_.begin(), planar_.end(), colour);
  }
  ResetTextLayer(colour);
}

// ---------------------------------------------------------------------------
// Text

const Font* Vga::font() const {
  switch (mode_) {
    case VideoMode::kVga12:
      return &Font8x16();
    case VideoMode::kVga13:
      return &Font8x8();
    default:
      return nullptr;
  }
}

void Vga::DrawGlyph(int row, int column, std::uint8_t ch, std::uint8_t foreground,
                    std::uint8_t background) {
  const Font* face = font();
  if (!face) return;
  const int left = (column - 1) * kGlyphWidth;
  const int top = (row - 1) * face->height;
  const auto glyph = face->Glyph(ch);
  for (int y = 0; y < face->height; ++y) {
    for (int x = 0; x < kGlyphWidth; ++x) {
      const bool ink = (glyph[y] << x) & 0x80;
      SetPixel(left + x, top + y, ink ? foreground : background);
    }
  }
  if (row >= 1 && column >= 1 && row <= text_rows() && column <= text_columns()) {
    // Mode 12h keeps four bits of each colour, as its pixels do.
    const std::uint8_t mask = mode_ == VideoMode::kVga12 ? 15 : 255;
    TextAt(row - 1, column - 1) = TextCell{ch, static_cast<std::uint8_t>(foreground & mask),
                                           static_cast<std::uint8_t>(background & mask)};
  }
}

void Vga::ScrollText(int rows, std::uint8_t background) {
  const Font* face = font();
  if (!face) return;
  const int area = std::min(rows * face->height, height());
  const int step = face->height;
  if (area > step) {
    // Both modes keep one byte a pixel, line after line.
    std::uint8_t* pixels = mode_ == VideoMode::kVga13 ? segment_.data() : planar_.data();
    const std::size_t line = static_cast<std::size_t>(width());
    std::copy(pixels + step * line, pixels + area * line, pixels);
  }
  FilledBox(0, std::max(area - step, 0), width() - 1, area - 1, background);
  const int text_area = std::min(rows, text_rows());
  if (text_area >= 1) {
    const auto row_cells = static_cast<std::ptrdiff_t>(text_columns());
    std::move(text_.begin() + row_cells, text_.begin() + text_area * row_cells, text_.begin());
    const std::uint8_t colour = mode_ == VideoMode::kVga12 ? background & 15 : background;
    std::fill(text_.begin() + (text_area - 1) * row_cells, text_.begin() + text_area * row_cells,
              TextCell{' ', colour, colour});
  }
}

// ---------------------------------------------------------------------------
// The text layer

int Vga::text_columns() const {
  return font() ? width() / kGlyphWidth : 0;
}

int Vga::text_rows() const {
  const Font* face = font();
  return face && face->height > 0 ? height() / face->height : 0;
}

void Vga::ResetTextLayer(std::uint8_t colour) {
  text_.assign(static_cast<std::size_t>(text_columns()) * text_rows(),
               TextCell{' ', colour, colour});
}

// Whether a cell is intact is read from its pixels rather than tracked at
// every write: drawing stays as fast as it was, and no way of changing
// video memory (a bitmap written into the segment, a fill) can be missed.
std::optional<TextCell> Vga::IntactText(int row, int column) const {
  if (row < 0 || column < 0 || row >= text_rows() || column >= text_columns()) return std::nullopt;
  const TextCell& cell = text_[static_cast<std::size_t>(row) * text_columns() + column];
  const Font* face = font();
  const auto glyph = face->Glyph(cell.ch);
  const int left = column * kGlyphWidth;
  const int top = row * face->height;
  for (int y = 0; y < face->height; ++y) {
    for (int x = 0; x < kGlyphWidth; ++x) {
      const bool ink = (glyph[y] << x) & 0x80;
      if (Pixel(left + x, top + y) != (ink ? cell.foreground : cell.background)) {
        return std::nullopt;
      }
    }
  }
  return cell;
}

// ---------------------------------------------------------------------------
// Drawing

void Vga::Line(int x1, int y1, int x2, int y2, std::uint8_t colour) {
  // Pixel i along the major axis has the minor coordinate i * d_minor / n
  // rounded, halves towards the start: where Bresenham's walk puts it.
  // Computing it directly lets the walk start and end at the screen edge, so
  // a line with far-off ends costs no more than one across the screen.
  const std::int64_t dx = static_cast<std::int64_t>(x2) - x1;
  const std::int64_t dy = static_cast<std::int64_t>(y2) - y1;
  const bool x_major = std::llabs(dx) >= std::llabs(dy);
  const std::int64_t n = x_major ? std::llabs(dx) : std::llabs(dy);
  if (n == 0) {
    SetPixel(x1, y1, colour);
    return;
  }
  const std::int64_t major_start = x_major ? x1 : y1;
  const std::int64_t major_step = (x_major ? dx : dy) < 0 ? -1 : 1;
  const std::int64_t minor_start = x_major ? y1 : x1;
  const std::int64_t minor_delta = x_major ? dy : dx;
  const std::int64_t major_size = x_major ? width() : height();
  if (major_size == 0) return;

  // The steps i in [0, n] whose major coordinate is on screen.
  std::int64_t first = major_step > 0 ? -major_start : major_start - (major_size - 1);
  std::int64_t last = major_step > 0 ? major_size - 1 - major_start : major_start;
  first = std::max<std::int64_t>(first, 0);
  last = std::min(last, n);

  const auto magnitude = static_cast<__int128>(std::llabs(minor_delta));
  const std::int64_t minor_sign = minor_delta < 0 ? -1 : 1;
  for (std::int64_t i = first; i <= last; ++i) {
    const auto offset = static_cast<std::int64_t>((2 * i * magnitude + n - 1) / (2 * n));
    const std::int64_t major = major_start + i * major_step;
    const std::int64_t minor = minor_start + minor_sign * offset;
    const std::int64_t x = x_major ? major : minor;
    const std::int64_t y = x_major ? minor : major;
    if (x >= 0 && y >= 0 && x < width() && y < height()) {
      SetPixel(static_cast<int>(x), static_cast<int>(y), colour);
    }
  }
}

void Vga::Box(int x1, int y1, int x2, int y2, std::uint8_t colour) {
  Line(x1, y1, x2, y1, colour);
  Line(x2, y1, x2, y2, colour);
  Line(x2, y2, x1, y2, colour);
  Line(x1, y2, x1, y1, colour);
}

void Vga::FilledBox(int x1, int y1, int x2, int y2, std::uint8_t colour) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  x2 = std::min(x2, width() - 1);
  y2 = std::min(y2, height() - 1);
  for (int y = y1; y <= y2; ++y) {
    for (int x = x1; x <= x2; ++x) SetPixel(x, y, colour);
  }
}

void Vga::Circle(int x, int y, int radius, std::uint8_t colour) {
  if (radius < 0 || mode_ == VideoMode::kText) return;
  const int rx = std::min(radius, kMaxRadius);
  int ry = rx;
  if (mode_ == VideoMode::kVga13) {
    ry = (rx * kMode13AspectNumerator + kMode13AspectDenominator / 2) / kMode13AspectDenominator;
  }
  Ellipse(x, y, rx, ry, colour);
}

void Vga::Ellipse(int cx, int cy, int rx, int ry, std::uint8_t colour) {
  // An error-term walk along the second quadrant, from the left tip to the
  // bottom, mirroring each point into the other three quadrants.
  const auto plot = [&](std::int64_t px, std::int64_t py) {
    if (px >= 0 && py >= 0 && px < width() && py < height()) {
      SetPixel(static_cast<int>(px), static_cast<int>(py), colour);
    }
  };
  const std::int64_t a = rx;
  const std::int64_t b = ry;
  const std::int64_t a2 = a * a;
  const std::int64_t b2 = b * b;
  std::int64_t x = -a;
  std::int64_t y = 0;
  std::int64_t err = x * (2 * b2 + x) + b2;
  do {
    plot(cx - x, cy + y);
    plot(cx + x, cy + y);
    plot(cx + x, cy - y);
    plot(cx - x, cy - y);
    const std::int64_t e2 = 2 * err;
    if (e2 >= (x * 2 + 1) * b2) {
      ++x;
      err += (x * 2 + 1) * b2;
    }
    if (e2 <= (y * 2 + 1) * a2) {
      ++y;
      err += (y * 2 + 1) * a2;
    }
  } while (x <= 0);
  // A very flat ellipse stops early: finish its tips.
  while (y++ < b) {
    plot(cx, cy + y);
    plot(cx, cy - y);
  }
}

void Vga::FloodFill(int x, int y, std::uint8_t paint, std::uint8_t border) {
  const int w = width();
  const int h = height();
  if (x < 0 || y < 0 || x >= w || y >= h) return;
  if (mode_ == VideoMode::kVga12) {
    paint &= 15;
    border &= 15;
  }
  if (Pixel(x, y) == border) return;
  // Pixels already painted are remembered, so paint that differs from the
  // border never sends the fill round in circles.
  std::vector<bool> seen(static_cast<std::size_t>(w) * h, false);
  const auto open = [&](int px, int py) {
    return !seen[static_cast<std::size_t>(py) * w + px] && Pixel(px, py) != border;
  };
  std::vector<std::pair<int, int>> pending{{x, y}};
  while (!pending.empty()) {
    auto [sx, sy] = pending.back();
    pending.pop_back();
    if (!open(sx, sy)) continue;
    int left = sx;
    while (left > 0 && open(left - 1, sy)) --left;
    int right = sx;
    while (right + 1 < w && open(right + 1, sy)) ++right;
    for (int px = left; px <= right; ++px) {
      seen[static_cast<std::size_t>(sy) * w + px] = true;
      SetPixel(px, sy, paint);
    }
    for (const int ny : {sy - 1, sy + 1}) {
      if (ny < 0 || ny >= h) continue;
      bool in_run = false;
      for (int px = left; px <= right; ++px) {
        const bool here = open(px, ny);
        if (here && !in_run) pending.emplace_back(px, ny);
        in_run = here;
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Colour registers

void Vga::SetDacWriteIndex(std::uint8_t index) {
  dac_index_ = index;
  dac_component_ = 0;
}

void Vga::WriteDacData(std::uint8_t value) {
  DacEntry& entry = dac_[dac_index_];
  const std::uint8_t component = value & kDacComponentMask;
  switch (dac_component_) {
    case 0:
      entry.r = component;
      break;
    case 1:
      entry.g = component;
      break;
    default:
      entry.b = component;
      break;
  }
  if (++dac_component_ == 3) {
    dac_component_ = 0;
    ++dac_index_;  // wraps from 255 to 0 as the hardware's does
  }
}

}  // namespace services
