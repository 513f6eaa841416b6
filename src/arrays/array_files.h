#pragma once

// Array files: tables of fixed-size text slots kept in host files of ARR/, so
// that tables too large for memory (the edit buffer, the compiler's symbol
// tables) cost one host file access per element. Each file is held open from
// its creation (or first use) on, so an access is a check that the file is
// still there and positioned transfers, not an open and a close. Every
// refusal is silent: reads answer the empty text, writes do nothing.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace core {
class System;
}

namespace arrays {

// Host folder and file of an array: ARR/NNNNNNNN.Arr.
inline constexpr std::string_view kArrayFolder = "ARR/";
inline constexpr std::string_view kArrayExtension = ".Arr";
inline constexpr std::size_t kArrayNameLength = 8;

// The file starts with the highest valid index (32-bit) and the element
// length E (16-bit); slot i follows at 6 + (E + 2) * i as a 16-bit stored
// length and E bytes.
inline constexpr std::size_t kArrayCountSize = 4;
inline constexpr std::size_t kArrayLengthSize = 2;
inline constexpr std::size_t kArrayHeaderSize = kArrayCountSize + kArrayLengthSize;
static_assert(kArrayHeaderSize == 6, "an array file header is 6 bytes");
inline constexpr std::int16_t kMaxElementLength = 8192;
// The zero fill is written in pieces of k * E bytes no larger than this.
inline constexpr std::int32_t kMaxFillPiece = 8193;
// While the boot screen is up the progress value grows this much per piece.
inline constexpr double kFillProgressStep = 0.0035;

// The edit buffer: one line per slot, and its pristine copy made at boot.
inline constexpr std::int32_t kEditBufferCount = 131074;
inline constexpr std::int16_t kEditBufferElementLength = 80;
inline constexpr std::string_view kEditCopyPath = "ARR/EditCopy.Arr";

struct ArrayHeader {
  std::int32_t count = 0;           // the highest valid index
  std::int16_t element_length = 0;  // E, the most bytes one slot holds
};

[[nodiscard]] std::string EncodeArrayHeader(const ArrayHeader& header);
// Bytes missing at the end read as zero.
[[nodiscard]] ArrayHeader DecodeArrayHeader(std::string_view bytes);

// The host file of an array name.
[[nodiscard]] std::string ArrayPathOf(std::string_view name);

// Called after each piece of the zero fill while the boot screen is up
// (BootProgress 1), with the progress value grown by kFillProgressStep per
// piece from 0; the boot screen draws its bar from it.
using ArrayFillProgress = std::function<void(double progress)>;

// Makes an array with slots 0 .. count, every slot empty, under a fresh random
// 8-digit name, and answers the name. Empty text, and no file, for an element
// length above 8192 (or below 1, which could hold nothing).
[[nodiscard]] std::string ArrayCreate(core::System& sys, std::int32_t count,
                                      std::int16_t element_length,
                                      const ArrayFillProgress& progress = {});
// The value in slot index; empty for a name not 8 characters long, a missing
// file or an index above the count.
[[nodiscard]] std::string ArrayGet(core::System& sys, std::string_view name, std::int32_t index);
// Stores value in slot index; does nothing for a bad name, a missing file, an
// index above the count or a value longer than the element length. The slot's
// bytes after the value keep what they held.
void ArrayPut(core::System& sys, std::string_view name, std::int32_t index, std::string_view value);
// Deletes the array's file; a missing one is no error.
void ArrayDelete(core::System& sys, std::string_view name);
// Empties the edit buffer by copying the pristine copy over it.
void ResetEditBuffer(core::System& sys);

// The size of one zero-fill piece for an array: k * E with k the largest
// divisor of count such that k * E <= 8193 (k at least 1).
[[nodiscard]] std::int32_t FillPieceSize(std::int32_t count, std::int16_t element_length);

}  // namespace arrays
