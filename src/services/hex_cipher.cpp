#include "services/hex_cipher.h"

#include <cmath>
#include <cstdint>

namespace services {
namespace {

// The cipher's values wrap within 255 codes, which is why 255 comes back as 0.
constexpr std::int64_t kCipherRange = 255;
// A salt above this reads the key from its last character backwards.
constexpr std::int64_t kForwardSaltLimit = 127;

constexpr char kHexDigits[] = "0123456789ABCDEF";

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Walks the key once per text character: the position s runs 1 to the key
// length and starts over, each new pass adding 1 to the pass count p.
class KeyWalk {
 public:
  KeyWalk(std::string_view key, std::int64_t salt)
      : key_(key), backwards_(salt > kForwardSaltLimit) {}

  // Moves to the next key character and returns its code.
  std::int64_t Next() {
    if (++position_ > key_.size()) {
      position_ = 1;
      ++pass_;
    }
    const std::size_t index = backwards_ ? key_.size() - position_ : position_ - 1;
    return static_cast<unsigned char>(key_[index]);
  }
  std::int64_t position() const { return static_cast<std::int64_t>(position_); }
  std::int64_t pass() const { return pass_; }

 private:
  std::string_view key_;
  bool backwards_;
  std::size_t position_ = 0;
  std::int64_t pass_ = 0;
};

}  // namespace

std::string TextToHex(std::string_view text) {
  std::string hex;
  hex.reserve(text.size() * 2);
  for (unsigned char c : text) {
    hex.push_back(kHexDigits[c >> 4]);
    hex.push_back(kHexDigits[c & 15]);
  }
  return hex;
}

std::string HexToText(std::string_view hex) {
  if (hex.size() % 2 != 0) return {};
  std::string text;
  text.reserve(hex.size() / 2);
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int high = HexDigitValue(hex[i]);
    const int low = HexDigitValue(hex[i + 1]);
    int value = 0;
    if (high >= 0) value = low >= 0 ? high * 16 + low : high;
    text.push_back(static_cast<char>(value));
  }
  return text;
}

std::string Encipher(std::string_view text, std::string_view key, Random& random) {
  const double r1 = random.Next();
  const double r2 = random.Next();
  const double r3 = random.Next();
  // Rounded as an integer assignment rounds: halves to even.
  const auto salt =
      static_cast<std::int64_t>(std::nearbyint((r1 * 255 + r2 * 255) * r3)) % kCipherRange;
  if (key.empty()) return {};

  std::string body;
  body.reserve(text.size());
  KeyWalk walk(key, salt);
  for (std::size_t i = 1; i <= text.size(); ++i) {
    const std::int64_t k = walk.Next();
    std::int64_t v = static_cast<unsigned char>(text[i - 1]) + k + salt +
                     static_cast<std::int64_t>(i) + walk.position() + walk.pass();
    if (v > 255) v = (v - 1) % kCipherRange + 1;
    body.push_back(static_cast<char>(v));
  }
  const auto salt_char =
      static_cast<char>((static_cast<std::int64_t>(key.size()) + salt) % kCipherRange);
  body.insert(body.begin() + static_cast<std::ptrdiff_t>(body.size() / 2), salt_char);
  return body;
}

std::string Decipher(std::string_view enciphered, std::string_view key) {
  if (enciphered.size() < 2 || key.empty()) return {};
  // Encipher put the salt after the first half (rounded down) of its body,
  // which is the middle character of an odd length and the last of the
  // first half of an even one.
  const std::size_t half = enciphered.size() / 2;
  const std::size_t salt_at = enciphered.size() % 2 != 0 ? half : half - 1;
  std::int64_t salt =
      static_cast<unsigned char>(enciphered[salt_at]) - static_cast<std::int64_t>(key.size());
  if (salt < 0) salt = (salt % kCipherRange + kCipherRange) % kCipherRange;

  std::string text;
  text.reserve(enciphered.size() - 1);
  KeyWalk walk(key, salt);
  std::int64_t i = 0;
  for (std::size_t at = 0; at < enciphered.size(); ++at) {
    if (at == salt_at) continue;
    ++i;
    const std::int64_t k = walk.Next();
    std::int64_t v =
        static_cast<unsigned char>(enciphered[at]) - k - salt - i - walk.position() - walk.pass();
    if (v < 0) v = (v % kCipherRange + kCipherRange) % kCipherRange;
    text.push_back(static_cast<char>(v));
  }
  return text;
}

}  // namespace services
