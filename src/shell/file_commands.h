#pragma once

#include "text/split_line.h"

namespace core {
class System;
}

namespace shell {

// cat: shows the sources, or copies them into every target after ">".
void ConcatFiles(core::System& sys, const text::TokenList& line);
// ls: lists the current directory (or the mask's) in colour, or stores the
// listing with its colour marker lines in a virtual file.
void ListDirectory(core::System& sys, const text::TokenList& line);

// The kind ls shows a file as, by the first 8 bytes of its content.
enum class FileKind { kOther = 0, kNewerProgram = 1, kProgram = 2 };
[[nodiscard]] FileKind ClassifyContent(std::string_view head, std::string_view table_version);

}  // namespace shell
