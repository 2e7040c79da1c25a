// The commands of the main window and its panes (those the editor shares are in
// editor/editor_commands.h): the main menu's items, the reports the panes
// and viewers send to the main window, and the hint contexts of the status line. Menu commands
// stay below 100h where the framework's own small numbers leave room; the rest use their ranges.
#pragma once

#include <cstdint>

#include "editor/editor_commands.h"

// Reports to the main window.
constexpr uint32_t cmdOpenListedVolume = 0x2036;
constexpr uint32_t cmdOpenMftNumber = 0x2051;
constexpr uint32_t cmdRecoverSelection = 0x3008;
constexpr uint32_t cmdCopyInReady = 0x3009;
constexpr uint32_t cmdCopyInRun = 0x300A;
constexpr uint32_t cmdCreateFolderReady = 0x300B;
constexpr uint32_t cmdCreateFolderRun = 0x300C;
constexpr uint32_t cmdRepairIndexReady = 0x300D;
constexpr uint32_t cmdRepairIndexRun = 0x300E;

// Hint contexts of the main window (GetHelpCtx) and the code of a status message on the line.
enum TMainHintContext : uint16_t {
  hcNoDisk = 411,
  hcBootSector = 412,
  hcPartitions = 413,
  hcFilesPanel = 414,
};
constexpr int32_t StatusCodeMessage = 0xFF;
