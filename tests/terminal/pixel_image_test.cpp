// The picture as terminals with real pixels get it: scaled by whole pixels,
// every source pixel kept, the palette exact, sixel and kitty bytes that
// decode back to the picture.
#include "frontend/terminal/pixel_image.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "services/screenshot.h"

namespace {

using terminal::IndexedImage;
using terminal::PictureSize;

// A 320 x 200 source counts as 320 x 240 on the monitor, and the picture grows by whole multiples
// of that shape: in 1280 x 780 the width would allow four, but 780 / 240 only three, which gives
// 960 x 720.
TEST(PixelImage, ScaledByWholePixelsInTheMonitorShape) {
  struct Case {
    int source_width, source_height, area_width, area_height;
    PictureSize expected;
  };
  // In the last row the height sets the limit: 364 x 4 / 3 gives 485, and 485 x 3 / 4 cut down
  // gives 363, so the picture stays inside the area.
  const Case rows[] = {
      {320, 200, 600, 364, {320, 240}},   // xterm 100 x 30 of 6 x 13 cells
      {320, 200, 1280, 780, {960, 720}},  // three times, held by the height
      {320, 200, 1600, 1200, {1600, 1200}}, {640, 480, 1920, 1080, {1280, 960}},
      {640, 480, 600, 364, {485, 363}},  // too small for 1:1: the largest 4:3
  };
  for (const Case& row : rows) {
    const PictureSize size =
        terminal::ScaledSize(row.source_width, row.source_height, row.area_width, row.area_height);
    const std::string name = std::to_string(row.source_width) + " in " +
                             std::to_string(row.area_width) + " x " +
                             std::to_string(row.area_height);
    EXPECT_EQ(size.width, row.expected.width) << name;
    EXPECT_EQ(size.height, row.expected.height) << name;
  }
}

// Fills the screen with the five colour indices 40 to 44. Along a row the index steps by 7 mod 5 =
// 2 and down a column by 3, so direct neighbours differ and a picture shifted by one pixel
// sideways or down cannot compare equal.
services::Vga Pattern() {
  services::Vga vga;
  vga.SetMode(services::VideoMode::kVga13);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x)
      vga.SetPixel(x, y, static_cast<std::uint8_t>((x * 7 + y * 3) % 5 + 40));
  }
  return vga;
}

TEST(PixelImage, EverySourcePixelIsShownWhole) {
  const services::Vga vga = Pattern();
  const IndexedImage image = terminal::ScalePicture(vga, {640, 480});
  ASSERT_EQ(image.width, 640);
  ASSERT_EQ(image.height, 480);
  // The keys come from the same mapping the pixels are checked against, so a source pixel that no
  // output pixel shows has no key and makes the map too small.
  std::map<std::pair<int, int>, int> copies;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      // The source pixel by integer division. Each source column covers two output columns; a
      // source row covers 480 / 200 = 2.4 rows, so row 0 gets output rows 0 to 2 and row 1 gets
      // rows 3 and 4: six or four copies.
      const int sx = x * 320 / 640, sy = y * 200 / 480;
      ASSERT_EQ(image.pixels[y * image.width + x], vga.Pixel(sx, sy)) << x << "," << y;
      ++copies[{sx, sy}];
    }
  }
  EXPECT_EQ(copies.size(), 320u * 200u) << "no source pixel dropped";
  for (const auto& [pixel, count] : copies) {
    ASSERT_TRUE(count == 4 || count == 6) << "two columns, two or three rows each";
  }
  EXPECT_EQ(image.rgb[40], services::DacRgb(vga.dac()[40]));
}

// A small sixel reader: registers, colour selection, bands, repeats.
struct Decoded {
  // Zero until the size has been read from the data; anything painted before that is dropped.
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;
  // The highest register number defined plus one, not a count of the definitions.
  int registers = 0;
};

// Paints what follows the 'q' into a pixel array, with the current colour, column and band as its
// state. A byte it does not know ends the reading, and the result then holds what was painted up
// to there.
Decoded DecodeSixel(const std::string& bytes) {
  Decoded d;
  std::size_t i = bytes.find('q');
  EXPECT_EQ(bytes.rfind("\x1bP", 0), 0u);
  std::map<int, std::uint32_t> colours;
  int colour = 0, x = 0, band = 0;
  // Reads decimal digits and leaves the index on the first byte that is no digit; without digits
  // it returns 0 and does not move. Stepping over separators is up to the caller.
  const auto number = [&](std::size_t& at) {
    int n = 0;
    while (at < bytes.size() && std::isdigit(static_cast<unsigned char>(bytes[at])))
      n = n * 10 + (bytes[at++] - '0');
    return n;
  };
  const auto put = [&](char c, int count) {
    // A data character carries six pixels of one column as its value less 63, the lowest bit at
    // the top: '@' is 64 and sets the top pixel alone, '~' is 126 and sets all six.
    const int bits = c - 63;
    // The column moves on even where no bit is set, and clear bits leave the pixel as it was. That
    // lets several colours be laid over the same band, with '$' going back to its start.
    for (int k = 0; k < count; ++k, ++x) {
      for (int r = 0; r < 6; ++r) {
        const int y = band * 6 + r;
        // Bands are six rows high, but the picture need not end with one: 13 rows take three
        // bands, and the last five rows of the third fall outside the height and are dropped here.
        if ((bits >> r & 1) && x < d.width && y < d.height)
          d.pixels[y * d.width + x] = colours[colour];
      }
    }
  };
  for (++i; i < bytes.size();) {
    const char c = bytes[i];
    if (c == '"') {
      ++i;
      // The first two of the four raster numbers, the pixel aspect ratio, are stepped over; width
      // and height follow.
      number(i), ++i, number(i), ++i;
      d.width = number(i);
      ++i;
      d.height = number(i);
      d.pixels.assign(static_cast<std::size_t>(d.width) * d.height, 0xFFFFFFFF);
    } else if (c == '#') {
      ++i;
      colour = number(i);
      // A '#' and a number alone select a register; more numbers after a ';' define its colour as
      // well.
      if (i < bytes.size() && bytes[i] == ';') {
        ++i;
        // The colour space is read past, so the next three values are taken as RGB percentages
        // whatever it says.
        number(i);
        int rgb[3];
        for (int& v : rgb) {
          ++i;
          // From a percentage back to 0 to 255, with 50 added to round to the nearest: 50 gives
          // 12800 / 100 = 128.
          v = (number(i) * 255 + 50) / 100;
        }
        colours[colour] = static_cast<std::uint32_t>(rgb[0] << 16 | rgb[1] << 8 | rgb[2]);
        d.registers = std::max(d.registers, colour + 1);
      }
    } else if (c == '!') {
      ++i;
      const int count = number(i);
      put(bytes[i++], count);
    } else if (c == '$') {
      x = 0, ++i;
    } else if (c == '-') {
      x = 0, ++band, ++i;
    } else if (c >= 63 && c <= 126) {
      put(c, 1), ++i;
    } else {
      break;  // the string terminator
    }
  }
  return d;
}

// Allows each channel to be off by 2, because sixel registers hold whole percentages and one of
// them is 2.55 steps of 255. A channel of 4 is 1.57 percent; rounded to 2 percent it decodes to 5.
bool Near(std::uint32_t a, std::uint32_t b) {
  for (const int shift : {16, 8, 0}) {
    if (std::abs(static_cast<int>((a >> shift) & 255) - static_cast<int>((b >> shift) & 255)) > 2)
      return false;
  }
  return true;
}

TEST(PixelImage, SixelsDecodeToThePicture) {
  const IndexedImage image = terminal::ScalePicture(Pattern(), {320, 240});
  // The strip at 13 starts at no multiple of six, so its bands must count from its own first row.
  // At 234 only 240 - 234 = 6 rows are left, exactly one band.
  for (const int top : {0, 13, 234}) {
    const int rows = std::min(13, image.height - top);
    const Decoded d = DecodeSixel(terminal::EncodeSixel(image, top, rows, 256));
    ASSERT_EQ(d.width, image.width);
    ASSERT_EQ(d.height, rows);
    EXPECT_EQ(d.registers, 5) << "one register for each colour used";
    for (int y = 0; y < rows; ++y) {
      for (int x = 0; x < image.width; ++x) {
        const std::uint32_t want = image.rgb[image.pixels[(top + y) * image.width + x]];
        ASSERT_TRUE(Near(d.pixels[y * d.width + x], want))
            << "strip " << top << " at " << x << "," << y;
      }
    }
  }
}

TEST(PixelImage, FewerRegistersTakeTheNearestKeptColour) {
  IndexedImage image;
  image.width = 3;
  image.height = 1;
  // Index 1 covers two of the three pixels, and its colour is the one that must keep the single
  // register. The two reds are 15 apart, far more than Near allows, so the check below tells which
  // was kept.
  image.pixels = {1, 1, 2};
  image.rgb[1] = 0xFF0000;
  image.rgb[2] = 0xF00000;
  const Decoded d = DecodeSixel(terminal::EncodeSixel(image, 0, 1, 1));
  EXPECT_EQ(d.registers, 1);
  EXPECT_TRUE(Near(d.pixels[2], 0xFF0000)) << std::hex << d.pixels[2];
}

// The RGB pixels a kitty graphics command carries: every chunk's data between
// ';' and the terminator, base64, then zlib.
std::vector<std::uint32_t> KittyPixels(const std::string& bytes, std::size_t count) {
  std::string base64;
  // The chunks are joined before decoding, since the base64 text runs on from one to the next.
  // Moving to the terminator just found makes the next search start behind this command's data.
  for (std::size_t at = 0; (at = bytes.find("\x1b_G", at)) != std::string::npos;) {
    const std::size_t data = bytes.find(';', at) + 1;
    const std::size_t end = bytes.find("\x1b\\", data);
    base64 += bytes.substr(data, end - data);
    at = end;
  }
  std::string packed;
  const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::uint32_t acc = 0;
  int bits = 0;
  for (const char c : base64) {
    if (c == '=') break;
    // Older bits may fall off the top of acc: at most 12 are pending here, and no others are read.
    // Four characters make 24 bits, which is three bytes.
    acc = acc << 6 | static_cast<std::uint32_t>(alphabet.find(c));
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      packed.push_back(static_cast<char>((acc >> bits) & 255));
    }
  }
  std::vector<unsigned char> rgb(count * 3);
  // uncompress takes the room from size and stores the real length in it, so data too long or too
  // short for count pixels is caught. The caller gets an empty vector in both cases.
  uLongf size = rgb.size();
  if (uncompress(rgb.data(), &size, reinterpret_cast<const Bytef*>(packed.data()), packed.size()) !=
          Z_OK ||
      size != rgb.size()) {
    return {};
  }
  std::vector<std::uint32_t> pixels;
  for (std::size_t i = 0; i < count; ++i) {
    pixels.push_back(
        static_cast<std::uint32_t>(rgb[3 * i] << 16 | rgb[3 * i + 1] << 8 | rgb[3 * i + 2]));
  }
  return pixels;
}

TEST(PixelImage, KittyImageIsThePictureAtItsOwnSize) {
  const IndexedImage image = terminal::ScalePicture(Pattern(), {320, 240});
  const std::string bytes = terminal::EncodeKitty(image, 1);
  // The expected prefix stops at "m=", because the value there depends on whether more chunks
  // follow.
  EXPECT_EQ(bytes.rfind("\x1b_Ga=T,f=24,o=z,C=1,i=1,p=1,s=320,v=240,q=2,m=", 0), 0u)
      << bytes.substr(0, 60);
  const std::vector<std::uint32_t> rgb = KittyPixels(bytes, image.pixels.size());
  ASSERT_EQ(rgb.size(), image.pixels.size());
  for (std::size_t i = 0; i < image.pixels.size(); ++i) {
    // Equality is exact here, where sixels need Near: the data has a full byte for each channel
    // and nothing is rounded.
    ASSERT_EQ(rgb[i], image.rgb[image.pixels[i]]) << i;
  }
}

// Each band gives the smallest box around its changed pixels, or none. (300, 21) and (5, 38) share
// the band of rows 20 to 39: x from 5 to 300 is 296 wide, y from 21 to 38 is 18 high.
TEST(PixelImage, ChangedBandsHoldEveryPixelOfAnotherColour) {
  const IndexedImage before = terminal::ScalePicture(Pattern(), {320, 240});
  using Rects = std::vector<terminal::PixelRect>;
  struct Case {
    const char* name;
    std::vector<std::pair<int, int>> changed;  // x, y given colour index 1
    Rects bands;                               // of 20 rows
  };
  const Case rows[] = {
      {"nothing", {}, {}},
      {"one pixel", {{17, 30}}, {{17, 30, 1, 1}}},
      {"two in one band", {{300, 21}, {5, 38}}, {{5, 21, 296, 18}}},
      {"a band apart", {{300, 2}, {5, 45}}, {{300, 2, 1, 1}, {5, 45, 1, 1}}},
      {"across a band's edge", {{9, 39}, {10, 40}}, {{9, 39, 1, 1}, {10, 40, 1, 1}}},
      {"the corners", {{0, 0}, {319, 239}}, {{0, 0, 1, 1}, {319, 239, 1, 1}}},
  };
  for (const Case& row : rows) {
    IndexedImage after = before;
    // The pattern uses only indices 40 to 44, so a new colour for index 1 changes no pixel by
    // itself; the case without changed pixels depends on that.
    after.rgb[1] = 0x123456;
    for (const auto& [x, y] : row.changed) after.pixels[static_cast<std::size_t>(y) * 320 + x] = 1;
    EXPECT_EQ(terminal::ChangedBands(before, after, 20), row.bands) << row.name;
  }
  // The last band is as low as the rows left: 240 = 3 x 70 + 30.
  IndexedImage low = before;
  low.rgb[1] = 0x123456;
  low.pixels[static_cast<std::size_t>(215) * 320 + 4] = 1;
  low.pixels[static_cast<std::size_t>(239) * 320 + 8] = 1;
  // Both changes lie in the band that starts at row 210, so they share one box: x 4 to 8, rows 215
  // to 239.
  EXPECT_EQ(terminal::ChangedBands(before, low, 70), (Rects{{4, 215, 5, 25}}));
  // Another index of the same colour shows the same: no change.
  IndexedImage same = before;
  same.rgb[1] = before.rgb[same.pixels[0]];
  same.pixels[0] = 1;
  EXPECT_EQ(terminal::ChangedBands(before, same, 20), Rects{});
  // Of another size, all of it is new.
  const IndexedImage larger = terminal::ScalePicture(Pattern(), {640, 480});
  // One rectangle for the whole image, not 24 bands of 20 rows.
  EXPECT_EQ(terminal::ChangedBands(before, larger, 20), (Rects{{0, 0, 640, 480}}));
}

TEST(PixelImage, KittyPartIsTheRectangleWrittenIntoTheShownImage) {
  const IndexedImage image = terminal::ScalePicture(Pattern(), {320, 240});
  const terminal::PixelRect rect{30, 40, 7, 5};
  const std::string bytes = terminal::EncodeKittyPart(image, 3, rect);
  EXPECT_EQ(bytes.rfind("\x1b_Ga=f,r=1,f=24,o=z,i=3,x=30,y=40,s=7,v=5,q=2,m=0;", 0), 0u)
      << bytes.substr(0, 60);
  const std::vector<std::uint32_t> rgb = KittyPixels(bytes, 35);
  ASSERT_EQ(rgb.size(), 35u);
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 7; ++x) {
      // The data is packed to the rectangle's width of 7, while the image is read with its own
      // width of 320, from row 40 and column 30.
      EXPECT_EQ(rgb[static_cast<std::size_t>(y) * 7 + x],
                image.rgb[image.pixels[static_cast<std::size_t>(40 + y) * 320 + 30 + x]])
          << x << "," << y;
    }
  }
  // A change too large for one chunk goes as several edits of one chunk
  // each (kitty drops an edit sent in chunks), together the whole rectangle.
  IndexedImage noisy = image;
  // Noise hardly compresses, so the rectangle cannot fit one chunk. The fixed seed makes every run
  // the same, and the wrap of the unsigned product is intended.
  std::uint32_t seed = 1;
  for (auto& pixel : noisy.pixels) {
    seed = seed * 1103515245 + 12345;
    pixel = static_cast<std::uint8_t>(seed >> 16);
  }
  // The factor is odd, so the 256 colours stay distinct even after the mask, and a wrong index
  // shows as a wrong colour.
  for (int i = 0; i < 256; ++i) noisy.rgb[i] = static_cast<std::uint32_t>(i * 0x010305) & 0xFFFFFF;
  const terminal::PixelRect large{3, 10, 300, 200};
  const std::string parts = terminal::EncodeKittyPart(noisy, 3, large);
  // Each edit must start at the row where the one before ended. With the full width checked too,
  // the parts cover rows 10 to 209 without gap or overlap.
  int next_row = large.y;
  for (std::size_t at = 0; at < parts.size();) {
    const std::size_t end = parts.find("\x1b\\", at) + 2;
    const std::string command = parts.substr(at, end - at);
    int x = 0, y = 0, w = 0, h = 0;
    ASSERT_EQ(std::sscanf(command.c_str(), "\x1b_Ga=f,r=1,f=24,o=z,i=3,x=%d,y=%d,s=%d,v=%d,", &x,
                          &y, &w, &h),
              4)
        << command.substr(0, 60);
    EXPECT_NE(command.find("q=2,m=0;"), std::string::npos) << "one chunk";
    EXPECT_EQ(x, large.x);
    EXPECT_EQ(w, large.width);
    EXPECT_EQ(y, next_row);
    // Every edit is unpacked by itself, so each must hold a complete zlib stream of its own.
    const std::vector<std::uint32_t> got = KittyPixels(command, static_cast<std::size_t>(w) * h);
    ASSERT_EQ(got.size(), static_cast<std::size_t>(w) * h);
    for (int row = 0; row < h; ++row) {
      for (int column = 0; column < w; ++column) {
        ASSERT_EQ(got[static_cast<std::size_t>(row) * w + column],
                  noisy.rgb[noisy.pixels[static_cast<std::size_t>(y + row) * 320 + x + column]]);
      }
    }
    next_row = y + h;
    at = end;
  }
  EXPECT_EQ(next_row, large.y + large.height);
  // Cut to the image; nothing left is nothing to send.
  EXPECT_NE(terminal::EncodeKittyPart(image, 3, {315, 235, 20, 20}).find("x=315,y=235,s=5,v=5,"),
            std::string::npos);
  // Columns end at 319, so a rectangle from 320 on has nothing inside the image.
  EXPECT_EQ(terminal::EncodeKittyPart(image, 3, {320, 0, 5, 5}), "");
}

}  // namespace
