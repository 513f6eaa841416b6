/*
 * Resolves slash-separated virtual paths by moving CurDir one component at a time, the directory
 * that the store's lookups match records against. A failed walk puts CurDir back, but a successful
 * one leaves it moved, so a caller that wants nothing but the answer saves and restores it, as
 * HostPathOf does.
 */
#include "hlvfs/paths.h"

#include "core/system.h"
#include "hlvfs/store.h"

namespace hlvfs {

std::string WalkPath(core::System& sys, std::string_view path) {
  const std::int32_t remembered = sys.state.CurDir;
  for (std::size_t slash = path.find('/'); slash != std::string_view::npos;
       slash = path.find('/')) {
    const std::string_view component = path.substr(0, slash);
    if (component == kRootComponent) {
      sys.state.CurDir = 0;
    } else if (component == kParentComponent) {
      ParentDir(sys);
    } else {
      const std::int32_t id = FindEntry(sys, component, kDirKind);
      if (id == 0) {
        sys.state.CurDir = remembered;
        return std::string(kDirNotFound);
      }
      sys.state.CurDir = id;
    }
    path.remove_prefix(slash + 1);
  }
  return std::string(path);
}

void ParentDir(core::System& sys) {
  if (sys.state.CurDir == 0) return;
  std::string bytes;
  {
    auto file = sys.files().Open(DescriptorPathOf(sys.state.CurDir), services::OpenMode::kInput);
    bytes = file.Read(kDescriptorHeaderSize);
  }
  const auto descriptor = DecodeDirDescriptor(bytes);
  if (!descriptor || descriptor->id != sys.state.CurDir) return;
  sys.state.CurDir = descriptor->parent;
}

std::string HostPathOf(core::System& sys, std::string_view path) {
  if (path.starts_with(kHostPrefix)) return std::string(path.substr(kHostPrefix.size()));
  const std::int32_t remembered = sys.state.CurDir;
  const std::string leaf = WalkPath(sys, path);
  // The lookup must run before CurDir is restored, as it searches the directory the walk reached.
  // A failed walk gives "DNF", which names no entry, so id becomes 0.
  const std::int32_t id = FindEntry(sys, leaf, kFileKind);
  sys.state.CurDir = remembered;
  return ContentPathOf(id);
}

}  // namespace hlvfs
