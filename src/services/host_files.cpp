#include "services/host_files.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <exception>
#include <system_error>
#include <utility>

namespace services {

namespace fs = std::filesystem;

namespace {

// The new host file ReplaceFile writes is the old one's name, the process
// number and this.
constexpr std::string_view kNewFileSuffix = ".NEW";

}  // namespace

struct HostFile::State {
  std::FILE* file = nullptr;
  OpenMode mode = OpenMode::kInput;
  const HostFiles* owner = nullptr;
  std::string name;  // in the owner's tree
  // The length an appending file had when it was opened: a write that fails
  // takes the file back to it, so an append lands whole or not at all.
  std::int64_t length_at_open = 0;
  // C streams need a seek between a read and a write on the same file.
  enum class Last { kNone, kRead, kWrite } last = Last::kNone;

  // Bytes written so far really reach the file: the stream's buffer is
  // flushed and its error flag is clear. The errno of a failure, or 0.
  int Flush() {
    if (last != Last::kWrite) return 0;
    if (std::fflush(file) != 0 || std::ferror(file)) return errno != 0 ? errno : EIO;
    return 0;
  }

  // Gives the file up after a failed write: the stream is closed without
  // caring for its buffer, and an appending file loses what this opening
  // added. Then the failure is reported (which may unwind).
  void Abandon(int error) {
    std::fclose(file);
    file = nullptr;
    if (mode == OpenMode::kAppend) (void)owner->tree().Resize(name, length_at_open);
    owner->Fail(WriteErrorFromErrno(error));
  }

  // Flushes pending writes before the stream moves; false when they failed
  // (the file is then abandoned).
  bool Settle() {
    errno = 0;
    if (const int error = Flush(); error != 0) {
      Abandon(error);
      return false;
    }
    return true;
  }

  bool Switch(Last next) {
    if (last != next && last != Last::kNone) {
      if (!Settle()) return false;
      std::fseek(file, 0, SEEK_CUR);
    }
    last = next;
    return true;
  }

  // Closes the stream; the errno of a failed flush or close, or 0.
  int CloseStream() {
    errno = 0;
    int error = Flush();
    if (std::fclose(file) != 0 && error == 0) error = errno != 0 ? errno : EIO;
    file = nullptr;
    return error;
  }

  ~State() {
    if (file) std::fclose(file);
  }
};

namespace {

char Upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string UpperText(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), Upper);
  return out;
}

// A host path is valid when it is not empty, holds no NUL and never climbs
// out of the installation folder.
bool ValidRelative(std::string_view path) {
  if (path.empty() || path.find('\0') != std::string_view::npos) return false;
  if (path.front() == '/') return false;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    if (path.substr(start, end - start) == "..") return false;
    start = end + 1;
  }
  return true;
}

int ErrorFromErrno(int error, bool parent_exists, bool for_reading) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      if (!parent_exists) return err::kPathNotFound;
      return for_reading ? err::kFileNotFound : err::kPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case EEXIST:
    case ENOTEMPTY:
    case EBUSY:
      return err::kPathFileAccessError;
    case ENAMETOOLONG:
    case EINVAL:
      return err::kBadFileName;
    default:
      return WriteErrorFromErrno(error);
  }
}

bool MatchPart(std::string_view text, std::string_view mask) {
  std::size_t i = 0;
  for (std::size_t m = 0; m < mask.size(); ++m) {
    const char c = mask[m];
    if (c == '*') return true;
    if (c == '?') {
      if (i < text.size()) ++i;
      continue;
    }
    if (i >= text.size() || Upper(text[i]) != Upper(c)) return false;
    ++i;
  }
  return i == text.size();
}

void SplitExtension(std::string_view name, std::string_view& base, std::string_view& ext,
                    bool& has_dot) {
  const std::size_t dot = name.rfind('.');
  has_dot = dot != std::string_view::npos;
  base = has_dot ? name.substr(0, dot) : name;
  ext = has_dot ? name.substr(dot + 1) : std::string_view{};
}

// The folder a tree name is in ("" for the root), as a path's parent is:
// "A/B" is in "A", and "A/B/" (an empty last name) in "A/B".
std::string_view ParentOf(std::string_view name) {
  if (!name.empty() && name.back() == '/') return name.substr(0, name.size() - 1);
  const std::size_t slash = name.rfind('/');
  return slash == std::string_view::npos ? std::string_view{} : name.substr(0, slash);
}

std::string Join(std::string_view folder, std::string_view leaf) {
  std::string out(folder);
  if (!out.empty() && out.back() != '/') out += '/';
  out += leaf;
  return out;
}

}  // namespace

bool IsValidHostPath(std::string_view path) {
  return ValidRelative(path);
}

bool MatchesDosMask(std::string_view name, std::string_view mask) {
  std::string_view name_base, name_ext, mask_base, mask_ext;
  bool name_dot = false, mask_dot = false;
  SplitExtension(name, name_base, name_ext, name_dot);
  SplitExtension(mask, mask_base, mask_ext, mask_dot);
  // A mask without an extension part matches the whole name ("*" is every file).
  if (!mask_dot) return MatchPart(name, mask);
  return MatchPart(name_base, mask_base) && MatchPart(name_ext, mask_ext);
}

// ---------------------------------------------------------------------------
// HostFile

HostFile::HostFile(HostFile&& other) noexcept : state_(std::move(other.state_)) {}

HostFile& HostFile::operator=(HostFile&& other) {
  if (this != &other) {
    Close();
    state_ = std::move(other.state_);
  }
  return *this;
}

HostFile::~HostFile() noexcept(false) {
  // While an error unwinds the run the file is only let go: a second error
  // cannot be reported on top of the first.
  if (std::uncaught_exceptions() > 0) {
    state_.reset();
    return;
  }
  Close();
}

bool HostFile::is_open() const {
  return state_ != nullptr && state_->file != nullptr;
}

std::string HostFile::Read(std::size_t count) {
  std::string out;
  if (!is_open() || count == 0) return out;
  if (!state_->Switch(State::Last::kRead)) return out;
  out.resize(count);
  const std::size_t got = std::fread(out.data(), 1, count, state_->file);
  out.resize(got);
  return out;
}

std::string HostFile::ReadLine() {
  std::string out;
  if (!is_open()) return out;
  if (!state_->Switch(State::Last::kRead)) return out;
  std::FILE* f = state_->file;
  int c = std::fgetc(f);
  // Reading past the end gives an empty line; callers test AtEnd first.
  while (c != EOF) {
    if (c == '\n') break;
    if (c == '\r') {
      const int next = std::fgetc(f);
      if (next != '\n' && next != EOF) std::ungetc(next, f);
      break;
    }
    out.push_back(static_cast<char>(c));
    c = std::fgetc(f);
  }
  return out;
}

void HostFile::Write(std::string_view bytes) {
  if (!is_open() || bytes.empty()) return;
  if (state_->mode == OpenMode::kInput) {
    state_->owner->Fail(err::kBadFileMode);
    return;
  }
  if (!state_->Switch(State::Last::kWrite)) return;
  errno = 0;
  // fwrite mostly fills the stream's buffer; a disk that is full shows here
  // only when the buffer goes out, or later at a flush or the close.
  if (std::fwrite(bytes.data(), 1, bytes.size(), state_->file) != bytes.size()) {
    state_->Abandon(errno != 0 ? errno : EIO);
  }
}

void HostFile::WriteLine(std::string_view bytes) {
  Write(bytes);
  Write("\r\n");
}

void HostFile::Seek(std::int64_t position) {
  if (!is_open()) return;
  if (position < 1) {
    state_->owner->Fail(err::kBadRecordNumber);
    return;
  }
  if (!state_->Settle()) return;
  std::fseek(state_->file, static_cast<long>(position - 1), SEEK_SET);
  state_->last = State::Last::kNone;
}

std::int64_t HostFile::Position() const {
  if (!is_open()) return 0;
  return static_cast<std::int64_t>(std::ftell(state_->file)) + 1;
}

std::int64_t HostFile::Length() const {
  if (!is_open()) return 0;
  if (!state_->Settle()) return 0;
  std::FILE* f = state_->file;
  const long here = std::ftell(f);
  std::fseek(f, 0, SEEK_END);
  const long end = std::ftell(f);
  std::fseek(f, here, SEEK_SET);
  state_->last = State::Last::kNone;
  return end;
}

bool HostFile::AtEnd() const {
  if (!is_open()) return true;
  return Position() > Length();
}

void HostFile::Close() {
  if (!is_open()) {
    state_.reset();
    return;
  }
  const std::shared_ptr<State> state = std::move(state_);
  if (const int error = state->CloseStream(); error != 0) {
    if (state->mode == OpenMode::kAppend) {
      (void)state->owner->tree().Resize(state->name, state->length_at_open);
    }
    state->owner->Fail(WriteErrorFromErrno(error));
  }
}

// ---------------------------------------------------------------------------
// HostFiles

HostFiles::HostFiles(fs::path root, ErrorSink sink)
    : HostFiles(std::shared_ptr<HostTree>(DiskTree(std::move(root))), std::move(sink)) {}

HostFiles::HostFiles(std::shared_ptr<HostTree> tree, ErrorSink sink)
    : tree_(std::move(tree)), root_(tree_->Where({})), sink_(std::move(sink)) {}

void HostFiles::Fail(int code) const {
  if (sink_) sink_(code);
}

int HostFiles::Collect(const std::function<void()>& work) {
  int first = 0;
  ErrorSink kept = std::exchange(sink_, [&first](int code) {
    if (first == 0) first = code;
  });
  struct Restore {
    HostFiles& files;
    ErrorSink& kept;
    ~Restore() { files.sink_ = std::move(kept); }
  } restore{*this, kept};
  work();
  return first;
}

std::string HostFiles::TreeName(std::string_view path) {
  return UpperText(path);
}

fs::path HostFiles::Resolve(std::string_view path) const {
  return tree_->Where(TreeName(path));
}

HostFile HostFiles::Open(std::string_view path, OpenMode mode) {
  if (!ValidRelative(path)) {
    Fail(err::kBadFileName);
    return {};
  }
  const std::string name = TreeName(path);
  const HostEntry kind = tree_->Kind(name);
  const char* how = "rb";
  switch (mode) {
    case OpenMode::kInput:
      how = "rb";
      break;
    case OpenMode::kOutput:
      how = "wb";
      break;
    case OpenMode::kAppend:
      how = "ab";
      break;
    case OpenMode::kBinary:
      how = kind != HostEntry::kNone ? "r+b" : "w+b";
      break;
  }
  if (kind == HostEntry::kFolder) {
    Fail(err::kPathFileAccessError);
    return {};
  }
  std::FILE* file = tree_->OpenStream(name, how);
  if (!file && mode == OpenMode::kBinary && errno == EACCES) file = tree_->OpenStream(name, "rb");
  if (!file) {
    const int error = errno;
    const bool parent_exists = tree_->Kind(ParentOf(name)) == HostEntry::kFolder;
    Fail(ErrorFromErrno(error, parent_exists, mode == OpenMode::kInput));
    return {};
  }
  auto state = std::make_shared<HostFile::State>();
  state->file = file;
  state->mode = mode;
  state->owner = this;
  state->name = name;
  if (mode == OpenMode::kAppend) {
    std::fseek(file, 0, SEEK_END);
    state->length_at_open = std::ftell(file);
  }
  std::erase_if(open_, [](const auto& weak) { return weak.expired(); });
  open_.push_back(state);
  return HostFile(std::move(state));
}

bool HostFiles::ReplaceFile(std::string_view path, std::string_view bytes,
                            const std::function<void()>& undo) {
  if (!ValidRelative(path)) {
    Fail(err::kBadFileName);
    return false;
  }
  const std::string name = TreeName(path);
  // Named by the process, so that two writers never share one new file: the
  // last rename wins, and each renamed file is whole.
  const std::string fresh = name + "." + std::to_string(::getpid()) + std::string(kNewFileSuffix);
  const auto fail = [&](int code) {
    (void)tree_->Unlink(fresh);
    if (undo) undo();
    Fail(code);
    return false;
  };
  if (tree_->Kind(name) == HostEntry::kFolder) return fail(err::kPathFileAccessError);
  std::FILE* file = tree_->OpenStream(fresh, "wb");
  if (!file) {
    const int error = errno;
    const bool parent_exists = tree_->Kind(ParentOf(name)) == HostEntry::kFolder;
    return fail(ErrorFromErrno(error, parent_exists, false));
  }
  errno = 0;
  int error = 0;
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
    error = errno != 0 ? errno : EIO;
  }
  if (error == 0 && (std::fflush(file) != 0 || std::ferror(file))) error = errno != 0 ? errno : EIO;
  if (std::fclose(file) != 0 && error == 0) error = errno != 0 ? errno : EIO;
  if (error != 0) return fail(WriteErrorFromErrno(error));
  if (const int renamed = tree_->Rename(fresh, name); renamed != 0) {
    return fail(ErrorFromErrno(renamed, true, false));
  }
  return true;
}

bool HostFiles::CanOpenForReading(std::string_view path) const {
  if (!ValidRelative(path)) return false;
  const std::string name = TreeName(path);
  if (tree_->Kind(name) != HostEntry::kFile) return false;
  std::FILE* file = tree_->OpenStream(name, "rb");
  if (!file) return false;
  std::fclose(file);
  return true;
}

void HostFiles::Kill(std::string_view mask) {
  if (!ValidRelative(mask)) {
    Fail(err::kBadFileName);
    return;
  }
  const std::size_t slash = mask.rfind('/');
  const std::string folder =
      slash == std::string_view::npos ? std::string() : std::string(mask.substr(0, slash));
  const std::string_view name_mask =
      slash == std::string_view::npos ? mask : mask.substr(slash + 1);
  const std::string dir = TreeName(folder);
  if (tree_->Kind(dir) != HostEntry::kFolder) {
    Fail(err::kPathNotFound);
    return;
  }
  // A name without wildcards is deleted straight away when the disk holds
  // it under the upper-case name every file is written with: listing the
  // folder only finds names differing in case, which no writer here makes.
  if (name_mask.find_first_of("*?") == std::string_view::npos) {
    const std::string exact = Join(dir, UpperText(name_mask));
    if (tree_->Kind(exact) == HostEntry::kFile) {
      if (const int error = tree_->Unlink(exact); error != 0) {
        Fail(error == ENOENT ? err::kFileNotFound : ErrorFromErrno(error, true, false));
      }
      return;
    }
  }
  std::vector<std::string> doomed;
  for (const std::string& name : tree_->FileNames(dir)) {
    if (MatchesDosMask(name, name_mask)) doomed.push_back(Join(dir, name));
  }
  if (doomed.empty()) {
    Fail(err::kFileNotFound);
    return;
  }
  for (const std::string& file : doomed) {
    if (const int error = tree_->Unlink(file); error != 0 && error != ENOENT) {
      Fail(ErrorFromErrno(error, true, false));
      return;
    }
  }
}

bool HostFiles::RemoveIfThere(std::string_view path) const {
  if (!ValidRelative(path)) return false;
  const int error = tree_->Unlink(TreeName(path));
  return error == 0 || error == ENOENT;
}

void HostFiles::MakeFolder(std::string_view path) {
  if (!ValidRelative(path)) {
    Fail(err::kBadFileName);
    return;
  }
  const std::string name = TreeName(path);
  if (tree_->Kind(name) != HostEntry::kNone) {
    Fail(err::kPathFileAccessError);
    return;
  }
  if (tree_->Kind(ParentOf(name)) != HostEntry::kFolder) {
    Fail(err::kPathNotFound);
    return;
  }
  if (const int error = tree_->MakeFolder(name); error != 0) {
    Fail(ErrorFromErrno(error, true, false));
  }
}

void HostFiles::RemoveFolder(std::string_view path) {
  if (!ValidRelative(path)) {
    Fail(err::kBadFileName);
    return;
  }
  const std::string name = TreeName(path);
  if (tree_->Kind(name) != HostEntry::kFolder) {
    Fail(err::kPathNotFound);
    return;
  }
  if (const int error = tree_->RemoveFolder(name); error != 0) {
    Fail(ErrorFromErrno(error, true, false));
  }
}

void HostFiles::CopyFolder(std::string_view from, std::string_view to) {
  if (!ValidRelative(from) || !ValidRelative(to)) {
    Fail(err::kBadFileName);
    return;
  }
  const std::string source = TreeName(from);
  if (tree_->Kind(source) != HostEntry::kFolder) {
    Fail(err::kPathNotFound);
    return;
  }
  if (const int error = tree_->CopyFolder(source, TreeName(to)); error != 0) {
    Fail(ErrorFromErrno(error, true, false));
  }
}

bool HostFiles::FolderExists(std::string_view path) const {
  if (!ValidRelative(path)) return false;
  return tree_->Kind(TreeName(path)) == HostEntry::kFolder;
}

void HostFiles::CloseAll() {
  for (auto& weak : open_) {
    if (auto state = weak.lock()) {
      if (state->file) {
        std::fclose(state->file);
        state->file = nullptr;
      }
    }
  }
  open_.clear();
}

HostFiles::LockHold HostFiles::HoldLock(std::string_view path) {
  const std::string name = TreeName(path);
  std::erase_if(locks_, [](const auto& entry) { return entry.second.expired(); });
  for (const auto& [file, weak] : locks_) {
    if (file == name) {
      if (auto held = weak.lock()) return held;
    }
  }
  // flock locks belong to an open file, not to the process: a second
  // opening here would wait for the first for ever, so a nested hold shares
  // it instead.
  auto held = std::make_shared<const HostLock>(tree_->Lock(name));
  locks_.emplace_back(name, held);
  return held;
}

}  // namespace services
