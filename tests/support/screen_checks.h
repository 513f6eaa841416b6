#pragma once

// Checks that read a session the way a person would: lines in the order they
// were shown, and the colour a line was printed in.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "services/screen.h"

namespace test_support {

// The lines appear in this order in shown (others may lie between).
inline void ExpectLinesInOrder(const std::vector<std::string>& shown,
                               const std::vector<std::string>& expected,
                               std::string_view context) {
  std::size_t at = 0;
  for (const auto& line : expected) {
    while (at < shown.size() && shown[at] != line) ++at;
    ASSERT_LT(at, shown.size()) << "missing, or out of order: [" << line << "]\n" << context;
    ++at;
  }
}

// The foreground colour of the screen row holding exactly this text (trailing
// blanks aside); -1 when no row holds it.
inline int ColourOfRow(const services::Screen& screen, std::string_view text) {
  for (int row = 1; row <= screen.rows(); ++row) {
    std::string shown = screen.RowText(row);
    shown.erase(shown.find_last_not_of(' ') + 1);
    if (shown == text) return screen.cell(row, 1).attr & 0x0F;
  }
  return -1;
}

}  // namespace test_support
