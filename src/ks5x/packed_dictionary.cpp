#include "ks5x/packed_dictionary.h"

#include <bit>
#include <cstring>
#include <utility>

namespace ks5x {
namespace {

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

}  // namespace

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

// Orders the kept entries (given in ascending code order) by prefix * 4096
// + byte, with two stable counting passes (by byte, then by prefix). The
// packer never makes two equal entries; a damaged stream can make the
// unpacker do so, and the old code then keeps the order fixed. A prune comes
// every few thousand codes, so its passes go over the entries kept and the
// bytes, not over every slot of the tables.
PackedRenumbering OrderKeptEntries(const PackedDictionary& dict, const std::uint16_t* kept,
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
  PackedRenumbering order;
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
// marks of the codes read, and orders them.
PackedRenumbering SortKeptEntries(PackedDictionary& dict, unsigned end_code, unsigned carried_end) {
  // An entry's prefix has a lower code, so one pass downwards carries every
  // mark along its chain. An entry made since the last prune has for prefix
  // the code read before the one that made it, which is marked already.
  for (unsigned code = std::min(carried_end, end_code); code-- > kFirstEntryCode;) {
    dict.marked[dict.prefix[code]] |= dict.marked[code];
  }
  std::array<std::uint16_t, kCodeSlots + kMarkGroup> kept;
  const unsigned kept_count =
      GatherMarked(dict.marked.data(), kFirstEntryCode, end_code, kept.data());
  return OrderKeptEntries(dict, kept.data(), kept_count);
}

}  // namespace ks5x
