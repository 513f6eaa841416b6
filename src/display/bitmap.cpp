#include "display/bitmap.h"

#include <algorithm>
#include <array>
#include <bit>
#include <numeric>
#include <utility>
#include <vector>

#include "core/system.h"
#include "hlvfs/paths.h"
#include "services/bytes.h"

namespace display {

namespace {

// Where the fields of the two headers lie (the file header, then the
// information header from kBitmapFileHeaderSize on).
constexpr std::size_t kFileSizeOffset = 2;
constexpr std::size_t kPixelDataOffset = 10;
constexpr std::size_t kInfoSizeOffset = 14;
constexpr std::size_t kWidthOffset = 18;
constexpr std::size_t kHeightOffset = 22;
constexpr std::size_t kPlanesOffset = 26;
constexpr std::size_t kBitsPerPixelOffset = 28;
constexpr std::size_t kImageSizeOffset = 34;
constexpr std::size_t kColoursUsedOffset = 46;
constexpr std::uint16_t kPlanes = 1;
constexpr std::uint16_t kBitsPerPixel = 8;
constexpr std::uint32_t kColoursUsed = 256;
// How much of a bitmap's pixel data is read at a time.
constexpr std::size_t kReadChunk = 65536;
constexpr std::int64_t kSegmentSize = static_cast<std::int64_t>(services::Vga::kSegmentSize);

// The byte at a position of a header; bytes missing at the end read as zero.
std::uint8_t ByteAt(std::string_view bytes, std::size_t at) {
  return at < bytes.size() ? static_cast<std::uint8_t>(bytes[at]) : 0;
}

std::int64_t SegmentOffset(std::int64_t address) {
  const std::int64_t offset = address % kSegmentSize;
  return offset < 0 ? offset + kSegmentSize : offset;
}

// Writes one bitmap row after another into the segment, tracking where the
// next pixel goes.
class BitmapWriter {
 public:
  BitmapWriter(std::vector<std::uint8_t>& segment, std::int64_t width, std::int64_t height,
               std::int64_t bytes_per_line, std::int64_t x_offset, std::int64_t y_offset,
               int transparent)
      : segment_(segment),
        width_(width),
        height_(height),
        bytes_per_line_(bytes_per_line),
        x_offset_(x_offset),
        y_offset_(y_offset),
        transparent_(transparent) {}

  bool done() const { return row_ >= height_; }
  // How many more pixels the file could still give.
  std::int64_t pixels_left() const { return (height_ - row_) * width_ - x_; }

  void Put(std::uint8_t colour) {
    if (colour != transparent_) segment_[SegmentOffset(RowStart(row_) + x_)] = colour;
    if (++x_ == width_) {
      x_ = 0;
      ++row_;
    }
  }

  // The file has ended: every pixel still to come is a zero. Their writes all
  // store the same value, so only which bytes they reach matters: the rest
  // of a cut row, then whole rows, which repeat their places in the segment
  // after a period.
  void FinishWithZeros() {
    if (done() || transparent_ == 0) return;
    const std::int64_t row = row_;
    const bool partial_row = x_ != 0;
    const std::int64_t first_whole_row = row + (partial_row ? 1 : 0);
    const std::int64_t step = SegmentOffset(bytes_per_line_);
    const std::int64_t period = kSegmentSize / std::gcd(step, kSegmentSize);
    const std::int64_t rows = std::min(height_ - first_whole_row, period);
    const std::int64_t width = std::min(width_, kSegmentSize);
    row_ = height_;
    if (partial_row) Clear(RowStart(row) + x_, width_ - x_);
    if (rows <= 0) return;

    // A whole period of rows starts at every address of one class modulo
    // the gap (the line step's gcd with the segment size) and nowhere else:
    // rows at least as wide as the gap reach every byte, narrower ones are
    // cleared at each start of the class. A crafted picture of many rows so
    // ends without its rows being walked.
    if (rows == period) {
      const std::int64_t gap = kSegmentSize / period;
      if (width >= gap) {
        std::fill(segment_.begin(), segment_.end(), std::uint8_t{0});
        return;
      }
      for (std::int64_t start = SegmentOffset(RowStart(first_whole_row)) % gap;
           start < kSegmentSize; start += gap) {
        Clear(start, width);
      }
      return;
    }

    // Fewer rows: their starts are marked in a bit set, and each row is
    // cleared from the lowest start up, past what the rows before it
    // cleared, so that no byte is cleared twice. What passes the segment's
    // end goes on at its start.
    constexpr std::int64_t kWordBits = 64;
    std::array<std::uint64_t, kSegmentSize / kWordBits> starts{};
    std::int64_t wrapped_to = 0;
    for (std::int64_t r = 0; r < rows; ++r) {
      const std::int64_t from = SegmentOffset(RowStart(first_whole_row + r));
      starts[from / kWordBits] |= std::uint64_t{1} << (from % kWordBits);
      wrapped_to = std::max(wrapped_to, from + width - kSegmentSize);
    }
    std::int64_t cleared_to = 0;
    for (std::size_t word = 0; word < starts.size(); ++word) {
      for (std::uint64_t bits = starts[word]; bits != 0; bits &= bits - 1) {
        const std::int64_t from =
            static_cast<std::int64_t>(word) * kWordBits + std::countr_zero(bits);
        const std::int64_t begin = std::max(from, cleared_to);
        const std::int64_t end = std::min(from + width, kSegmentSize);
        if (begin >= end) continue;
        std::fill(segment_.begin() + begin, segment_.begin() + end, std::uint8_t{0});
        cleared_to = end;
      }
    }
    std::fill(segment_.begin(), segment_.begin() + wrapped_to, std::uint8_t{0});
  }

 private:
  // Zeros count bytes (at most the whole segment) from an address on,
  // wrapping at the segment's end.
  void Clear(std::int64_t start, std::int64_t count) {
    count = std::min(count, kSegmentSize);
    const std::int64_t from = SegmentOffset(start);
    const std::int64_t to = std::min(from + count, kSegmentSize);
    std::fill(segment_.begin() + from, segment_.begin() + to, std::uint8_t{0});
    std::fill(segment_.begin(), segment_.begin() + (from + count - to), std::uint8_t{0});
  }

  // The address of a file row's first pixel; the first row is the bottom one.
  std::int64_t RowStart(std::int64_t row) const {
    const std::int64_t y = height_ - 1 - row;
    return bytes_per_line_ * (y_offset_ + y) + x_offset_;
  }

  std::vector<std::uint8_t>& segment_;
  const std::int64_t width_, height_, bytes_per_line_, x_offset_, y_offset_;
  const int transparent_;
  std::int64_t row_ = 0;
  std::int64_t x_ = 0;
};

}  // namespace

BitmapHeader DecodeBitmapHeader(std::string_view bytes) {
  BitmapHeader header;
  header.width = static_cast<std::int32_t>(services::le::U32At(bytes, kWidthOffset));
  header.height = static_cast<std::int32_t>(services::le::U32At(bytes, kHeightOffset));
  const std::size_t palette_at = kBitmapFileHeaderSize + kBitmapInfoHeaderSize;
  for (std::size_t i = 0; i < header.palette.size(); ++i) {
    const std::size_t at = palette_at + 4 * i;
    header.palette[i] = {ByteAt(bytes, at), ByteAt(bytes, at + 1), ByteAt(bytes, at + 2)};
  }
  return header;
}

std::string EncodeBitmapHeader(const BitmapHeader& header) {
  std::string bytes(kBitmapHeaderSize, '\0');
  const std::uint32_t pixels =
      static_cast<std::uint32_t>(header.width) * static_cast<std::uint32_t>(header.height);
  bytes[0] = 'B';
  bytes[1] = 'M';
  char* at = bytes.data();
  using services::le::PutU16;
  using services::le::PutU32;
  PutU32(at + kFileSizeOffset, static_cast<std::uint32_t>(kBitmapHeaderSize) + pixels);
  PutU32(at + kPixelDataOffset, static_cast<std::uint32_t>(kBitmapHeaderSize));
  PutU32(at + kInfoSizeOffset, static_cast<std::uint32_t>(kBitmapInfoHeaderSize));
  PutU32(at + kWidthOffset, static_cast<std::uint32_t>(header.width));
  PutU32(at + kHeightOffset, static_cast<std::uint32_t>(header.height));
  PutU16(at + kPlanesOffset, kPlanes);
  PutU16(at + kBitsPerPixelOffset, kBitsPerPixel);
  PutU32(at + kImageSizeOffset, pixels);
  PutU32(at + kColoursUsedOffset, kColoursUsed);
  const std::size_t palette_at = kBitmapFileHeaderSize + kBitmapInfoHeaderSize;
  for (std::size_t i = 0; i < header.palette.size(); ++i) {
    bytes[palette_at + 4 * i] = static_cast<char>(header.palette[i].blue);
    bytes[palette_at + 4 * i + 1] = static_cast<char>(header.palette[i].green);
    bytes[palette_at + 4 * i + 2] = static_cast<char>(header.palette[i].red);
  }
  return bytes;
}

std::string BitmapHostPath(core::System& sys, std::string_view path) {
  if (path.starts_with(hlvfs::kHostPrefix)) {
    return std::string(path.substr(hlvfs::kHostPrefix.size()));
  }
  const std::int32_t remembered = sys.state.CurDir;
  std::string host_path = hlvfs::HostPathOf(sys, path);
  sys.state.CurDir = remembered;
  return host_path;
}

void DrawBitmap(core::System& sys, int segment, int bytes_per_line, int x_offset, int y_offset,
                std::string_view path, int palette_flag, int transparent) {
  const std::string host_path = BitmapHostPath(sys, path);
  services::HostFile file;
  if (sys.files().CanOpenForReading(host_path)) {
    file = sys.files().Open(host_path, services::OpenMode::kInput);
  }
  const std::string head = file.Read(kBitmapHeaderSize);
  const BitmapHeader header = DecodeBitmapHeader(head);

  services::Vga& vga = sys.screen().vga();
  if (palette_flag != 0) {
    vga.SetDacWriteIndex(0);
    for (const BitmapColour& colour : header.palette) {
      vga.WriteDacData(colour.red / 4);
      vga.WriteDacData(colour.green / 4);
      vga.WriteDacData(colour.blue / 4);
    }
  }

  if (segment == kVideoSegment && header.width > 0 && header.height > 0) {
    BitmapWriter writer(vga.segment(), header.width, header.height, bytes_per_line, x_offset,
                        y_offset, transparent);
    while (!writer.done()) {
      const auto want = static_cast<std::size_t>(
          std::min<std::int64_t>(writer.pixels_left(), static_cast<std::int64_t>(kReadChunk)));
      const std::string chunk = file.Read(want);
      for (const char byte : chunk) writer.Put(static_cast<std::uint8_t>(byte));
      if (chunk.size() < want) break;
    }
    writer.FinishWithZeros();
  }
  file.Close();
  sys.screen().Touch();
}

}  // namespace display
