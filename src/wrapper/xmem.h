#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/xmem_table.h"

namespace core {
class System;
}

namespace wrapper {

// The host file of a swap block: "TEMP/" + 8 upper-case digits + ".SWP".
[[nodiscard]] std::string SwapFileName(std::uint32_t number);

// A new block of size bytes: kit memory while PMode is set and it fits, else
// a swap file. The handle, or -1 when every record is in use or the swap file
// cannot be written (then no file is left).
[[nodiscard]] std::int16_t AllocXMem(core::System& sys, std::int32_t size);
// Releases a block; -1 releases every block, -2 nothing.
void FreeXMem(core::System& sys, std::int16_t handle);
// Up to 8192 bytes from a block (a negative length counts as its absolute
// value); short at the block's end, empty past it.
[[nodiscard]] std::string ReadXMem(core::System& sys, std::int16_t handle, std::int32_t offset,
                                   std::int16_t length);
// Writes 1 to 8192 bytes into a block, all of them or, when they would not
// fit, none.
void WriteXMem(core::System& sys, std::int16_t handle, std::int32_t offset, std::string_view text);
// The bytes of a live kit block, for a reader that keeps to the block's
// version: they stay where they are while the version stays the same. Empty
// for a swap file, a free handle and one the kit does not hold.
[[nodiscard]] std::span<char> KitBlockBytes(core::System& sys, std::int16_t handle);
// Marks the block changed, after bytes of KitBlockBytes were written.
void MarkXMemChanged(core::System& sys, std::int16_t handle);
// The kit's largest free block in bytes (0 while the kit is not running).
[[nodiscard]] std::int32_t LargestFreeXMem(const core::System& sys);
// The kit's free memory in bytes (0 while the kit is not running).
[[nodiscard]] std::int64_t FreeXMemBytes(const core::System& sys);

// Starts the kit over the machine's extended memory; 0 or the error number.
[[nodiscard]] int StartXMemKit(core::System& sys);
void ShutdownXMemKit(core::System& sys);

}  // namespace wrapper
