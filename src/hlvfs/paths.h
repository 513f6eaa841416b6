#pragma once

// Path resolution: paths walk the current directory step by step.

#include <string>
#include <string_view>

namespace core {
class System;
}

namespace hlvfs {

// The status texts answered instead of errors: a directory of a path does not
// exist, a file does not exist. Neither can be the name of an entry.
inline constexpr std::string_view kDirNotFound = "DNF";
inline constexpr std::string_view kFileNotFound = "FNF";
// The component that names the root and the one that names the parent.
inline constexpr std::string_view kRootComponent = "...";
inline constexpr std::string_view kParentComponent = "..";
// The prefix that marks a host path where either kind is accepted.
inline constexpr std::string_view kHostPrefix = "FAT:";

// Walks the directory part of path, leaving CurDir at the directory that
// holds the leaf, and answers the leaf (empty when the path ends with "/").
// "DNF", with CurDir as it was, when a directory does not exist.
[[nodiscard]] std::string WalkPath(core::System& sys, std::string_view path);
// CurDir becomes its parent, as the current directory's descriptor names it.
// A missing, short or mismatched descriptor leaves it where it is.
void ParentDir(core::System& sys);
// The host file of a path: after "FAT:" the rest of it, otherwise the content
// file of the virtual file the path names (the name of identifier 0, which
// never exists, when there is none).
[[nodiscard]] std::string HostPathOf(core::System& sys, std::string_view path);

}  // namespace hlvfs
