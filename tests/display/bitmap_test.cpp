/*
 * Checks the drawing of 8-bit bitmaps into the 64 KB video segment and the palette loading that
 * goes with it. Pictures come either from ImageMagick's convert, which must be installed, or from
 * headers encoded here with chosen sizes and cut data. Each drawing test fills the segment with a
 * pattern, draws, and compares the segment with a pixel-by-pixel reference or with the source
 * picture. The expected segment has to be worked out before the drawing, since it starts from what
 * the segment held.
 */
#include "display/bitmap.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/system.h"
#include "display/screen_modes.h"
#include "frontend/scripted/scripted_frontend.h"
#include "hlvfs/directories.h"
#include "hlvfs/files.h"
#include "hlvfs/paths.h"

namespace {

using services::DacEntry;

constexpr int kWidth = 64;  // a multiple of 4: the tool's rows carry no padding
constexpr int kHeight = 24;

struct Rgb {
  std::uint8_t r, g, b;
};

// The source picture: 256 different colours, each used six times.
Rgb SourcePixel(int x, int y) {
  // 64 * 24 = 1536 pixels make six rounds of 256. Red alone tells the colours apart, and red and
  // green are never both near zero, so no colour turns black in the palette.
  const int i = (x + y * kWidth) % 256;
  return {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
          static_cast<std::uint8_t>((i * 7) & 255)};
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  // The temporary stream closes at the end of this statement, so the bytes are in the file before
  // the function returns and a drawing opens it.
  std::ofstream(path, std::ios::binary) << bytes;
}

std::int32_t Int32At(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 0; i < 4; ++i)
    value |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at + i])) << (8 * i);
  return static_cast<std::int32_t>(value);
}

// Writes the source picture as a PPM and has ImageMagick turn it into an
// uncompressed 8-bit bitmap at root/name; returns the bitmap's bytes.
std::string MakeToolBitmap(const std::filesystem::path& root, const std::string& name) {
  std::string ppm = "P6\n" + std::to_string(kWidth) + " " + std::to_string(kHeight) + "\n255\n";
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const Rgb p = SourcePixel(x, y);
      ppm += {static_cast<char>(p.r), static_cast<char>(p.g), static_cast<char>(p.b)};
    }
  }
  WriteFile(root / "source.ppm", ppm);
  // The quotes keep a folder name with blanks in one piece. If the tool is missing or fails, the
  // result is an empty string, which the callers catch by asserting on the bitmap before they use
  // it.
  const std::string command = "convert '" + (root / "source.ppm").string() +
                              "' -type Palette -compress None 'BMP3:" + (root / name).string() +
                              "'";
  if (std::system(command.c_str()) != 0) return {};
  return ReadFile(root / name);
}

// What the drawing must leave in the segment: the algorithm written out
// pixel by pixel, a file byte missing at the end reading as zero.
std::vector<std::uint8_t> ReferenceDraw(std::vector<std::uint8_t> segment, const std::string& file,
                                        int bytes_per_line, int x_offset, int y_offset,
                                        int transparent) {
  // A header cut short is filled up with zeros, so a missing width or height reads as 0 and
  // nothing is drawn.
  std::string head = file.substr(0, 26);
  head.resize(26, '\0');
  const std::int64_t width = Int32At(head, 18);
  const std::int64_t height = Int32At(head, 22);
  std::size_t next = display::kBitmapHeaderSize;
  // The file holds the bottom row first, so y runs downwards while next runs straight on. Rows
  // follow each other without padding, whatever the width.
  for (std::int64_t y = height - 1; y >= 0; --y) {
    for (std::int64_t x = 0; x < width; ++x, ++next) {
      const int byte = next < file.size() ? static_cast<std::uint8_t>(file[next]) : 0;
      // A skipped pixel still uses up its file byte. With 256 as the transparent colour nothing is
      // skipped, as no byte has that value.
      if (byte == transparent) continue;
      std::int64_t at = (bytes_per_line * (y_offset + y) + x_offset + x) % 65536;
      // The remainder of a negative number is negative in C++, so it is brought back into the
      // segment. With offsets -20 and -3 and 320 bytes per line, the top left pixel is at -980 and
      // lands at 64556.
      if (at < 0) at += 65536;
      segment[at] = static_cast<std::uint8_t>(byte);
    }
  }
  return segment;
}

// Neighbouring places differ by 31, and 320 is no multiple of the pattern's period of 256, so a
// pixel wrongly drawn or moved by a line is likely to show.
void FillPattern(std::vector<std::uint8_t>& segment) {
  for (std::size_t i = 0; i < segment.size(); ++i)
    segment[i] = static_cast<std::uint8_t>(i * 31 + 7);
}

class DisplayBitmap : public ::testing::Test {
 protected:
  void SetUp() override {
    display::SetScreenMode(sys, "QB13", 0);
    FillPattern(vga().segment());
  }
  services::Vga& vga() { return sys.screen().vga(); }

  // The session must be declared before sys, which is built on its host and has to be destroyed
  // first.
  scripted::Session session;
  core::System sys{session.host};
};

TEST_F(DisplayBitmap, AToolWrittenBitmapShowsTheSourcePicture) {
  const std::string bmp = MakeToolBitmap(session.root, "SCENE.BMP");
  ASSERT_FALSE(bmp.empty()) << "ImageMagick's convert did not write the bitmap";
  // The tool wrote the layout the drawing expects.
  ASSERT_EQ(Int32At(bmp, 10), 1078);
  ASSERT_EQ(Int32At(bmp, 18), kWidth);
  ASSERT_EQ(Int32At(bmp, 22), kHeight);
  ASSERT_EQ(static_cast<std::uint8_t>(bmp[28]), 8);
  ASSERT_EQ(Int32At(bmp, 30), 0);
  ASSERT_EQ(bmp.size(), 1078u + kWidth * kHeight);

  // The file's own colour number of a pixel of the picture.
  const auto file_index = [&](int x, int y) {
    // Rows are stored from the bottom up, so row y of the picture is row kHeight - 1 - y of the
    // file.
    return static_cast<std::uint8_t>(bmp[1078 + (kHeight - 1 - y) * kWidth + x]);
  };
  struct Case {
    int palette_flag;
    int transparent;
    int x_offset, y_offset;
  } cases[] = {
      {1, 256, 0, 0},                  // every pixel, with the file's palette
      {0, file_index(5, 3), 100, 50},  // the default palette stays; one colour skipped
      {1, file_index(0, 0), 7, 0},
  };
  for (const Case& c : cases) {
    const std::string row = "palette " + std::to_string(c.palette_flag) + ", transparent " +
                            std::to_string(c.transparent);
    // Setting the mode again also restores the default palette, which the case before may have
    // replaced; the check for palette flag 0 relies on it.
    display::SetScreenMode(sys, "QB13", 0);
    FillPattern(vga().segment());
    const auto before = vga().segment();
    display::DrawBitmap(sys, display::kVideoSegment, 320, c.x_offset, c.y_offset, "FAT:SCENE.BMP",
                        c.palette_flag, c.transparent);
    if (c.palette_flag == 0) {
      EXPECT_EQ(vga().dac(), services::kDefaultPalette) << row;
    }
    int skipped = 0;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const int sx = c.x_offset + x, sy = c.y_offset + y;
        const std::uint8_t shown = vga().Pixel(sx, sy);
        if (file_index(x, y) == c.transparent) {
          ++skipped;
          EXPECT_EQ(shown, before[sy * 320 + sx]) << row << " at " << x << "," << y;
          continue;
        }
        EXPECT_EQ(shown, file_index(x, y)) << row << " at " << x << "," << y;
        if (c.palette_flag != 0) {
          const Rgb source = SourcePixel(x, y);
          // The palette registers hold 6 bits per colour, the file 8, so 255 becomes 63.
          const DacEntry expected{static_cast<std::uint8_t>(source.r / 4),
                                  static_cast<std::uint8_t>(source.g / 4),
                                  static_cast<std::uint8_t>(source.b / 4)};
          EXPECT_EQ(vga().dac()[shown], expected) << row << " at " << x << "," << y;
        }
      }
    }
    // Each colour fills six of the 1536 pixels, so one transparent colour number skips exactly
    // 1536 / 256 = 6, and 256 skips none.
    EXPECT_EQ(skipped, c.transparent < 256 ? kWidth * kHeight / 256 : 0) << row;
    // Outside the picture nothing changed.
    EXPECT_EQ(vga().Pixel(c.x_offset + kWidth, c.y_offset),
              before[c.y_offset * 320 + c.x_offset + kWidth])
        << row;
  }
}

TEST_F(DisplayBitmap, OffsetsAndShortFilesFollowTheSegmentArithmetic) {
  const std::string bmp = MakeToolBitmap(session.root, "SCENE.BMP");
  ASSERT_EQ(bmp.size(), 1078u + kWidth * kHeight);
  display::BitmapHeader odd;
  odd.width = 300;
  odd.height = 500;
  std::string odd_file = display::EncodeBitmapHeader(odd);
  // 300 by 500 asks for 150000 pixels but only 10000 follow, so most of the picture is the zeros
  // read after the end.
  for (int i = 0; i < 10000; ++i) odd_file.push_back(static_cast<char>(i % 7));
  // A picture of more rows than its line width has places in the segment,
  // cut after a few pixels: the zeros after the cut reach every place.
  const auto cut_picture = [](std::int32_t width, std::int32_t height, int pixels) {
    display::BitmapHeader header;
    header.width = width;
    header.height = height;
    std::string file = display::EncodeBitmapHeader(header);
    // Data pixels are 1 to 5, never 0, so they stand apart from the zeros that follow the cut.
    for (int i = 0; i < pixels; ++i) file.push_back(static_cast<char>(i % 5 + 1));
    return file;
  };
  // Row starts repeat after 65536 / gcd(bytes per line, 65536) rows. With 1024 that is 64 rows, so
  // 200 rows go round three times; with -6 it is 32768, and 40000 rows pass it; with 321 it is
  // 65536, which 3000 rows do not reach. Later rows overwrite earlier ones at the same places, so
  // the cases lie on both sides of that period.
  struct Case {
    const char* name;
    std::string file;
    int bytes_per_line, x_offset, y_offset, transparent;
  } cases[] = {
      {"rows past line 200 wrap into the segment", bmp, 320, 10, 190, 256},
      {"negative offsets wrap from the end", bmp, 320, -20, -3, 256},
      {"cut in the middle of a row: zeros follow", bmp.substr(0, 1078 + kWidth * 10 + 5), 320, 0, 0,
       256},
      {"cut short, zero transparent: nothing more is drawn", bmp.substr(0, 1078 + 100), 320, 0, 0,
       0},
      {"header cut short", bmp.substr(0, 30), 320, 0, 0, 256},
      {"odd line width and a short tail", odd_file, -77, -5, 3, 3},
      {"narrow rows, many periods of them", cut_picture(3, 200, 10), 1024, 5, -7, 256},
      {"narrow rows past the segment's end", cut_picture(10, 100, 4), 4096, 4090, 0, 256},
      {"one-byte rows at every other place", cut_picture(1, 40000, 3), -6, 0, 1, 256},
      {"rows as wide as their step fill the segment", cut_picture(2, 70000, 5), 3, 0, 0, 256},
      {"rows of one place", cut_picture(4, 9, 2), 0, 100, 0, 256},
      {"many rows, fewer than a period, past the end", cut_picture(5, 3000, 7), 321, 700, -300,
       256},
      {"rows wider than their step, fewer than a period", cut_picture(300, 400, 650), 257, 0, 0,
       256},
      {"rows wider than the segment", cut_picture(70000, 3, 10), 320, 9, 0, 256},
  };
  for (const Case& c : cases) {
    WriteFile(session.root / "CUT.BMP", c.file);
    FillPattern(vga().segment());
    const auto expected = ReferenceDraw(vga().segment(), c.file, c.bytes_per_line, c.x_offset,
                                        c.y_offset, c.transparent);
    display::DrawBitmap(sys, display::kVideoSegment, c.bytes_per_line, c.x_offset, c.y_offset,
                        "FAT:CUT.BMP", 0, c.transparent);
    EXPECT_EQ(vga().segment(), expected) << c.name;
  }

  // A header that ends before the palette does loads black where it ends.
  WriteFile(session.root / "CUT.BMP", bmp.substr(0, 54 + 4 * 10 + 2));
  display::DrawBitmap(sys, display::kVideoSegment, 320, 0, 0, "FAT:CUT.BMP", 1, 256);
  EXPECT_NE(vga().dac()[9], DacEntry{});
  EXPECT_EQ(vga().dac()[10].b, static_cast<std::uint8_t>(bmp[54 + 40]) / 4);
  EXPECT_EQ(vga().dac()[10].r, 0);
  for (int i = 11; i < 256; ++i) EXPECT_EQ(vga().dac()[i], DacEntry{}) << "register " << i;
}

TEST_F(DisplayBitmap, AMissingFileDrawsNothingAndTheFlagMakesThePaletteBlack) {
  const auto before = vga().segment();
  // The call without the palette flag comes first, because the second one leaves the palette
  // black. Both match a file without any bytes: no width, no height, and a palette of zeros.
  display::DrawBitmap(sys, display::kVideoSegment, 320, 0, 0, "FAT:NOWHERE.BMP", 0, 255);
  EXPECT_EQ(vga().segment(), before);
  EXPECT_EQ(vga().dac(), services::kDefaultPalette);
  display::DrawBitmap(sys, display::kVideoSegment, 320, 0, 0, "FAT:NOWHERE.BMP", 1, 255);
  EXPECT_EQ(vga().segment(), before);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(vga().dac()[i], DacEntry{}) << "register " << i;
  // The drawing created no file and reported nothing.
  EXPECT_FALSE(session.HostExists("NOWHERE.BMP"));
  EXPECT_EQ(sys.state.probe_flag, '\0');
}

TEST_F(DisplayBitmap, AbsurdSizesStayInsideTheSegmentAndEndSoon) {
  struct Case {
    const char* name;
    std::int32_t width, height;
    std::string data;
    int transparent;
    // The same drawing at a size the reference can walk, or empty when the
    // whole segment must end up zero.
    std::int32_t reference_height;
  } cases[] = {
      {"a row wider than the segment", 100000, 2000000000, "\x01\x02\x03\x04\x05", 255, -1},
      {"rows without end", 7, 2147483647, "", 255, 2048},
      {"rows without end, zero transparent", 7, 2147483647, "", 0, 2048},
      {"negative width", -5, 10, "\x01\x02", 255, 10},
      {"negative height", 5, -10, "\x01\x02", 255, -10},
      {"both at their largest", 2147483647, 2147483647, "\x09", 255, -1},
  };
  for (const Case& c : cases) {
    display::BitmapHeader header;
    header.width = c.width;
    header.height = c.height;
    header.palette[1] = {4, 8, 12};
    WriteFile(session.root / "HUGE.BMP", display::EncodeBitmapHeader(header) + c.data);
    FillPattern(vga().segment());
    std::vector<std::uint8_t> expected(65536, 0);
    // The checks on width and height keep the -10 case on the reference's side; there the value is
    // a real height and not the mark for an all-zero segment.
    if (c.reference_height >= 0 || c.width <= 0 || c.height <= 0) {
      header.height = c.reference_height;
      expected = ReferenceDraw(vga().segment(), display::EncodeBitmapHeader(header) + c.data, 320,
                               0, 0, c.transparent);
    }
    // The largest case has about 4.6e18 pixels, so a drawing that visited each of them would not
    // finish.
    display::DrawBitmap(sys, display::kVideoSegment, 320, 0, 0, "FAT:HUGE.BMP", 1, c.transparent);
    EXPECT_EQ(vga().segment(), expected) << c.name;
    EXPECT_EQ(vga().segment().size(), services::Vga::kSegmentSize) << c.name;
    // The header's colour is blue 4, green 8, red 12; each divided by 4, and red first, gives {3,
    // 2, 1}.
    EXPECT_EQ(vga().dac()[1], (DacEntry{3, 2, 1})) << c.name;
  }
}

TEST_F(DisplayBitmap, AVirtualPathIsReadThroughTheFileSystem) {
  const std::string bmp = MakeToolBitmap(session.root, "SCENE.BMP");
  ASSERT_FALSE(bmp.empty());
  sys.files().MakeFolder("HLVFS");
  sys.files().MakeFolder("TEMP");
  sys.state.NewAccess = 3;
  hlvfs::MakeDir(sys, "Halvo");
  hlvfs::MakeDir(sys, "Halvo/system");
  hlvfs::ImportHostFile(sys, "SCENE.BMP", "Halvo/Bootup.bmp");
  // The walk moves the current folder away from 0, so the later check on CurDir can tell that a
  // drawing from another folder puts it back.
  ASSERT_TRUE(hlvfs::WalkPath(sys, "Halvo/system/") != "DNF");
  const std::int32_t here = sys.state.CurDir;
  ASSERT_NE(here, 0);

  const auto before = vga().segment();
  display::DrawBitmap(sys, display::kVideoSegment, 320, 0, 0, ".../Halvo/Nothing.bmp", 0, 256);
  EXPECT_EQ(vga().segment(), before);
  display::DrawBitmap(sys, display::kVideoSegment, 320, 0, 0, ".../Halvo/Bootup.bmp", 1, 256);
  EXPECT_EQ(sys.state.CurDir, here);
  // Starting from before is right only because the missing file drew nothing. The last check makes
  // sure that the picture really changed the segment.
  const auto expected = ReferenceDraw(before, bmp, 320, 0, 0, 256);
  EXPECT_EQ(vga().segment(), expected);
  EXPECT_NE(vga().segment(), before);
}

TEST_F(DisplayBitmap, OnlyTheVideoSegmentIsVideoMemory) {
  const std::string bmp = MakeToolBitmap(session.root, "SCENE.BMP");
  ASSERT_FALSE(bmp.empty());
  const auto before = vga().segment();
  // Another segment number leaves the video segment alone, but the palette flag still takes
  // effect.
  display::DrawBitmap(sys, 0xB800, 160, 0, 0, "FAT:SCENE.BMP", 1, 256);
  EXPECT_EQ(vga().segment(), before);
  EXPECT_NE(vga().dac(), services::kDefaultPalette);
}

TEST(DisplayBitmapHeader, EncodeAndDecodeAgree) {
  display::BitmapHeader header;
  header.width = -3;
  header.height = 0x12345678;
  for (int i = 0; i < 256; ++i) {
    header.palette[i] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i ^ 0x5A),
                         static_cast<std::uint8_t>(255 - i)};
  }
  const std::string bytes = display::EncodeBitmapHeader(header);
  ASSERT_EQ(bytes.size(), display::kBitmapHeaderSize);
  EXPECT_EQ(bytes.substr(0, 2), "BM");
  EXPECT_EQ(Int32At(bytes, 10), 1078);
  EXPECT_EQ(display::DecodeBitmapHeader(bytes), header);
  // Bytes missing at the end read as zero.
  const display::BitmapHeader cut = display::DecodeBitmapHeader(bytes.substr(0, 20));
  // -3 is stored as FD FF FF FF at byte 18. Twenty bytes keep only FD FF, and with zeros above
  // them the width reads as 65533.
  EXPECT_EQ(cut.width, 0xFFFD);
  EXPECT_EQ(cut.height, 0);
  EXPECT_EQ(cut.palette[0], display::BitmapColour{});
}

}  // namespace
