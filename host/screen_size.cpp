/*
 * Checks a requested text screen size against the limits, words those limits for messages, and
 * cuts a terminal's size down to them.
 */
#include "host/screen_size.h"

#include <algorithm>

namespace host {

bool ScreenSizeAllowed(uint64_t columns, uint64_t rows) {
  return columns >= kMinColumns && columns <= kMaxColumns && rows >= kMinRows && rows <= kMaxRows &&
         columns * rows <= kMaxCells;
}

std::string ScreenSizeLimits() {
  return std::to_string(kMinColumns) + ".." + std::to_string(kMaxColumns) + " by " + std::to_string(kMinRows) + ".." +
         std::to_string(kMaxRows) + ", at most " + std::to_string(kMaxCells) + " cells";
}

TScreenSize FitScreenSize(uint16_t columns, uint16_t rows) {
  TScreenSize size = {std::min(columns, kMaxColumns), std::min(rows, kMaxRows)};
  // At 132 columns, 16384 / 132 leaves 124 rows. Testing for 0 columns keeps the division below
  // defined.
  if (size.Columns > 0 && uint32_t(size.Columns) * size.Rows > kMaxCells)
    size.Rows = uint16_t(kMaxCells / size.Columns);
  return size;
}

}  // namespace host
