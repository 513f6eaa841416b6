#pragma once

// A program's copies of its values: what each variable and constant it has
// read holds and reads as, so that a step neither reads the block again nor
// parses a number twice. Only the machine's own sources include this.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/xmem_table.h"

namespace execute {

// A value with what its text reads as, worked out once: Val of the text and
// whether the text is the NumberText of that number (CanonicalNumber). The
// text is held here, or seen where a block of kit memory holds it (a
// variable's slot): the program's stores keep that view in step.
class CachedValue {
 public:
  CachedValue() = default;
  explicit CachedValue(std::string text) : own_(std::move(text)), text_(own_) {}
  CachedValue(const CachedValue&) = delete;
  CachedValue& operator=(const CachedValue&) = delete;

  std::string_view text() const { return text_; }
  double number() const {
    if (!has_number_) ReadNumber();
    return number_;
  }
  bool canonical() const {
    if (canonical_ < 0) ReadCanonical();
    return canonical_ == 1;
  }

  // Takes a new text of its own, whose reading is worked out when asked for.
  void Assign(std::string_view text) {
    own_.assign(text);
    text_ = own_;
    Forget();
  }
  // Shows the text where it lies; it stays there while this value is used.
  void View(std::string_view text) {
    text_ = text;
    Forget();
  }
  // The same, for a text known to be the NumberText of number.
  void ViewNumber(std::string_view text, double number) {
    text_ = text;
    number_ = number;
    has_number_ = true;
    canonical_ = 1;
    digits_ = false;
  }
  // The same, for a text known to be the digits of a whole number (its
  // IntegerText), which can then be counted on in place.
  void ViewDigits(std::string_view text, std::int32_t number) {
    ViewNumber(text, number);
    digits_ = true;
  }
  bool digits() const { return digits_; }
  // The text seen is the digits of number + 1 now (they were written where
  // the text lies, its length unchanged).
  void CountedUp() { number_ += 1; }

 private:
  void Forget() {
    has_number_ = false;
    canonical_ = -1;
    digits_ = false;
  }
  void ReadNumber() const;
  void ReadCanonical() const;

  std::string own_;
  std::string_view text_;
  mutable double number_ = 0;
  mutable bool has_number_ = false;
  mutable std::int8_t canonical_ = -1;  // -1: not yet known
  bool digits_ = false;
};

// A program's variable texts or constants as its block holds them, read on
// first use, with the block's version when they were read: a block changed by
// anything but the program's own stores makes the copy stale.
struct BlockCopy {
  std::int16_t handle = core::kNoBlock;
  std::uint32_t version = 0;
  std::int32_t origin = 0;  // constants: the code length the pool starts at
  // The block's bytes while it is kit memory (a store writes them directly);
  // null for a swap file.
  char* bytes = nullptr;
  // Variables: the whole slots of the block; constants: every entry number.
  std::int32_t count = 0;
  // One place per slot or entry, made when the copy begins and never moved,
  // so that a command may hold one operand's value while it reads the next.
  std::vector<std::unique_ptr<CachedValue>> values;
};

// The copies of one program.
struct ProgramCopies {
  BlockCopy variables;
  BlockCopy constants;
  // Grows each time either copy is begun anew and its places are made
  // again: whoever holds a place checks it to know the place still stands.
  std::uint64_t epoch = 0;
};

}  // namespace execute
