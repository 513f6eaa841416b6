/*
 * Builds a temporary HALVO installation, moves file contents into and out of its virtual root, and
 * takes it down again. The constructor runs the boot steps in order on one System, which the other
 * methods then share. PutFile goes through the virtual file store, while GetFile turns a path into
 * an identifier and reads the host file that holds the content. The two host file helpers need no
 * Workspace.
 */
#include "tools/ks5x/workspace.h"

#include <fstream>
#include <iterator>

#include "core/identity.h"
#include "core/util.h"
#include "display/screen_modes.h"
#include "hlvfs/directories.h"
#include "hlvfs/files.h"
#include "hlvfs/paths.h"
#include "hlvfs/store.h"
#include "ks5x/command_list.h"
#include "wrapper/xmem.h"

namespace ks5x_tool {

namespace {

// The folders and context of a boot, in the order it makes them.
constexpr std::string_view kHostFolders[] = {"ARR", "HLVFS", "TEMP"};
// Parents stand before their children because the constructor makes them in this order.
constexpr std::string_view kSystemFolders[] = {"Halvo", "Halvo/system", "Halvo/temp"};
constexpr std::string_view kSystemFolderAccess = "11010000";
constexpr std::string_view kSystemFolderFlags = "10000000";
constexpr std::string_view kAccessAfterBoot = "11000000";
constexpr std::string_view kTextMode = "QB0";

}  // namespace

services::WallTime ToolFrontend::Now() {
  return services::LocalWallTime();
}

Workspace::Workspace(services::Machine machine)
    : folder_("halvo-ks5x"), host_(frontend_, folder_.path(), machine), sys_(host_) {
  // The screen belongs to host_, which is itself built on frontend_, so the two can be joined only
  // once both exist.
  frontend_.Attach(host_.screen);
  // A program polling for keys after the last one keeps running; --max-steps
  // is what bounds it.
  frontend_.set_idle_poll_limit(0);
  // The tool writes a program's output itself: the trace would only repaint
  // the screen between its steps.
  host_.state_trace = false;

  core::SetHostIdentity(sys_.identity);
  core::SetReleaseIdentity(sys_.identity);
  auto& files = sys_.files();
  for (const std::string_view folder : kHostFolders) files.MakeFolder(folder);
  hlvfs::StoreStartHook(sys_);
  auto& state = sys_.state;
  // These values hold only while the system folders are made; the after-boot values replace them
  // before the constructor ends.
  state.NewAccess = static_cast<std::uint8_t>(core::BinToInt(kSystemFolderAccess));
  state.NewFlags = static_cast<std::uint8_t>(core::BinToInt(kSystemFolderFlags));
  state.CurUser = 0;
  hlvfs::SetCurDir(sys_, 0);
  hlvfs::SetCurDrive(sys_, 0);
  for (const std::string_view folder : kSystemFolders) hlvfs::MakeDir(sys_, folder);
  state.NewAccess = static_cast<std::uint8_t>(core::BinToInt(kAccessAfterBoot));
  state.NewFlags = 0;
  sys_.rnd.Seed(sys_.clock().Timer());
  ks5x::LoadCommandTable(sys_.commands);
  display::SetScreenMode(sys_, kTextMode, 0);
  // A start status of 0 sets PMode to 1. Any other status leaves it 0, and AllocXMem then puts its
  // blocks in swap files.
  state.PMode = wrapper::StartXMemKit(sys_) == 0 ? 1 : 0;
  state.nThreads = 0;
}

Workspace::~Workspace() {
  // Blocks are freed while the kit still runs and swap files can still be deleted. The temporary
  // folder, declared first, is destroyed last.
  wrapper::FreeXMem(sys_, core::kAllBlocks);
  wrapper::ShutdownXMemKit(sys_);
  sys_.files().CloseAll();
}

bool Workspace::PutFile(std::string_view name, std::string_view bytes) {
  hlvfs::NewFile(sys_, name);
  const auto handle = hlvfs::OpenVFile(sys_, name, hlvfs::kEmptyFirst);
  if (handle == hlvfs::kFileNotFound) return false;
  (void)hlvfs::AppendVFile(sys_, bytes, hlvfs::kNoEndCharacter, handle);
  return FileId(name) != 0;
}

std::int32_t Workspace::FileId(std::string_view name) {
  return hlvfs::FindEntry(sys_, name, hlvfs::kFileKind);
}

std::optional<std::string> Workspace::GetFile(std::string_view path) {
  // WalkPath can move the current directory, so it is put back before either return; PutFile and
  // FileId rely on it being the root.
  const std::int32_t saved = sys_.state.CurDir;
  const std::string leaf = hlvfs::WalkPath(sys_, path);
  const std::int32_t id =
      leaf == hlvfs::kDirNotFound ? 0 : hlvfs::FindEntry(sys_, leaf, hlvfs::kFileKind);
  hlvfs::SetCurDir(sys_, saved);
  if (id == 0) return std::nullopt;
  return ReadHostFile(sys_.files().Resolve(hlvfs::ContentPathOf(id)).string());
}

std::optional<std::string> ReadHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Reaching the end of the file is normal here; only a real read error discards the bytes.
  if (in.bad()) return std::nullopt;
  return bytes;
}

bool WriteHostFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffer, so a late write failure still shows in the result.
  out.close();
  return static_cast<bool>(out);
}

}  // namespace ks5x_tool
