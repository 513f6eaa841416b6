#pragma once

#include <string>
#include <vector>

namespace core {
class System;
}

namespace hlvfs::tool {

// The folder at the root that entries whose folder is gone are moved into.
inline constexpr std::string_view kRecoveryFolder = "Recovered";

// Mends the store of the system's installation folder as a file-system
// checker does, and answers one line for every repair made:
// - each list's count is rebuilt from the records its file holds, blank
//   records within it dropped;
// - a directory whose descriptor is readable but that has no record (a lost
//   or emptied DirList) gets its record back from the descriptor;
// - a later record sharing an identifier gets one of its own;
// - a missing, damaged or disagreeing descriptor is written anew from its
//   record, a missing content file as an empty one;
// - entries whose parent is gone, and directories in a parent loop, move into
//   the recovery folder at the root;
// - a later entry of a name already taken in its folder gets a "~N" suffix;
// - content files and unreadable descriptors that belong to nothing are
//   removed.
// The content of every reachable file stays as it is; the lists never
// shrink.
[[nodiscard]] std::vector<std::string> RepairStore(core::System& sys);

}  // namespace hlvfs::tool
