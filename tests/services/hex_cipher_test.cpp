#include "services/hex_cipher.h"

#include <gtest/gtest.h>

#include "support/bytes.h"

#include <string>

#include "services/random.h"

namespace services {
namespace {

using test_support::Bytes;
using test_support::Hex;

TEST(HexCodec, TextToHex) {
  struct Case {
    std::string text;
    std::string hex;
  };
  const Case cases[] = {
      {"abc", "616263"},
      {Bytes({0, 255}), "00FF"},
      {Bytes({0x0A, 0xBC, 0x7F}), "0ABC7F"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(TextToHex(c.text), c.hex) << Hex(c.text);
}

TEST(HexCodec, HexToText) {
  struct Case {
    std::string hex;
    std::string text;
  };
  const Case cases[] = {
      {"616263", "abc"},
      {"00ff", Bytes({0, 255})},
      {"00FF", Bytes({0, 255})},
      {"aBcD", Bytes({0xAB, 0xCD})},
      {"123", ""},  // odd length
      {"1", ""},
      {"", ""},
      {"1G", Bytes({1})},  // a pair stops at its first non-digit
      {"G1", Bytes({0})},
      {" 1", Bytes({0})},
      {"zz41", Bytes({0, 0x41})},
  };
  for (const Case& c : cases) EXPECT_EQ(Hex(HexToText(c.hex)), Hex(c.text)) << c.hex;
}

TEST(HexCodec, EveryByteRoundTrips) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  EXPECT_EQ(HexToText(TextToHex(all)), all);
}

// From the generator's first state the salt is 183 (key read backwards);
// the next three numbers give 117 (forwards). Worked through by hand for
// "A": 65 + "y" 121 + 183 + i 1 + s 1 + p 0 = 371, less 255 is 116 (74h);
// the salt character is 3 + 183 = 186 (BAh).
TEST(TextCipher, EncipherFromAKnownGenerator) {
  struct Case {
    std::string text;
    const char* enciphered;
  };
  const Case first_state[] = {
      {"", "BA"},
      {"A", "BA 74"},
      {"AB", "74 BA 63"},
      {"Hello", "7B 86 BA 95 A3 94"},
      {"Halvo!", "7B 82 95 BA AD 94 4E"},
  };
  for (const Case& c : first_state) {
    Random random;
    const std::string enciphered = Encipher(c.text, "key", random);
    EXPECT_EQ(Hex(enciphered), c.enciphered) << c.text;
    EXPECT_EQ(Decipher(enciphered, "key"), c.text) << c.text;
  }
  // The second salt reads the key forwards; from the fourth character on the
  // key starts over and the pass count adds 1.
  Random random;
  (void)Encipher("x", "key", random);
  const std::string enciphered = Encipher("Hello", "key", random);
  EXPECT_EQ(Hex(enciphered), "2B 44 78 61 53 52");
  EXPECT_EQ(Decipher(enciphered, "key"), "Hello");
}

TEST(TextCipher, EveryCodeRoundTripsAndTwoFiftyFiveBecomesZero) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  std::string expected = all;
  expected[255] = '\0';
  struct Case {
    const char* name;
    std::string text;
    std::string key;
  };
  const Case cases[] = {
      {"one-character key", all, "k"},
      {"short key", all, "secret"},
      {"key longer than the text", all, std::string(300, 'q') + "z"},
      {"key of high codes", all, Bytes({255, 254, 0, 128})},
  };
  Random random;
  bool saw_backwards = false;
  bool saw_forwards = false;
  for (const Case& c : cases) {
    for (int round = 0; round < 40; ++round) {
      const std::string enciphered = Encipher(c.text, c.key, random);
      ASSERT_EQ(enciphered.size(), c.text.size() + 1) << c.name;
      ASSERT_EQ(Hex(Decipher(enciphered, c.key)), Hex(expected)) << c.name << ", round " << round;
      // The salt sits after the first half of the 256 enciphered codes.
      const int salt = (static_cast<unsigned char>(enciphered[128]) -
                        static_cast<int>(c.key.size()) % 255 + 255) %
                       255;
      (salt > 127 ? saw_backwards : saw_forwards) = true;
    }
  }
  EXPECT_TRUE(saw_backwards);
  EXPECT_TRUE(saw_forwards);
}

int CountDifferences(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return -1;
  int count = 0;
  for (std::size_t k = 0; k < a.size(); ++k) count += a[k] != b[k] ? 1 : 0;
  return count;
}

TEST(TextCipher, SaltPositionForOddAndEvenLengths) {
  // The salt follows the first half (rounded down) of the enciphered text:
  // changing it changes every deciphered character, changing any other
  // character changes that one alone.
  Random random;
  for (std::size_t length = 1; length <= 33; ++length) {
    std::string text;
    for (std::size_t k = 0; k < length; ++k) text.push_back(static_cast<char>('a' + k % 26));
    for (int round = 0; round < 8; ++round) {
      const std::string enciphered = Encipher(text, "pass", random);
      ASSERT_EQ(enciphered.size(), length + 1);
      ASSERT_EQ(Decipher(enciphered, "pass"), text) << "length " << length;
      const std::size_t salt_at = length / 2;
      for (std::size_t at = 0; at < enciphered.size(); ++at) {
        std::string damaged = enciphered;
        damaged[at] = static_cast<char>(damaged[at] ^ 0x01);
        const int expected = at == salt_at ? static_cast<int>(length) : 1;
        EXPECT_EQ(CountDifferences(Decipher(damaged, "pass"), text), expected)
            << "length " << length << ", round " << round << ", changed " << at;
      }
    }
  }
}

TEST(TextCipher, EmptyTextsAndShortInput) {
  Random random;
  const std::string salt_only = Encipher("", "key", random);
  EXPECT_EQ(salt_only.size(), 1u);
  EXPECT_EQ(Decipher(salt_only, "key"), "");
  EXPECT_EQ(Decipher("", "key"), "");
}

TEST(TextCipher, EmptyKeyIsRefusedWithAnEmptyText) {
  Random random;
  Random reference;
  EXPECT_EQ(Encipher("secret", "", random), "");
  EXPECT_EQ(Encipher("", "", random), "");
  // The salt's three numbers are still drawn, as for any key.
  for (int k = 0; k < 6; ++k) reference.Next();
  EXPECT_EQ(random.state(), reference.state());
  EXPECT_EQ(Decipher("abcdef", ""), "");
  EXPECT_EQ(Decipher(Encipher("secret", "key", random), ""), "");
}

}  // namespace
}  // namespace services
