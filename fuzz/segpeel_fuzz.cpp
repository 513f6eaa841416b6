// Fuzz target for SEGPEEL's object reader: any file must be read to a
// segment of at most 64 KiB (or a fault inside the file), quickly, and its
// symbols must sort by offset.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "tools/segpeel/object_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  segpeel::ObjectContents contents = segpeel::ReadObjectFile(std::span(data, size));
  if (contents.segment.size() > segpeel::kSegmentLimit) std::abort();
  if (contents.fault != segpeel::ReadFault::kNone && contents.fault_position >= size) std::abort();

  const std::size_t count = contents.symbols.size();
  segpeel::SortSymbols(contents.symbols);
  if (contents.symbols.size() != count) std::abort();
  const bool ordered =
      std::is_sorted(contents.symbols.begin(), contents.symbols.end(),
                     [](const segpeel::PublicSymbol& a, const segpeel::PublicSymbol& b) {
                       return a.offset < b.offset;
                     });
  if (!ordered) std::abort();
  return 0;
}
