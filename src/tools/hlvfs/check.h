#pragma once

#include <string>
#include <vector>

namespace core {
class System;
}

namespace hlvfs::tool {

// Reads the whole store of the system's installation folder and answers one
// line for every inconsistency found: records whose content file or
// descriptor is missing, descriptors that disagree with their records,
// parents that do not exist or loop, entries sharing a name, kind and parent,
// counts beyond their list file, host files of the store that no record
// names. No lines: the store is consistent.
[[nodiscard]] std::vector<std::string> CheckStore(core::System& sys);

}  // namespace hlvfs::tool
