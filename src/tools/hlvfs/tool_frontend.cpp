#include "tools/hlvfs/tool_frontend.h"

namespace hlvfs::tool {

// The time of day keeps its fractions: it seeds the identifiers, and two runs
// within one second should not walk the same sequence.
services::WallTime ToolFrontend::Now() {
  return services::LocalWallTime();
}

}  // namespace hlvfs::tool
