#pragma once

// The code page 437 tables are the host's, shared by every front end.
#include "services/cp437.h"

namespace terminal {

using services::AppendUtf8;
using services::Cp437FromCodePoint;
using services::Cp437ToUtf8;
using services::kCp437Glyphs;

}  // namespace terminal
