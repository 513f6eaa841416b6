#include "ks5x/packed_stream.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "ks5x/packed_dictionary.h"

// The packing half of the packed stream, and the whole-string forms of both
// halves; the unpacker is in packed_unpacker.cpp, the dictionary both keep in
// packed_dictionary.h.

namespace ks5x {

struct LzwPacker::State {
  // The entries are found by (prefix, byte) in two tables. An entry whose
  // prefix is a byte (the first step of every string) is read from a table
  // of every pair of bytes, with no probing; the rest through open
  // addressing over 32768 slots for at most 3837 entries, so that nearly
  // every pair is met at its first slot: a second probe costs a mispredicted
  // branch, dearer than the table's not fitting the first-level cache.
  //
  // A code x stands in both tables as x * kScramble mod 4096 (a bijection of
  // the codes 0-4095), so that the slot of a pair is only that number xor a
  // table value for the byte: the next slot is one step from what the last
  // slot held, and the one dependent chain of the loop (slot, entry, slot)
  // stays short. A slot holds prefix << 20 | byte << 12 | code, both codes
  // scrambled; 0 is empty (an entry's prefix is an entry, which never
  // scrambles to 0).
  //
  // A pair of bytes holds generation << 12 | code, and stands for an entry
  // only while its generation is the current one: a prune moves to the next
  // generation and sets the pairs it keeps, so the pairs it drops need no
  // clearing. The table is cleared only when the generations run out.
  static constexpr unsigned kSlotBits = 15;
  static constexpr std::uint32_t kSlotCount = 1u << kSlotBits;
  static constexpr std::uint32_t kSlotMask = kSlotCount - 1;
  static constexpr unsigned kSlotCodeBits = 12;
  static constexpr std::uint32_t kCodeMask = (1u << kSlotCodeBits) - 1;
  static constexpr std::uint32_t kGenerationCount = 1u << (16 - kSlotCodeBits);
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
    if (!tables) throw std::bad_alloc();
    buffer = std::make_unique<char[]>(kBufferSize);
    writer.out = buffer.get();
  }

  // What changes every byte is kept in locals, so that the stores into the
  // tables and the output (which may alias anything) do not force it
  // through memory. The current code is a byte (its string's first step is
  // a pair of bytes) or an entry (scrambled); each has a loop of its own, so
  // that which table a byte is looked up in is never a branch to foretell.
  void Pack(std::string_view input) {
    const unsigned char* at = reinterpret_cast<const unsigned char*>(input.data());
    const unsigned char* const end = at + input.size();
    if (!started && at != end) {
      w = *at++;
      w_is_byte = true;
      started = true;
    }
    Writer out = writer;
    std::uint32_t current = w;
    unsigned next_free = dict.next_free;
    std::uint32_t generation = pair_generation << kSlotCodeBits;
    // Bound once: a byte stored to the output or the dictionary may alias
    // anything, and would make the loop reload the tables' place.
    auto& pairs = tables->pairs;
    auto& slots = tables->slots;
    // After the entry for the current code and the byte c was made: the
    // current code becomes c, and a full dictionary is pruned.
    const auto made = [&](unsigned c) {
      current = c;
      if (next_free > kLastEntryCode) {
        out.Put(kPruneCode);
        dict.next_free = next_free;
        Prune();
        out.width = kFirstCodeWidth;
        out.threshold = 1u << kFirstCodeWidth;
        next_free = dict.next_free;
        generation = pair_generation << kSlotCodeBits;
      }
      if (out.used >= kPackedChunk) {
        Flush(out.used);
        out.used = 0;
      }
    };
    bool is_byte = w_is_byte;
    while (at != end) {
      if (is_byte) {
        while (at != end) {
          const unsigned c = *at++;
          std::uint16_t& pair = pairs[current << 8 | c];
          if ((pair & ~kCodeMask) == generation) {
            current = pair & kCodeMask;
            passed[Unscramble(current)] = 1;
            is_byte = false;
            break;
          }
          out.PutData(current);
          const unsigned code = next_free++;
          dict.prefix[code] = static_cast<std::uint16_t>(current);
          dict.byte[code] = static_cast<std::uint8_t>(c);
          pair = static_cast<std::uint16_t>(generation | Scramble(code));
          made(c);
        }
      } else {
        while (at != end) {
          const unsigned c = *at++;
          const std::uint32_t key = (current << 8) | c;
          std::uint32_t slot = current ^ kByteMix[c];
          std::uint32_t entry;
          while ((entry = slots[slot]) != 0 && (entry >> kSlotCodeBits) != key) {
            slot = (slot + 1) & kSlotMask;
          }
          if (entry != 0) {
            current = entry & kCodeMask;
            passed[Unscramble(current)] = 1;
            continue;
          }
          const unsigned code_w = Unscramble(current);
          out.PutData(code_w);
          const unsigned code = next_free++;
          dict.prefix[code] = static_cast<std::uint16_t>(code_w);
          dict.byte[code] = static_cast<std::uint8_t>(c);
          slots[slot] = (key << kSlotCodeBits) | Scramble(code);
          made(c);
          is_byte = true;
          break;
        }
      }
    }
    writer = out;
    w = current;
    w_is_byte = is_byte;
    dict.next_free = next_free;
  }

  void Finish() {
    if (started) writer.PutData(w_is_byte ? w : Unscramble(w));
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
  // the tables from them.
  void Prune() {
    // The entries passed through, in code order.
    std::array<std::uint16_t, kCodeSlots + kMarkGroup> kept;
    const unsigned kept_count =
        GatherMarked(passed.data(), kFirstEntryCode, dict.next_free, kept.data());
    auto& pairs = tables->pairs;
    auto& slots = tables->slots;
    passed.fill(0);
    slots.fill(0);
    if (++pair_generation == kGenerationCount) {
      pairs.fill(0);
      pair_generation = 1;
    }
    const std::uint32_t generation = pair_generation << kSlotCodeBits;
    RenumberEntries(dict, OrderKeptEntries(dict, kept.data(), kept_count),
                    [&pairs, &slots, generation](unsigned code, unsigned prefix,
                                                 unsigned byte) {
                      if (prefix < 256) {
                        pairs[prefix << 8 | byte] =
                            static_cast<std::uint16_t>(generation | Scramble(code));
                        return;
                      }
                      const std::uint32_t scrambled_prefix = Scramble(prefix);
                      const std::uint32_t key = (scrambled_prefix << 8) | byte;
                      std::uint32_t slot = scrambled_prefix ^ kByteMix[byte];
                      while (slots[slot] != 0) slot = (slot + 1) & kSlotMask;
                      slots[slot] = (key << kSlotCodeBits) | Scramble(code);
                    });
  }

  Sink sink;
  PackedDictionary dict;
  struct Tables {
    // The entries whose prefix is an entry.
    std::array<std::uint32_t, kSlotCount> slots;
    // The entries whose prefix is a byte, by prefix << 8 | byte. Generation
    // 0 is never current, so the table starts empty.
    std::array<std::uint16_t, 256 * 256> pairs;
  };
  struct FreeTables {
    void operator()(Tables* t) const { std::free(t); }
  };
  // The tables start as zeros from calloc, which hands out fresh pages
  // already zero: a short input (a small program's compile) touches only the
  // pages it uses of the 256 KB, where clearing them faulted in all 64.
  std::unique_ptr<Tables, FreeTables> tables{
      static_cast<Tables*>(std::calloc(1, sizeof(Tables)))};
  // 1 for an entry found since the last prune (the format counts a pass
  // through it). A group of marks past the last code stays 0, for the
  // prune's last group.
  std::array<std::uint8_t, kCodeSlots + kMarkGroup> passed{};
  std::unique_ptr<char[]> buffer;
  Writer writer;
  bool started = false;
  // The current code: a byte, or an entry scrambled.
  std::uint32_t w = 0;
  bool w_is_byte = true;
  std::uint32_t pair_generation = 1;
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
