#pragma once

// The dictionary the packer and the unpacker of the packed stream both keep,
// and the prune that renumbers it: both sides must come out of every prune
// with the same entries under the same codes.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "ks5x/packed_stream.h"

namespace ks5x {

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
struct PackedDictionary {
  std::array<std::uint16_t, kCodeSlots> prefix{};
  std::array<std::uint8_t, kCodeSlots> byte{};
  // The unpacker's marks: 1 for a code read since the last prune. Every code
  // at or above next_free reads 0, so a new entry starts unmarked without
  // being reset (the unpacker can mark the entry it is about to add). A
  // group past the last code is room for the prune's word reads.
  std::array<std::uint8_t, kCodeSlots + kMarkGroup> marked{};
  unsigned next_free = kFirstEntryCode;
};

// Lists the codes from `first` below `end` whose mark is set, in order, into
// kept, and answers how many. The marks are read eight to a word: their low
// bits make an 8-bit pattern (one multiply), and a table gives the places of
// its set bits as four 16-bit lanes per word, to which the first code of the
// group is added in every lane at once. Each group writes eight places (kept
// has room for a group past the last code); those past its kept ones are
// written over next. The marks must have room for a word read past `end`;
// what they hold from `end` on is not taken.
unsigned GatherMarked(const std::uint8_t* marks, unsigned first, unsigned end, std::uint16_t* kept);

// The kept entries of a prune, old codes in their new order.
struct PackedRenumbering {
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
PackedRenumbering OrderKeptEntries(const PackedDictionary& dict, const std::uint16_t* kept,
                                   unsigned kept_count);

// Picks the entries passed through among the codes below end_code, from the
// marks of the codes read, and orders them. The codes from carried_end on
// were made since the last prune, each from the code read before it, so
// every entry passed through among them was read itself; only the entries
// the last prune kept can have been passed through unread.
PackedRenumbering SortKeptEntries(PackedDictionary& dict, unsigned end_code, unsigned carried_end);

// Makes the kept entries the whole dictionary under the codes 259, 260, ...
// A kept entry's prefix entry is always kept too (a pass through an entry
// passes through its prefix first), so every prefix has a new code. Each
// entry is handed to `add` (code, prefix, byte) as it is made, so that a
// caller's own table is rebuilt in the same pass.
template <typename Add>
void RenumberEntries(PackedDictionary& dict, const PackedRenumbering& order, Add add) {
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
constexpr std::size_t kPackedChunk = 1 << 16;

}  // namespace ks5x
