#pragma once

namespace core {
class System;
}

namespace display {

// The drawing services of the script machine and the boot screen. Coordinates
// are pixels of the current graphics mode, colours palette indices; what
// falls off the screen is clipped. While SVGA is set they do nothing, and a
// negative colour is an illegal function call that draws nothing.

// The styles of DrawLine.
enum LineStyle { kStraightLine = 0, kBoxOutline = 1, kFilledBox = 2 };

// Style 0 a straight line, 1 the outline of the box with these corners, 2 the
// filled box; any other style draws a straight line. The pattern is solid.
void DrawLine(core::System& sys, int x1, int y1, int x2, int y2, int colour, int style);
void DrawCircle(core::System& sys, int x, int y, int radius, int colour);
void DrawPoint(core::System& sys, int x, int y, int colour);
// Paints from a point outward up to the pixels of the paint colour itself.
void FloodFill(core::System& sys, int x, int y, int colour);

}  // namespace display
