#include "ks5x/packed_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "support/bytes.h"

namespace compiler {
namespace {

using test_support::Bytes;
using test_support::Hex;

// The codes of a stream as the writer put them: the width follows the widen
// and prune codes; reading ends with the two zero codes after the end code,
// whose last bits the writer drops (they read as 0 here).
std::vector<unsigned> ReadCodes(std::string_view packed) {
  std::vector<unsigned> codes;
  unsigned width = 9;
  std::size_t bit = 0;
  int after_end = -1;
  while (bit + width <= packed.size() * 8 || (after_end >= 0 && bit < packed.size() * 8 + 16)) {
    unsigned code = 0;
    for (unsigned k = 0; k < width; ++k, ++bit) {
      if (bit / 8 >= packed.size()) continue;
      const unsigned byte = static_cast<unsigned char>(packed[bit / 8]);
      code |= ((byte >> (bit % 8)) & 1u) << k;
    }
    codes.push_back(code);
    if (after_end >= 0) {
      if (++after_end == 2) break;
    } else if (code == 256) {
      after_end = 0;
    } else if (code == 257) {
      ++width;
    } else if (code == 258) {
      width = 9;
    }
  }
  return codes;
}

// The packer written the plain way, one code at a time
// (a map for the dictionary, a byte-at-a-time bit writer), to hold the fast
// packer to the same bytes.
std::string ReferencePack(std::string_view input) {
  std::map<std::pair<unsigned, unsigned>, unsigned> codes;  // (prefix, byte) -> code
  std::vector<unsigned> uses(4097, 0);
  unsigned next_free = 259, width = 9, threshold = 512;
  std::string out;
  std::uint64_t accumulator = 0;
  unsigned count = 0;
  auto write = [&](unsigned code) {
    accumulator += std::uint64_t{code} << count;
    count += width;
    while (count >= 8) {
      out.push_back(static_cast<char>(accumulator & 0xFF));
      accumulator >>= 8;
      count -= 8;
    }
  };
  auto emit = [&](unsigned code) {
    while (threshold <= code && width < 12) {
      write(257);
      threshold *= 2;
      ++width;
    }
    write(code);
  };
  auto prune = [&] {
    std::vector<std::pair<unsigned, unsigned>> kept;  // (key, old code)
    for (const auto& [pair, code] : codes) {
      if (uses[code] > 0) kept.emplace_back(pair.first * 4096 + pair.second, code);
    }
    std::sort(kept.begin(), kept.end());
    std::map<unsigned, unsigned> new_code;
    for (std::size_t j = 0; j < kept.size(); ++j) new_code[kept[j].second] = 259 + j;
    std::map<std::pair<unsigned, unsigned>, unsigned> rebuilt;
    for (const auto& [key, old] : kept) {
      unsigned prefix = key / 4096;
      if (prefix >= 259) prefix = new_code.at(prefix);
      rebuilt[{prefix, key % 4096}] = new_code[old];
    }
    codes = std::move(rebuilt);
    std::fill(uses.begin(), uses.end(), 0);
    next_free = 259 + kept.size();
    width = 9;
    threshold = 512;
  };
  if (!input.empty()) {
    unsigned w = static_cast<unsigned char>(input[0]);
    for (std::size_t i = 1; i < input.size(); ++i) {
      const unsigned c = static_cast<unsigned char>(input[i]);
      const auto found = codes.find({w, c});
      if (found != codes.end()) {
        w = found->second;
        ++uses[w];
        continue;
      }
      emit(w);
      codes[{w, c}] = next_free++;
      w = c;
      if (next_free > 4096) {
        write(258);
        prune();
      }
    }
    emit(w);
  }
  write(256);
  write(0);
  write(0);
  return out;
}

// The unpacker written the plain way: a usage counter per entry, bumped
// along the whole chain of every code read, strings rebuilt from their chains
// every time, the bits read one byte at a time. It stops where the fast one
// does on a damaged stream (the first code an entry, a code past the next
// free one, a data code with the dictionary full, a widen past 12 bits), so
// the two can be held to the same bytes on any input.
std::string ReferenceUnpack(std::string_view packed) {
  std::vector<unsigned> prefix(4097, 0), byte(4097, 0), uses(4097, 0);
  unsigned next_free = 259, width = 9;
  bool first_code = true, skip_entry = false;
  unsigned previous = 0, previous_first = 0;
  std::string out;
  std::uint64_t accumulator = 0;
  unsigned count = 0;
  std::size_t next = 0;
  // The string of a code, counting a pass through every entry on its chain.
  auto string_of = [&](unsigned code) {
    std::string text;
    for (; code >= 259; code = prefix[code]) {
      ++uses[code];
      text.push_back(static_cast<char>(byte[code]));
    }
    text.push_back(static_cast<char>(code));
    std::reverse(text.begin(), text.end());
    return text;
  };
  auto add_entry = [&](unsigned first) {
    if (skip_entry) {
      skip_entry = false;
      return;
    }
    prefix[next_free] = previous;
    byte[next_free] = first;
    ++next_free;
  };
  auto prune = [&] {
    std::vector<std::pair<unsigned, unsigned>> kept;  // (key, old code), in code order
    for (unsigned code = 259; code < next_free; ++code) {
      if (uses[code] > 0) kept.emplace_back(prefix[code] * 4096 + byte[code], code);
    }
    std::stable_sort(kept.begin(), kept.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<unsigned> new_code(4097, 0);
    for (std::size_t j = 0; j < kept.size(); ++j) new_code[kept[j].second] = 259 + j;
    for (std::size_t j = 0; j < kept.size(); ++j) {
      const unsigned old_prefix = kept[j].first / 4096;
      prefix[259 + j] = old_prefix >= 259 ? new_code[old_prefix] : old_prefix;
      byte[259 + j] = kept[j].first % 4096;
    }
    std::fill(uses.begin(), uses.end(), 0);
    next_free = 259 + kept.size();
  };
  for (;;) {
    while (count < width && next < packed.size()) {
      accumulator |= std::uint64_t{static_cast<unsigned char>(packed[next++])} << count;
      count += 8;
    }
    if (count < width) break;
    const unsigned code = accumulator & ((1u << width) - 1);
    accumulator >>= width;
    count -= width;
    if (code == 256) break;
    if (code == 257) {
      if (width == 12) break;
      ++width;
      continue;
    }
    if (code == 258) {
      prune();
      width = 9;
      skip_entry = true;
      continue;
    }
    if (first_code) {
      if (code > 255) break;
      out.push_back(static_cast<char>(code));
      previous = previous_first = code;
      first_code = false;
      continue;
    }
    if (code > next_free) break;
    if (!skip_entry && next_free > 4096) break;
    if (code == next_free && skip_entry) break;
    std::string text;
    if (code < next_free) {
      text = string_of(code);
    } else {
      ++uses[code];
      text = string_of(previous) + static_cast<char>(previous_first);
    }
    out += text;
    const unsigned first = static_cast<unsigned char>(text[0]);
    add_entry(first);
    previous = code;
    previous_first = first;
  }
  return out;
}

// Text of pseudo-words with a skewed choice, like source text and constants.
std::string MakeText(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<std::string> words;
  for (int k = 0; k < 3000; ++k) {
    std::string word;
    const int length = 2 + static_cast<int>(random() % 9);
    for (int j = 0; j < length; ++j) word.push_back(static_cast<char>('a' + random() % 26));
    words.push_back(word);
  }
  std::string text;
  while (text.size() < size) {
    const std::size_t pick = (random() % words.size()) * (random() % words.size()) / words.size();
    text += words[pick];
    text.push_back(random() % 12 == 0 ? '\r' : ' ');
  }
  text.resize(size);
  return text;
}

std::string MakeRandom(std::size_t size, unsigned seed, unsigned alphabet) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& b : bytes) b = static_cast<char>(random() % alphabet);
  return bytes;
}

std::size_t CountCode(const std::vector<unsigned>& codes, unsigned code) {
  return static_cast<std::size_t>(std::count(codes.begin(), codes.end(), code));
}

TEST(PackedStream, GoldenStreams) {
  struct Case {
    const char* name;
    std::string input;
    std::string packed;
  };
  const Case cases[] = {
      // Codes 41h, 256, 0, 0 in 9 bits; the last 4 bits are dropped.
      {"single byte", Bytes({0x41}), Bytes({0x41, 0x00, 0x02, 0x00})},
      // Codes 61h, 259, 256, 0, 0.
      {"three equal bytes", Bytes({0x61, 0x61, 0x61}), Bytes({0x61, 0x06, 0x02, 0x04, 0x00})},
      // The body of a program that is only "end": codes 3Fh, 0, 256, 0, 0.
      {"end record", Bytes({0x3F, 0x00}), Bytes({0x3F, 0x00, 0x00, 0x04, 0x00})},
      // Codes 256, 0, 0: three whole bytes.
      {"empty input", "", Bytes({0x00, 0x01, 0x00})},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Hex(ks5x::LzwPack(c.input)), Hex(c.packed)) << c.name;
    EXPECT_EQ(Hex(ks5x::LzwUnpack(c.packed)), Hex(c.input)) << c.name;
  }
}

TEST(PackedStream, CodeOfTheEntryJustMadeUnpacksFromThePreviousString) {
  const std::string packed = ks5x::LzwPack("aaa");
  EXPECT_EQ(ReadCodes(packed), (std::vector<unsigned>{0x61, 259, 256, 0, 0}));
  EXPECT_EQ(ks5x::LzwUnpack(packed), "aaa");
}

TEST(PackedStream, WidenComesBeforeTheFirstWideCodeAlsoWhenItIsTheLast) {
  // The bytes 0..254 make the entries 259..513, one per neighbouring pair;
  // entry 512 is (253, 254), and the tail 253 254 ends the input on it.
  std::string input;
  for (unsigned b = 0; b <= 254; ++b) input.push_back(static_cast<char>(b));
  input += Bytes({253, 254});
  const std::vector<unsigned> codes = ReadCodes(ks5x::LzwPack(input));
  std::vector<unsigned> expected;
  for (unsigned b = 0; b <= 254; ++b) expected.push_back(b);
  expected.insert(expected.end(), {257, 512, 256, 0, 0});
  EXPECT_EQ(codes, expected);
  EXPECT_EQ(ks5x::LzwUnpack(ks5x::LzwPack(input)), input);
}

TEST(PackedStream, WidensToTwelveBitsAndNoFurther) {
  const std::string input = MakeText(40000, 7);
  const std::string packed = ks5x::LzwPack(input);
  const std::vector<unsigned> codes = ReadCodes(packed);
  unsigned width = 9;
  unsigned threshold = 512;
  for (std::size_t k = 0; k < codes.size(); ++k) {
    const unsigned code = codes[k];
    if (code == 257) {
      ASSERT_LT(width, 12u) << "widen at code index " << k;
      ++width;
      threshold *= 2;
    } else if (code == 258) {
      width = 9;
      threshold = 512;
    } else if (code == 256) {
      break;
    } else {
      ASSERT_LT(code, threshold) << "code " << code << " at index " << k << " without widen";
      ASSERT_LE(code, 4095u) << "index " << k;
      // A widen is written only when the code needs it.
      if (k > 0 && codes[k - 1] == 257) {
        EXPECT_GE(code, threshold / 2) << "index " << k;
      }
    }
  }
  EXPECT_EQ(width, 12u);
  EXPECT_EQ(ks5x::LzwUnpack(packed), input);
}

TEST(PackedStream, AfterAPruneThatKeepsEveryEntryTheNextStringPrunesAtOnce) {
  // A run of one byte uses every entry it makes: entry k is the run of
  // k - 257 bytes, and each longer run passes through all shorter ones.
  // Runs of 2 to 3838 bytes fill the dictionary; the run after that ends on
  // entry 4095 and makes 4096, so the prune keeps all 3837 entries.
  std::size_t first_fill = 0;
  for (std::size_t run = 2; run <= 3838; ++run) first_fill += run;
  const std::string input(first_fill + 5 * 3838 + 17, 'a');
  const std::string packed = ks5x::LzwPack(input);
  const std::vector<unsigned> codes = ReadCodes(packed);
  EXPECT_EQ(packed, ReferencePack(input));

  const auto first_prune = std::find(codes.begin(), codes.end(), 258u);
  ASSERT_NE(first_prune, codes.end());
  // From then on the next free code is 4096: every data code is the whole
  // dictionary's longest run, and the entry it makes forces the next prune.
  const std::vector<unsigned> cycle = {257, 257, 257, 4095, 258};
  std::size_t cycles = 0;
  auto at = first_prune + 1;
  while (codes.end() - at >= 5 && std::equal(cycle.begin(), cycle.end(), at)) {
    at += 5;
    ++cycles;
  }
  EXPECT_EQ(cycles, 5u);
  EXPECT_EQ(ks5x::LzwUnpack(packed), input);
}

TEST(PackedStream, RoundTripsAndMatchesThePlainPacker) {
  struct Case {
    const char* name;
    std::string input;
    std::size_t min_prunes;
  };
  std::string cycles;
  for (int k = 0; k < 3000; ++k) cycles.push_back(static_cast<char>(k % 256));
  std::string two_bytes;
  for (int k = 0; k < 50000; ++k) two_bytes += Bytes({0x00, 0xFF});
  // Every pair of byte values, twice: the dictionary fills with pairs of
  // bytes alone, as many as a lookup table of pairs can be asked to hold.
  std::string pairs;
  for (int round = 0; round < 2; ++round) {
    for (int a = 0; a < 256; ++a) {
      for (int b = 0; b < 256; ++b) {
        pairs.push_back(static_cast<char>(a));
        pairs.push_back(static_cast<char>(b));
      }
    }
  }
  // Like a compiled program: runs of zeros, small numbers and text between
  // them.
  std::string program;
  {
    std::mt19937 random(6);
    const std::string words = MakeText(20000, 8);
    while (program.size() < 400000) {
      switch (random() % 4) {
        case 0:
          program.append(random() % 40, '\0');
          break;
        case 1:
          program.push_back(static_cast<char>(random() % 8));
          break;
        case 2:
          program.append(words, random() % 19000, random() % 30);
          break;
        default:
          program.push_back(static_cast<char>(random()));
          break;
      }
    }
  }
  const Case cases[] = {
      {"two different bytes", Bytes({0x01, 0x02}), 0},
      {"byte values in order", cycles, 0},
      {"text", MakeText(300000, 1), 10},
      {"text with a different vocabulary", MakeText(120000, 2), 4},
      {"random bytes", MakeRandom(200000, 3, 256), 40},
      {"four-letter alphabet", MakeRandom(150000, 4, 4), 5},
      {"two alternating bytes", two_bytes, 0},
      {"every pair of byte values", pairs, 30},
      {"program-like bytes", program, 40},
      {"zeros", std::string(2000000, '\0'), 0},
      // Past the output the unpacker holds to copy from: entries kept by
      // prunes, last written long before, are rebuilt from their chains.
      {"text longer than the unpacker's history", MakeText(3000000, 5), 100},
  };
  for (const Case& c : cases) {
    const std::string packed = ks5x::LzwPack(c.input);
    EXPECT_EQ(packed, ReferencePack(c.input)) << c.name;
    EXPECT_GE(CountCode(ReadCodes(packed), 258), c.min_prunes) << c.name;
    EXPECT_EQ(ks5x::LzwUnpack(packed), c.input) << c.name;
  }
}

// The stream handed over in pieces of a fixed size (the last one shorter).
template <typename Coder>
std::string InPieces(std::string_view bytes, std::size_t piece, std::size_t limit = SIZE_MAX) {
  std::string out;
  const auto sink = [&out](std::string_view part) { out += part; };
  Coder coder = [&] {
    if constexpr (std::is_same_v<Coder, ks5x::LzwUnpacker>) {
      return Coder(sink, limit);
    } else {
      return Coder(sink);
    }
  }();
  for (std::size_t at = 0; at < bytes.size(); at += piece) {
    coder.Write(bytes.substr(at, std::min(piece, bytes.size() - at)));
  }
  coder.Finish();
  return out;
}

TEST(PackedStream, PiecesGiveTheBytesTheWholeGives) {
  const std::string inputs[] = {MakeText(300000, 1), MakeRandom(200000, 3, 256),
                                std::string(400000, '\0'), "a", ""};
  for (const std::string& input : inputs) {
    const std::string packed = ks5x::LzwPack(input);
    // Pieces that split codes anywhere, the sizes the work files use, and
    // more than a whole output buffer at once.
    for (const std::size_t piece : {1, 7, 4000, 5000, 100000}) {
      EXPECT_EQ(InPieces<ks5x::LzwPacker>(input, piece), packed)
          << input.size() << " bytes in pieces of " << piece;
      EXPECT_EQ(InPieces<ks5x::LzwUnpacker>(packed, piece), input)
          << input.size() << " bytes in pieces of " << piece;
    }
  }
  // A damaged or cut stream and a limit give in pieces what they give whole.
  const std::string packed = ks5x::LzwPack(MakeText(50000, 2));
  const std::string cut = packed.substr(0, packed.size() / 2);
  EXPECT_EQ(InPieces<ks5x::LzwUnpacker>(cut, 3), ks5x::LzwUnpack(cut));
  EXPECT_EQ(InPieces<ks5x::LzwUnpacker>(packed, 5, 12345), ks5x::LzwUnpack(packed, 12345));
}

TEST(PackedStream, TruncatedStreamUnpacksToAPrefix) {
  const std::string input = MakeText(60000, 5);
  const std::string packed = ks5x::LzwPack(input);
  ASSERT_GE(CountCode(ReadCodes(packed), 258), 2u);
  std::vector<std::size_t> cuts;
  for (std::size_t cut = 0; cut < packed.size(); cut += 1 + cut / 50) cuts.push_back(cut);
  cuts.push_back(packed.size());
  std::size_t previous = 0;
  for (std::size_t cut : cuts) {
    const std::string out = ks5x::LzwUnpack(std::string_view(packed).substr(0, cut));
    ASSERT_LE(out.size(), input.size()) << "cut at " << cut;
    ASSERT_EQ(out, input.substr(0, out.size())) << "cut at " << cut;
    ASSERT_GE(out.size(), previous) << "cut at " << cut;
    previous = out.size();
  }
  EXPECT_EQ(previous, input.size());
}

// A code stream written by hand; the width follows the widen and prune codes.
std::string CodeStream(const std::vector<unsigned>& codes) {
  std::string out;
  std::uint64_t accumulator = 0;
  unsigned count = 0;
  unsigned width = 9;
  for (unsigned code : codes) {
    accumulator |= std::uint64_t{code} << count;
    count += width;
    if (code == 257) ++width;
    if (code == 258) width = 9;
    while (count >= 8) {
      out.push_back(static_cast<char>(accumulator & 0xFF));
      accumulator >>= 8;
      count -= 8;
    }
  }
  if (count > 0) out.push_back(static_cast<char>(accumulator));
  return out;
}

TEST(PackedStream, DamagedStreamsStopAtTheDamage) {
  const auto stream = [](std::initializer_list<unsigned> codes) { return CodeStream(codes); };
  struct Case {
    const char* name;
    std::string packed;
    std::string expected;
  };
  const Case cases[] = {
      {"code above the next free code", stream({'A', 'B', 261, 'C'}), "AB"},
      {"code equal to the next free code", stream({'A', 'B', 260, 256}), "ABBB"},
      {"entry code as the first code", stream({259, 'A'}), ""},
      {"entry not yet made after a prune", stream({'A', 'B', 258, 259, 'C'}), "AB"},
      {"no end code", stream({'A', 'B', 259}), "ABAB"},
      {"widen past twelve bits", stream({'A', 257, 257, 257, 257, 'B', 256}), "A"},
      {"widen to twelve bits", stream({'A', 257, 257, 257, 'B', 256}), "AB"},
      {"two prunes in a row", stream({'A', 'B', 259, 258, 258, 'C', 256}), "ABABC"},
  };
  for (const Case& c : cases) EXPECT_EQ(ks5x::LzwUnpack(c.packed), c.expected) << c.name;
}

TEST(PackedStream, UnpacksAsThePlainUnpackerDoesAnyInput) {
  // Whole streams that cross prunes (one keeping every entry), widen to 12
  // bits, and hold long runs; each also damaged: bytes changed here and
  // there (a code's bits then name other codes, entries not yet made,
  // control codes), and cut short.
  std::string every_pair;
  for (int a = 0; a < 256; ++a) {
    for (int b = 0; b < 256; ++b) {
      every_pair.push_back(static_cast<char>(a));
      every_pair.push_back(static_cast<char>(b));
    }
  }
  std::string runs;
  {
    std::mt19937 random(31);
    while (runs.size() < 300000) runs.append(random() % 3000, static_cast<char>(random() % 3));
  }
  const std::string inputs[] = {
      MakeText(200000, 12),     MakeRandom(100000, 13, 256), every_pair, runs,
      std::string(500000, 'z'), MakeRandom(80000, 14, 3)};
  std::mt19937 random(15);
  std::vector<std::string> streams;
  for (const std::string& input : inputs) {
    const std::string packed = ks5x::LzwPack(input);
    streams.push_back(packed);
    for (int round = 0; round < 8; ++round) {
      std::string damaged = packed;
      const std::size_t changes = 1 + random() % 4;
      for (std::size_t k = 0; k < changes; ++k) {
        damaged[random() % damaged.size()] = static_cast<char>(random());
      }
      streams.push_back(damaged);
    }
    streams.push_back(packed.substr(0, packed.size() * 2 / 3));
  }
  // Bytes that were never a stream: mostly small codes, so that decoding
  // gets far, and hand-made streams that meet a full dictionary.
  for (int round = 0; round < 300; ++round) {
    std::string bytes(random() % 3000, '\0');
    for (char& b : bytes) b = static_cast<char>(random());
    for (std::size_t k = 1; k < bytes.size(); k += 2) bytes[k] &= 0x01;
    streams.push_back(bytes);
  }
  // 3838 entries made from one byte fill the dictionary: what follows is a
  // prune, a data code (damage), or an entry code; the code of the entry
  // just made fills it too.
  for (const std::vector<unsigned>& tail :
       std::vector<std::vector<unsigned>>{{'B', 256},
                                          {258, 'B', 'C', 259, 256},
                                          {258, 258, 'B', 256},
                                          {4000, 256},
                                          {258, 260, 256}}) {
    std::vector<unsigned> codes(3839, 'A');
    codes.insert(codes.end(), {257, 257, 257});
    codes.insert(codes.end(), tail.begin(), tail.end());
    streams.push_back(CodeStream(codes));
    // Each code the entry made just before: strings of A growing by one,
    // the widths widened as the codes need.
    std::vector<unsigned> growing = {'A'};
    unsigned width = 9;
    for (unsigned code = 259; code < 4096; ++code) {
      if (code >> width != 0) {
        growing.push_back(257);
        ++width;
      }
      growing.push_back(code);
    }
    growing.insert(growing.end(), tail.begin(), tail.end());
    streams.push_back(CodeStream(growing));
  }
  for (std::size_t k = 0; k < streams.size(); ++k) {
    const std::string expected = ReferenceUnpack(streams[k]);
    ASSERT_EQ(ks5x::LzwUnpack(streams[k]), expected) << "stream " << k;
    if (k % 4 == 0) {
      ASSERT_EQ(InPieces<ks5x::LzwUnpacker>(streams[k], 1 + k % 13), expected) << "stream " << k;
      const std::size_t limit = expected.size() / 3;
      ASSERT_EQ(ks5x::LzwUnpack(streams[k], limit), expected.substr(0, limit)) << "stream " << k;
    }
  }
}

TEST(PackedStream, RandomInputUnpacksWithinItsBound) {
  std::mt19937 random(11);
  for (int round = 0; round < 3000; ++round) {
    const std::size_t size = random() % 600;
    std::string bytes(size, '\0');
    for (char& b : bytes) b = static_cast<char>(random());
    // Mostly small codes, so that the decoder gets far into the stream.
    if (round % 2 == 0) {
      for (std::size_t k = 1; k < bytes.size(); k += 2) bytes[k] &= 0x03;
    }
    const std::string out = ks5x::LzwUnpack(bytes);
    // One code of at least 9 bits gives at most a string of 3839 bytes.
    ASSERT_LE(out.size(), (size * 8 / 9) * 3839) << "round " << round;
  }
}

TEST(PackedStream, OutputLimitCutsTheOutput) {
  const std::string input = MakeText(50000, 9);
  const std::string packed = ks5x::LzwPack(input);
  struct Case {
    std::size_t limit;
    std::size_t expected;
  };
  const Case cases[] = {{0, 0}, {1, 1}, {1000, 1000}, {50000, 50000}, {90000, 50000}};
  for (const Case& c : cases) {
    const std::string out = ks5x::LzwUnpack(packed, c.limit);
    EXPECT_EQ(out, input.substr(0, c.expected)) << "limit " << c.limit;
  }
}

}  // namespace
}  // namespace compiler
