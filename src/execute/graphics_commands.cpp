// The graphics commands: "res" switches the screen mode, "line", "circ" and
// "pset" draw while a graphics mode is set.

#include "display/drawing.h"
#include "display/screen_modes.h"
#include "execute/commands.h"
#include "execute/values.h"

namespace execute {

namespace {

// The style texts of "line", Unquoted when they carry a double quote.
constexpr std::string_view kOutlineStyle = "b";
constexpr std::string_view kFilledStyle = "bf";

bool Drawing(const Step& step) {
  return step.sys.display.GFX == 1;
}

std::string WithoutQuotes(std::string value) {
  if (value.find('"') != std::string::npos) return Unquote(value);
  return value;
}

// A coordinate or radius: the value rounded to a 16-bit integer; one out of
// that range fails to convert and counts as 0.
int Coordinate(const Step& step, int n) {
  return services::RoundToInt16(services::Val(step.Value(n))).value_or(0);
}

// A colour: the value as a 32-bit integer, then its remainder by cRange (the
// highest colour number, so the top colour itself wraps to 0); the remainder
// keeps the value's sign, and a negative colour draws nothing.
int Colour(const Step& step, int n) {
  const auto value = services::RoundToInt32(services::Val(step.Value(n)));
  const int range = step.sys.display.cRange;
  if (!value || range == 0) return 0;
  return *value % range;
}

int LineStyle(const Step& step) {
  if (!step.Has(6)) return display::kStraightLine;
  const std::string style = WithoutQuotes(step.Value(6));
  if (style == kOutlineStyle) return display::kBoxOutline;
  if (style == kFilledStyle) return display::kFilledBox;
  return display::kStraightLine;
}

}  // namespace

void SetResolution(const Step& step) {
  display::SetScreenMode(step.sys, WithoutQuotes(step.Value(1)), step.process);
}

void Line(const Step& step) {
  if (!Drawing(step)) return;
  display::DrawLine(step.sys, Coordinate(step, 1), Coordinate(step, 2), Coordinate(step, 3),
                    Coordinate(step, 4), Colour(step, 5), LineStyle(step));
}

void Circle(const Step& step) {
  if (!Drawing(step)) return;
  display::DrawCircle(step.sys, Coordinate(step, 1), Coordinate(step, 2), Coordinate(step, 3),
                      Colour(step, 4));
}

void PointSet(const Step& step) {
  if (!Drawing(step)) return;
  display::DrawPoint(step.sys, Coordinate(step, 1), Coordinate(step, 2), Colour(step, 3));
}

}  // namespace execute
