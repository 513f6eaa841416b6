#include "arrays/array_runs.h"

#include <algorithm>
#include <optional>

#include "arrays/array_files.h"
#include "core/system.h"
#include "hlvfs/files.h"
#include "hlvfs/store.h"
#include "services/bytes.h"

namespace arrays {

namespace {

using services::OpenMode;

constexpr std::int64_t kSlotLengthSize = 2;
// The most bytes of slots known to be zero held in memory at once.
constexpr std::int64_t kZeroPieceBytes = 32 * 1024;

// The slots lo .. hi of an open array as they stand in its host file, read
// with one transfer. Bytes past the end of the file read as zero, as a write
// beyond the end leaves the gap.
class SlotSpan {
 public:
  // Slots known to be all zero (never written since the array was made)
  // are not read.
  enum class Known { kRead, kZero };

  SlotSpan(const services::HeldFile& file, const ArrayHeader& header, std::int32_t lo,
           std::int32_t hi, Known known = Known::kRead)
      : file_(file), slot_size_(header.element_length + kSlotLengthSize), lo_(lo) {
    const auto size =
        static_cast<std::size_t>((static_cast<std::int64_t>(hi) - lo + 1) * slot_size_);
    if (known == Known::kRead) bytes_ = file_.ReadAt(Offset(lo), size);
    real_size_ = known == Known::kRead ? bytes_.size() : size;
    bytes_.resize(size, '\0');
  }

  // The value ArrayGet answers for slot index.
  [[nodiscard]] std::string Value(std::int32_t index) const {
    const std::size_t at = At(index);
    const auto length = static_cast<std::int16_t>(services::le::U16At(bytes_, at));
    if (length <= 0) return {};
    const std::size_t from = at + kSlotLengthSize;
    const std::size_t end = from + static_cast<std::size_t>(length);
    if (end <= bytes_.size()) {
      return bytes_.substr(from, std::min(end, std::max(real_size_, from)) - from);
    }
    // Only a damaged length reaches past the span: read on in the file.
    return file_.ReadAt(Offset(index) + kSlotLengthSize, static_cast<std::size_t>(length));
  }

  // What ArrayPut leaves in slot index: the length and the value, the rest of
  // the slot as it was.
  void Store(std::int32_t index, std::string_view value) {
    const std::size_t at = At(index);
    services::le::PutU16(bytes_.data() + at, static_cast<std::uint16_t>(value.size()));
    std::copy(value.begin(), value.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(at) + 2);
    const std::size_t end = at + kSlotLengthSize + value.size();
    written_from_ = std::min(written_from_, at);
    written_to_ = std::max(written_to_, end);
  }

  // Slot to takes the value of slot from as ArrayPut(to, ArrayGet(from))
  // would, from the bytes as they stand now.
  void Move(std::int32_t from, std::int32_t to, std::int16_t element_length) {
    const std::size_t source = At(from);
    const auto length = static_cast<std::int16_t>(services::le::U16At(bytes_, source));
    if (length > element_length) return;  // too long to store: the slot stays
    std::size_t size = length > 0 ? static_cast<std::size_t>(length) : 0;
    // A file cut short reads short.
    const std::size_t from_byte = source + kSlotLengthSize;
    size = std::min(size, real_size_ > from_byte ? real_size_ - from_byte : 0);
    const std::size_t target = At(to);
    services::le::PutU16(bytes_.data() + target, static_cast<std::uint16_t>(size));
    std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(from_byte), size,
                bytes_.begin() + static_cast<std::ptrdiff_t>(target + kSlotLengthSize));
    written_from_ = std::min(written_from_, target);
    written_to_ = std::max(written_to_, target + kSlotLengthSize + size);
  }

  // Writes back the bytes from the first stored to the last, in one transfer.
  void Flush() {
    if (written_from_ >= written_to_) return;
    file_.WriteAt(Offset(lo_) + static_cast<std::int64_t>(written_from_),
                  std::string_view(bytes_).substr(written_from_, written_to_ - written_from_));
  }

 private:
  [[nodiscard]] std::int64_t Offset(std::int32_t index) const {
    return static_cast<std::int64_t>(kArrayHeaderSize) + slot_size_ * index;
  }
  [[nodiscard]] std::size_t At(std::int32_t index) const {
    return static_cast<std::size_t>((static_cast<std::int64_t>(index) - lo_) * slot_size_);
  }

  const services::HeldFile& file_;
  std::int64_t slot_size_;
  std::int32_t lo_;
  std::string bytes_;
  std::size_t real_size_ = 0;
  std::size_t written_from_ = static_cast<std::size_t>(-1);
  std::size_t written_to_ = 0;
};

// The array's held host file, and its header; no file for a bad name or a
// missing file, as the single accesses refuse them.
struct OpenArray {
  const services::HeldFile& file;
  ArrayHeader header;
};

std::optional<OpenArray> OpenExisting(core::System& sys, std::string_view name) {
  if (name.size() != kArrayNameLength) return std::nullopt;
  const services::HeldFile* file = sys.held_files.Existing(ArrayPathOf(name));
  if (file == nullptr) return std::nullopt;
  OpenArray array{*file, DecodeArrayHeader(file->ReadAt(0, kArrayHeaderSize))};
  // A slot size of no bytes would make every slot the same one.
  if (array.header.element_length < 0) return std::nullopt;
  return array;
}

}  // namespace

std::vector<std::string> ArrayGetRun(core::System& sys, std::string_view name, std::int32_t first,
                                     std::int32_t count) {
  std::vector<std::string> values;
  if (count <= 0) return values;
  values.resize(static_cast<std::size_t>(count));
  const auto array = OpenExisting(sys, name);
  if (!array) return values;
  const std::int64_t last =
      std::min<std::int64_t>(array->header.count, static_cast<std::int64_t>(first) + count - 1);
  if (last < first) return values;
  const SlotSpan span(array->file, array->header, first, static_cast<std::int32_t>(last));
  for (std::int32_t index = first; index <= last; ++index) {
    values[static_cast<std::size_t>(index - first)] = span.Value(index);
  }
  return values;
}

namespace {

void PutRun(core::System& sys, std::string_view name, std::int32_t first,
            const std::vector<std::string>& values, SlotSpan::Known known) {
  if (values.empty()) return;
  const auto array = OpenExisting(sys, name);
  if (!array) return;
  const std::int64_t last =
      std::min<std::int64_t>(array->header.count, static_cast<std::int64_t>(first) +
                                                      static_cast<std::int64_t>(values.size()) - 1);
  if (last < first) return;
  // Slots known to be zero need no bytes of theirs in memory: they go in
  // pieces of a few pages, each piece made in the room the one before it
  // freed, so that a table of thousands of names costs a few pages rather
  // than a buffer of all its slots. What lies between two pieces' stored
  // bytes is zero in the file already.
  const std::int64_t slot_size = array->header.element_length + kSlotLengthSize;
  const std::int64_t piece_slots = known == SlotSpan::Known::kZero
                                       ? std::max<std::int64_t>(1, kZeroPieceBytes / slot_size)
                                       : last - first + 1;
  for (std::int64_t lo = first; lo <= last; lo += piece_slots) {
    const std::int64_t hi = std::min(last, lo + piece_slots - 1);
    SlotSpan span(array->file, array->header, static_cast<std::int32_t>(lo),
                  static_cast<std::int32_t>(hi), known);
    for (std::int64_t index = lo; index <= hi; ++index) {
      const std::string& value = values[static_cast<std::size_t>(index - first)];
      if (static_cast<std::int64_t>(value.size()) > array->header.element_length) continue;
      span.Store(static_cast<std::int32_t>(index), value);
    }
    span.Flush();
  }
}

}  // namespace

void ArrayPutRun(core::System& sys, std::string_view name, std::int32_t first,
                 const std::vector<std::string>& values) {
  PutRun(sys, name, first, values, SlotSpan::Known::kRead);
}

void ArrayPutRunIntoEmpty(core::System& sys, std::string_view name, std::int32_t first,
                          const std::vector<std::string>& values) {
  PutRun(sys, name, first, values, SlotSpan::Known::kZero);
}

void ArrayMoveRun(core::System& sys, std::string_view name, std::int32_t from, std::int32_t to,
                  std::int32_t count) {
  if (count <= 0) return;
  const auto array = OpenExisting(sys, name);
  if (!array) return;
  const std::int64_t highest = array->header.count;
  const std::int32_t lo = std::min(from, to);
  if (lo > highest) return;
  const auto hi = static_cast<std::int32_t>(
      std::min<std::int64_t>(highest, static_cast<std::int64_t>(std::max(from, to)) + count - 1));
  SlotSpan span(array->file, array->header, lo, hi);
  // In the order of the single moves, which reads every source before it is
  // overwritten: from the far end when the slots move towards the end.
  const auto move = [&](std::int32_t k) {
    const std::int64_t source = static_cast<std::int64_t>(from) + k;
    const std::int64_t target = static_cast<std::int64_t>(to) + k;
    if (target > highest) return;
    if (source > highest) {
      span.Store(static_cast<std::int32_t>(target), {});
    } else {
      span.Move(static_cast<std::int32_t>(source), static_cast<std::int32_t>(target),
                array->header.element_length);
    }
  };
  if (to > from) {
    for (std::int32_t k = count - 1; k >= 0; --k) move(k);
  } else {
    for (std::int32_t k = 0; k < count; ++k) move(k);
  }
  span.Flush();
}

void OverwriteHostFile(core::System& sys, std::string_view source, std::string_view target) {
  if (hlvfs::HostFileExists(sys, source) == 0) return;
  if (hlvfs::HostFileExists(sys, target) == 1) {
    auto in = sys.files().Open(source, OpenMode::kInput);
    auto out = sys.files().Open(target, OpenMode::kBinary);
    const std::int64_t length = in.Length();
    if (out.is_open() && length == out.Length()) {
      const std::string bytes = in.Read(static_cast<std::size_t>(length));
      if (static_cast<std::int64_t>(bytes.size()) == length) {
        out.Seek(1);
        out.Write(bytes);
        return;
      }
    }
  }
  hlvfs::CopyHostFile(sys, source, target);
}

}  // namespace arrays
