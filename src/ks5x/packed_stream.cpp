#include "ks5x/packed_stream.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <utility>

namespace ks5x {
namespace {

constexpr std::size_t kCodeSlots = kLastEntryCode + 1;

// A prune gathers the marks of eight codes at a time.
constexpr unsigned kMarkGroup = 8;

// The dictionary both sides keep, indexed by code. The slots below
// kFirstEntryCode are never read as entries.
//
// The format counts, for every entry, the passes through it since the last
// prune, and a prune keeps the entries with a count above 0. The counts are
// read for nothing else, so a mark stands for a count above 0. The packer
// marks each entry it finds, which is a pass; the unpacker does not walk the
// chains of the codes it reads (it copies their strings), but those chains
// are exactly the entries passed through, so it marks only the codes read
// and its prune follows the chains once.
struct Dictionary {
  std::array<std::uint16_t, kCodeSlots> prefix{};
  std::array<std::uint8_t, kCodeSlots> byte{};
  // The unpacker's marks: 1 for a code read since the last prune. Every code
  // at or above next_free reads 0, so a new entry starts unmarked without
  // being reset (the unpacker can mark the entry it is about to add). A
  // group past the last code is room for the prune's word reads.
  std::array<std::uint8_t, kCodeSlots + kMarkGroup> marked{};
  unsigned next_free = kFirstEntryCode;
};

// Gathers the low bit of each byte of a word into the top byte.
constexpr std::uint64_t kGatherBits = 0x0102040810204080u;
// For each pattern of eight marks, the places of its set bits in order.
constexpr std::array<std::array<std::uint16_t, kMarkGroup>, 256> kMarkPlaces = [] {
  std::array<std::array<std::uint16_t, kMarkGroup>, 256> places{};
  for (unsigned pattern = 0; pattern < 256; ++pattern) {
    unsigned lane = 0;
    for (unsigned bit = 0; bit < kMarkGroup; ++bit) {
      if ((pattern >> bit & 1) != 0) places[pattern][lane++] = static_cast<std::uint16_t>(bit);
    }
  }
  return places;
}();
// The number of set bits of each pattern (a table: the build targets
// processors without a bit-count instruction).
constexpr std::array<std::uint8_t, 256> kMarkCount = [] {
  std::array<std::uint8_t, 256> count{};
  for (unsigned pattern = 0; pattern < 256; ++pattern) {
    count[pattern] = static_cast<std::uint8_t>(std::popcount(pattern));
  }
  return count;
}();

// Lists the codes from `first` below `end` whose mark is set, in order, into
// kept, and answers how many. The marks are read eight to a word: their low
// bits make an 8-bit pattern (one multiply), and a table gives the places of
// its set bits as four 16-bit lanes per word, to which the first code of the
// group is added in every lane at once. Each group writes eight places (kept
// has room for a group past the last code); those past its kept ones are
// written over next. The marks must have room for a word read past `end`;
// what they hold from `end` on is not taken.
unsigned GatherMarked(const std::uint8_t* marks, unsigned first, unsigned end,
                      std::uint16_t* kept) {
  unsigned kept_count = 0;
  for (unsigned code = first; code < end; code += kMarkGroup) {
    std::uint64_t word;
    std::memcpy(&word, marks + code, sizeof word);
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    unsigned pattern = static_cast<unsigned>((word * kGatherBits) >> 56);
    if (end - code < kMarkGroup) pattern &= (1u << (end - code)) - 1;
    const std::uint64_t lanes = std::uint64_t{code} * 0x0001000100010001u;
    for (unsigned half = 0; half < 2; ++half) {
      std::uint64_t places;
      std::memcpy(&places, kMarkPlaces[pattern].data() + 4 * half, sizeof places);
      places += lanes;
      std::memcpy(kept + kept_count + 4 * half, &places, sizeof places);
    }
    kept_count += kMarkCount[pattern];
  }
  return kept_count;
}

// The kept entries of a prune, old codes in their new order.
struct Renumbering {
  std::array<std::uint16_t, kCodeSlots> old_code;  // the first `kept` are set
  std::array<std::uint16_t, kCodeSlots> new_code;  // set for the kept codes
  unsigned kept = 0;
};

// Orders the kept entries (given in ascending code order) by prefix * 4096
// + byte, with two stable counting passes (by byte, then by prefix). The
// packer never makes two equal entries; a damaged stream can make the
// unpacker do so, and the old code then keeps the order fixed. A prune comes
// every few thousand codes, so its passes go over the entries kept and the
// bytes, not over every slot of the tables.
Renumbering OrderKeptEntries(const Dictionary& dict, const std::uint16_t* kept,
                             unsigned kept_count) {
  // A kept entry's prefix is a byte or a kept entry, and the bytes come
  // before every entry, so the prefixes in order are the bytes and then the
  // kept codes as given.
  std::array<std::uint16_t, 256> byte_start{};
  // The counts of every code up to the highest kept one are cleared whole: a
  // block clear costs far less than a store for each kept code.
  std::array<std::uint16_t, kCodeSlots> prefix_start;
  std::fill_n(prefix_start.begin(), kept_count == 0 ? 256u : kept[kept_count - 1] + 1u, 0);
  for (unsigned j = 0; j < kept_count; ++j) {
    ++byte_start[dict.byte[kept[j]]];
    ++prefix_start[dict.prefix[kept[j]]];
  }
  std::uint16_t sum = 0;
  for (unsigned b = 0; b < 256; ++b) sum += std::exchange(byte_start[b], sum);
  sum = 0;
  for (unsigned b = 0; b < 256; ++b) sum += std::exchange(prefix_start[b], sum);
  for (unsigned j = 0; j < kept_count; ++j) sum += std::exchange(prefix_start[kept[j]], sum);
  std::array<std::uint16_t, kCodeSlots> by_byte;
  for (unsigned j = 0; j < kept_count; ++j) by_byte[byte_start[dict.byte[kept[j]]]++] = kept[j];
  Renumbering order;
  order.kept = kept_count;
  for (unsigned j = 0; j < kept_count; ++j) {
    const std::uint16_t code = by_byte[j];
    const std::uint16_t place = prefix_start[dict.prefix[code]]++;
    order.old_code[place] = code;
    order.new_code[code] = static_cast<std::uint16_t>(kFirstEntryCode + place);
  }
  return order;
}

// Picks the entries passed through among the codes below end_code, from the
// marks of the codes written or read, and orders them.
Renumbering SortKeptEntries(Dictionary& dict, unsigned end_code) {
  // An entry's prefix has a lower code, so one pass downwards carries every
  // mark along its chain.
  for (unsigned code = end_code; code-- > kFirstEntryCode;) {
    dict.marked[dict.prefix[code]] |= dict.marked[code];
  }
  std::array<std::uint16_t, kCodeSlots + kMarkGroup> kept;
  const unsigned kept_count =
      GatherMarked(dict.marked.data(), kFirstEntryCode, end_code, kept.data());
  return OrderKeptEntries(dict, kept.data(), kept_count);
}

// Makes the kept entries the whole dictionary under the codes 259, 260, ...
// A kept entry's prefix entry is always kept too (a pass through an entry
// passes through its prefix first), so every prefix has a new code. Each
// entry is handed to `add` (code, prefix, byte) as it is made, so that a
// caller's own table is rebuilt in the same pass.
template <typename Add>
void RenumberEntries(Dictionary& dict, const Renumbering& order, Add add) {
  std::array<std::uint16_t, kCodeSlots> prefix;
  std::array<std::uint8_t, kCodeSlots> byte;
  for (unsigned j = 0; j < order.kept; ++j) {
    const unsigned old = order.old_code[j];
    const unsigned old_prefix = dict.prefix[old];
    const unsigned new_prefix =
        old_prefix < kFirstEntryCode ? old_prefix : order.new_code[old_prefix];
    prefix[j] = static_cast<std::uint16_t>(new_prefix);
    byte[j] = dict.byte[old];
    add(kFirstEntryCode + j, new_prefix, byte[j]);
  }
  std::copy_n(prefix.begin(), order.kept, dict.prefix.begin() + kFirstEntryCode);
  std::copy_n(byte.begin(), order.kept, dict.byte.begin() + kFirstEntryCode);
  dict.marked.fill(0);
  dict.next_free = kFirstEntryCode + order.kept;
}

// How much packed or unpacked output is gathered before it goes to the sink.
constexpr std::size_t kOutputChunk = 1 << 16;

}  // namespace

// ---------------------------------------------------------------------------
// Packing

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
  static constexpr std::size_t kBufferSize = kOutputChunk + 64;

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
      if (out.used >= kOutputChunk) {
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
  Dictionary dict;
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

// ---------------------------------------------------------------------------
// Unpacking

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
    if (used - unsent >= kOutputChunk) Flush();
    if (produced() >= output_limit) return false;
    MakeRoom();
    SetNextCheck();
    return true;
  }

  void SetNextCheck() {
    next_check = std::min(
        {unsent + kOutputChunk, capacity - kCodeSlots - 2 * kCopyBlock + 1, output_limit - base});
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
    const Renumbering order = SortKeptEntries(dict, std::min<unsigned>(dict.next_free, kCodeSlots));
    std::array<std::uint16_t, kCodeSlots> kept_length;
    std::array<std::size_t, kCodeSlots> kept_where;
    for (unsigned j = 0; j < order.kept; ++j) {
      kept_length[j] = length[order.old_code[j]];
      kept_where[j] = where[order.old_code[j]];
    }
    std::copy_n(kept_length.begin(), order.kept, length.begin() + kFirstEntryCode);
    std::copy_n(kept_where.begin(), order.kept, where.begin() + kFirstEntryCode);
    RenumberEntries(dict, order, [](unsigned, unsigned, unsigned) {});
  }

  Sink sink;
  std::size_t output_limit;
  Dictionary dict;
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
