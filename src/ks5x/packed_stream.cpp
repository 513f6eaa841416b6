#include "ks5x/packed_stream.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>

#include "ks5x/packed_dictionary.h"

// The packing half of the packed stream, and the whole-string forms of both
// halves; the unpacker is in packed_unpacker.cpp, the dictionary both keep in
// packed_dictionary.h.

namespace ks5x {

struct LzwPacker::State {
  // The table from (prefix, byte) to code is open addressing over 32768
  // slots for at most 3837 entries, so that nearly every pair is met at its
  // first slot: a second probe costs a mispredicted branch, dearer than the
  // table's not fitting the first-level cache. A code x stands in the table
  // as x * kScramble mod 4096 (a bijection of the codes 0-4095), so that the
  // slot of a pair is only that number xor a table value for the byte: the
  // next slot is one step from what the last slot held, and the one
  // dependent chain of the loop (slot, entry, slot) stays short. A slot holds
  // prefix << 20 | byte << 12 | code, both codes scrambled; 0 is empty (the
  // entry codes 259 to 4095 never scramble to 0).
  static constexpr unsigned kSlotBits = 15;
  static constexpr std::uint32_t kSlotCount = 1u << kSlotBits;
  static constexpr std::uint32_t kSlotMask = kSlotCount - 1;
  static constexpr unsigned kSlotCodeBits = 12;
  static constexpr std::uint32_t kCodeMask = (1u << kSlotCodeBits) - 1;
  static constexpr std::uint32_t kScramble = 0x5A7;
  static constexpr std::uint32_t kUnscramble = [] {
    std::uint32_t inverse = 1;
    while ((inverse * kScramble & kCodeMask) != 1) ++inverse;
    return inverse;
  }();
  static constexpr std::array<std::uint16_t, 256> kByteMix = [] {
    std::array<std::uint16_t, 256> mix{};
    for (std::uint32_t b = 0; b < 256; ++b) {
      mix[b] = static_cast<std::uint16_t>(((b + 1) * 0x9E3779B1u) >> (32 - kSlotBits));
    }
    return mix;
  }();
  // Room past a full output chunk for the codes of one input byte (the
  // writer stores 8 bytes at a time).
  static constexpr std::size_t kBufferSize = kPackedChunk + 64;

  static std::uint32_t Scramble(std::uint32_t code) { return code * kScramble & kCodeMask; }
  static std::uint32_t Unscramble(std::uint32_t scrambled) {
    return scrambled * kUnscramble & kCodeMask;
  }

  // The code writer: codes least significant bit first, in the current
  // width. The whole accumulator is stored every time and the output moves
  // on by the bytes completed, so a code costs no branch; fewer than 8 bits
  // stay behind.
  struct Writer {
    char* out = nullptr;
    std::size_t used = 0;
    std::uint64_t accumulator = 0;
    unsigned bit_count = 0;
    unsigned width = kFirstCodeWidth;
    unsigned threshold = 1u << kFirstCodeWidth;

    void Put(unsigned code) {
      accumulator |= std::uint64_t{code} << bit_count;
      bit_count += width;
      std::uint64_t word = accumulator;
      if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
      std::memcpy(out + used, &word, sizeof word);
      used += bit_count >> 3;
      accumulator >>= bit_count & ~7u;
      bit_count &= 7;
    }

    // A data code, after the widen codes it needs.
    void PutData(unsigned code) {
      while (threshold <= code && width < kLastCodeWidth) {
        Put(kWidenCode);
        threshold *= 2;
        ++width;
      }
      Put(code);
    }
  };

  explicit State(Sink out) : sink(std::move(out)) {
    slots.fill(0);
    buffer = std::make_unique<char[]>(kBufferSize);
    writer.out = buffer.get();
  }

  // What changes every byte is kept in locals, so that the stores into the
  // tables and the output (which may alias anything) do not force it
  // through memory.
  void Pack(std::string_view input) {
    const unsigned char* at = reinterpret_cast<const unsigned char*>(input.data());
    const unsigned char* const end = at + input.size();
    if (!started && at != end) {
      w = Scramble(*at++);
      started = true;
    }
    Writer out = writer;
    std::uint32_t scrambled_w = w;
    unsigned next_free = dict.next_free;
    for (; at != end; ++at) {
      const unsigned c = *at;
      const std::uint32_t key = (scrambled_w << 8) | c;
      std::uint32_t slot = scrambled_w ^ kByteMix[c];
      std::uint32_t entry;
      while ((entry = slots[slot]) != 0 && (entry >> kSlotCodeBits) != key) {
        slot = (slot + 1) & kSlotMask;
      }
      if (entry != 0) {
        scrambled_w = entry & kCodeMask;
        passed[Unscramble(scrambled_w)] = 1;
        continue;
      }
      const unsigned code_w = Unscramble(scrambled_w);
      out.PutData(code_w);
      const unsigned code = next_free++;
      dict.prefix[code] = static_cast<std::uint16_t>(code_w);
      dict.byte[code] = static_cast<std::uint8_t>(c);
      // The last code (4096) scrambles to 0, but the prune that follows it
      // at once clears the table.
      slots[slot] = (key << kSlotCodeBits) | Scramble(code);
      scrambled_w = Scramble(c);
      if (next_free > kLastEntryCode) {
        out.Put(kPruneCode);
        dict.next_free = next_free;
        Prune();
        out.width = kFirstCodeWidth;
        out.threshold = 1u << kFirstCodeWidth;
        next_free = dict.next_free;
      }
      if (out.used >= kPackedChunk) {
        Flush(out.used);
        out.used = 0;
      }
    }
    writer = out;
    w = scrambled_w;
    dict.next_free = next_free;
  }

  void Finish() {
    if (started) writer.PutData(Unscramble(w));
    writer.Put(kEndCode);
    // Two zero codes push the last bits of the end code out; only complete
    // bytes are written, the bits left over are dropped.
    writer.Put(0);
    writer.Put(0);
    Flush(writer.used);
    writer.used = 0;
  }

  void Flush(std::size_t used) {
    if (used > 0) sink(std::string_view(buffer.get(), used));
  }

  // Keeps the entries found since the last prune, renumbered, and rebuilds
  // the table from them.
  void Prune() {
    // The entries passed through, in code order.
    std::array<std::uint16_t, kCodeSlots + kMarkGroup> kept;
    const unsigned kept_count =
        GatherMarked(passed.data(), kFirstEntryCode, dict.next_free, kept.data());
    passed.fill(0);
    slots.fill(0);
    RenumberEntries(dict, OrderKeptEntries(dict, kept.data(), kept_count),
                    [this](unsigned code, unsigned prefix, unsigned byte) {
                      const std::uint32_t scrambled_prefix = Scramble(prefix);
                      const std::uint32_t key = (scrambled_prefix << 8) | byte;
                      std::uint32_t slot = scrambled_prefix ^ kByteMix[byte];
                      while (slots[slot] != 0) slot = (slot + 1) & kSlotMask;
                      slots[slot] = (key << kSlotCodeBits) | Scramble(code);
                    });
  }

  Sink sink;
  PackedDictionary dict;
  std::array<std::uint32_t, kSlotCount> slots;
  // 1 for an entry found since the last prune (the format counts a pass
  // through it). A group of marks past the last code stays 0, for the
  // prune's last group.
  std::array<std::uint8_t, kCodeSlots + kMarkGroup> passed{};
  std::unique_ptr<char[]> buffer;
  Writer writer;
  bool started = false;
  std::uint32_t w = 0;  // the current code, scrambled
};

LzwPacker::LzwPacker(Sink sink) : state_(std::make_unique<State>(std::move(sink))) {}
LzwPacker::~LzwPacker() = default;
void LzwPacker::Write(std::string_view bytes) {
  state_->Pack(bytes);
}
void LzwPacker::Finish() {
  state_->Finish();
}

std::string LzwPack(std::string_view input) {
  std::string out;
  out.reserve(input.size() / 2 + 64);
  LzwPacker packer([&out](std::string_view bytes) { out += bytes; });
  packer.Write(input);
  packer.Finish();
  return out;
}

std::string LzwUnpack(std::string_view packed, std::size_t output_limit) {
  std::string out;
  out.reserve(std::min(output_limit, packed.size() * 2));
  LzwUnpacker unpacker([&out](std::string_view bytes) { out += bytes; }, output_limit);
  unpacker.Write(packed);
  unpacker.Finish();
  return out;
}

}  // namespace ks5x
