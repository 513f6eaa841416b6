// Fuzz target for the terminal key parser: any bytes from the terminal must
// parse key by key to the end, each step consuming bytes it has, and a
// parser with sequences of its own (as a terminal description adds) must do
// the same.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "frontend/terminal/key_parser.h"

namespace {

void ParseAll(const terminal::KeyParser& parser, std::string_view bytes) {
  while (!bytes.empty()) {
    for (const bool more : {true, false}) {
      const terminal::ParseResult result = parser.Parse(bytes, more);
      if (result.consumed > bytes.size()) std::abort();
      if (!more && result.status == terminal::ParseResult::Status::kNeedMore) std::abort();
      if (result.status != terminal::ParseResult::Status::kNeedMore && result.consumed == 0)
        std::abort();
    }
    const terminal::ParseResult last = parser.Parse(bytes, false);
    bytes.remove_prefix(last.consumed);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  static const terminal::KeyParser plain;
  ParseAll(plain, bytes);

  // The first bytes up to a NUL are an extra sequence for F5.
  const std::size_t end = bytes.find('\0');
  if (end != std::string_view::npos && end > 0) {
    const terminal::KeyParser extra(std::vector<terminal::SequenceRow>{
        {std::string(bytes.substr(0, end)), terminal::Key::kF5, terminal::mods::kNone}});
    ParseAll(extra, bytes.substr(end + 1));
  }
  return 0;
}
