// Fuzz target for DrawBitmap in mode 13h: any host file must draw inside the
// video segment, with any offsets, line width and transparent colour.
//
// The first 8 input bytes are the call's values (x and y offsets and bytes a
// line as signed 16-bit numbers, the palette flag, the transparent colour),
// the rest is the bitmap file.

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>

#include "core/system.h"
#include "display/bitmap.h"
#include "display/screen_modes.h"
#include "frontend/scripted/scripted_frontend.h"

namespace {

constexpr std::size_t kValueBytes = 8;

int Int16At(const std::uint8_t* data, std::size_t at) {
  return static_cast<std::int16_t>(data[at] | data[at + 1] << 8);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < kValueBytes) return 0;
  const int x_offset = Int16At(data, 0);
  const int y_offset = Int16At(data, 2);
  const int bytes_per_line = Int16At(data, 4);
  const int palette_flag = data[6] & 1;
  // 256 is no colour: nothing is transparent.
  const int transparent = (data[6] & 2) != 0 ? 256 : data[7];

  // One installation folder for the whole run: a fresh one per input would
  // cost most of the time. The mode is set once, for the same reason: a
  // drawing only writes video memory and the palette, and what it leaves
  // there never steers the next one.
  static scripted::Session session(services::Machine{640, 1024});
  static const bool in_mode_13 = [] {
    core::System first(session.host);
    display::SetScreenMode(first, "QB13", 0);
    return true;
  }();
  (void)in_mode_13;
  core::System sys(session.host);
  {
    std::ofstream out(session.root / "FUZZ.BMP", std::ios::binary);
    out.write(reinterpret_cast<const char*>(data + kValueBytes),
              static_cast<std::streamsize>(size - kValueBytes));
  }
  display::DrawBitmap(sys, display::kVideoSegment, bytes_per_line, x_offset, y_offset,
                      "FAT:FUZZ.BMP", palette_flag, transparent);
  return 0;
}
