#pragma once

// The interpreter core of the script machine: the three kinds of operand,
// reading and writing them, the code window and jumps, and the dispatch of
// one decoded command. Every operation works on one loaded program, named by
// its ProcessNumber (record index + 1).

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace core {
class System;
struct ProcessRecord;
}  // namespace core

namespace execute {

// OperandWord ranges: a variable number, a constant (8192 + c, the c-th
// pool entry from 1) or a system variable (16384 + n).
inline constexpr std::int16_t kLastVariableWord = 8192;
inline constexpr std::int16_t kLastConstantWord = 16384;
// A variable slot: a 16-bit length and room for the longest value.
inline constexpr std::int32_t kVariableSlotSize = 8194;
// The code window moves in steps of its own size; BufferLoc 513 means used up.
inline constexpr std::int32_t kWindowSize = 512;
inline constexpr std::int16_t kWindowUsedUp = kWindowSize + 1;

// The value an operand word selects for the program. A variable never
// written, one beyond the program's variables and a constant beyond the pool
// read as the empty text.
[[nodiscard]] std::string GetValue(core::System& sys, std::int16_t word, int process);

// Stores text in the variable the word names. A word naming a constant or a
// system variable is no destination: the write is dropped. A text longer than
// 8192 bytes records its length only, so the variable reads empty after it.
void SetVariable(core::System& sys, std::int16_t word, int process, std::string_view text);

// Continues the program at a code offset: the window is reloaded only when
// the offset lies outside it.
void JumpTo(core::System& sys, int process, std::int32_t target);

// Loads the 512 code bytes from offset base into the program's window;
// bytes beyond the code block read as zero.
void LoadCodeWindow(core::System& sys, core::ProcessRecord& record, std::int32_t base);

// Carries out command number (a slot of the command table) with its operand
// bytes (two per operand word, little-endian) for the program. The command is
// recognised by its name; a name the machine does not know does nothing.
// Failures inside the command are its own: each command states what it
// stores when a step fails.
void ExecuteCommand(core::System& sys, int number, std::span<const std::uint8_t> operands,
                    int process);

}  // namespace execute
