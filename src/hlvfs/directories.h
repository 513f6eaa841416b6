#pragma once

// Directory operations and listing: making directories, listing entries by
// name mask, removing one directory record.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace core {
class System;
}

namespace hlvfs {

// What ListEntries lists: files, directories, or directories then files.
inline constexpr int kListFiles = 1;
inline constexpr int kListDirs = 2;
inline constexpr int kListAll = 3;

// The listing target that keeps the listing in memory and answers it.
inline constexpr std::string_view kMemoryTarget = "InHLVCore";
// ListEntries' answer when the directory part of its mask does not resolve.
inline constexpr std::string_view kListDirNotFound = "ERRDNF";

// Kind letters of a listing.
inline constexpr char kDirLetter = 'D';
inline constexpr char kFileLetter = 'F';

// True when a name matches a listing mask: "left*", "*right", "*center*",
// "*" and "**" match as their form says, any other mask only itself.
[[nodiscard]] bool MatchesNameMask(std::string_view name, std::string_view mask);

// Names no entry may get (tested after the walk and the existence test): the
// redirection characters, "FNF", a double quote, an empty name and one too
// long for a record.
[[nodiscard]] bool IsRefusedName(std::string_view leaf);

// Makes the directory a path names, unless it exists already, its directory
// part does not resolve or its name is refused. CurDir is kept.
void MakeDir(core::System& sys, std::string_view path);

// Lists the entries of the mask path's directory whose names match its leaf.
// The target is "FAT:" and a host path, "InHLVCore" (the listing is the
// answer), or the path of a virtual file; the answer is empty text for the
// file targets and "ERRDNF" (nothing written) when the directory part does
// not resolve. CurDir is kept.
[[nodiscard]] std::string ListEntries(core::System& sys, std::string_view mask_path, int kind,
                                      std::string_view target);

// One entry of a listing.
struct ListingEntry {
  char kind = 0;  // kDirLetter or kFileLetter
  std::string name;
};

// The entries of a listing (a 4-byte count, then kind letter, length byte and
// name per entry). Reads only the bytes there are: a count beyond them or an
// entry cut short ends the list.
[[nodiscard]] std::vector<ListingEntry> ParseListingText(std::string_view listing);

// Removes the record of the directory of that name in the current directory
// and its descriptor; the directory's contents are not looked at. True when a
// record was removed.
bool RemoveDirEntry(core::System& sys, std::string_view name);

}  // namespace hlvfs
