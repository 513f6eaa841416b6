#include "editor/editor_state.h"

#include "core/system.h"
#include "hlvfs/store.h"

namespace editor {

std::string GetLine(core::System& sys, std::int32_t index) {
  return arrays::ArrayGet(sys, sys.state.EditArrayName, index);
}

void PutLine(core::System& sys, std::int32_t index, std::string_view text) {
  arrays::ArrayPut(sys, sys.state.EditArrayName, index, text);
}

bool EditBufferPresent(core::System& sys) {
  const std::string& name = sys.state.EditArrayName;
  // The unset name is 8 NUL bytes, which no host file name can hold.
  if (name.size() != arrays::kArrayNameLength || name.find('\0') != std::string::npos) return false;
  return hlvfs::HostFileExists(sys, arrays::ArrayPathOf(name)) == 1;
}

}  // namespace editor
