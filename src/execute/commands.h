#pragma once

// What the command groups of the machine share: one command at work and the
// handlers the dispatch of ExecuteCommand reaches. Only the machine's own
// sources include this.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/process_table.h"
#include "core/system.h"

namespace execute {

// A value with what its text reads as, worked out once: Val of the text and
// whether the text is the NumberText of that number (CanonicalNumber).
class CachedValue {
 public:
  CachedValue() = default;
  explicit CachedValue(std::string text) : text_(std::move(text)) {}
  // A text known to be the NumberText of number (so canonical), with number
  // what Val reads it as.
  CachedValue(std::string text, double number)
      : text_(std::move(text)), number_(number), canonical_(1) {}

  const std::string& text() const { return text_; }
  double number() const;
  bool canonical() const;

 private:
  std::string text_;
  mutable std::optional<double> number_;
  mutable std::int8_t canonical_ = -1;  // -1: not yet known
};

// An operand's value: a view of the program's copy of it, or its own text
// for a value made on the spot (a system variable, a missing word).
class OperandValue {
 public:
  explicit OperandValue(const CachedValue& cached) : cached_(&cached) {}
  explicit OperandValue(std::string text) : own_(std::move(text)) {}

  const std::string& text() const { return cached_ ? cached_->text() : own_.text(); }
  double number() const { return cached_ ? cached_->number() : own_.number(); }
  bool canonical() const { return cached_ ? cached_->canonical() : own_.canonical(); }

 private:
  const CachedValue* cached_ = nullptr;
  CachedValue own_;
};

// One decoded command at work: its program and its operand words, counted
// from 1 as the command tables name them (A = 1, B = 2, ...). A record may
// carry fewer words than its command reads: a missing word reads as the
// empty text and takes no value.
class Step {
 public:
  Step(core::System& sys, int process, std::span<const std::uint8_t> operands)
      : sys(sys), process(process), operands_(operands) {}

  core::System& sys;
  const int process;

  [[nodiscard]] core::ProcessRecord& record() const {
    return sys.processes[static_cast<std::size_t>(process - 1)];
  }
  [[nodiscard]] bool Has(int n) const {
    return 2 * static_cast<std::size_t>(n) <= operands_.size();
  }
  [[nodiscard]] std::int16_t Word(int n) const;
  // GetValue of word n.
  [[nodiscard]] std::string Value(int n) const;
  // The same value without a copy, with its number.
  [[nodiscard]] OperandValue Operand(int n) const;
  // The value of word n, Unquoted when it holds a double quote and the word
  // is 8192 or more ("Unquote when constant").
  [[nodiscard]] std::string UnquotedValue(int n) const;
  // SetVariable of word n.
  void Store(int n, std::string_view text) const;
  // SetVariable of word n with a text that is the NumberText of number.
  void StoreNumber(int n, std::string text, double number) const;
  // The signed 32-bit jump target held in words n and n + 1.
  [[nodiscard]] std::optional<std::int32_t> Target(int n) const;

 private:
  std::span<const std::uint8_t> operands_;
};

using CommandHandler = void (*)(const Step&);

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
