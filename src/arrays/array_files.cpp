#include "arrays/array_files.h"

#include <algorithm>

#include "arrays/array_runs.h"
#include "core/system.h"
#include "hlvfs/files.h"
#include "hlvfs/store.h"
#include "services/bytes.h"

namespace arrays {

namespace {

using services::OpenMode;

constexpr std::size_t kSlotLengthSize = 2;

std::string Int16Le(std::int16_t value) {
  std::string out;
  services::le::AppendU16(out, static_cast<std::uint16_t>(value));
  return out;
}

std::int16_t Int16At(std::string_view bytes, std::size_t offset) {
  return static_cast<std::int16_t>(services::le::U16At(bytes, offset));
}

// The 0-based host file offset of slot index's stored length.
std::int64_t SlotOffset(std::int16_t element_length, std::int32_t index) {
  return static_cast<std::int64_t>(kArrayHeaderSize) +
         (static_cast<std::int64_t>(element_length) + 2) * index;
}

bool ValidName(std::string_view name) {
  return name.size() == kArrayNameLength;
}

// The array's host file, held open from its first access; nullptr for a bad
// name or a missing file.
services::HeldFile* ArrayFile(core::System& sys, std::string_view name) {
  return ValidName(name) ? sys.held_files.Existing(ArrayPathOf(name)) : nullptr;
}

// Zeros where the host cannot give them for free, in the fill's pieces.
void WriteZeros(const services::HeldFile& file, std::int64_t from, std::int64_t length,
                std::int32_t piece_size) {
  const std::string piece(static_cast<std::size_t>(piece_size), '\0');
  for (std::int64_t done = 0; done < length; done += piece_size) {
    const auto size = static_cast<std::size_t>(std::min<std::int64_t>(length - done, piece_size));
    file.WriteAt(from + done, std::string_view(piece).substr(0, size));
  }
}

}  // namespace

std::string EncodeArrayHeader(const ArrayHeader& header) {
  std::string out;
  services::le::AppendU32(out, static_cast<std::uint32_t>(header.count));
  out += Int16Le(header.element_length);
  return out;
}

ArrayHeader DecodeArrayHeader(std::string_view bytes) {
  return {static_cast<std::int32_t>(services::le::U32At(bytes, 0)),
          Int16At(bytes, kArrayCountSize)};
}

std::string ArrayPathOf(std::string_view name) {
  return std::string(kArrayFolder) + std::string(name) + std::string(kArrayExtension);
}

std::int32_t FillPieceSize(std::int32_t count, std::int16_t element_length) {
  const std::int32_t most = std::max<std::int32_t>(1, kMaxFillPiece / element_length);
  std::int32_t k = 1;
  for (std::int32_t candidate = most; candidate >= 1; --candidate) {
    if (count % candidate == 0) {
      k = candidate;
      break;
    }
  }
  return k * element_length;
}

std::string ArrayCreate(core::System& sys, std::int32_t count, std::int16_t element_length,
                        const ArrayFillProgress& progress) {
  // An element length of 0 or less would make pieces of no bytes: the fill
  // could never end.
  if (element_length > kMaxElementLength || element_length < 1) return {};
  std::string name;
  do {
    name = hlvfs::RandomHex(sys, static_cast<int>(kArrayNameLength));
  } while (hlvfs::HostFileExists(sys, ArrayPathOf(name)) == 1);

  services::HeldFile* file = sys.held_files.Create(ArrayPathOf(name));
  if (file == nullptr) return name;
  file->WriteAt(0, EncodeArrayHeader({count, element_length}));
  const std::int64_t slots = std::max<std::int64_t>(0, static_cast<std::int64_t>(count) + 1);
  const std::int64_t body = slots * (element_length + static_cast<std::int64_t>(kSlotLengthSize));
  const std::int32_t piece_size = FillPieceSize(count, element_length);
  if (body > 0 && !file->Extend(static_cast<std::int64_t>(kArrayHeaderSize) + body)) {
    WriteZeros(*file, static_cast<std::int64_t>(kArrayHeaderSize), body, piece_size);
  }
  // The boot bar moves by the pieces the body is made of, however it was made.
  if (sys.state.BootProgress == 1) {
    double p = 0;
    for (std::int64_t done = 0; done < body; done += piece_size) {
      p += kFillProgressStep;
      if (progress) progress(p);
    }
  }
  return name;
}

std::string ArrayGet(core::System& sys, std::string_view name, std::int32_t index) {
  const services::HeldFile* file = ArrayFile(sys, name);
  if (file == nullptr) return {};
  const ArrayHeader header = DecodeArrayHeader(file->ReadAt(0, kArrayHeaderSize));
  if (index > header.count) return {};
  // The stored length and the slot's bytes in one read.
  const std::int64_t at = SlotOffset(header.element_length, index);
  const std::size_t slot_size =
      kSlotLengthSize + static_cast<std::size_t>(std::max<std::int16_t>(header.element_length, 0));
  std::string slot = file->ReadAt(at, slot_size);
  const std::int16_t length = Int16At(slot, 0);
  // Only a damaged file holds a negative length; it reads as empty.
  if (length <= 0) return {};
  if (slot.size() < kSlotLengthSize) return {};
  // A damaged length beyond the slot reads on into the slots after it.
  if (static_cast<std::size_t>(length) > slot.size() - kSlotLengthSize) {
    return file->ReadAt(at + static_cast<std::int64_t>(kSlotLengthSize),
                        static_cast<std::size_t>(length));
  }
  return slot.substr(kSlotLengthSize, static_cast<std::size_t>(length));
}

void ArrayPut(core::System& sys, std::string_view name, std::int32_t index,
              std::string_view value) {
  const services::HeldFile* file = ArrayFile(sys, name);
  if (file == nullptr) return;
  const ArrayHeader header = DecodeArrayHeader(file->ReadAt(0, kArrayHeaderSize));
  if (static_cast<std::int64_t>(value.size()) > header.element_length) return;
  if (index > header.count) return;
  file->WriteAt(SlotOffset(header.element_length, index),
                Int16Le(static_cast<std::int16_t>(value.size())) + std::string(value));
}

void ArrayDelete(core::System& sys, std::string_view name) {
  if (!ValidName(name)) return;
  const std::string path = ArrayPathOf(name);
  if (sys.held_files.Remove(path)) return;
  // Made first, so that the deletion finds a file to delete.
  { auto file = sys.files().Open(path, OpenMode::kAppend); }
  sys.files().Kill(path);
}

void ResetEditBuffer(core::System& sys) {
  OverwriteHostFile(sys, kEditCopyPath, ArrayPathOf(sys.state.EditArrayName));
}

}  // namespace arrays
