#include "display/screen_modes.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>

#include "core/process_table.h"
#include "core/system.h"

namespace display {

namespace {

constexpr std::string_view kModePrefix = "QB";

// The number at the start of a text as VAL reads it: leading blanks skipped,
// then a sign, digits, a point and an E or D exponent, up to the first
// character that cannot belong to them; 0 when there is none.
double ValOf(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
  std::string number;
  const auto digits = [&] {
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') number.push_back(text[at++]);
  };
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) number.push_back(text[at++]);
  digits();
  if (at < text.size() && text[at] == '.') {
    number.push_back(text[at++]);
    digits();
  }
  if (at < text.size() &&
      (text[at] == 'E' || text[at] == 'e' || text[at] == 'D' || text[at] == 'd')) {
    std::string exponent = "e";
    std::size_t next = at + 1;
    if (next < text.size() && (text[next] == '+' || text[next] == '-')) exponent += text[next++];
    if (next < text.size() && text[next] >= '0' && text[next] <= '9') {
      at = next;
      number += exponent;
      digits();
    }
  }
  return std::strtod(number.c_str(), nullptr);
}

// The mode number of the text after "QB", rounded with halves to even as
// BASIC rounds; a number no integer holds can name no mode.
std::optional<int> ModeNumberOf(std::string_view rest) {
  const double rounded = std::nearbyint(ValOf(rest));
  if (!(std::fabs(rounded) <= std::numeric_limits<int>::max())) return std::nullopt;
  return static_cast<int>(rounded);
}

const ModeRow* AcceptedMode(std::optional<int> number, int program_number) {
  if (!number) return nullptr;
  for (const ModeRow& row : kModeTable) {
    if (row.number == *number && (!row.system_only || program_number == 0)) return &row;
  }
  return nullptr;
}

}  // namespace

void SetScreenMode(core::System& sys, std::string_view mode_text, int program_number) {
  if (!mode_text.starts_with(kModePrefix)) return;
  core::DisplayState& display = sys.display;
  display.SVGA = 0;
  display.TXTxRes = 0;
  const ModeRow* row =
      AcceptedMode(ModeNumberOf(mode_text.substr(kModePrefix.size())), program_number);
  if (!row) return;

  display.GFX = row->GFX;
  display.xRes = row->xRes;
  display.yRes = row->yRes;
  display.TXTxRes = row->TXTxRes;
  display.TXTyRes = row->TXTyRes;
  display.cRange = row->cRange;

  services::Screen& screen = sys.screen();
  screen.vga().SetMode(row->video);
  screen.SetTextGeometry(row->columns, row->rows);

  if (program_number >= 1 && program_number <= core::kProcessSlots) {
    StoreProgramDisplay(sys.processes[program_number - 1], display);
  }
}

void StoreProgramDisplay(core::ProcessRecord& record, const core::DisplayState& display) {
  record.xRes = display.xRes;
  record.yRes = display.yRes;
  record.cBPP = display.cRange;
}

}  // namespace display
