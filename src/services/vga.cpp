#include "services/vga.h"

#include <algorithm>

namespace services {

void Vga::SetMode(VideoMode mode) {
  mode_ = mode;
  std::fill(segment_.begin(), segment_.end(), 0);
  planar_.assign(mode == VideoMode::kVga12 ? 640 * 480 : 0, 0);
}

int Vga::width() const {
  switch (mode_) {
    case VideoMode::kVga12: return 640;
    case VideoMode::kVga13: return 320;
    default: return 0;
  }
}

int Vga::height() const {
  switch (mode_) {
    case VideoMode::kVga12: return 480;
    case VideoMode::kVga13: return 200;
    default: return 0;
  }
}

std::uint8_t Vga::Pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width() || y >= height()) return 0;
  if (mode_ == VideoMode::kVga13) return segment_[static_cast<std::size_t>(y) * 320 + x];
  return planar_[static_cast<std::size_t>(y) * 640 + x];
}

void Vga::SetPixel(int x, int y, std::uint8_t colour) {
  if (x < 0 || y < 0 || x >= width() || y >= height()) return;
  if (mode_ == VideoMode::kVga13) {
    segment_[static_cast<std::size_t>(y) * 320 + x] = colour;
  } else {
    planar_[static_cast<std::size_t>(y) * 640 + x] = colour & 15;
  }
}

void Vga::Clear(std::uint8_t colour) {
  if (mode_ == VideoMode::kVga13) std::fill(segment_.begin(), segment_.begin() + 64000, colour);
  if (mode_ == VideoMode::kVga12) std::fill(planar_.begin(), planar_.end(), colour & 15);
}

// Text in the graphics modes is the display's business; until its font is
// loaded glyphs are not drawn.
void Vga::DrawGlyph(int, int, std::uint8_t, std::uint8_t, std::uint8_t) {}

void Vga::ScrollText(int, std::uint8_t) {}

}  // namespace services
