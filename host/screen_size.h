#pragma once

#include <cstdint>
#include <string>

namespace host {

// The text screens of the virtual PC, decided here for the options, the terminal and the
// adapter. The whole screen has to fit the 32 KiB of text memory; the program lays out at most
// 132 columns (int 10h 0Fh reports no more), and the BIOS keeps the rows in a byte.
constexpr uint16_t kDefaultColumns = 80;
constexpr uint16_t kDefaultRows = 25;
constexpr uint16_t kMinColumns = 40;
constexpr uint16_t kMinRows = 12;
constexpr uint16_t kMaxColumns = 132;
constexpr uint16_t kMaxRows = 255;
constexpr uint32_t kMaxCells = 16384;

struct TScreenSize {
  uint16_t Columns, Rows;
};

// A size asked for (--size, size=): within every limit above.
bool ScreenSizeAllowed(uint64_t columns, uint64_t rows);
// Those limits as an error message says them: "40..132 by 12..255, at most 16384 cells".
std::string ScreenSizeLimits();

// The screen for a terminal of Columns x Rows: cut to the most columns, then to the most rows
// and cells. A terminal smaller than the least allowed size keeps its own.
TScreenSize FitScreenSize(uint16_t columns, uint16_t rows);

}  // namespace host
