// The unpacking half of the packed stream (packed_stream.h).

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>

#include "ks5x/packed_dictionary.h"
#include "ks5x/packed_stream.h"

namespace ks5x {

struct LzwUnpacker::State {
  // The output stays in the buffer after it has gone to the sink, so an
  // entry's string is copied from where it was last written rather than
  // rebuilt byte by byte along its chain. When the buffer is full only the
  // newest kHistory bytes stay; an entry last written before them (one kept
  // by a prune long ago) is rebuilt from its chain once, and is then recent
  // again. A prune comes every few kilobytes of output, so an entry still in
  // use was nearly always written well within the history, and a history
  // small beside the buffer makes each move of it copy little.
  static constexpr std::size_t kHistory = std::size_t{1} << 16;
  // Room past the end of a string for copies a whole block at a time.
  static constexpr std::size_t kCopyBlock = 16;
  static constexpr std::size_t kBufferSize = (std::size_t{1} << 20) + kCodeSlots + 2 * kCopyBlock;
  // The buffer starts small and doubles up to kBufferSize as the output
  // grows, so that a small stream (a compiled program) costs a small
  // allocation. Its bytes are not cleared: a byte is read only after it was
  // written (a copy block reads past a string only into bytes the next
  // writes replace).
  static constexpr std::size_t kFirstCapacity =
      (std::size_t{1} << 14) + kCodeSlots + 2 * kCopyBlock;

  State(Sink out, std::size_t limit) : sink(std::move(out)), output_limit(limit) {
    for (unsigned b = 0; b < 256; ++b) length[b] = 1;
    buffer = std::make_unique_for_overwrite<char[]>(capacity);
    SetNextCheck();
  }

  // Decodes what the bits held and the new bytes give; false once the stream
  // has ended (its end code, damage or the output limit).
  //
  // Between prunes nearly every code is a byte or an entry the dictionary
  // holds, with no first code to wait for and no entry to skip: those are
  // decoded in a loop that keeps the reader, the output position and the
  // previous code in locals (the stores into the tables and the buffer may
  // alias anything, and would otherwise force them through memory). Every
  // other code goes through Step with the state written back.
  bool Unpack(std::string_view packed) {
    if (ended) return false;
    const unsigned char* at = reinterpret_cast<const unsigned char*>(packed.data());
    const unsigned char* const end = at + packed.size();
    std::uint64_t bits = accumulator;
    unsigned bits_held = bit_count;
    unsigned code_width = width;
    unsigned next_free = dict.next_free;
    unsigned prev = previous;
    std::uint8_t prev_first = previous_first;
    std::size_t prev_start = previous_start;
    char* out = buffer.get();
    std::size_t out_used = used;
    std::size_t check = next_check;
    bool steady = !first_code && !skip_entry;
    const auto save = [&] {
      width = code_width;
      dict.next_free = next_free;
      previous = prev;
      previous_first = prev_first;
      previous_start = prev_start;
      used = out_used;
    };
    const auto load = [&] {
      code_width = width;
      next_free = dict.next_free;
      prev = previous;
      prev_first = previous_first;
      prev_start = previous_start;
      out = buffer.get();
      out_used = used;
      check = next_check;
      steady = !first_code && !skip_entry;
    };
    for (;;) {
      // The next code, or the end of what was handed in.
      if (bits_held < code_width) {
        if (end - at >= 8) {
          // A whole word at once: as many bytes as fit beside the bits held.
          std::uint64_t word;
          std::memcpy(&word, at, sizeof word);
          if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
          bits |= word << bits_held;
          at += (63 - bits_held) / 8;
          bits_held |= 56;
        } else {
          while (bits_held < code_width && at != end) {
            bits |= std::uint64_t{*at++} << bits_held;
            bits_held += 8;
          }
          if (bits_held < code_width) break;
        }
      }
      const unsigned code = static_cast<unsigned>(bits & ((1u << code_width) - 1));
      bits >>= code_width;
      bits_held -= code_width;

      const std::size_t start = base + out_used;
      std::uint8_t first;
      if (steady && code < 256 && next_free <= kLastEntryCode) {
        out[out_used++] = static_cast<char>(code);
        first = static_cast<std::uint8_t>(code);
      } else if (steady && code >= kFirstEntryCode && code <= next_free &&
                 next_free <= kLastEntryCode) {
        dict.marked[code] = 1;
        if (code < next_free) {
          first = CopyString(code, out, out_used);
        } else {
          // The entry the packer has just made: the previous string and its
          // own first byte. The mark set above stays with the entry added
          // below.
          first = CopyString(prev, out, out_used);
          out[out_used++] = static_cast<char>(prev_first);
        }
      } else {
        save();
        const bool going = Step(code);
        load();
        if (!going) {
          accumulator = bits;
          bit_count = bits_held;
          return End();
        }
        continue;
      }
      // The entry the packer made with the previous string and this one's
      // first byte.
      const unsigned entry = next_free++;
      dict.prefix[entry] = static_cast<std::uint16_t>(prev);
      dict.byte[entry] = first;
      length[entry] = static_cast<std::uint16_t>(length[prev] + 1);
      where[entry] = prev_start;
      // Where this string begins (for a byte, a slot never read), set after
      // the entry, which may be this very code.
      where[code] = start;
      prev = code;
      prev_first = first;
      prev_start = start;
      if (out_used >= check) {
        save();
        const bool going = Service();
        load();
        if (!going) {
          accumulator = bits;
          bit_count = bits_held;
          return End();
        }
      }
    }
    save();
    accumulator = bits;
    bit_count = bits_held;
    return true;
  }

  // One code in any state (the first code, the one after a prune, control
  // codes, damage), with the state in the members; false once the stream
  // has ended.
  bool Step(unsigned code) {
    if (code < 256 && !first_code && dict.next_free <= kLastEntryCode) {
      const std::size_t start = produced();
      buffer[used++] = static_cast<char>(code);
      AddEntry(static_cast<std::uint8_t>(code));
      previous = code;
      previous_first = static_cast<std::uint8_t>(code);
      previous_start = start;
      return used < next_check || Service();
    }
    if (code == kEndCode) return false;
    if (code == kWidenCode) {
      if (width == kLastCodeWidth) return false;
      ++width;
      return true;
    }
    if (code == kPruneCode) {
      Prune();
      width = kFirstCodeWidth;
      skip_entry = true;
      return true;
    }
    if (first_code) {
      if (code > 0xFF) return false;
      previous_start = produced();
      buffer[used++] = static_cast<char>(code);
      previous = code;
      previous_first = static_cast<std::uint8_t>(code);
      first_code = false;
      return used < next_check || Service();
    }
    // The packer prunes before its dictionary passes the last code, and
    // never names an entry before making it.
    if (code > dict.next_free) return false;
    if (!skip_entry && dict.next_free > kLastEntryCode) return false;
    if (code == dict.next_free && skip_entry) return false;

    dict.marked[code] = 1;
    const std::size_t start = produced();
    std::uint8_t first;
    char* out = buffer.get();
    if (code < dict.next_free) {
      first = CopyString(code, out, used);
    } else {
      first = CopyString(previous, out, used);
      buffer[used++] = static_cast<char>(previous_first);
    }
    AddEntry(first);
    where[code] = start;
    previous = code;
    previous_first = first;
    previous_start = start;
    return used < next_check || Service();
  }

  // The entry the packer made with the previous string and the first byte of
  // the one just written, unless a prune dropped it.
  void AddEntry(std::uint8_t first) {
    if (skip_entry) {
      skip_entry = false;
      return;
    }
    const unsigned entry = dict.next_free++;
    dict.prefix[entry] = static_cast<std::uint16_t>(previous);
    dict.byte[entry] = first;
    length[entry] = static_cast<std::uint16_t>(length[previous] + 1);
    where[entry] = previous_start;
  }

  void Finish() {
    if (!ended) End();
  }

  std::size_t produced() const { return base + used; }

  bool End() {
    ended = true;
    Flush();
    return false;
  }

  // What comes due once the output reaches next_check, checked once a code:
  // a piece to the sink, the end at the limit, room for the next string.
  // False at the limit.
  bool Service() {
    if (used - unsent >= kPackedChunk) Flush();
    if (produced() >= output_limit) return false;
    MakeRoom();
    SetNextCheck();
    return true;
  }

  void SetNextCheck() {
    next_check = std::min(
        {unsent + kPackedChunk, capacity - kCodeSlots - 2 * kCopyBlock + 1, output_limit - base});
  }

  // Keeps room for the longest string and a copy block past it: the buffer
  // grows to its full size first; then what went to the sink leaves, but for
  // the newest kHistory bytes.
  void MakeRoom() {
    if (used + kCodeSlots + 2 * kCopyBlock <= capacity) return;
    if (capacity < kBufferSize) {
      capacity = std::min(2 * capacity, kBufferSize);
      auto grown = std::make_unique_for_overwrite<char[]>(capacity);
      std::memcpy(grown.get(), buffer.get(), used);
      buffer = std::move(grown);
      return;
    }
    Flush();
    const std::size_t drop = used - kHistory;
    std::memmove(buffer.get(), buffer.get() + drop, kHistory);
    base += drop;
    used = kHistory;
    unsent = used;
  }

  // Writes the string of a code into the buffer at `at` (the output's
  // end, moved on past it) and answers its first byte; Service made the room
  // after the code before.
  std::uint8_t CopyString(unsigned code, char* const buffer_start, std::size_t& at) const {
    const std::size_t size = length[code];
    char* const out = buffer_start + at;
    at += size;
    if (code >= kFirstEntryCode && where[code] >= base) {
      // Written before, whole, and still held: the copy ends at or before the
      // output's end, so its blocks read only bytes already final (or, past
      // the string, bytes the next writes replace).
      const char* from = buffer_start + (where[code] - base);
      for (std::size_t k = 0; k < size; k += kCopyBlock) {
        char block[kCopyBlock];
        std::memcpy(block, from + k, kCopyBlock);
        std::memcpy(out + k, block, kCopyBlock);
      }
      return static_cast<std::uint8_t>(*out);
    }
    // Rebuilt by walking the chain from the end back to the first byte.
    char* end = out + size;
    unsigned y = code;
    while (y >= kFirstEntryCode) {
      *--end = static_cast<char>(dict.byte[y]);
      y = dict.prefix[y];
    }
    *--end = static_cast<char>(y);
    return static_cast<std::uint8_t>(y);
  }

  void Flush() {
    // Nothing past the limit leaves.
    const std::size_t from = base + unsent;
    std::size_t give = used - unsent;
    if (from + give > output_limit) give = output_limit > from ? output_limit - from : 0;
    if (give > 0) sink(std::string_view(buffer.get() + unsent, give));
    unsent = used;
  }

  void Prune() {
    const PackedRenumbering order =
        SortKeptEntries(dict, std::min<unsigned>(dict.next_free, kCodeSlots), carried_end);
    std::array<std::uint16_t, kCodeSlots> kept_length;
    std::array<std::size_t, kCodeSlots> kept_where;
    for (unsigned j = 0; j < order.kept; ++j) {
      kept_length[j] = length[order.old_code[j]];
      kept_where[j] = where[order.old_code[j]];
    }
    std::copy_n(kept_length.begin(), order.kept, length.begin() + kFirstEntryCode);
    std::copy_n(kept_where.begin(), order.kept, where.begin() + kFirstEntryCode);
    RenumberEntries(dict, order, [](unsigned, unsigned, unsigned) {});
    carried_end = dict.next_free;
  }

  Sink sink;
  std::size_t output_limit;
  PackedDictionary dict;
  // The codes below this were kept by the last prune.
  unsigned carried_end = kFirstEntryCode;
  // Every entry's string length, and where in the output it was last written.
  std::array<std::uint16_t, kCodeSlots> length{};
  std::array<std::size_t, kCodeSlots> where{};
  // The output from position base on; buffer[unsent..used) has not yet gone
  // to the sink.
  std::size_t capacity = kFirstCapacity;
  std::unique_ptr<char[]> buffer;
  std::size_t base = 0;
  std::size_t used = 0;
  std::size_t unsent = 0;
  std::size_t next_check = 0;  // the first value of used at which Service is due
  std::uint64_t accumulator = 0;
  unsigned bit_count = 0;
  unsigned width = kFirstCodeWidth;
  bool first_code = true;
  bool skip_entry = false;  // the entry the packer made before a prune is gone
  bool ended = false;
  unsigned previous = 0;  // the previous data code
  std::uint8_t previous_first = 0;
  std::size_t previous_start = 0;  // where the previous code's string begins
};

LzwUnpacker::LzwUnpacker(Sink sink, std::size_t output_limit)
    : state_(std::make_unique<State>(std::move(sink), output_limit)) {}
LzwUnpacker::~LzwUnpacker() = default;
bool LzwUnpacker::Write(std::string_view packed) {
  return state_->Unpack(packed);
}
void LzwUnpacker::Finish() {
  state_->Finish();
}

}  // namespace ks5x
