#pragma once

#include <array>

namespace wrapper {

// One record of the extended-memory handle table (laid out by its owner).
struct XMemRecord {};

constexpr int kXMemSlots = 2049;

// The extended-memory store: the handle table and the kit behind it.
struct XMemStore {
  std::array<XMemRecord, kXMemSlots> table{};
};

}  // namespace wrapper
