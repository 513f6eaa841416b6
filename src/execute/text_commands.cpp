// The text screen and keyboard commands: "cls", "dsp", "shw", "lct", "key".
// The four screen commands do nothing while SVGA is set.

#include <algorithm>
#include <cstdint>

#include "execute/commands.h"
#include "execute/values.h"

namespace execute {

namespace {

constexpr char kEscape = '\\';
constexpr char kLineBreak = 13;

bool ScreenBlocked(const Step& step) {
  return step.sys.display.SVGA != 0;
}

// Backslash-n becomes a line break and a doubled backslash one backslash;
// every other byte, a lone final backslash too, stays.
std::string ProcessEscapes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == kEscape && i + 1 < text.size()) {
      if (text[i + 1] == 'n') {
        out.push_back(kLineBreak);
        ++i;
        continue;
      }
      if (text[i + 1] == kEscape) {
        out.push_back(kEscape);
        ++i;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

// A position reduced into 1..size by wrapping around; nothing when the value
// is out of the 16-bit range or the screen has no such dimension.
std::optional<int> Wrapped(const std::string& value, int size) {
  const auto number = services::RoundToInt16(services::Val(value));
  if (!number || size <= 0) return std::nullopt;
  const int zero_based = (*number - 1) % size;
  return (zero_based < 0 ? zero_based + size : zero_based) + 1;
}

}  // namespace

void ClearScreen(const Step& step) {
  if (ScreenBlocked(step)) return;
  step.sys.screen().Cls();
}

void Display(const Step& step) {
  if (ScreenBlocked(step) || !step.Has(1)) return;
  step.sys.screen().Print(ProcessEscapes(step.UnquotedValue(1)));
}

void Show(const Step& step) {
  if (ScreenBlocked(step)) return;
  step.sys.screen().Print(step.Value(1), /*newline=*/true);
}

void LocateCursor(const Step& step) {
  if (ScreenBlocked(step)) return;
  const auto row = Wrapped(step.Value(1), step.sys.display.TXTyRes);
  const auto column = Wrapped(step.Value(2), step.sys.display.TXTxRes);
  if (!row || !column) return;  // the cursor stays where it was
  step.sys.screen().Locate(*row, *column);
}

void ReadKey(const Step& step) {
  core::ProcessRecord& record = step.record();
  record.KeyboardOn = 1;
  if (record.GotKey <= 0) return step.Store(1, "");
  const std::string key = core::TakeFirstKeySlot(record);
  --record.GotKey;
  step.Store(1, key);
}

}  // namespace execute
