#pragma once

// File operations and removal: virtual files written through handles,
// removal by name mask, whole directory trees, host files imported and
// copied.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace core {
class System;
}

namespace hlvfs {

// 25 characters: the HexId of the file, the mode digit "1", the size and the
// position as 8 hexadecimal digits each. Only the first 9 are read back.
using VFileHandle = std::string;

inline constexpr std::size_t kHandleSize = 25;
// OpenVFile's modes: empty the content first, or keep it.
inline constexpr int kEmptyFirst = 0;
inline constexpr int kKeepContent = 1;
// AppendVFile's end character meaning that nothing follows the data.
inline constexpr int kNoEndCharacter = -1;
// Host files are read and copied in chunks of this size.
inline constexpr std::size_t kChunkSize = 4096;
// A host file copy moves this many bytes at a time, a whole number of chunks.
inline constexpr std::size_t kCopyBlockSize = 256 * kChunkSize;

// Scratch host files of the removals.
inline constexpr std::string_view kScratchFolder = "TEMP/";
inline constexpr std::string_view kTreeListPath = "TEMP/RMDIR1";
inline constexpr std::string_view kSubdirListPath = "TEMP/RMDIR";

// The size field of a handle (0 for a text that is no handle).
[[nodiscard]] std::int64_t HandleSize(std::string_view handle);

// Makes an empty file at path, unless a file of that name exists there, the
// directory part does not resolve or the name is refused. CurDir is kept.
void NewFile(core::System& sys, std::string_view path);
// Gives the file at path (made when missing) the content data in one step:
// a failed write leaves the old content whole, and a new file that could not
// be written leaves no entry. False when the path names no file that can be
// made, or a write failed (reported to the error sink). CurDir is kept.
[[nodiscard]] bool ReplaceVFile(core::System& sys, std::string_view path, std::string_view data);
// Gives the file at path the content data as ReplaceVFile does, but an
// existing file is written over where it stands instead of through a new
// file renamed over it: for a file whose old bytes nobody needs once new ones
// are due (the compiler's report). A rename over an existing file makes the
// host push the new file to the disk at once, which costs more than the
// whole write; written over, a file whose write a crash or a full disk
// interrupts holds a mix of its old and new bytes. False as for ReplaceVFile
// (a write that fails is reported to the error sink).
[[nodiscard]] bool OverwriteVFile(core::System& sys, std::string_view path, std::string_view data);
// A handle on the file at path, its content emptied first in mode 0; "FNF"
// when there is no such file.
[[nodiscard]] VFileHandle OpenVFile(core::System& sys, std::string_view path, int mode);
// Appends data, then the end character unless it is negative.
[[nodiscard]] VFileHandle AppendVFile(core::System& sys, std::string_view data, int end,
                                      const VFileHandle& handle);
// Writes data from the 1-based byte position on, extending the file when it
// reaches past the end.
[[nodiscard]] VFileHandle WriteVFileAt(core::System& sys, std::string_view data,
                                       std::int64_t position, const VFileHandle& handle);

// Removes the files matching the mask path (a path ending in "/" means every
// file of that directory). CurDir is kept.
void RemoveFiles(core::System& sys, std::string_view mask_path);
// Removes the directories matching the mask path with everything inside
// them, depth first. A tree whose records or descriptors do not lead back the
// way the walk came is left where the walk stopped. CurDir is kept.
void RemoveDirTree(core::System& sys, std::string_view mask_path);

// Told the byte count of every chunk once it is written.
using ChunkCallback = std::function<void(std::size_t bytes)>;

// Replaces the content of the virtual file at virtual_path (made when
// missing) by the host file, read chunk by chunk and written whole.
void ImportHostFile(core::System& sys, std::string_view host_path, std::string_view virtual_path,
                    const ChunkCallback& on_chunk = {});
// Copies a host file to another, chunk by chunk; the caller draws any
// progress from the callback.
void CopyHostFile(core::System& sys, std::string_view source, std::string_view target,
                  const ChunkCallback& on_chunk = {});

}  // namespace hlvfs
