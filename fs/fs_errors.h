// File-system error codes: what the engines return besides 0 (success).
#pragma once

#include <cstdint>

#include "disk/extents.h"  // fseIoError, which extent transfers report

constexpr int32_t fseOk = 0;
constexpr int32_t fseNoMemory = 0x8001;
constexpr int32_t fseNotSupported = 0x8003;
constexpr int32_t fseNotFound = 0x8005;      // not found, or outside the object
constexpr int32_t fseBadStructure = 0x8006;  // damaged structure
constexpr int32_t fseNoSpace = 0x8007;       // no free record or cluster
constexpr int32_t fseNoRoom = 0x8008;        // no room in the MFT record
constexpr int32_t fseExists = 0x8010;        // the name exists
constexpr int32_t fseNoEntry = 0x8011;       // no such index entry

// The English text of a code, for reports outside the screen.
const char* FsErrorText(int32_t Code);
