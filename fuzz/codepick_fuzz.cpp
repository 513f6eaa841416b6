// Fuzz target for CODEPICK's listing reader: any text must convert, giving
// at most one code byte for every two characters; read in pieces of any
// size it must give what it gives whole, and a CR LF line end must read as
// an LF does.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "tools/codepick/listing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view listing(reinterpret_cast<const char*>(data), size);
  const tools::Bytes code = codepick::ConvertListing(listing);
  // A byte takes two hexadecimal digits.
  if (code.size() > size / 2) std::abort();

  // The first byte picks the piece size, so that pieces split line ends too.
  const std::size_t piece = size == 0 ? 1 : 1 + data[0] % 16;
  codepick::ListingReader reader;
  tools::Bytes in_pieces;
  for (std::size_t at = 0; at < size; at += piece)
    reader.Feed(listing.substr(at, piece), in_pieces);
  reader.Finish(in_pieces);
  if (in_pieces != code) std::abort();

  std::string unix_ends;
  for (std::size_t at = 0; at < listing.size(); ++at) {
    if (listing[at] == '\r' && at + 1 < listing.size() && listing[at + 1] == '\n') continue;
    unix_ends += listing[at];
  }
  if (codepick::ConvertListing(unix_ends) != code) std::abort();
  return 0;
}
