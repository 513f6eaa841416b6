#include "ks5x/packed_stream.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

namespace ks5x {
namespace {

constexpr std::size_t kCodeSlots = kLastEntryCode + 1;

// The dictionary both sides keep, indexed by code. The slots below
// kFirstEntryCode are never read as entries.
//
// The format counts, for every entry, the passes through it since the last
// prune, and a prune keeps the entries with a count above 0. The counts are
// read for nothing else, and the entries passed through are exactly the
// chains of the codes written (or read) since the prune, so each side marks
// only the codes themselves and the prune follows the chains once: the same
// entries are kept, without walking a chain for every code.
struct Dictionary {
  std::array<std::uint16_t, kCodeSlots> prefix{};
  std::array<std::uint8_t, kCodeSlots> byte{};
  // 1 for a code written or read since the last prune. Every code at or above
  // next_free reads 0, so a new entry starts unmarked without being reset
  // (the unpacker can mark the entry it is about to add).
  std::array<std::uint8_t, kCodeSlots> marked{};
  unsigned next_free = kFirstEntryCode;
};

// The kept entries of a prune, old codes in their new order.
struct Renumbering {
  std::array<std::uint16_t, kCodeSlots> old_code{};
  unsigned kept = 0;
};

// Picks the entries passed through among the codes below end_code and orders
// them by prefix * 4096 + byte, with two stable counting passes (by byte,
// then by prefix). The packer never makes two equal entries; a damaged stream
// can make the unpacker do so, and the old code then keeps the order fixed.
Renumbering SortKeptEntries(Dictionary& dict, unsigned end_code) {
  // An entry's prefix has a lower code, so one pass downwards carries every
  // mark along its chain.
  for (unsigned code = end_code; code-- > kFirstEntryCode;) {
    dict.marked[dict.prefix[code]] |= dict.marked[code];
  }
  std::array<std::uint16_t, kCodeSlots> kept_codes;
  unsigned kept = 0;
  for (unsigned code = kFirstEntryCode; code < end_code; ++code) {
    kept_codes[kept] = static_cast<std::uint16_t>(code);
    kept += dict.marked[code];
  }
  std::array<unsigned, 257> byte_start{};
  std::array<unsigned, kCodeSlots + 1> prefix_start{};
  for (unsigned j = 0; j < kept; ++j) {
    ++byte_start[dict.byte[kept_codes[j]] + 1u];
    ++prefix_start[dict.prefix[kept_codes[j]] + 1u];
  }
  for (unsigned b = 0; b < 256; ++b) byte_start[b + 1] += byte_start[b];
  for (unsigned p = 0; p < kCodeSlots; ++p) prefix_start[p + 1] += prefix_start[p];
  std::array<std::uint16_t, kCodeSlots> by_byte;
  for (unsigned j = 0; j < kept; ++j)
    by_byte[byte_start[dict.byte[kept_codes[j]]]++] = kept_codes[j];
  Renumbering order;
  order.kept = kept;
  for (unsigned j = 0; j < kept; ++j) {
    order.old_code[prefix_start[dict.prefix[by_byte[j]]]++] = by_byte[j];
  }
  return order;
}

// Makes the kept entries the whole dictionary under the codes 259, 260, ...
// A kept entry's prefix entry is always kept too (a pass through an entry
// passes through its prefix first), so every prefix has a new code.
void RenumberEntries(Dictionary& dict, const Renumbering& order) {
  std::array<std::uint16_t, kCodeSlots> new_code{};
  for (unsigned j = 0; j < order.kept; ++j) {
    new_code[order.old_code[j]] = static_cast<std::uint16_t>(kFirstEntryCode + j);
  }
  std::array<std::uint16_t, kCodeSlots> prefix;
  std::array<std::uint8_t, kCodeSlots> byte;
  for (unsigned j = 0; j < order.kept; ++j) {
    const unsigned old = order.old_code[j];
    const unsigned old_prefix = dict.prefix[old];
    prefix[j] = old_prefix < kFirstEntryCode ? static_cast<std::uint16_t>(old_prefix)
                                             : new_code[old_prefix];
    byte[j] = dict.byte[old];
  }
  std::copy_n(prefix.begin(), order.kept, dict.prefix.begin() + kFirstEntryCode);
  std::copy_n(byte.begin(), order.kept, dict.byte.begin() + kFirstEntryCode);
  dict.marked.fill(0);
  dict.next_free = kFirstEntryCode + order.kept;
}

class Packer {
 public:
  explicit Packer(std::size_t input_size) {
    // About 12 bits per input byte at worst, plus the control codes.
    out_.resize(input_size + input_size / 2 + 64);
    slots_.fill(0);
  }

  std::string Pack(std::string_view input) {
    if (!input.empty()) {
      unsigned w = static_cast<unsigned char>(input[0]);
      for (std::size_t i = 1; i < input.size(); ++i) {
        const unsigned c = static_cast<unsigned char>(input[i]);
        const std::uint32_t key = (w << 8) | c;
        std::uint32_t slot = SlotOf(key);
        for (;;) {
          const std::uint32_t entry = slots_[slot];
          if (entry == 0) break;
          if ((entry >> kSlotCodeBits) == key) break;
          slot = (slot + 1) & (kSlotCount - 1);
        }
        if (slots_[slot] != 0) {
          w = slots_[slot] & kSlotCodeMask;
          continue;
        }
        EmitData(w);
        const unsigned code = dict_.next_free++;
        dict_.prefix[code] = static_cast<std::uint16_t>(w);
        dict_.byte[code] = static_cast<std::uint8_t>(c);
        // The last code is pruned away at once and never looked up.
        if (code < kLastEntryCode) slots_[slot] = (key << kSlotCodeBits) | code;
        w = c;
        if (dict_.next_free > kLastEntryCode) {
          Put(kPruneCode);
          Prune();
        }
      }
      EmitData(w);
    }
    Put(kEndCode);
    // Two zero codes push the last bits of the end code out.
    Put(0);
    Put(0);
    // Only complete bytes are written; the bits left over are dropped.
    while (bit_count_ >= 8) {
      PutByte(static_cast<std::uint8_t>(accumulator_));
      accumulator_ >>= 8;
      bit_count_ -= 8;
    }
    out_.resize(out_pos_);
    return std::move(out_);
  }

 private:
  // An open-addressing table from (prefix, byte) to code, small enough to
  // stay in the first-level cache: each slot holds prefix << 20 | byte << 12
  // | code (codes up to 4095 and their prefixes fit), 0 when empty.
  static constexpr unsigned kSlotBits = 13;
  static constexpr std::uint32_t kSlotCount = 1u << kSlotBits;
  static constexpr unsigned kSlotCodeBits = 12;
  static constexpr std::uint32_t kSlotCodeMask = (1u << kSlotCodeBits) - 1;

  static std::uint32_t SlotOf(std::uint32_t key) { return (key * 0x9E3779B1u) >> (32 - kSlotBits); }

  void EmitData(unsigned code) {
    dict_.marked[code] = 1;
    while (threshold_ <= code && width_ < kLastCodeWidth) {
      Put(kWidenCode);
      threshold_ *= 2;
      ++width_;
    }
    Put(code);
  }

  void Put(unsigned code) {
    accumulator_ |= std::uint64_t{code} << bit_count_;
    bit_count_ += width_;
    if (bit_count_ >= 32) {
      if (out_pos_ + 4 > out_.size()) out_.resize(out_.size() * 2);
      for (int k = 0; k < 4; ++k) {
        out_[out_pos_++] = static_cast<char>(accumulator_ >> (8 * k));
      }
      accumulator_ >>= 32;
      bit_count_ -= 32;
    }
  }

  void PutByte(std::uint8_t byte) {
    if (out_pos_ + 1 > out_.size()) out_.resize(out_.size() * 2);
    out_[out_pos_++] = static_cast<char>(byte);
  }

  void Prune() {
    RenumberEntries(dict_, SortKeptEntries(dict_, dict_.next_free));
    slots_.fill(0);
    for (unsigned code = kFirstEntryCode; code < dict_.next_free; ++code) {
      const std::uint32_t key = (std::uint32_t{dict_.prefix[code]} << 8) | dict_.byte[code];
      std::uint32_t slot = SlotOf(key);
      while (slots_[slot] != 0) slot = (slot + 1) & (kSlotCount - 1);
      slots_[slot] = (key << kSlotCodeBits) | code;
    }
    width_ = kFirstCodeWidth;
    threshold_ = 1u << kFirstCodeWidth;
  }

  Dictionary dict_;
  std::array<std::uint32_t, kSlotCount> slots_;
  std::string out_;
  std::size_t out_pos_ = 0;
  std::uint64_t accumulator_ = 0;
  unsigned bit_count_ = 0;
  unsigned width_ = kFirstCodeWidth;
  unsigned threshold_ = 1u << kFirstCodeWidth;
};

class BitReader {
 public:
  explicit BitReader(std::string_view bytes) : bytes_(bytes) {}

  // False when fewer than width bits are left.
  bool Read(unsigned width, unsigned& code) {
    if (bit_count_ < width) {
      if (bytes_.size() - next_ >= 8) {
        // A whole word at once: as many bytes as fit beside the bits held.
        std::uint64_t word;
        std::memcpy(&word, bytes_.data() + next_, 8);
        if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
        accumulator_ |= word << bit_count_;
        next_ += (63 - bit_count_) / 8;
        bit_count_ |= 56;
      } else {
        while (bit_count_ <= 56 && next_ < bytes_.size()) {
          accumulator_ |= std::uint64_t{static_cast<unsigned char>(bytes_[next_++])} << bit_count_;
          bit_count_ += 8;
        }
        if (bit_count_ < width) return false;
      }
    }
    code = static_cast<unsigned>(accumulator_ & ((1u << width) - 1));
    accumulator_ >>= width;
    bit_count_ -= width;
    return true;
  }

 private:
  std::string_view bytes_;
  std::size_t next_ = 0;
  std::uint64_t accumulator_ = 0;
  unsigned bit_count_ = 0;
};

class Unpacker {
 public:
  Unpacker(std::string_view packed, std::size_t output_limit)
      : reader_(packed), output_limit_(output_limit) {
    for (unsigned b = 0; b < 256; ++b) length_[b] = 1;
    out_.resize(std::min(output_limit, packed.size() * 2) + kSlack);
  }

  std::string Unpack() {
    unsigned width = kFirstCodeWidth;
    bool first_code = true;
    bool skip_entry = false;      // the entry the packer made before a prune is gone
    unsigned previous = 0;        // the previous data code
    std::size_t previous_at = 0;  // where its string was written
    unsigned code;
    while (out_pos_ < output_limit_ && reader_.Read(width, code)) {
      if (code == kEndCode) break;
      if (code == kWidenCode) {
        if (width == kLastCodeWidth) break;
        ++width;
        continue;
      }
      if (code == kPruneCode) {
        Prune();
        width = kFirstCodeWidth;
        skip_entry = true;
        continue;
      }
      if (first_code) {
        if (code > 0xFF) break;
        Reserve(1);
        out_[out_pos_++] = static_cast<char>(code);
        previous = code;
        first_code = false;
        continue;
      }
      // The packer prunes before its dictionary passes the last code, and
      // never names an entry before making it.
      if (code > dict_.next_free) break;
      if (!skip_entry && dict_.next_free > kLastEntryCode) break;
      if (code == dict_.next_free && skip_entry) break;

      const std::size_t at = out_pos_;
      dict_.marked[code] = 1;
      if (code < 256) {
        Reserve(1);
        out_[out_pos_++] = static_cast<char>(code);
      } else if (code < dict_.next_free) {
        CopyOutput(offset_[code], length_[code]);
      } else {
        // The entry the packer has just made: the previous string and its
        // own first byte. The mark set above stays with the entry added below.
        const std::size_t length = length_[previous];
        CopyOutput(previous_at, length);
        out_[out_pos_++] = out_[previous_at];
      }
      if (skip_entry) {
        skip_entry = false;
      } else {
        // The previous string and the first byte of this one, which follow
        // each other in the output.
        const unsigned entry = dict_.next_free++;
        dict_.prefix[entry] = static_cast<std::uint16_t>(previous);
        dict_.byte[entry] = static_cast<std::uint8_t>(out_[at]);
        length_[entry] = static_cast<std::uint16_t>(length_[previous] + 1);
        offset_[entry] = previous_at;
      }
      previous = code;
      previous_at = at;
    }
    out_.resize(std::min(out_pos_, output_limit_));
    return std::move(out_);
  }

 private:
  // Room behind the output for copies in whole 8-byte words.
  static constexpr std::size_t kSlack = 16;

  void Reserve(std::size_t length) {
    if (out_pos_ + length + kSlack > out_.size()) {
      out_.resize(std::max(out_.size() * 2, out_pos_ + length + kSlack));
    }
  }

  // Appends the length bytes written earlier at from. They end at or before
  // the current end, so word by word each load reads only bytes already in
  // place before the store that follows it.
  void CopyOutput(std::size_t from, std::size_t length) {
    Reserve(length);
    char* to = out_.data() + out_pos_;
    const char* source = out_.data() + from;
    for (std::size_t k = 0; k < length; k += 8) {
      std::uint64_t word;
      std::memcpy(&word, source + k, 8);
      std::memcpy(to + k, &word, 8);
    }
    out_pos_ += length;
  }

  void Prune() {
    const Renumbering order =
        SortKeptEntries(dict_, std::min<unsigned>(dict_.next_free, kCodeSlots));
    std::array<std::uint16_t, kCodeSlots> length;
    std::array<std::size_t, kCodeSlots> offset;
    for (unsigned j = 0; j < order.kept; ++j) {
      length[j] = length_[order.old_code[j]];
      offset[j] = offset_[order.old_code[j]];
    }
    std::copy_n(length.begin(), order.kept, length_.begin() + kFirstEntryCode);
    std::copy_n(offset.begin(), order.kept, offset_.begin() + kFirstEntryCode);
    RenumberEntries(dict_, order);
  }

  BitReader reader_;
  std::size_t output_limit_;
  Dictionary dict_;
  // Every entry's string is in the output already: its length, and where.
  std::array<std::uint16_t, kCodeSlots> length_{};
  std::array<std::size_t, kCodeSlots> offset_{};
  std::string out_;
  std::size_t out_pos_ = 0;
};

}  // namespace

std::string LzwPack(std::string_view input) {
  return Packer(input.size()).Pack(input);
}

std::string LzwUnpack(std::string_view packed, std::size_t output_limit) {
  return Unpacker(packed, output_limit).Unpack();
}

}  // namespace ks5x
