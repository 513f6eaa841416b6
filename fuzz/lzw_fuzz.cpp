// Fuzz target for the packed stream: every input must survive a pack and
// unpack unchanged, and unpacking the same bytes as a (damaged) stream must
// stay in bounds and give no more than one longest string per code read.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "ks5x/packed_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  if (ks5x::LzwUnpack(ks5x::LzwPack(bytes)) != bytes) std::abort();

  // A code has at least 9 bits and gives a string of at most 3839 bytes.
  const std::string unpacked = ks5x::LzwUnpack(bytes);
  if (unpacked.size() > size * 8 / 9 * 3839) std::abort();

  // The limit cuts the output of the same stream, nothing else.
  const std::size_t limit = size / 2;
  const std::string cut = ks5x::LzwUnpack(bytes, limit);
  if (cut != std::string_view(unpacked).substr(0, limit)) std::abort();
  return 0;
}
