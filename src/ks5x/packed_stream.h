#pragma once

// The packed stream behind the header of a compiled program: a variable-width
// LZW code (9 to 12 bits, least significant bit first) whose dictionary, when
// full, keeps the entries that were used, renumbered, instead of starting
// empty. Packer and unpacker must rebuild that dictionary identically after
// every prune, so the bytes written here are fixed: a stored program depends
// on them.

#include <cstddef>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>

namespace ks5x {

// The control codes of the stream; data codes are the bytes 0-255 and the
// dictionary entries from kFirstEntryCode on.
constexpr unsigned kEndCode = 256;
constexpr unsigned kWidenCode = 257;
constexpr unsigned kPruneCode = 258;
constexpr unsigned kFirstEntryCode = 259;
// The last code a dictionary can hold; it is given out only to be dropped by
// the prune that follows at once, so no code written is wider than 12 bits.
constexpr unsigned kLastEntryCode = 4096;
constexpr unsigned kFirstCodeWidth = 9;
constexpr unsigned kLastCodeWidth = 12;

// Where a packer or unpacker hands its output, piece by piece.
using Sink = std::function<void(std::string_view bytes)>;

// Packs a stream handed in pieces, with memory for the dictionary and a
// buffer whatever the length: the bytes are those LzwPack gives for the
// pieces joined.
class LzwPacker {
 public:
  explicit LzwPacker(Sink sink);
  ~LzwPacker();
  LzwPacker(const LzwPacker&) = delete;
  LzwPacker& operator=(const LzwPacker&) = delete;

  void Write(std::string_view bytes);
  // Ends the stream: the last code, the end code and the last bytes.
  void Finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Unpacks a stream handed in pieces, as LzwUnpack does the whole, with
// memory for the dictionary and a buffer.
class LzwUnpacker {
 public:
  LzwUnpacker(Sink sink, std::size_t output_limit = std::numeric_limits<std::size_t>::max());
  ~LzwUnpacker();
  LzwUnpacker(const LzwUnpacker&) = delete;
  LzwUnpacker& operator=(const LzwUnpacker&) = delete;

  // False once the stream has ended (its end code, damage, the output
  // limit): the rest of the input is not read.
  bool Write(std::string_view packed);
  // Hands over what is left; the input ran out.
  void Finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Packs the bytes (an empty input packs to an end code alone).
[[nodiscard]] std::string LzwPack(std::string_view input);

// Unpacks a stream from its start. A damaged stream gives what came before
// the damage: decoding stops at a code above the next free code, at a code
// that could only follow a full dictionary the writer would have pruned, at a
// widen past 12 bits, and where the input runs out. Any input is safe to pass
// (a program file is whatever the user brings); the output is cut at
// output_limit bytes, which bounds the memory a hostile file can claim.
[[nodiscard]] std::string LzwUnpack(
    std::string_view packed, std::size_t output_limit = std::numeric_limits<std::size_t>::max());

}  // namespace ks5x
