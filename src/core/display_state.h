#pragma once

#include <cstdint>

namespace core {

// The display state the script machine and the loader consult; each value is
// also a system variable of the scripts.
struct DisplayState {
  std::int16_t xRes = 0;
  std::int16_t yRes = 0;
  std::int16_t cRange = 31;
  std::int16_t TXTxRes = 80;
  std::int16_t TXTyRes = 25;
  std::int16_t GFX = 0;
  std::int16_t SVGA = 0;
};

}  // namespace core
