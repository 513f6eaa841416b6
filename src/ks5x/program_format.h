#pragma once

// A compiled KS5x program file: the 36-byte ProgramHeader, then the packed
// stream (packed_stream.h) of the body. Unpacked, the body is the
// CodeSection (CommandRecords back to back, no padding) followed at once by
// the ConstantPool. The compiler writes these bytes and the loader reads
// them; every integer is little-endian two's complement.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ks5x {

// Bytes 0-1 and 4-7 of every compiled program: "KS", then 803 as a 16-bit
// number (23 03) and "JP". The shell's listing and the loader accept a file
// as a program only when both are there.
constexpr std::array<char, 2> kProgramMagic = {'K', 'S'};
constexpr std::array<char, 4> kProgramSignature = {'\x23', '\x03', 'J', 'P'};
constexpr std::size_t kProgramVersionOffset = 2;

struct ProgramHeader {
  std::array<char, 2> magic = kProgramMagic;
  // The command-table version the program was compiled with; compared as
  // text with the running table's.
  std::array<char, 2> version{};
  std::array<char, 4> signature = kProgramSignature;
  std::int16_t var_count = 0;       // highest variable number + 1
  std::int32_t code_length = 0;     // bytes of the CodeSection
  std::int16_t location_count = 0;  // label lines + 1
  std::int32_t body_length = 0;     // code section + constant pool, unpacked
  std::int16_t constant_count = 0;  // distinct constants + 1
  // What the program needs of the display and of extended memory, from its
  // "xRes", "yRes", "Colors", "TXTxRes", "TXTyRes" and "xMem" lines; 0 when
  // not given.
  std::int16_t xRes = 0;
  std::int16_t yRes = 0;
  std::int16_t Colors = 0;
  std::int16_t TXTxRes = 0;
  std::int16_t TXTyRes = 0;
  std::int32_t xMem = 0;

  bool operator==(const ProgramHeader&) const = default;
};

constexpr std::size_t kProgramHeaderSize = 36;

[[nodiscard]] std::string EncodeProgramHeader(const ProgramHeader& header);
// The header at the start of a file; nothing when the file is shorter than a
// header. The fields come back as stored: checking them is the reader's part.
[[nodiscard]] std::optional<ProgramHeader> DecodeProgramHeader(std::string_view file);

// True when the bytes (the start of a file) carry the magic and signature.
[[nodiscard]] bool IsCompiledProgram(std::string_view file_start);

// One command of the CodeSection: the command number (its position in the
// command table) and n 16-bit words, stored as the number, n and the words;
// 2 + 2n bytes in all.
struct CommandRecord {
  std::uint8_t command = 0;
  std::vector<std::uint16_t> words;  // at most 255

  bool operator==(const CommandRecord&) const = default;
};

constexpr std::size_t kCommandRecordHeadSize = 2;
constexpr std::size_t kMaxOperandWords = 255;

// Operand words: 0-8192 a variable number, 8192 + c the c-th constant
// (from 1), 16384 + s the system variable numbered s.
constexpr std::uint16_t kLastVariableWord = 8192;
constexpr std::uint16_t kConstantWordBase = 8192;
constexpr std::uint16_t kSystemWordBase = 16384;

// A jump target is a signed 32-bit code offset held in two words, low word
// first: words 0-1 of "jmp", words 2-3 of a comparison (after its two
// operands), which puts a comparison's target at bytes 6-9 of its record.
constexpr std::size_t kJumpTargetWord = 0;
constexpr std::size_t kCompareTargetWord = 2;
constexpr std::size_t kCompareTargetOffset = kCommandRecordHeadSize + 2 * kCompareTargetWord;

[[nodiscard]] std::size_t EncodedSize(const CommandRecord& record);
// Appends the record's bytes; words past kMaxOperandWords are not written.
void AppendCommandRecord(std::string& code, const CommandRecord& record);
// The record at a code offset; nothing when it runs past the end.
[[nodiscard]] std::optional<CommandRecord> DecodeCommandRecord(std::string_view code,
                                                               std::size_t offset);
// Every record of a code section; nothing when the last one is cut short.
[[nodiscard]] std::optional<std::vector<CommandRecord>> DecodeCodeSection(std::string_view code);

// 0 when the record has no such words.
[[nodiscard]] std::int32_t TargetAt(const CommandRecord& record, std::size_t word);
// Adds zero words first when the record is too short for the target.
void SetTargetAt(CommandRecord& record, std::size_t word, std::int32_t target);

// The ConstantPool: for each constant in constant-number order a 16-bit
// length and the text, quotation marks included as written.
// A text past 65535 bytes is cut to what its length can say.
void AppendConstant(std::string& pool, std::string_view text);
[[nodiscard]] std::string EncodeConstantPool(const std::vector<std::string>& constants);
// Nothing when an entry runs past the end of the pool.
[[nodiscard]] std::optional<std::vector<std::string>> DecodeConstantPool(std::string_view pool);

}  // namespace ks5x
