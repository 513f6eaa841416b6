#include "execute/loader.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

#include "core/system.h"
#include "execute/interpreter.h"
#include "hlvfs/store.h"
#include "ks5x/packed_stream.h"
#include "ks5x/program_format.h"
#include "services/host_files.h"
#include "wrapper/xmem.h"

namespace execute {

namespace {

// The body is copied into the code block in pieces of this size.
constexpr std::size_t kPieceSize = 4096;
constexpr int kTempNameDigits = 8;
// A location entry of the jump block.
constexpr std::int32_t kLocationEntrySize = 4;

using ks5x::ProgramHeader;

std::string_view Text(const std::array<char, 2>& field) {
  return {field.data(), field.size()};
}

// The checks a program must pass before anything is allocated for it:
// magic, version, signature and the display it asks for.
bool Runnable(const core::System& sys, const ProgramHeader& header) {
  if (header.magic != ks5x::kProgramMagic) return false;
  // Byte-wise: the version texts compare as unsigned bytes.
  if (Text(header.version) > Text(sys.commands[0].version)) return false;
  if (header.signature != ks5x::kProgramSignature) return false;
  const core::DisplayState& display = sys.display;
  const std::array<std::pair<std::int16_t, std::int16_t>, 5> needs = {{
      {display.xRes, header.xRes},
      {display.yRes, header.yRes},
      {display.cRange, header.Colors},
      {display.TXTxRes, header.TXTxRes},
      {display.TXTyRes, header.TXTyRes},
  }};
  return std::all_of(needs.begin(), needs.end(),
                     [](const auto& need) { return need.first >= need.second; });
}

// The program's extra memory: no block when it asks for none, a new block,
// or nothing when the kit is off or too little memory is free.
std::optional<std::int16_t> ExtraMemory(core::System& sys, std::int32_t request) {
  if (request == 0) return core::kNoBlock;
  if (sys.state.PMode == 0) return std::nullopt;
  if (std::int64_t{request} + kMemoryReserve > wrapper::LargestFreeXMem(sys)) return std::nullopt;
  const std::int16_t handle = wrapper::AllocXMem(sys, request);
  if (handle == core::kAllBlocks) return std::nullopt;
  return handle;
}

// The longest body loaded: the most extended memory the machine can report
// (65535 KB). Real programs are far shorter (a record comes from one source
// line of at most 128 bytes, a constant is one item of such a line); a claim
// beyond it is a damaged file, refused before anything is read or made.
constexpr std::int32_t kLongestBody = 65535 * 1024;
// The most variable slots an operand word can reach: words 0 to 8192.
constexpr std::int32_t kAddressableSlots = kLastVariableWord + 1;

// The packed stream of a body of n bytes takes at most 12 bits a byte and a
// few control codes; the file is not read beyond that.
std::size_t LongestStream(std::int32_t body_length) {
  return 2 * static_cast<std::size_t>(body_length) + 4096;
}

// The fields that must agree with each other and with what a real program
// can be: a body within kLongestBody, a code section inside it, no negative
// extra memory.
bool Sound(const ProgramHeader& header) {
  if (header.body_length < 0 || header.body_length > kLongestBody) return false;
  if (header.code_length < 0 || header.code_length > header.body_length) return false;
  return header.xMem >= 0;
}

void WriteHostFile(core::System& sys, std::string_view path, std::string_view bytes) {
  auto file = sys.files().Open(path, services::OpenMode::kOutput);
  for (std::size_t at = 0; at < bytes.size(); at += kPieceSize)
    file.Write(bytes.substr(at, kPieceSize));
}

// The unpacked body of the packed stream, passing through the two work files
// as the loader always has. Unpacking stops one byte past the length the
// header gives: enough to tell a body that runs on, and a bound on what a
// damaged file can claim.
std::string UnpackBody(core::System& sys, std::string_view packed, std::int32_t body_length,
                       std::string& body_file) {
  WriteHostFile(sys, kPackedBodyFile, packed);
  do {
    body_file = std::string(kBodyFolder) + hlvfs::RandomHex(sys, kTempNameDigits) +
                std::string(kBodyExtension);
  } while (hlvfs::HostFileExists(sys, body_file));
  std::string body = ks5x::LzwUnpack(packed, static_cast<std::size_t>(body_length) + 1);
  WriteHostFile(sys, body_file, body);
  sys.files().Kill(kPackedBodyFile);
  return body;
}

void FreeBlocks(core::System& sys, std::initializer_list<std::int16_t> handles) {
  for (const std::int16_t handle : handles) {
    if (handle >= 0) wrapper::FreeXMem(sys, handle);
  }
}

}  // namespace

void LoadProgram(core::System& sys, const std::string& id) {
  auto& state = sys.state;
  if (state.nThreads < 0 || state.nThreads >= core::kProcessSlots) return;

  // Opening a missing file for binary access would make it; a missing
  // content file is simply no program.
  const std::optional<std::int32_t> file_id = hlvfs::ParseHexId(id);
  if (!file_id) return;
  const std::string path = hlvfs::ContentPathOf(*file_id);
  if (!sys.files().CanOpenForReading(path)) return;
  std::string file;
  {
    auto in = sys.files().Open(path, services::OpenMode::kBinary);
    const std::size_t length = static_cast<std::size_t>(std::max<std::int64_t>(0, in.Length()));
    file = in.Read(std::min(length, ks5x::kProgramHeaderSize));
    // A file cut inside its header is damaged, whatever its first bytes say.
    const std::optional<ProgramHeader> head = ks5x::DecodeProgramHeader(file);
    if (!head || !Runnable(sys, *head) || !Sound(*head)) return;
    file += in.Read(std::min(length - file.size(), LongestStream(head->body_length)));
  }
  const ProgramHeader header = *ks5x::DecodeProgramHeader(file);
  const auto extra = ExtraMemory(sys, header.xMem);
  if (!extra) return;

  const std::string_view packed =
      std::string_view(file).substr(std::min(file.size(), ks5x::kProgramHeaderSize));
  const std::int32_t body_length = std::max(0, header.body_length);
  std::string body_file;
  const std::string body = UnpackBody(sys, packed, body_length, body_file);
  // A stream that ends early (or runs on) is damaged: its program would run
  // on zero bytes where its code should be.
  if (header.body_length < 0 || body.size() != static_cast<std::size_t>(header.body_length)) {
    sys.files().Kill(body_file);
    FreeBlocks(sys, {*extra});
    return;
  }

  const std::int16_t code = wrapper::AllocXMem(sys, header.body_length);
  // Slots beyond what an operand word reaches would only take room.
  const std::int32_t slots = std::clamp<std::int32_t>(header.var_count, 0, kAddressableSlots);
  const std::int16_t variables = wrapper::AllocXMem(sys, slots * kVariableSlotSize);
  const std::int16_t locations = wrapper::AllocXMem(
      sys, std::max<std::int32_t>(0, header.location_count) * kLocationEntrySize);
  if (code == core::kAllBlocks || variables == core::kAllBlocks || locations == core::kAllBlocks) {
    sys.files().Kill(body_file);
    FreeBlocks(sys, {code, variables, locations, *extra});
    return;
  }
  for (std::size_t at = 0; at < body.size(); at += kPieceSize) {
    wrapper::WriteXMem(sys, code, static_cast<std::int32_t>(at),
                       std::string_view(body).substr(at, kPieceSize));
  }
  sys.files().Kill(body_file);

  core::ProcessRecord record;
  record.origin.fill(' ');
  std::copy_n(id.begin(), std::min(id.size(), record.origin.size()), record.origin.begin());
  record.ks5 = code;
  record.var = variables;
  record.jmp = locations;
  record.curloc = 0;
  record.parent = core::kNoParent;
  record.lenght = header.code_length;
  record.jumpoffs = header.body_length;
  record.numvars = header.var_count;
  record.numjmps = header.location_count;
  record.gfxpage1 = core::kNoBlock;
  record.gfxpage2 = core::kNoBlock;
  record.gfxpage3 = core::kNoBlock;
  record.DummyMem = *extra;
  record.CommandLine = core::kNoBlock;
  std::copy_n(body.begin(), std::min(body.size(), record.buffer.size()), record.buffer.begin());
  record.BufferLoc = 1;
  sys.processes[static_cast<std::size_t>(state.nThreads)] = record;
  ++state.nThreads;
}

}  // namespace execute
