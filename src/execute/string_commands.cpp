// The string commands ("$" names) and the character codes ("asc", "chr").

#include <algorithm>
#include <array>
#include <cstdint>

#include "execute/commands.h"
#include "execute/values.h"
#include "services/hex_cipher.h"

namespace execute {

namespace {

// A count or position operand: its value rounded to a 16-bit integer, or
// nothing when it lies outside that range.
std::optional<std::int16_t> SmallNumber(const std::string& value) {
  return services::RoundToInt16(services::Val(value));
}

// $set A, B: A <- b as it is, double quotes and all.
void StringSet(const Step& step) {
  step.Store(1, step.Value(2));
}

// $add A, B: B <- b followed by a.
void StringAdd(const Step& step) {
  const std::string a = step.UnquotedValue(1);
  const std::string b = step.UnquotedValue(2);
  step.Store(2, b + a);
}

// $lft A, B: A <- the first b characters of a.
void StringLeft(const Step& step) {
  const std::string a = step.UnquotedValue(1);
  const auto count = SmallNumber(step.UnquotedValue(2));
  if (!count || *count < 0) return step.Store(1, "");
  step.Store(1, a.substr(0, static_cast<std::size_t>(*count)));
}

// $rgt A, B: A <- the last b characters of a.
void StringRight(const Step& step) {
  const std::string a = step.UnquotedValue(1);
  const auto count = SmallNumber(step.UnquotedValue(2));
  if (!count || *count < 0) return step.Store(1, "");
  const std::size_t n = std::min(a.size(), static_cast<std::size_t>(*count));
  step.Store(1, a.substr(a.size() - n));
}

// $mid A, B [, C]: A <- c characters of a from position b (1 without c).
void StringMiddle(const Step& step) {
  const std::string a = step.UnquotedValue(1);
  const auto start = SmallNumber(step.Value(2));
  const std::string c = step.Value(3);
  const auto count = c.empty() ? std::optional<std::int16_t>(1) : SmallNumber(c);
  if (!start || *start < 1 || !count || *count < 0) return step.Store(1, "");
  const auto from = static_cast<std::size_t>(*start - 1);
  step.Store(1, from < a.size() ? a.substr(from, static_cast<std::size_t>(*count)) : "");
}

// $cpt A, B: A <- a enciphered with the key b.
void StringEncipher(const Step& step) {
  const std::string a = step.UnquotedValue(1);
  const std::string key = step.UnquotedValue(2);
  step.Store(1, services::Encipher(a, key, step.sys.rnd));
}

// $dcp A, B: A <- a deciphered with the key b.
void StringDecipher(const Step& step) {
  const std::string a = step.UnquotedValue(1);
  const std::string key = step.UnquotedValue(2);
  step.Store(1, services::Decipher(a, key));
}

// $c2h A: A <- two hexadecimal digits per byte of a.
void StringToHex(const Step& step) {
  step.Store(1, services::TextToHex(step.Value(1)));
}

// $h2c A: A <- one byte per pair of hexadecimal digits of a.
void HexToString(const Step& step) {
  step.Store(1, services::HexToText(step.Value(1)));
}

struct StringCommand {
  std::string_view name;
  CommandHandler run;
};

constexpr std::array<StringCommand, 9> kStringCommands = {{
    {"$set", &StringSet},       // $set A, B: A <- b
    {"$add", &StringAdd},       // $add A, B: B <- b + a
    {"$lft", &StringLeft},      // $lft A, B: A <- left b of a
    {"$rgt", &StringRight},     // $rgt A, B: A <- right b of a
    {"$mid", &StringMiddle},    // $mid A, B [, C]: A <- c of a from b
    {"$cpt", &StringEncipher},  // $cpt A, B: A <- a enciphered, key b
    {"$dcp", &StringDecipher},  // $dcp A, B: A <- a deciphered, key b
    {"$c2h", &StringToHex},     // $c2h A: A <- a in hexadecimal
    {"$h2c", &HexToString},     // $h2c A: A <- the bytes of hexadecimal a
}};

}  // namespace

CommandHandler ResolveStringCommand(std::string_view name) {
  for (const StringCommand& command : kStringCommands) {
    if (command.name == name) return command.run;
  }
  return nullptr;
}

void CharacterCode(const Step& step) {
  const std::string a = step.Value(1);
  step.Store(1, services::IntegerText(a.empty() ? 0 : static_cast<std::uint8_t>(a.front())));
}

void CodeCharacter(const Step& step) {
  const auto code = services::RoundToInt32(services::Val(step.Value(1)));
  step.Store(1, code ? std::string(1, static_cast<char>(*code & 0xFF)) : std::string());
}

}  // namespace execute
