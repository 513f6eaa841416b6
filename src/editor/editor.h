#pragma once

// The full-screen text editor behind the shell's "edit [file]".

#include <string_view>

namespace core {
class System;
}

namespace editor {

// Edits the edit buffer on the 80 x 25 text screen until Quit, loading path
// first when it is not empty, and returns with the screen cleared. The
// buffer is empty again afterwards.
void EditFile(core::System& sys, std::string_view path);

}  // namespace editor
