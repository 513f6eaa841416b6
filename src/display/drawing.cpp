/*
 * Each drawing call first passes a shared gate, then hands its coordinates unchanged to the VGA
 * object of the system's screen, and last calls Touch on that screen. A refused call returns
 * before either step, so the screen is left alone.
 */
#include "display/drawing.h"

#include <cstdint>

#include "core/errors.h"
#include "core/system.h"
#include "services/host_errors.h"

namespace display {

namespace {

// Whether a drawing may go ahead; a negative colour is reported to the
// system's error handler, which drops it inside a script command.
bool MayDraw(core::System& sys, int colour) {
  // Tested before the colour, so a negative colour raises no error while SVGA is set.
  if (sys.display.SVGA != 0) return false;
  if (colour < 0) {
    core::HandleError(sys, services::err::kIllegalFunctionCall);
    // HandleError can return, so the refusal must still reach the caller.
    return false;
  }
  return true;
}

// Keeps the low eight bits, so colours above 255 wrap: 300 becomes 44.
std::uint8_t ColourIndex(int colour) {
  return static_cast<std::uint8_t>(colour & 0xFF);
}

}  // namespace

void DrawLine(core::System& sys, int x1, int y1, int x2, int y2, int colour, int style) {
  if (!MayDraw(sys, colour)) return;
  services::Vga& vga = sys.screen().vga();
  switch (style) {
    case kBoxOutline:
      vga.Box(x1, y1, x2, y2, ColourIndex(colour));
      break;
    case kFilledBox:
      vga.FilledBox(x1, y1, x2, y2, ColourIndex(colour));
      break;
    default:
      vga.Line(x1, y1, x2, y2, ColourIndex(colour));
      break;
  }
  sys.screen().Touch();
}

void DrawCircle(core::System& sys, int x, int y, int radius, int colour) {
  if (!MayDraw(sys, colour)) return;
  sys.screen().vga().Circle(x, y, radius, ColourIndex(colour));
  sys.screen().Touch();
}

void DrawPoint(core::System& sys, int x, int y, int colour) {
  if (!MayDraw(sys, colour)) return;
  sys.screen().vga().SetPixel(x, y, ColourIndex(colour));
  sys.screen().Touch();
}

void FloodFill(core::System& sys, int x, int y, int colour) {
  if (!MayDraw(sys, colour)) return;
  // One colour serves as both paint and border.
  sys.screen().vga().FloodFill(x, y, ColourIndex(colour), ColourIndex(colour));
  sys.screen().Touch();
}

}  // namespace display
