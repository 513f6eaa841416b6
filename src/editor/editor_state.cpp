/*
 * Ties the editor's line numbers to slots of the array named by sys.state.EditArrayName, passing
 * the numbers on unchanged. The name is read again at each call and no text is kept here, so reads
 * and writes go straight to the array functions.
 */
#include "editor/editor_state.h"

#include "arrays/array_runs.h"
#include "core/system.h"
#include "hlvfs/store.h"

namespace editor {

std::string GetLine(core::System& sys, std::int32_t index) {
  return arrays::ArrayGet(sys, sys.state.EditArrayName, index);
}

void PutLine(core::System& sys, std::int32_t index, std::string_view text) {
  arrays::ArrayPut(sys, sys.state.EditArrayName, index, text);
}

std::vector<std::string> GetLines(core::System& sys, std::int32_t first, std::int32_t count) {
  return arrays::ArrayGetRun(sys, sys.state.EditArrayName, first, count);
}

void PutLines(core::System& sys, std::int32_t first, const std::vector<std::string>& lines) {
  arrays::ArrayPutRun(sys, sys.state.EditArrayName, first, lines);
}

void MoveLines(core::System& sys, std::int32_t from, std::int32_t to, std::int32_t count) {
  arrays::ArrayMoveRun(sys, sys.state.EditArrayName, from, to, count);
}

bool EditBufferPresent(core::System& sys) {
  // The name is checked before a path is built from it; a wrong length or a NUL byte counts as no
  // buffer.
  const std::string& name = sys.state.EditArrayName;
  // The unset name is 8 NUL bytes, which no host file name can hold.
  if (name.size() != arrays::kArrayNameLength || name.find('\0') != std::string::npos) return false;
  return hlvfs::HostFileExists(sys, arrays::ArrayPathOf(name)) == 1;
}

}  // namespace editor
