#pragma once

// The store of the virtual file system: the two list files, the directory
// descriptors and content files in the host folder HLVFS/, identifiers, record
// lookup, addition and removal, and the file-system context.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "services/host_files.h"

namespace core {
class System;
}

namespace hlvfs {

// Host files of the store, relative to the installation folder.
inline constexpr std::string_view kStoreFolder = "HLVFS/";
inline constexpr std::string_view kFileListPath = "HLVFS/FileList.hff";
inline constexpr std::string_view kDirListPath = "HLVFS/DirList.hfd";
inline constexpr std::string_view kDriveListPath = "HLVFS/DrvList.drv";
// The lock file of the store's writers, HALVO and the hlvfs tool beside it.
// It lies beside the store's folder, which keeps holding the store alone.
inline constexpr std::string_view kStoreLockPath = "HLVFS.LCK";
// Content files are named as HostPathOf names them, in the upper case the
// host stores every name in.
inline constexpr std::string_view kContentExtension = ".HFF";
inline constexpr std::string_view kDescriptorExtension = ".hfd";

// The kinds FindEntry and EntryById take; any other value asks for a drive.
inline constexpr int kFileKind = 0;
inline constexpr int kDirKind = 1;
inline constexpr int kDriveKind = 2;

// The longest name a record can hold.
inline constexpr std::size_t kMaxNameLength = 255;

// List file layout: a 2-byte count, then one 272-byte slot per record of which
// only the first 271 bytes are ever written or read.
inline constexpr std::size_t kCountSize = 2;
inline constexpr std::size_t kSlotSize = 272;
inline constexpr std::int16_t kMaxRecords = 32767;

// One record of a list file.
struct EntryRecord {
  std::string name;  // at most kMaxNameLength bytes
  std::int32_t drive = 0;
  std::int32_t parent = 0;
  std::int32_t id = 0;
  std::uint8_t access = 0;
  std::uint8_t owner = 0;
  std::uint8_t flags = 0;
};

// Field widths of an encoded EntryRecord, in file order.
inline constexpr std::size_t kNameLengthWidth = 1;
inline constexpr std::size_t kNameWidth = 255;
inline constexpr std::size_t kIdWidth = 4;
inline constexpr std::size_t kByteWidth = 1;
inline constexpr std::size_t kEntryRecordSize = 271;
static_assert(kNameLengthWidth + kNameWidth + 3 * kIdWidth + 3 * kByteWidth == kEntryRecordSize);
static_assert(kEntryRecordSize < kSlotSize);

// The 271 bytes of a record; a name longer than the field is cut to it.
[[nodiscard]] std::string EncodeEntryRecord(const EntryRecord& record);
// Reads a record from its slot bytes; bytes missing at the end read as zero.
[[nodiscard]] EntryRecord DecodeEntryRecord(std::string_view bytes);

// The descriptor of a directory, written once when it is made.
struct DirDescriptor {
  std::int32_t id = 0;
  std::int32_t parent = 0;
  std::int32_t drive = 0;
  std::string name;
};

inline constexpr char kDescriptorMagic[4] = {0x02, 0x05, 0x01, 0x01};
inline constexpr std::size_t kDescriptorHeaderSize = 16;
static_assert(sizeof kDescriptorMagic + 3 * kIdWidth == kDescriptorHeaderSize);

[[nodiscard]] std::string EncodeDirDescriptor(const DirDescriptor& descriptor);
// Nothing when the bytes are shorter than the header or the magic is wrong.
[[nodiscard]] std::optional<DirDescriptor> DecodeDirDescriptor(std::string_view bytes);

// Little-endian integers of the store's files.
[[nodiscard]] std::string Int16Bytes(std::int16_t value);
[[nodiscard]] std::string Int32Bytes(std::int32_t value);
// Reads at offset; bytes missing at the end read as zero.
[[nodiscard]] std::int16_t ReadInt16(std::string_view bytes, std::size_t offset);
[[nodiscard]] std::int32_t ReadInt32(std::string_view bytes, std::size_t offset);

// A whole list file read at once. A count that claims more records than the
// file holds is answered with zero-filled records: every reader stays within
// the bytes that exist.
struct ListFile {
  bool exists = false;
  std::string bytes;

  [[nodiscard]] std::int16_t count() const { return ReadInt16(bytes, 0); }
  // The number of records a reader visits (a negative count visits none).
  [[nodiscard]] int visible() const { return count() < 0 ? 0 : count(); }
  [[nodiscard]] EntryRecord Record(int index) const;
  // How many whole records the file holds, whatever its count says.
  [[nodiscard]] int stored() const;
};

[[nodiscard]] ListFile ReadListFile(core::System& sys, std::string_view path);
// Gives a list file new bytes in one step (written beside it, then renamed
// over it), so that an interrupted update leaves the old list whole. False,
// after the failure is reported and undo has run, when it could not be
// written.
[[nodiscard]] bool ReplaceListFile(core::System& sys, std::string_view path, std::string_view bytes,
                                   const std::function<void()>& undo = {});
// The list file of a kind: FileList.hff for kFileKind, DirList.hfd otherwise.
[[nodiscard]] std::string_view ListPathOf(int kind);

// 1 when the host file opens for reading, 0 otherwise (a file in a missing
// folder too). The probe flag is set to "1" first; a failed open reaches the
// error handler, which clears it for a missing file.
[[nodiscard]] int HostFileExists(core::System& sys, std::string_view path);

// 8 upper-case hexadecimal digits of the 32-bit two's-complement value.
[[nodiscard]] std::string HexId(std::int32_t id);
// n random upper-case hexadecimal digits.
[[nodiscard]] std::string RandomHex(core::System& sys, int count);
// A fresh identifier for a file (kFileKind) or a directory: never 0, and no
// host file of that kind carries it yet.
[[nodiscard]] std::int32_t NewId(core::System& sys, int kind);
// The host files of an identifier. ContentPathOf is the one place that
// names a content file: "HLVFS/" + HexId + ".HFF".
[[nodiscard]] std::string ContentPathOf(std::int32_t id);
// The identifier 8 hexadecimal digits (a HexId, the head of a handle) name,
// or nothing when they are not 8 such digits.
[[nodiscard]] std::optional<std::int32_t> ParseHexId(std::string_view digits);
[[nodiscard]] std::string DescriptorPathOf(std::int32_t id);

// The identifier of the entry of that name and kind in the current directory
// and drive; 0 when there is none (and always for a drive).
[[nodiscard]] std::int32_t FindEntry(core::System& sys, std::string_view name, int kind);
// The 4-byte parent identifier followed by the name of the first record with
// that identifier, or empty text.
[[nodiscard]] std::string EntryById(core::System& sys, std::int32_t id, int kind);

// EntryById's answer as a record: where the entry lives and its name.
struct EntryPlace {
  std::int32_t parent = 0;
  std::string name;
};
[[nodiscard]] std::string EncodeEntryPlace(const EntryPlace& place);
// Nothing for the empty answer (no such entry) or one too short to hold a
// parent identifier.
[[nodiscard]] std::optional<EntryPlace> DecodeEntryPlace(std::string_view answer);

void SetCurDir(core::System& sys, std::int32_t id);
void SetCurDrive(core::System& sys, std::int32_t id);

// Called by the system initialisation and at shutdown; the store keeps
// nothing open, so there is nothing to start or stop.
void StoreStartHook(core::System& sys);
void StoreStopHook(core::System& sys);

// Holds the store's lock for one operation that reads a list and writes it
// again, so that two processes updating the store never lose each other's
// records. Every operation that adds or removes a record holds it; nested
// holds share the first. Reads need none: lists are replaced whole.
[[nodiscard]] services::HostFiles::LockHold HoldStore(core::System& sys);

// Adds a record for name in the current directory and drive with the context
// bytes. False, and nothing written, when the list cannot take another
// record (its 16-bit count is full, or negative from damage); the cause is
// then kept for TakeStoreRefusal.
[[nodiscard]] bool AddRecord(core::System& sys, std::string_view list_path, std::string_view name,
                             std::int32_t id);
// The same, undone again (undo runs) when the list could not be written.
[[nodiscard]] bool AddRecord(core::System& sys, std::string_view list_path, std::string_view name,
                             std::int32_t id, const std::function<void()>& undo);
// The error line naming why the store last refused a record ("ERROR: ..."),
// cleared by taking it; empty when nothing was refused.
[[nodiscard]] std::string TakeStoreRefusal(core::System& sys);
// The error line for a list whose count cannot take another record.
[[nodiscard]] std::string StoreRefusalText(std::string_view list_path, std::int16_t count,
                                           int stored);

// Removes the record at index: the last record moves into its slot, the last
// slot is zeroed, the count drops by one. The file keeps its length.
void RemoveRecordAt(core::System& sys, std::string_view list_path, int index);
// The index of the first record of that name in the current directory and
// drive, or nothing.
[[nodiscard]] std::optional<int> FindRecordIndex(core::System& sys, const ListFile& list,
                                                 std::string_view name);

}  // namespace hlvfs
