#pragma once

// What the command groups of the machine share: one command at work and the
// handlers the dispatch of ExecuteCommand reaches. Only the machine's own
// sources include this.

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/process_table.h"
#include "core/system.h"
#include "execute/interpreter.h"
#include "execute/program_copies.h"
#include "services/bytes.h"

namespace execute {

// An operand's value: a view of the program's copy of it, or its own text
// for a value made on the spot (a system variable, a missing word).
class OperandValue {
 public:
  explicit OperandValue(const CachedValue& cached) : cached_(&cached) {}
  explicit OperandValue(std::string text) : own_(std::in_place, std::move(text)) {
    cached_ = &*own_;
  }
  OperandValue(const OperandValue&) = delete;
  OperandValue& operator=(const OperandValue&) = delete;

  std::string_view text() const { return cached_->text(); }
  double number() const { return cached_->number(); }
  bool canonical() const { return cached_->canonical(); }

 private:
  const CachedValue* cached_ = nullptr;
  std::optional<CachedValue> own_;
};

// One decoded command at work: its program and its operand words, counted
// from 1 as the command tables name them (A = 1, B = 2, ...). A record may
// carry fewer words than its command reads: a missing word reads as the
// empty text and takes no value.
class Step {
 public:
  Step(core::System& sys, int process, std::span<const std::uint8_t> operands);
  Step(core::System& sys, int process, std::span<const std::uint8_t> operands,
       ProgramCopies& copies)
      : sys(sys), process(process), operands_(operands), copies_(copies) {}

  core::System& sys;
  const int process;

  [[nodiscard]] core::ProcessRecord& record() const {
    return sys.processes[static_cast<std::size_t>(process - 1)];
  }
  [[nodiscard]] bool Has(int n) const {
    return 2 * static_cast<std::size_t>(n) <= operands_.size();
  }
  [[nodiscard]] std::int16_t Word(int n) const {
    const std::size_t at = 2 * static_cast<std::size_t>(n - 1);
    return static_cast<std::int16_t>(services::le::U16(operands_.data() + at));
  }
  // GetValue of word n.
  [[nodiscard]] std::string Value(int n) const;
  // The same value without a copy, with its number.
  [[nodiscard]] OperandValue Operand(int n) const;
  // The program's copy of word n's value when it has one at hand (a variable
  // or constant read before, its block unchanged since); null otherwise, and
  // then Operand(n) reads it.
  [[nodiscard]] const CachedValue* Copied(int n) const;
  // What word n reads as: Operand(n).number().
  [[nodiscard, gnu::always_inline]] double Number(int n) const {
    if (const CachedValue* copied = Copied(n)) return copied->number();
    return Operand(n).number();
  }
  // The value of word n, Unquoted when it holds a double quote and the word
  // is 8192 or more ("Unquote when constant").
  [[nodiscard]] std::string UnquotedValue(int n) const;
  // SetVariable of word n.
  void Store(int n, std::string_view text) const;
  // SetVariable of word n with a text that is the NumberText of number.
  void StoreNumber(int n, std::string_view text, double number) const;
  // SetVariable of word n with the digits of a whole number.
  void StoreInteger(int n, std::int32_t number) const;
  // The signed 32-bit jump target held in words n and n + 1.
  [[nodiscard]] std::optional<std::int32_t> Target(int n) const {
    if (!Has(n + 1)) return std::nullopt;
    const auto low = static_cast<std::uint16_t>(Word(n));
    const auto high = static_cast<std::uint16_t>(Word(n + 1));
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(low) |
                                     static_cast<std::uint32_t>(high) << 16);
  }
  // JumpTo the target: the window is reloaded only when the target lies
  // outside it.
  void JumpTo(std::int32_t target) const {
    core::ProcessRecord& program = record();
    // The window holding the target: floor division, for any target.
    const std::int32_t base = target & ~(kWindowSize - 1);
    if (base != program.curloc) LoadCodeWindow(sys, program, base);
    program.BufferLoc = static_cast<std::int16_t>(target - base + 1);
  }

 private:
  // The copy that word n would be read from, with its index there; null for
  // a word of neither a variable nor a constant.
  const BlockCopy* CopyOf(std::int16_t word, std::int32_t& index, std::int16_t& handle) const;
  void StoreIntegerThroughStore(int n, std::int32_t number) const;

  std::span<const std::uint8_t> operands_;
  ProgramCopies& copies_;
};

// "00" to "99", two characters each.
inline constexpr auto kDigitPairs = [] {
  std::array<char, 200> pairs{};
  for (int i = 0; i < 100; ++i) {
    pairs[static_cast<std::size_t>(2 * i)] = static_cast<char>('0' + i / 10);
    pairs[static_cast<std::size_t>(2 * i + 1)] = static_cast<char>('0' + i % 10);
  }
  return pairs;
}();

// 1, 10, ... 10^9: the first number of each digit count.
inline constexpr auto kPowersOfTen = [] {
  std::array<std::uint32_t, 10> powers{};
  std::uint32_t power = 1;
  for (std::uint32_t& p : powers) {
    p = power;
    power *= 10;
  }
  return powers;
}();

// The count of decimal digits of value (1 for 0): the bit width gives the
// count or one more (1233 / 4096 is just above log10 2), and one comparison
// settles which.
inline std::size_t DigitCount(std::uint32_t value) {
  const std::uint32_t ones = value | 1;
  const auto guess = static_cast<std::size_t>((std::bit_width(ones) * 1233) >> 12);
  return guess + 1 - (ones < kPowersOfTen[guess] ? 1 : 0);
}

// Writes the digits of number at out as IntegerText gives them (a "-" first
// when it is negative); their count, at most 11. The digits are written in
// place from the last, two at a time.
inline std::size_t WriteDigits(char* out, std::int32_t number) {
  std::uint32_t left =
      number < 0 ? 0u - static_cast<std::uint32_t>(number) : static_cast<std::uint32_t>(number);
  const std::size_t count = (number < 0 ? 1 : 0) + DigitCount(left);
  char* at = out + count;
  while (left >= 100) {
    const std::uint32_t pair = left % 100;
    left /= 100;
    at -= 2;
    std::memcpy(at, kDigitPairs.data() + 2 * pair, 2);
  }
  if (left >= 10) {
    at -= 2;
    std::memcpy(at, kDigitPairs.data() + 2 * left, 2);
  } else {
    *--at = static_cast<char>('0' + left);
  }
  if (number < 0) *--at = '-';
  return count;
}

// Adds one to the digits of a number of 0 or more where they lie, when that
// keeps their count (not for 9, 99, ...): false, with nothing changed, else.
[[gnu::always_inline]] inline bool CountUpDigits(char* digits, std::size_t count) {
  std::size_t i = count;
  while (i > 0 && digits[i - 1] == '9') --i;
  if (i == 0 || digits[0] == '-') return false;
  ++digits[i - 1];
  for (std::size_t k = i; k < count; ++k) digits[k] = '0';
  return true;
}

[[gnu::always_inline]] inline const CachedValue* Step::Copied(int n) const {
  if (!Has(n)) return nullptr;
  const std::int16_t word = Word(n);
  const core::ProcessRecord& program = record();
  const BlockCopy* copy;
  std::int32_t index;
  std::int16_t handle;
  if (word >= 0 && word <= kLastVariableWord) {
    copy = &copies_.variables;
    index = word;
    handle = program.var;
  } else if (word > kLastVariableWord && word <= kLastConstantWord) {
    copy = &copies_.constants;
    index = word - kLastVariableWord;
    handle = program.ks5;
    if (copy->origin != program.lenght) return nullptr;
  } else {
    return nullptr;
  }
  // A copy with places was begun on a valid handle.
  if (index >= copy->count || copy->handle != handle) return nullptr;
  if (copy->version != sys.xmem.versions[static_cast<std::size_t>(handle)]) return nullptr;
  return copy->values[static_cast<std::size_t>(index)].get();
}

inline void Step::StoreInteger(int n, std::int32_t number) const {
  if (Has(n)) {
    const std::int16_t word = Word(n);
    BlockCopy& copy = copies_.variables;
    const core::ProcessRecord& program = record();
    // The slot in kit memory, while the copy is current and holds the place.
    if (word >= 0 && word < copy.count && copy.bytes && copy.handle == program.var) {
      std::uint32_t& version = sys.xmem.versions[static_cast<std::size_t>(program.var)];
      CachedValue* place = copy.values[static_cast<std::size_t>(word)].get();
      if (copy.version == version && place) {
        // The digits IntegerText gives, written where the slot keeps its text.
        char* slot = copy.bytes + std::ptrdiff_t{word} * kVariableSlotSize;
        char* digits = slot + 2;
        const std::size_t length = WriteDigits(digits, number);
        services::le::PutU16(slot, static_cast<std::uint16_t>(length));
        copy.version = ++version;  // the block has changed, by the copy's own hand
        place->ViewDigits(std::string_view(digits, length), number);
        return;
      }
    }
  }
  StoreIntegerThroughStore(n, number);
}

using CommandHandler = void (*)(const Step&);

// The program's copy of the value a word selects, made on first use; null
// for a system variable, a negative word and a variable beyond the whole
// slots. The place stands while the copy's epoch is unchanged.
CachedValue* CopiedValue(core::System& sys, const core::ProcessRecord& record,
                         ProgramCopies& copies, std::int16_t word);

// -1, 0 or 1 as a is below, equal to or above b. The comparison is made on
// the texts unless both are the number texts of their own values (no such
// text holds a double quote); texts compare byte by byte as unsigned bytes, a
// prefix before the longer text.
template <class Value>
[[gnu::always_inline]] inline int Compare(const Value& a, const Value& b) {
  if (!a.canonical() || !b.canonical()) {
    const int order = a.text().compare(b.text());
    return (order > 0) - (order < 0);
  }
  const double x = a.number();
  const double y = b.number();
  return (x > y) - (x < y);
}

// The conditions under which a comparison enters its block, by the order of
// its two values (-1, 0, 1): bit order + 1 is set where the block is entered.
enum class Condition : std::uint8_t {
  kAbove = 0b100,
  kBelow = 0b001,
  kAtLeast = 0b110,
  kAtMost = 0b011,
  kEqual = 0b010,
  kUnequal = 0b101,
};
[[nodiscard]] inline bool Holds(Condition condition, int order) {
  return (static_cast<unsigned>(condition) >> (order + 1) & 1u) != 0;
}

// What the decoded form of a record needs to know of a handler, so that it
// can carry out the commonest commands itself. Each gives nothing for any
// other handler.
// The comparison a handler makes.
[[nodiscard]] std::optional<Condition> ConditionOf(CommandHandler run);
// Whether the handler is "jmp".
[[nodiscard]] bool IsJump(CommandHandler run);
// The integer-typed "add" and "sub": the bounds of their type.
struct WholeSum {
  double lower;
  double upper;
  bool subtract;
};
[[nodiscard]] std::optional<WholeSum> WholeSumOf(CommandHandler run);

// value_commands.cpp
void IncrementValue(const Step& step);
void DecrementValue(const Step& step);
// The handler of a name that starts with one of "%", "&", "!", "#"; null
// for an operation the machine does not know, which does nothing.
[[nodiscard]] CommandHandler ResolveTypedCommand(std::string_view name);
void RandomValue(const Step& step);

// string_commands.cpp: names that start with "$" (null for one the machine
// does not know), and "asc", "chr".
[[nodiscard]] CommandHandler ResolveStringCommand(std::string_view name);
void CharacterCode(const Step& step);
void CodeCharacter(const Step& step);

// text_commands.cpp
void ClearScreen(const Step& step);
void Display(const Step& step);
void Show(const Step& step);
void LocateCursor(const Step& step);
void ReadKey(const Step& step);

// graphics_commands.cpp
void SetResolution(const Step& step);
void Line(const Step& step);
void Circle(const Step& step);
void PointSet(const Step& step);

}  // namespace execute
