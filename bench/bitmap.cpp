// DrawBitmap's time against what a bitmap's header claims: a picture of
// 320 x 200 beside headers claiming far larger pictures over the same few
// bytes of data. The drawing's work must follow the video segment, not the
// header, so every row should print about the same time. One run prints the
// best of several.
//
//   bench_bitmap

#include "display/bitmap.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

#include "core/system.h"
#include "display/screen_modes.h"
#include "frontend/scripted/installation.h"
#include "frontend/scripted/scripted_frontend.h"

namespace {

constexpr int kRounds = 5;

struct Shape {
  const char* name;
  std::int32_t width;
  std::int32_t height;
  std::size_t data_bytes;
};

constexpr Shape kShapes[] = {
    {"320 x 200, whole", 320, 200, 64000},
    {"320 x 200, data cut to 2 bytes", 320, 200, 2},
    {"2147483647 x 2147483647, 2 bytes", 2147483647, 2147483647, 2},
    {"5 x -2147483647, 2 bytes", 5, -2147483647, 2},
};

double BestSeconds(const Shape& shape) {
  scripted::Session session;
  core::System sys(session.host);
  scripted::MakeWorkFolders(sys);
  display::SetScreenMode(sys, "QB13", 0);
  display::BitmapHeader header;
  header.width = shape.width;
  header.height = shape.height;
  std::ofstream(session.root / "PICTURE.BMP", std::ios::binary)
      << display::EncodeBitmapHeader(header) << std::string(shape.data_bytes, '\x07');
  double best = 1e30;
  for (int round = 0; round < kRounds; ++round) {
    const auto start = std::chrono::steady_clock::now();
    display::DrawBitmap(sys, display::kVideoSegment, 320, 0, 0, "FAT:PICTURE.BMP", 1, 255);
    best = std::min(
        best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

}  // namespace

int main() {
  std::printf("%-36s %12s\n", "bitmap", "best ms");
  for (const Shape& shape : kShapes) {
    std::printf("%-36s %12.3f\n", shape.name, BestSeconds(shape) * 1000.0);
  }
  return 0;
}
