#include "execute/runner.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "core/system.h"
#include "execute/decoded_window.h"
#include "execute/interpreter.h"
#include "execute/machine_state.h"
#include "ks5x/command_list.h"
#include "services/bytes.h"
#include "wrapper/xmem.h"

namespace execute {

namespace {

// The command whose fetch ends a program, as the runner looks it up.
constexpr std::string_view kEndCommand = "end";
constexpr std::string_view kEndLookupVersion = "00";
// The most operand bytes a record can carry: 255 words.
constexpr std::size_t kMaxOperandBytes = 2 * 255;

core::ProcessRecord& RecordOf(core::System& sys, int process) {
  return sys.processes[static_cast<std::size_t>(process - 1)];
}

bool IsEndKey(std::int16_t key_code) {
  return key_code == kCtrlDelKeyCode || key_code == kAltDelKeyCode;
}

// The next code byte through the window; nothing once the fetch position
// has left the code section, which ends the program.
std::optional<std::uint8_t> FetchByte(core::System& sys, core::ProcessRecord& record) {
  const std::int64_t offset = std::int64_t{record.curloc} + record.BufferLoc - 1;
  if (offset >= record.lenght || offset < 0) return std::nullopt;
  if (record.BufferLoc < 1 || record.BufferLoc > kWindowUsedUp) return std::nullopt;
  if (record.BufferLoc == kWindowUsedUp) {
    LoadCodeWindow(sys, record, record.curloc + kWindowSize);
    record.BufferLoc = 1;
  }
  const auto byte = static_cast<std::uint8_t>(record.buffer[record.BufferLoc - 1]);
  ++record.BufferLoc;
  return byte;
}

bool IsEndCommand(const core::System& sys, std::uint8_t command) {
  // Only a slot named "end" can be the lookup's answer; the name is checked
  // first so that the lookup runs once per program, not once per step.
  const auto& name = sys.commands[command].name;
  if (std::string_view(name.data(), kEndCommand.size()) != kEndCommand) return false;
  return ks5x::LookupCommand(sys.commands, kEndCommand, 0, kEndLookupVersion) == command;
}

// A number as a print item: a blank or "-", the digits, one blank.
void AppendNumberItem(std::string& out, std::int64_t value) {
  out.push_back(value < 0 ? '-' : ' ');
  char digits[24];
  const auto result = std::to_chars(digits, digits + sizeof digits, value < 0 ? -value : value);
  out.append(digits, result.ptr);
  out.push_back(' ');
}

struct TraceField {
  std::string_view label;
  std::int32_t (*value)(const core::ProcessRecord&);
};

// The numeric fields of the state trace, in the order shown, after "origin".
constexpr std::array<TraceField, TraceSnapshot::kFields> kTraceFields = {{
    {"ks5", [](const core::ProcessRecord& r) -> std::int32_t { return r.ks5; }},
    {"var", [](const core::ProcessRecord& r) -> std::int32_t { return r.var; }},
    {"jmp", [](const core::ProcessRecord& r) -> std::int32_t { return r.jmp; }},
    {"curloc", [](const core::ProcessRecord& r) -> std::int32_t { return r.curloc; }},
    {"parent", [](const core::ProcessRecord& r) -> std::int32_t { return r.parent; }},
    {"lenght", [](const core::ProcessRecord& r) -> std::int32_t { return r.lenght; }},
    {"jumpoffs", [](const core::ProcessRecord& r) -> std::int32_t { return r.jumpoffs; }},
    {"numvars", [](const core::ProcessRecord& r) -> std::int32_t { return r.numvars; }},
    {"numjmps", [](const core::ProcessRecord& r) -> std::int32_t { return r.numjmps; }},
    {"gfxpage1", [](const core::ProcessRecord& r) -> std::int32_t { return r.gfxpage1; }},
    {"gfxpage2", [](const core::ProcessRecord& r) -> std::int32_t { return r.gfxpage2; }},
    {"gfxpage3", [](const core::ProcessRecord& r) -> std::int32_t { return r.gfxpage3; }},
    {"DummyMem", [](const core::ProcessRecord& r) -> std::int32_t { return r.DummyMem; }},
    {"xRes", [](const core::ProcessRecord& r) -> std::int32_t { return r.xRes; }},
    {"yRes", [](const core::ProcessRecord& r) -> std::int32_t { return r.yRes; }},
    {"cBPP", [](const core::ProcessRecord& r) -> std::int32_t { return r.cBPP; }},
    {"GotKey", [](const core::ProcessRecord& r) -> std::int32_t { return r.GotKey; }},
    {"KeyboardOn", [](const core::ProcessRecord& r) -> std::int32_t { return r.KeyboardOn; }},
    {"CommandLine", [](const core::ProcessRecord& r) -> std::int32_t { return r.CommandLine; }},
    {"BufferLoc", [](const core::ProcessRecord& r) -> std::int32_t { return r.BufferLoc; }},
}};

// Copies what the trace shows: the fields from origin to GotKey lie
// together at the start of the record, the other three are copied singly.
void TakeSnapshot(const core::ProcessRecord& record, TraceSnapshot& snapshot) {
  static_assert(std::is_standard_layout_v<core::ProcessRecord>);
  std::memcpy(static_cast<void*>(&snapshot.record), &record,
              offsetof(core::ProcessRecord, KeyBuffer));
  snapshot.record.KeyboardOn = record.KeyboardOn;
  snapshot.record.CommandLine = record.CommandLine;
  snapshot.record.BufferLoc = record.BufferLoc;
}

void PaintTrace(services::Screen& screen, const TraceSnapshot& snapshot) {
  screen.SetForeground(kTraceColour);
  screen.Cls();
  std::string item = "origin";
  const core::ProcessRecord& record = snapshot.record;
  item.append(record.origin.data(), record.origin.size());
  screen.Print(item);
  for (std::size_t i = 0; i < kTraceFields.size(); ++i) {
    screen.NextZone();
    item.assign(kTraceFields[i].label);
    AppendNumberItem(item, kTraceFields[i].value(record));
    screen.Print(item);
  }
  screen.NewLine();
  screen.SetForeground(kTextColour);
}

// The trace painted at once, out of line: only a small screen takes it.
[[gnu::noinline]] void PaintTraceNow(services::Screen& screen, const core::ProcessRecord& record) {
  PaintTrace(screen, TraceSnapshot{record});
}

// The narrowest and shortest screen on which the trace never scrolls: two
// zones to a row at least, every item within its row, and a row for each
// item and the line end. A scroll is seen by the scroll hook at once, so on a
// smaller screen the trace is painted at once.
constexpr int kDeferColumns = 40;
constexpr int kDeferRows = static_cast<int>(TraceSnapshot::kFields) + 2;

// The trace of this step, owed to the screen: it is painted when the screen
// is next read or written, which only the trace of the next step would
// otherwise cover.
// Inlined into every step: it is taken with the trace on, on every pass.
[[gnu::always_inline]] inline void OweStateTrace(core::System& sys, MachineState& machine,
                                                 const core::ProcessRecord& record) {
  services::Screen& screen = sys.screen();
  if (screen.columns() < kDeferColumns || screen.rows() < kDeferRows) [[unlikely]] {
    PaintTraceNow(screen, record);
    return;
  }
  TakeSnapshot(record, machine.trace.snapshot);
  screen.Defer(machine.trace);
}

// Whether a block of the program lives in a swap file, whose reads and
// writes go to the host and can fail.
bool InSwapFile(const core::System& sys, std::int16_t handle) {
  if (handle < 0 || handle >= core::kXMemSlots) return false;
  const core::XMemRecord& block = sys.xmem.table[static_cast<std::size_t>(handle)];
  return block.used != 0 && block.kind != core::kKitMemory;
}

// The step of a loaded program, when its record lies whole inside the code
// window and the code section and its command is quiet (it computes only, on
// blocks in kit memory): nothing in it can fail, so the error context the
// step would set and clear again cannot be seen, and is not made. False, with
// nothing done, for any other step. The trace is owed as in every step.
[[gnu::always_inline]] inline bool QuietStep(core::System& sys, int process) {
  core::ProcessRecord& record = RecordOf(sys, process);
  const std::int32_t at = record.BufferLoc;  // 1-based: the command byte
  // The command and count bytes inside the window.
  if (at < 1 || at + 1 > kWindowSize) return false;
  const std::int64_t offset = std::int64_t{record.curloc} + at - 1;
  const auto command = static_cast<std::uint8_t>(record.buffer[static_cast<std::size_t>(at - 1)]);
  MachineState& machine = MachineOf(sys);
  const ResolvedSlot& slot = SlotOf(machine, sys, command);
  if (!slot.quiet) return false;  // "end" resolves to no handler, so is never quiet
  const std::int32_t operand_bytes =
      2 * std::int32_t{static_cast<std::uint8_t>(record.buffer[static_cast<std::size_t>(at)])};
  if (at + 1 + operand_bytes > kWindowSize) return false;
  if (offset < 0 || offset + 2 + operand_bytes > record.lenght) return false;
  if (InSwapFile(sys, record.var) || InSwapFile(sys, record.ks5)) return false;

  if (sys.host.state_trace) OweStateTrace(sys, machine, record);
  record.BufferLoc = static_cast<std::int16_t>(at + 2 + operand_bytes);
  auto& state = sys.state;
  if (!state.ErrorContext.empty()) state.ErrorContext.clear();
  if (!state.ActivityMarker.empty()) state.ActivityMarker.clear();
  // The operands are read where the window holds them: a quiet command moves
  // the window (a jump) only after it has read them all.
  const auto* operands = reinterpret_cast<const std::uint8_t*>(record.buffer.data() + at + 1);
  slot.run(Step(sys, process,
                std::span<const std::uint8_t>(operands, static_cast<std::size_t>(operand_bytes)),
                machine.programs[static_cast<std::size_t>(process - 1)]));
  return true;
}

// Decodes the record the program's next step starts at, making the
// program's decoded window first; null for a step not taken from it.
[[gnu::noinline]] DecodedRecord* Redecode(core::System& sys, MachineState& machine, int process,
                                          std::int32_t at) {
  auto& window = machine.windows[static_cast<std::size_t>(process - 1)];
  if (!window) window = std::make_unique<DecodedWindow>();
  return DecodeRecord(sys, process, *window,
                      machine.programs[static_cast<std::size_t>(process - 1)], at);
}

[[gnu::always_inline]] inline void JumpInWindow(core::System& sys, core::ProcessRecord& record,
                                                std::int32_t target) {
  // The window holding the target: floor division, for any target.
  const std::int32_t base = target & ~(kWindowSize - 1);
  if (base != record.curloc) LoadCodeWindow(sys, record, base);
  record.BufferLoc = static_cast<std::int16_t>(target - base + 1);
}

[[gnu::always_inline]] inline double Bounded(double number, const DecodedRecord& decoded) {
  if (number > decoded.upper) return decoded.upper;
  if (number < decoded.lower) return decoded.lower;
  return number;
}

// An integer-typed sum of two whole numbers, stored as its digits where the
// slot keeps its text, as the handler stores it; false, with nothing done,
// for other operands, which the handler takes.
[[gnu::always_inline]] inline bool WholeSum(core::System& sys, const core::ProcessRecord& record,
                                            ProgramCopies& copies, const DecodedRecord& decoded) {
  const double a = Bounded(decoded.a->number(), decoded);
  const double b = Bounded(decoded.b->number(), decoded);
  // Within the bounds (which a NaN is not), so the conversions are defined.
  if (!(a >= decoded.lower && a <= decoded.upper && b >= decoded.lower && b <= decoded.upper)) {
    return false;
  }
  const auto x = static_cast<std::int32_t>(a);
  const auto y = static_cast<std::int32_t>(b);
  if (x != a || y != b) return false;
  const std::int64_t sum = decoded.subtract ? std::int64_t{x} - y : std::int64_t{x} + y;
  const auto result = static_cast<std::int32_t>(std::clamp(
      sum, static_cast<std::int64_t>(decoded.lower), static_cast<std::int64_t>(decoded.upper)));
  char* digits = decoded.slot + 2;
  std::uint32_t& version = sys.xmem.versions[static_cast<std::size_t>(record.var)];
  copies.variables.version = ++version;  // the block has changed, by the copy's own hand
  CachedValue& place = *decoded.b;
  // A counter's digits, one up, mostly change in the last place alone.
  const std::string_view old = place.text();
  if (place.digits() && result == std::int64_t{y} + 1 && b == place.number() &&
      old.data() == digits && CountUpDigits(digits, old.size())) {
    place.CountedUp();
    return true;
  }
  const std::size_t length = WriteDigits(digits, result);
  services::le::PutU16(decoded.slot, static_cast<std::uint16_t>(length));
  place.ViewDigits(std::string_view(digits, length), result);
  return true;
}

// The step of a loaded program taken from its decoded window: what
// QuietStep does, for a record decoded before whose bytes, blocks and copies
// are unchanged since. False, with nothing done, for any other step.
[[gnu::always_inline]] inline bool DecodedStep(core::System& sys, int process) {
  core::ProcessRecord& record = RecordOf(sys, process);
  const std::int32_t at = record.BufferLoc;  // 1-based: the command byte
  if (at < 1 || at > kLastDecodedIndex) return false;
  MachineState& machine = MachineOf(sys);
  const auto index = static_cast<std::size_t>(process - 1);
  ProgramCopies& copies = machine.programs[index];
  DecodedWindow* window = machine.windows[index].get();
  DecodedRecord* decoded = window ? &window->records[static_cast<std::size_t>(at - 1)] : nullptr;
  if (!decoded || !Stands(sys, record, copies, *window, *decoded, at)) [[unlikely]] {
    decoded = Redecode(sys, machine, process, at);
    if (!decoded) return false;
  }
  const std::int64_t offset = std::int64_t{record.curloc} + at - 1;
  if (offset < 0 || offset + decoded->size > record.lenght) return false;

  if (sys.host.state_trace) OweStateTrace(sys, machine, record);
  record.BufferLoc = static_cast<std::int16_t>(at + decoded->size);
  auto& state = sys.state;
  if (!state.ErrorContext.empty()) state.ErrorContext.clear();
  if (!state.ActivityMarker.empty()) state.ActivityMarker.clear();
  switch (decoded->kind) {
    case DecodedKind::kJump:
      JumpInWindow(sys, record, decoded->target);
      return true;
    case DecodedKind::kCompare:
      if (!Holds(decoded->condition, Compare(*decoded->a, *decoded->b))) {
        JumpInWindow(sys, record, decoded->target);
      }
      return true;
    case DecodedKind::kWholeSum:
      if (WholeSum(sys, record, copies, *decoded)) return true;
      break;
    case DecodedKind::kHandler:
    case DecodedKind::kNone:
      break;
  }
  // The operands are read where the window holds them: a quiet command moves
  // the window (a jump) only after it has read them all.
  const auto* operands = reinterpret_cast<const std::uint8_t*>(record.buffer.data() + at + 1);
  decoded->run(
      Step(sys, process,
           std::span<const std::uint8_t>(operands, static_cast<std::size_t>(decoded->size - 2)),
           copies));
  return true;
}

}  // namespace

void TracePaint::Paint(services::Screen& screen) {
  PaintTrace(screen, snapshot);
}

void StateTrace(core::System& sys, int process) {
  TraceSnapshot snapshot;
  TakeSnapshot(RecordOf(sys, process), snapshot);
  PaintTrace(sys.screen(), snapshot);
}

// Any step, as the runner takes it: the error context first, and then
// the trace, the fetch and the command.
[[gnu::noinline]] static void FullStep(core::System& sys, int process, TracePainting painting) {
  auto& state = sys.state;
  state.ErrorContext.assign(kStepContextStart);
  if (process >= 1 && process <= core::kProcessSlots) {
    const auto& origin = RecordOf(sys, process).origin;
    state.ErrorContext.append(origin.data(), origin.size());
  }
  state.ErrorContext.append(kStepContextEnd);
  if (process < 1 || process > state.nThreads) return;

  if (IsEndKey(state.KeyCode)) {
    // Every program ends in this pass: the one that moves into this place
    // would otherwise miss its turn and run on once the key is gone.
    while (process <= state.nThreads) CallEndKS(sys, process);
    return;
  }

  if (sys.host.state_trace) {
    if (painting == TracePainting::kEveryStep) {
      StateTrace(sys, process);
    } else {
      OweStateTrace(sys, MachineOf(sys), RecordOf(sys, process));
    }
  }
  core::ProcessRecord& record = RecordOf(sys, process);
  const auto command = FetchByte(sys, record);
  if (!command || IsEndCommand(sys, *command)) return CallEndKS(sys, process);
  const auto count = FetchByte(sys, record);
  if (!count) return CallEndKS(sys, process);
  std::array<std::uint8_t, kMaxOperandBytes> operands;
  const std::size_t operand_bytes = 2 * std::size_t{*count};
  // Operands inside the window and the code section are taken at once; the
  // byte-by-byte fetch below gives the same bytes and window.
  const std::int64_t next = std::int64_t{record.curloc} + record.BufferLoc - 1;
  const bool whole = record.BufferLoc >= 1 &&
                     record.BufferLoc - 1 + std::int64_t(operand_bytes) <= kWindowSize &&
                     next >= 0 && next + std::int64_t(operand_bytes) <= record.lenght;
  if (whole) {
    std::memcpy(operands.data(), record.buffer.data() + record.BufferLoc - 1, operand_bytes);
    record.BufferLoc = static_cast<std::int16_t>(record.BufferLoc + operand_bytes);
  }
  for (std::size_t i = whole ? operand_bytes : 0; i < operand_bytes; ++i) {
    const auto byte = FetchByte(sys, record);
    if (!byte) return CallEndKS(sys, process);
    operands[i] = *byte;
  }

  state.ActivityMarker.assign(kStepMarker);
  ExecuteCommand(sys, *command, std::span<const std::uint8_t>(operands.data(), operand_bytes),
                 process);
  state.ErrorContext.clear();
  state.ActivityMarker.clear();
}

// A step not taken from the decoded window, out of line so that the
// decoded step keeps its registers.
[[gnu::noinline]] static void UndecodedStep(core::System& sys, int process) {
  const auto& state = sys.state;
  if (process >= 1 && process <= state.nThreads && !IsEndKey(state.KeyCode) &&
      QuietStep(sys, process)) {
    return;
  }
  FullStep(sys, process, TracePainting::kWhenSeen);
}

void RunKSCMD(core::System& sys, int process, TracePainting painting) {
  if (painting == TracePainting::kEveryStep) return FullStep(sys, process, painting);
  RunStep(sys, process);
}

void RunStep(core::System& sys, int process) {
  const auto& state = sys.state;
  if (process >= 1 && process <= state.nThreads && !IsEndKey(state.KeyCode) &&
      DecodedStep(sys, process)) {
    return;
  }
  UndecodedStep(sys, process);
}

void CallEndKS(core::System& sys, int process) {
  auto& state = sys.state;
  if (process < 1 || process > state.nThreads) return;
  state.ActivityMarker.assign(kEndMarker);
  state.ErrorContext.assign(kEndContext);
  --state.nThreads;
  const std::size_t q = static_cast<std::size_t>(process - 1);
  const core::ProcessRecord& record = sys.processes[q];
  for (const std::int16_t handle : {record.ks5, record.var, record.jmp, record.DummyMem,
                                    record.gfxpage1, record.gfxpage2, record.gfxpage3}) {
    wrapper::FreeXMem(sys, handle);
  }
  const auto last = static_cast<std::size_t>(state.nThreads);
  if (q < last) sys.processes[q] = sys.processes[last];
  state.ErrorContext.clear();
  state.ActivityMarker.clear();
}

}  // namespace execute
