/*
 * Turns the emulated screen into escape sequences that draw it in a terminal, as sixel or through
 * the kitty graphics protocol. ScaledSize picks a size for the area at hand and ScalePicture
 * samples the screen to it as palette indexes plus 256 colours, the form every later step works
 * on. From there EncodeSixel draws a strip of rows and EncodeKitty sends the whole image, while
 * ChangedBands compares two images and gives rectangles that EncodeKittyPart can send as edits of
 * an image already shown. The functions keep no state between calls, so the caller holds the
 * previous image and the image id.
 */
#include "frontend/terminal/pixel_image.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <numeric>

#include "services/screenshot.h"

namespace terminal {

namespace {

// The VGA monitor's shape.
constexpr int kAspectWidth = 4;
constexpr int kAspectHeight = 3;

// Sixel: six pixel rows a band; a band's byte is 63 plus its six bits.
constexpr int kSixelBand = 6;
constexpr char kSixelZero = 63;
// Runs at least this long are cheaper as "!count byte".
constexpr int kSixelShortestRun = 4;
// Sixel colours are given in percent.
constexpr int kPercent = 100;

// Kitty: the payload goes in chunks of at most 4096 base64 bytes.
constexpr std::size_t kKittyChunk = 4096;

constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Shift 16 gives red, 8 green and 0 blue, the order in which both encoders write the channels.
int Channel(std::uint32_t rgb, int shift) {
  return static_cast<int>((rgb >> shift) & 255);
}

// Squared distance in RGB. The root is left out because results are only compared with each other;
// the largest, 3 * 255 * 255 = 195075, fits an int.
int Distance(std::uint32_t a, std::uint32_t b) {
  int sum = 0;
  for (const int shift : {16, 8, 0}) {
    const int d = Channel(a, shift) - Channel(b, shift);
    sum += d * d;
  }
  return sum;
}

// Appends to out, three bytes becoming four characters. A short last group is filled with zero
// bits and marked with '=': the single byte 0x4D gives 19, 16 and two marks, "TQ==".
void AppendBase64(const unsigned char* data, std::size_t size, std::string& out) {
  for (std::size_t i = 0; i < size; i += 3) {
    const std::uint32_t a = data[i];
    const std::uint32_t b = i + 1 < size ? data[i + 1] : 0;
    const std::uint32_t c = i + 2 < size ? data[i + 2] : 0;
    const std::uint32_t triple = a << 16 | b << 8 | c;
    out += kBase64[(triple >> 18) & 63];
    out += kBase64[(triple >> 12) & 63];
    out += i + 1 < size ? kBase64[(triple >> 6) & 63] : '=';
    out += i + 2 < size ? kBase64[triple & 63] : '=';
  }
}

void AppendSixelRun(char byte, int count, std::string& out) {
  if (count >= kSixelShortestRun) {
    out += '!';
    out += std::to_string(count);
    out += byte;
  } else {
    out.append(static_cast<std::size_t>(count), byte);
  }
}

}  // namespace

// Gives a 4:3 size whatever the source's own shape; source_height is only checked to be positive.
// Any size that is not positive gives the default PictureSize.
PictureSize ScaledSize(int source_width, int source_height, int area_width, int area_height) {
  if (source_width <= 0 || source_height <= 0 || area_width <= 0 || area_height <= 0) return {};
  // The widest whole multiple of the source width whose 4:3 height fits.
  const int by_width = area_width / source_width;
  // Height limit turned into a width limit: a width of factor * source_width needs 3/4 of that in
  // height. With a 320 wide source in a 1000 x 700 area, by_width is 3 and by_height 2800 / 960 =
  // 2, so the picture becomes 640 x 480.
  const int by_height = area_height * kAspectWidth / (kAspectHeight * source_width);
  const int factor = std::min(by_width, by_height);
  PictureSize size;
  if (factor >= 1) {
    size.width = factor * source_width;
  } else {
    // Not even one source width fits, so the factor is dropped and the largest 4:3 width is used:
    // a 300 x 150 area gives min(300, 200) = 200, and a height of 150.
    size.width = std::min(area_width, area_height * kAspectWidth / kAspectHeight);
  }
  // A width of 1 would round down to a height of 0, which ScalePicture answers with an empty
  // image.
  size.height = std::max(1, size.width * kAspectHeight / kAspectWidth);
  size.width = std::max(1, size.width);
  (void)source_height;
  return size;
}

// Nearest-pixel scaling that keeps palette indexes, so no new colours appear. The colours are
// copied along, which makes the image independent of later palette changes in vga.
IndexedImage ScalePicture(const services::Vga& vga, PictureSize size) {
  IndexedImage image;
  const int source_width = vga.width();
  const int source_height = vga.height();
  if (source_width <= 0 || source_height <= 0 || size.width <= 0 || size.height <= 0) return image;
  image.width = size.width;
  image.height = size.height;
  for (int i = 0; i < 256; ++i) image.rgb[i] = services::DacRgb(vga.dac()[i]);
  image.pixels.resize(static_cast<std::size_t>(size.width) * size.height);
  // Source columns are the same for every row, so they are worked out once. Rounding down keeps
  // them in range: from 320 to 640 wide, x = 639 reads column 319.
  std::vector<int> source_x(static_cast<std::size_t>(size.width));
  for (int x = 0; x < size.width; ++x) {
    source_x[x] = static_cast<int>(static_cast<std::int64_t>(x) * source_width / size.width);
  }
  auto out = image.pixels.begin();
  for (int y = 0; y < size.height; ++y) {
    const int sy = static_cast<int>(static_cast<std::int64_t>(y) * source_height / size.height);
    for (int x = 0; x < size.width; ++x) *out++ = vga.Pixel(source_x[x], sy);
  }
  return image;
}

// Encodes rows pixel rows from top on, with bands counted from top, so top need not be a multiple
// of six. Returns an empty string when nothing is left after clamping. Each call defines its own
// colours, numbered from 0.
std::string EncodeSixel(const IndexedImage& image, int top, int rows, int colour_registers) {
  top = std::clamp(top, 0, image.height);
  // Must follow the clamp of top, since the rows left depend on it.
  rows = std::clamp(rows, 0, image.height - top);
  if (image.width <= 0 || rows <= 0) return {};
  const auto row_at = [&](int y) {
    return image.pixels.data() + static_cast<std::size_t>(top + y) * image.width;
  };

  // The colours these rows use, most used first, each given a register.
  std::array<std::size_t, 256> uses{};
  for (int y = 0; y < rows; ++y) {
    const std::uint8_t* row = row_at(y);
    for (int x = 0; x < image.width; ++x) ++uses[row[x]];
  }
  std::vector<int> used;
  for (int c = 0; c < 256; ++c) {
    if (uses[c]) used.push_back(c);
  }
  // The stable sort leaves equally used colours in palette order, so the same pixels always give
  // the same registers and output.
  std::stable_sort(used.begin(), used.end(), [&](int a, int b) { return uses[a] > uses[b]; });
  // At least one register is kept even if the terminal reported none, so the search for a nearest
  // colour below has a candidate.
  const auto registers = static_cast<std::size_t>(std::clamp(colour_registers, 1, 256));
  std::array<int, 256> register_of{};
  register_of.fill(-1);
  const std::size_t kept = std::min(used.size(), registers);
  for (std::size_t r = 0; r < kept; ++r) register_of[used[r]] = static_cast<int>(r);
  for (std::size_t i = kept; i < used.size(); ++i) {
    // More colours than registers: the nearest kept one stands in.
    std::size_t best = 0;
    for (std::size_t r = 1; r < kept; ++r) {
      // Strictly nearer only: on a tie the lower register stays, which is the more used colour.
      if (Distance(image.rgb[used[i]], image.rgb[used[r]]) <
          Distance(image.rgb[used[i]], image.rgb[used[best]])) {
        best = r;
      }
    }
    register_of[used[i]] = static_cast<int>(best);
  }

  std::string out = "\x1bP0;1;0q\"1;1;" + std::to_string(image.width) + ";" + std::to_string(rows);
  for (std::size_t r = 0; r < kept; ++r) {
    const std::uint32_t rgb = image.rgb[used[r]];
    out += '#';
    out += std::to_string(r);
    out += ";2";
    for (const int shift : {16, 8, 0}) {
      out += ';';
      // Adding 127, half of 255, rounds to the nearest percent: 170 gives 17127 / 255 = 67, where
      // plain division would give 66.
      out += std::to_string((Channel(rgb, shift) * kPercent + 127) / 255);
    }
  }
  // Registers of the current band's pixels, reused from band to band. A short last band leaves old
  // rows at the end, so readers must stop at band_rows.
  std::vector<int> band_register(static_cast<std::size_t>(image.width) * kSixelBand);
  for (int band_top = 0; band_top < rows; band_top += kSixelBand) {
    const int band_rows = std::min(kSixelBand, rows - band_top);
    std::array<bool, 256> present{};
    for (int y = 0; y < band_rows; ++y) {
      const std::uint8_t* row = row_at(band_top + y);
      for (int x = 0; x < image.width; ++x) {
        const int r = register_of[row[x]];
        band_register[static_cast<std::size_t>(y) * image.width + x] = r;
        present[r] = true;
      }
    }
    bool first = true;
    // Sixel paints one colour at a time, so the band is passed over once for each register present
    // in it, every pass starting again at the left edge.
    for (std::size_t r = 0; r < kept; ++r) {
      if (!present[r]) continue;
      if (!first) out += '$';  // back to the band's start for the next colour
      first = false;
      out += '#';
      out += std::to_string(r);
      char run_byte = 0;
      int run = 0;
      int blank = 0;  // empty sixels not yet written: none at a colour's end
      for (int x = 0; x < image.width; ++x) {
        int bits = 0;
        for (int y = 0; y < band_rows; ++y) {
          if (band_register[static_cast<std::size_t>(y) * image.width + x] == static_cast<int>(r)) {
            // The top row of the band is bit 0: pixels in rows 0 and 2 give 5, written as 63 + 5 =
            // 68, 'D'. All six give 126, which still fits a char.
            bits |= 1 << y;
          }
        }
        const char byte = static_cast<char>(kSixelZero + bits);
        if (bits == 0) {
          ++blank;
          continue;
        }
        if (blank) {
          if (run) AppendSixelRun(run_byte, run, out);
          run = 0;
          AppendSixelRun(kSixelZero, blank, out);
          blank = 0;
        }
        if (run && byte == run_byte) {
          ++run;
        } else {
          if (run) AppendSixelRun(run_byte, run, out);
          run_byte = byte;
          run = 1;
        }
      }
      if (run) AppendSixelRun(run_byte, run, out);
    }
    out += '-';
  }
  out += "\x1b\\";
  return out;
}

namespace {

// The rectangle's pixels as compressed RGB in base64, ready to be sent in
// chunks after a control part of the graphics protocol.
std::string KittyPayload(const IndexedImage& image, PixelRect rect) {
  // The rectangle must lie inside the image, as nothing is clamped here; the callers see to that.
  std::vector<unsigned char> rgb(static_cast<std::size_t>(rect.width) * rect.height * 3);
  auto at = rgb.begin();
  for (int y = rect.y; y < rect.y + rect.height; ++y) {
    const auto row = image.pixels.begin() + static_cast<std::ptrdiff_t>(y) * image.width;
    for (auto pixel = row + rect.x; pixel != row + rect.x + rect.width; ++pixel) {
      const std::uint32_t colour = image.rgb[*pixel];
      *at++ = static_cast<unsigned char>(Channel(colour, 16));
      *at++ = static_cast<unsigned char>(Channel(colour, 8));
      *at++ = static_cast<unsigned char>(Channel(colour, 0));
    }
  }
  // Holds the buffer's capacity going in and the compressed length coming out, so only packed_size
  // bytes of packed are encoded afterwards.
  uLongf packed_size = compressBound(static_cast<uLong>(rgb.size()));
  std::vector<unsigned char> packed(packed_size);
  if (compress2(packed.data(), &packed_size, rgb.data(), static_cast<uLong>(rgb.size()),
                Z_BEST_SPEED) != Z_OK) {
    // An empty payload tells the callers that compression failed, and they then send nothing.
    return {};
  }
  std::string payload;
  AppendBase64(packed.data(), packed_size, payload);
  return payload;
}

// The payload in chunks, the control part on the first; q=2: no answers.
std::string KittyChunks(const std::string& control, const std::string& payload) {
  // The control part must end with a comma, as the q key follows it directly. A payload of 9000
  // characters goes as 4096, 4096 and 808, with m=1, m=1 and m=0. The chunk length is a multiple
  // of four, so no base64 group is split.
  std::string out;
  for (std::size_t start = 0; start < payload.size() || start == 0; start += kKittyChunk) {
    const bool last = start + kKittyChunk >= payload.size();
    out += "\x1b_G";
    if (start == 0) out += control;
    out += last ? "q=2,m=0;" : "q=2,m=1;";
    out.append(payload, start, kKittyChunk);
    out += "\x1b\\";
    if (payload.empty()) break;
  }
  return out;
}

}  // namespace

std::string EncodeKitty(const IndexedImage& image, int image_id) {
  if (image.width <= 0 || image.height <= 0) return {};
  const std::string payload = KittyPayload(image, {0, 0, image.width, image.height});
  if (payload.empty()) return {};
  // a=T transmit and show, f=24 RGB, o=z compressed, C=1 the cursor stays;
  // the same id and placement replace the image shown before.
  return KittyChunks("a=T,f=24,o=z,C=1,i=" + std::to_string(image_id) + ",p=1,s=" +
                         std::to_string(image.width) + ",v=" + std::to_string(image.height) + ",",
                     payload);
}

// Clamps the position first and then the size to what remains, so a rectangle outside the image
// gives one without pixels. The whole palette is copied because the pixels keep their indexes.
IndexedImage CropImage(const IndexedImage& image, PixelRect rect) {
  rect.x = std::clamp(rect.x, 0, image.width);
  rect.y = std::clamp(rect.y, 0, image.height);
  rect.width = std::clamp(rect.width, 0, image.width - rect.x);
  rect.height = std::clamp(rect.height, 0, image.height - rect.y);
  IndexedImage part;
  part.width = rect.width;
  part.height = rect.height;
  part.rgb = image.rgb;
  part.pixels.reserve(static_cast<std::size_t>(rect.width) * rect.height);
  for (int y = rect.y; y < rect.y + rect.height; ++y) {
    const auto row = image.pixels.begin() + static_cast<std::ptrdiff_t>(y) * image.width;
    part.pixels.insert(part.pixels.end(), row + rect.x, row + rect.x + rect.width);
  }
  return part;
}

// Gives at most one rectangle per band, from top to bottom, shrunk to the pixels that differ. An
// empty list means both images look the same.
std::vector<PixelRect> ChangedBands(const IndexedImage& before, const IndexedImage& after,
                                    int band_height) {
  if (before.width != after.width || before.height != after.height ||
      before.pixels.size() != after.pixels.size()) {
    // Images of different size can't be compared pixel by pixel, so all of the new one counts as
    // changed.
    return {{0, 0, after.width, after.height}};
  }
  // A height of 0 would keep the loop below from ever advancing.
  band_height = std::max(1, band_height);
  std::vector<PixelRect> bands;
  for (int top = 0; top < after.height; top += band_height) {
    const int rows = std::min(band_height, after.height - top);
    // Start values beyond the opposite edges, so the first changed pixel sets all four; right
    // stays -1 if there is none. Changes at (10, 18) and (40, 20) in one band give x 10, y 18,
    // width 31, height 3.
    int left = after.width, right = -1, upper = top + rows, lower = -1;
    for (int y = top; y < top + rows; ++y) {
      const std::size_t row = static_cast<std::size_t>(y) * after.width;
      for (int x = 0; x < after.width; ++x) {
        // Colours are compared, not indexes: a palette change alone marks the pixels it touches,
        // and a new index with the same colour doesn't.
        if (after.rgb[after.pixels[row + x]] == before.rgb[before.pixels[row + x]]) continue;
        left = std::min(left, x);
        right = std::max(right, x);
        upper = std::min(upper, y);
        lower = std::max(lower, y);
      }
    }
    if (right >= 0) bands.push_back({left, upper, right - left + 1, lower - upper + 1});
  }
  return bands;
}

// Edits an image that EncodeKitty has already sent under the same id. The result may hold several
// complete edits one after another.
std::string EncodeKittyPart(const IndexedImage& image, int image_id, PixelRect rect) {
  rect.x = std::clamp(rect.x, 0, image.width);
  rect.y = std::clamp(rect.y, 0, image.height);
  rect.width = std::clamp(rect.width, 0, image.width - rect.x);
  rect.height = std::clamp(rect.height, 0, image.height - rect.y);
  if (rect.width <= 0 || rect.height <= 0) return {};
  const std::string payload = KittyPayload(image, rect);
  if (payload.empty()) return {};
  // kitty (0.26) drops a frame edit sent in more than one chunk: a larger
  // change goes as its upper and lower halves. One row always fits a chunk.
  if (payload.size() > kKittyChunk && rect.height > 1) {
    // An odd height leaves the extra row to the lower half: 5 rows split into 2 and 3. Each half
    // is compressed anew and may split again, until it fits or is one row high.
    const int upper = rect.height / 2;
    return EncodeKittyPart(image, image_id, {rect.x, rect.y, rect.width, upper}) +
           EncodeKittyPart(image, image_id,
                           {rect.x, rect.y + upper, rect.width, rect.height - upper});
  }
  // a=f writes into a frame of the image, r=1 its first and only one, at
  // x, y; the placement shows the change without being sent again.
  return KittyChunks("a=f,r=1,f=24,o=z,i=" + std::to_string(image_id) +
                         ",x=" + std::to_string(rect.x) + ",y=" + std::to_string(rect.y) + ",s=" +
                         std::to_string(rect.width) + ",v=" + std::to_string(rect.height) + ",",
                     payload);
}

}  // namespace terminal
