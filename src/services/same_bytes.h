#pragma once

// Whether a host file already holds given bytes: a writer that would only
// give a file the bytes it has can leave it alone.

#include <string_view>

#include "services/host_files.h"

namespace services {

// True when the host file at path is a regular file holding exactly these
// bytes, no more and no fewer. Reports nothing: a file that cannot be read
// is simply not known to hold them.
[[nodiscard]] bool HoldsExactly(const HostFiles& files, std::string_view path,
                                std::string_view bytes);

}  // namespace services
