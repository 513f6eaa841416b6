/*
 * Encodes and decodes the records and directory descriptors of the store, and searches and updates
 * its list files. Readers load a list in one read and scan as many records as its count claims.
 * Writers take the store lock first, read the list under it, change that copy in memory and hand
 * it to ReplaceListFile. CurDir and CurDrive in the shared state decide which directory a name
 * lookup searches and where a new record belongs, so they must be set before the call.
 */
#include "hlvfs/store.h"

#include <algorithm>
#include <utility>

#include "core/system.h"
#include "services/bytes.h"

namespace hlvfs {

namespace {

using services::OpenMode;

// Offsets of the EntryRecord fields, 0-based within the record.
constexpr std::size_t kNameLengthAt = 0;
constexpr std::size_t kNameAt = kNameLengthAt + kNameLengthWidth;
constexpr std::size_t kDriveAt = kNameAt + kNameWidth;
constexpr std::size_t kParentAt = kDriveAt + kIdWidth;
constexpr std::size_t kIdAt = kParentAt + kIdWidth;
constexpr std::size_t kAccessAt = kIdAt + kIdWidth;
constexpr std::size_t kOwnerAt = kAccessAt + kByteWidth;
constexpr std::size_t kFlagsAt = kOwnerAt + kByteWidth;
// The offsets chain from field to field: drive at 256, parent at 260, id at 264, then access,
// owner and flags at 268 to 270. A changed width shifts all later fields, which would make
// existing list files unreadable.
static_assert(kFlagsAt + kByteWidth == kEntryRecordSize);

// Offsets of the DirDescriptor fields.
constexpr std::size_t kDescriptorIdAt = sizeof kDescriptorMagic;
constexpr std::size_t kDescriptorParentAt = kDescriptorIdAt + kIdWidth;
constexpr std::size_t kDescriptorDriveAt = kDescriptorParentAt + kIdWidth;
constexpr std::size_t kDescriptorNameAt = kDescriptorDriveAt + kIdWidth;

constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr int kIdDigits = 8;

std::uint8_t ByteAt(std::string_view bytes, std::size_t offset) {
  // The cast keeps a byte such as 0xFF at 255. Where char is signed it would otherwise widen to a
  // negative number, and a name length would become a huge size.
  return offset < bytes.size() ? static_cast<std::uint8_t>(bytes[offset]) : 0;
}

void PutInt32(std::string& out, std::size_t offset, std::int32_t value) {
  const std::string bytes = Int32Bytes(value);
  out.replace(offset, bytes.size(), bytes);
}

// The 0-based offset of slot index in a list file's bytes.
std::size_t SlotOffset(int index) {
  // The stride is one byte longer than a record: slot 0 starts at 2, slot 1 at 274, slot 2 at 546.
  return kCountSize + kSlotSize * static_cast<std::size_t>(index);
}

// Writes bytes at offset, growing the list with zero bytes up to it as a
// write past the end of a host file does.
void PutBytes(std::string& list, std::size_t offset, std::string_view bytes) {
  // Growing comes first because replace throws when the offset lies past the end. A 2-byte list
  // whose count says 5 gets its next record at 1362 and grows to 1633 bytes.
  if (list.size() < offset + bytes.size()) list.resize(offset + bytes.size(), '\0');
  list.replace(offset, bytes.size(), bytes);
}

// The whole of a list file, for an update that replaces it (damage past the
// last slot a count can name is kept as it is).
std::string ReadWholeListFile(core::System& sys, std::string_view path) {
  if (!sys.files().CanOpenForReading(path)) return {};
  auto file = sys.files().Open(path, OpenMode::kInput);
  return file.Read(static_cast<std::size_t>(std::max<std::int64_t>(0, file.Length())));
}

}  // namespace

std::string EncodeEntryRecord(const EntryRecord& record) {
  std::string out(kEntryRecordSize, ' ');
  // The cut also keeps the length within its single byte. The rest of the name field stays blank,
  // so the length byte alone tells where a name ends.
  const std::string_view name = std::string_view(record.name).substr(0, kNameWidth);
  out[kNameLengthAt] = static_cast<char>(name.size());
  out.replace(kNameAt, name.size(), name);
  PutInt32(out, kDriveAt, record.drive);
  PutInt32(out, kParentAt, record.parent);
  PutInt32(out, kIdAt, record.id);
  out[kAccessAt] = static_cast<char>(record.access);
  out[kOwnerAt] = static_cast<char>(record.owner);
  out[kFlagsAt] = static_cast<char>(record.flags);
  return out;
}

EntryRecord DecodeEntryRecord(std::string_view bytes) {
  // A record cut short by the end of its file reads as if zero-filled.
  std::string slot(bytes.substr(0, kEntryRecordSize));
  slot.resize(kEntryRecordSize, '\0');
  EntryRecord record;
  // The length byte can never point past the 255-byte name field.
  const std::size_t length = ByteAt(slot, kNameLengthAt);
  record.name = slot.substr(kNameAt, length);
  record.drive = ReadInt32(slot, kDriveAt);
  record.parent = ReadInt32(slot, kParentAt);
  record.id = ReadInt32(slot, kIdAt);
  record.access = ByteAt(slot, kAccessAt);
  record.owner = ByteAt(slot, kOwnerAt);
  record.flags = ByteAt(slot, kFlagsAt);
  return record;
}

std::string EncodeDirDescriptor(const DirDescriptor& descriptor) {
  std::string out(kDescriptorMagic, sizeof kDescriptorMagic);
  out += Int32Bytes(descriptor.id);
  out += Int32Bytes(descriptor.parent);
  out += Int32Bytes(descriptor.drive);
  out += descriptor.name;
  return out;
}

std::optional<DirDescriptor> DecodeDirDescriptor(std::string_view bytes) {
  // Exactly 16 bytes are enough and give an empty name, which is how ParentDir reads a descriptor.
  // With fewer, taking the name from offset 16 could throw.
  if (bytes.size() < kDescriptorHeaderSize) return std::nullopt;
  if (bytes.substr(0, sizeof kDescriptorMagic) !=
      std::string_view(kDescriptorMagic, sizeof kDescriptorMagic)) {
    return std::nullopt;
  }
  DirDescriptor descriptor;
  descriptor.id = ReadInt32(bytes, kDescriptorIdAt);
  descriptor.parent = ReadInt32(bytes, kDescriptorParentAt);
  descriptor.drive = ReadInt32(bytes, kDescriptorDriveAt);
  descriptor.name = std::string(bytes.substr(kDescriptorNameAt));
  return descriptor;
}

std::string Int16Bytes(std::int16_t value) {
  std::string out;
  services::le::AppendU16(out, static_cast<std::uint16_t>(value));
  return out;
}

std::string Int32Bytes(std::int32_t value) {
  std::string out;
  services::le::AppendU32(out, static_cast<std::uint32_t>(value));
  return out;
}

std::int16_t ReadInt16(std::string_view bytes, std::size_t offset) {
  return static_cast<std::int16_t>(services::le::U16At(bytes, offset));
}

std::int32_t ReadInt32(std::string_view bytes, std::size_t offset) {
  return static_cast<std::int32_t>(services::le::U32At(bytes, offset));
}

EntryRecord ListFile::Record(int index) const {
  const std::size_t at = kCountSize + kSlotSize * static_cast<std::size_t>(index);
  // An index outside the bytes gives a record with an empty name and id 0; without the test,
  // substr would throw on an offset past the end.
  if (index < 0 || at >= bytes.size()) return DecodeEntryRecord({});
  return DecodeEntryRecord(std::string_view(bytes).substr(at));
}

int ListFile::stored() const {
  // The last record counts once its 271 bytes are there, even without the slot's spare byte: 273
  // bytes hold 1 record, 544 still 1, 545 hold 2. The test also keeps the unsigned subtraction
  // below from wrapping.
  if (bytes.size() < kCountSize + kEntryRecordSize) return 0;
  return static_cast<int>((bytes.size() - kCountSize - kEntryRecordSize) / kSlotSize + 1);
}

ListFile ReadListFile(core::System& sys, std::string_view path) {
  ListFile list;
  auto file = sys.files().Open(path, OpenMode::kInput);
  if (!file.is_open()) return list;
  list.exists = true;
  // No count reaches past the last slot a 16-bit count can name.
  constexpr std::int64_t kLongestList =
      static_cast<std::int64_t>(kCountSize + kSlotSize * static_cast<std::size_t>(kMaxRecords));
  list.bytes = file.Read(static_cast<std::size_t>(std::min(file.Length(), kLongestList)));
  return list;
}

std::string_view ListPathOf(int kind) {
  return kind == kFileKind ? kFileListPath : kDirListPath;
}

int HostFileExists(core::System& sys, std::string_view path) {
  sys.state.probe_flag = '1';
  auto file = sys.files().Open(path, OpenMode::kInput);
  const bool opened = file.is_open();
  file.Close();
  // The flag alone would stay "1" after a missing folder (76): the answer
  // rests on whether the file really opened.
  return opened ? 1 : 0;
}

std::string HexId(std::int32_t id) {
  // Unsigned bits shift in zeros from the left, so negative identifiers work too: 26 becomes
  // "0000001A" and -1 becomes "FFFFFFFF".
  auto bits = static_cast<std::uint32_t>(id);
  std::string out(kIdDigits, '0');
  for (int i = kIdDigits - 1; i >= 0; --i) {
    out[i] = kHexDigits[bits & 0xF];
    bits >>= 4;
  }
  return out;
}

std::string RandomHex(core::System& sys, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) {
    // A draw of 0.5 gives the digit 8. The clamp keeps the index inside the 16 digits even if a
    // draw reaches 1.
    const int digit = std::clamp(static_cast<int>(sys.rnd.Next() * 16), 0, 15);
    out.push_back(kHexDigits[digit]);
  }
  return out;
}

std::optional<std::int32_t> ParseHexId(std::string_view digits) {
  if (digits.size() != kIdDigits) return std::nullopt;
  std::uint32_t bits = 0;
  for (const char c : digits) {
    // Searching 16 characters leaves out the terminating zero of kHexDigits, so a zero byte in the
    // text is refused instead of counting as digit 16. Lower-case letters lie 32 above the
    // upper-case ones.
    const char* at =
        std::char_traits<char>::find(kHexDigits, 16, c >= 'a' && c <= 'f' ? c - 32 : c);
    if (at == nullptr) return std::nullopt;
    bits = bits << 4 | static_cast<std::uint32_t>(at - kHexDigits);
  }
  return static_cast<std::int32_t>(bits);
}

std::string ContentPathOf(std::int32_t id) {
  return std::string(kStoreFolder) + HexId(id) + std::string(kContentExtension);
}

std::string DescriptorPathOf(std::int32_t id) {
  return std::string(kStoreFolder) + HexId(id) + std::string(kDescriptorExtension);
}

// The identifier is not reserved: it counts as taken only once its host file exists, so the caller
// has to create that file before drawing another. Digits from "80000000" up give negative
// identifiers, which are valid.
std::int32_t NewId(core::System& sys, int kind) {
  for (;;) {
    const std::string digits = RandomHex(sys, kIdDigits);
    const std::string_view extension = kind == kFileKind ? kContentExtension : kDescriptorExtension;
    if (HostFileExists(sys, std::string(kStoreFolder) + digits + std::string(extension))) continue;
    const auto value = static_cast<std::uint32_t>(std::stoul(digits, nullptr, 16));
    // 0 means the root in CurDir and "no entry" in FindEntry's answer, so no entry may carry it.
    if (value == 0) continue;
    return static_cast<std::int32_t>(value);
  }
}

// Names compare byte for byte, so case matters. The same name may exist in other directories or
// drives; of duplicates within one directory, the first record wins.
std::optional<int> FindRecordIndex(core::System& sys, const ListFile& list, std::string_view name) {
  for (int i = 0; i < list.visible(); ++i) {
    const EntryRecord record = list.Record(i);
    if (record.name == name && record.drive == sys.state.CurDrive &&
        record.parent == sys.state.CurDir) {
      return i;
    }
  }
  return std::nullopt;
}

std::int32_t FindEntry(core::System& sys, std::string_view name, int kind) {
  // Zero-filled records, which an overlong count produces, have an empty name and would match an
  // empty search in the root of drive 0.
  if (name.empty()) return 0;
  // The drive list is merely probed, which still sets the probe flag; the answer is 0 whether or
  // not that file opens.
  if (kind != kFileKind && kind != kDirKind) {
    (void)HostFileExists(sys, kDriveListPath);
    return 0;
  }
  const ListFile list = ReadListFile(sys, ListPathOf(kind));
  if (!list.exists) return 0;
  const auto index = FindRecordIndex(sys, list, name);
  return index ? list.Record(*index).id : 0;
}

// Goes by identifier alone and ignores CurDir and CurDrive, so it also finds entries outside the
// current directory.
std::string EntryById(core::System& sys, std::int32_t id, int kind) {
  const ListFile list = ReadListFile(sys, ListPathOf(kind));
  for (int i = 0; i < list.visible(); ++i) {
    const EntryRecord record = list.Record(i);
    if (record.id == id) return EncodeEntryPlace({record.parent, record.name});
  }
  return {};
}

std::string EncodeEntryPlace(const EntryPlace& place) {
  // An entry "A" in the root gives four zero bytes and then "A", so a found entry is never
  // mistaken for the empty answer.
  return Int32Bytes(place.parent) + place.name;
}

std::optional<EntryPlace> DecodeEntryPlace(std::string_view answer) {
  if (answer.size() < kIdWidth) return std::nullopt;
  return EntryPlace{ReadInt32(answer, 0), std::string(answer.substr(kIdWidth))};
}

void SetCurDir(core::System& sys, std::int32_t id) {
  sys.state.CurDir = id;
}
void SetCurDrive(core::System& sys, std::int32_t id) {
  sys.state.CurDrive = id;
}

void StoreStartHook(core::System&) {}
void StoreStopHook(core::System&) {}

services::HostFiles::LockHold HoldStore(core::System& sys) {
  return sys.files().HoldLock(kStoreLockPath);
}

bool ReplaceListFile(core::System& sys, std::string_view path, std::string_view bytes,
                     const std::function<void()>& undo) {
  return sys.files().ReplaceFile(path, bytes, undo);
}

bool AddRecord(core::System& sys, std::string_view list_path, std::string_view name,
               std::int32_t id) {
  return AddRecord(sys, list_path, name, id, {});
}

bool AddRecord(core::System& sys, std::string_view list_path, std::string_view name,
               std::int32_t id, const std::function<void()>& undo) {
  // The lock must be held before the list is read. Two writers that both read a count of 5 would
  // both fill slot 5, and one record would be lost.
  const auto store_lock = HoldStore(sys);
  std::string list = ReadWholeListFile(sys, list_path);
  // A missing or empty list starts with a count of 0, so the first record added also creates the
  // file.
  if (list.empty()) list = Int16Bytes(0);
  const std::int16_t count = ReadInt16(list, 0);
  // The 16-bit count cannot grow past its maximum, and a negative count
  // (damage) names no slot to write.
  if (count < 0 || count >= kMaxRecords) {
    sys.state.StoreRefusal = StoreRefusalText(list_path, count, ListFile{true, list}.stored());
    // Undo runs here as it does for a failed write, so the caller can leave its cleanup to it on
    // either path.
    if (undo) undo();
    return false;
  }
  EntryRecord record;
  record.name = std::string(name);
  record.drive = sys.state.CurDrive;
  record.parent = sys.state.CurDir;
  record.id = id;
  record.access = sys.state.NewAccess;
  record.owner = sys.state.CurUser;
  record.flags = sys.state.NewFlags;
  // With a count of 2 the record goes to offset 546 and the count becomes 3. From 32766 the count
  // reaches 32767, and the next call is refused.
  PutBytes(list, SlotOffset(count), EncodeEntryRecord(record));
  PutBytes(list, 0, Int16Bytes(static_cast<std::int16_t>(count + 1)));
  return ReplaceListFile(sys, list_path, list, undo);
}

std::string TakeStoreRefusal(core::System& sys) {
  return std::exchange(sys.state.StoreRefusal, {});
}

std::string StoreRefusalText(std::string_view list_path, std::int16_t count, int stored) {
  // Without a slash, rfind gives npos, and adding 1 wraps to 0, so the whole path is kept.
  const std::string_view list = list_path.substr(list_path.rfind('/') + 1);
  // The file never shrinks: a sound count never exceeds the records it holds.
  if (count >= 0 && count <= stored) {
    return "ERROR: " + std::string(list) + " is full (" + std::to_string(count) + " records).";
  }
  // Reached for a count of -3, say, or for 32767 when the file holds 10 records.
  return "ERROR: " + std::string(list) + " count " + std::to_string(count) +
         " is damaged: run hlvfs check --repair.";
}

// Records do not keep their order: removing index 1 from A, B, C, D leaves A, D, C, so a loop
// counting upwards must look at the same index again. The index must come from a list read while
// the caller already holds the store lock, because another writer's removal can move records.
void RemoveRecordAt(core::System& sys, std::string_view list_path, int index) {
  const auto store_lock = HoldStore(sys);
  if (!sys.files().CanOpenForReading(list_path)) return;
  std::string list = ReadWholeListFile(sys, list_path);
  const std::int16_t count = ReadInt16(list, 0);
  // This also covers an empty list and a negative count, since no valid index lies below either.
  if (index < 0 || index >= count) return;
  const int last = count - 1;
  const std::size_t length = list.size();
  if (index < last) {
    std::string moved =
        SlotOffset(last) < length ? list.substr(SlotOffset(last), kEntryRecordSize) : std::string();
    // A last record cut short by the end of the file is filled up with zeros, so that no bytes of
    // the removed record survive behind it.
    moved.resize(kEntryRecordSize, '\0');
    PutBytes(list, SlotOffset(index), moved);
  }
  // Zeroing reaches only the bytes the file had: a slot beyond its end (a
  // count larger than the file) already reads as zero, and the file must not
  // grow by a removal.
  const std::size_t last_at = SlotOffset(last);
  if (last_at < length) {
    const std::size_t zero_count = std::min(length - last_at, kEntryRecordSize);
    list.replace(last_at, zero_count, std::string(zero_count, '\0'));
  }
  PutBytes(list, 0, Int16Bytes(static_cast<std::int16_t>(last)));
  (void)ReplaceListFile(sys, list_path, list);
}

}  // namespace hlvfs
