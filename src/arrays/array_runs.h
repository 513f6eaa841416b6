#pragma once

// Runs of neighbouring slots of an array read, written and moved with one
// open of its host file and a few large transfers, where a loop of ArrayGet
// and ArrayPut would open the file for every slot. The bytes left in the file
// are exactly those the loop of single accesses would leave, so a run is only
// faster, never different.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace core {
class System;
}

namespace arrays {

// The values of slots first .. first + count - 1, as ArrayGet answers them
// (empty past the array's count; nothing at all for a bad name or a missing
// file).
[[nodiscard]] std::vector<std::string> ArrayGetRun(core::System& sys, std::string_view name,
                                                   std::int32_t first, std::int32_t count);
// Stores values[k] in slot first + k, as ArrayPut would one after the other.
void ArrayPutRun(core::System& sys, std::string_view name, std::int32_t first,
                 const std::vector<std::string>& values);
// ArrayPutRun for slots that have not been written since ArrayCreate made the
// array (a table filled from its first empty slot on): they hold zeros, so
// they are not read before the run is written. The same bytes land.
void ArrayPutRunIntoEmpty(core::System& sys, std::string_view name, std::int32_t first,
                          const std::vector<std::string>& values);
// Slot to + k takes the value slot from + k held before the move, for k in
// 0 .. count - 1, as ArrayPut(to + k, ArrayGet(from + k)) in the order that
// reads every source before it is overwritten (the editor's line moves).
void ArrayMoveRun(core::System& sys, std::string_view name, std::int32_t from, std::int32_t to,
                  std::int32_t count);

// Makes the host file target a byte copy of source, as CopyHostFile does, but
// over the bytes already there, in one read and one write: the edit buffer's
// reset rewrites 10.7 MB without truncating and regrowing the file. Falls back
// to CopyHostFile when the two differ in length.
void OverwriteHostFile(core::System& sys, std::string_view source, std::string_view target);

}  // namespace arrays
