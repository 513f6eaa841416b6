#pragma once

#include "frontend/terminal/colours.h"
#include "frontend/terminal/frame_writer.h"
#include "services/screen.h"

namespace terminal {

// Lays the text screen out at the top left of frame (already of the
// terminal's size): code page 437 glyphs, VGA colours, the cursor.
void ComposeText(const services::Screen& screen, ColourDepth depth, Frame& frame);

// What a terminal too small for the screen shows instead of a garbled one.
void ComposeTooSmall(int needed_columns, int needed_rows, Frame& frame);

}  // namespace terminal
