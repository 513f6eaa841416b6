#pragma once

// Names to values, looked up by view: the compiler asks for a command, a
// variable or a constant by name several times a line. An open-addressed
// table of the names' hashes, sized a power of two, answers a lookup with one
// short hash and mostly one comparison, where a node-based map divides for
// its bucket and follows a pointer to every node it compares.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace core {

template <typename Value>
class NameIndex {
 public:
  // The value the name was added with, or nullptr.
  [[nodiscard]] const Value* Find(std::string_view name) const {
    if (slots_.empty()) return nullptr;
    const std::uint32_t hash = Hash(name);
    for (std::size_t at = hash & mask_;; at = (at + 1) & mask_) {
      const Slot& slot = slots_[at];
      if (slot.entry == kEmpty) return nullptr;
      if (slot.hash == hash && entries_[slot.entry].first == name) {
        return &entries_[slot.entry].second;
      }
    }
  }

  // Adds the name with the value unless the name is there already (the value
  // it has then stays); answers whether it was added.
  bool Emplace(std::string_view name, Value value) {
    if (Find(name) != nullptr) return false;
    if (2 * (entries_.size() + 1) > slots_.size()) Grow();
    entries_.emplace_back(std::string(name), std::move(value));
    Place(Hash(name), static_cast<std::uint32_t>(entries_.size() - 1));
    return true;
  }

  void Clear() {
    slots_.clear();
    entries_.clear();
    mask_ = 0;
  }

  [[nodiscard]] std::size_t size() const { return entries_.size(); }

 private:
  static constexpr std::uint32_t kEmpty = 0xFFFFFFFF;
  static constexpr std::size_t kFirstSize = 64;
  struct Slot {
    std::uint32_t hash;
    std::uint32_t entry;
  };

  // FNV-1a: names are short, and a byte at a time costs little for them.
  static std::uint32_t Hash(std::string_view name) {
    std::uint32_t hash = 2166136261u;
    for (const char c : name) {
      hash ^= static_cast<unsigned char>(c);
      hash *= 16777619u;
    }
    return hash;
  }

  void Place(std::uint32_t hash, std::uint32_t entry) {
    std::size_t at = hash & mask_;
    while (slots_[at].entry != kEmpty) at = (at + 1) & mask_;
    slots_[at] = {hash, entry};
  }

  // Doubles the table (at most half of it is ever taken) and places every
  // name again.
  void Grow() {
    const std::size_t size = slots_.empty() ? kFirstSize : 2 * slots_.size();
    slots_.assign(size, Slot{0, kEmpty});
    mask_ = size - 1;
    for (std::size_t entry = 0; entry < entries_.size(); ++entry) {
      Place(Hash(entries_[entry].first), static_cast<std::uint32_t>(entry));
    }
  }

  std::vector<Slot> slots_;
  std::size_t mask_ = 0;
  std::vector<std::pair<std::string, Value>> entries_;
};

}  // namespace core
