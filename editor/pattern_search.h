// The string search of the object editor: a byte pattern of up to 64 bytes, OEM or 16-bit
// text, with or without case, anywhere or at one offset of every sector, looked for in the
// viewed object's sectors from one byte after the cursor on. The object is read in chunks of
// the disk's buffer setting with a one-sector overlap, so that a hit across a chunk boundary
// is found.
#pragma once

#include <cstdint>

#include "editor/object_ref.h"
#include "editor/sector_search.h"

constexpr int32_t kMaxPatternLength = 64;

struct TSearchParams {
  int32_t PatternLength;
  uint8_t* Pattern;       // kMaxPatternLength bytes
  int32_t CaseSensitive;  // 0: pattern and data compared upper-cased
  int32_t FixedOffset;    // the pattern is only looked for at SectorOffset of each sector
  int32_t SectorOffset;
  int32_t Utf16Text;  // the pattern is UTF-16 text
};

// The search's parameters, shared by the Search string dialog and Ctrl+G.
extern TSearchParams SearchParams;

// The index of the first occurrence of Pattern that lies wholly inside the Length bytes of
// Buffer; -1 when none.
int32_t FindPatternInBuffer(const uint8_t* Buffer, int32_t Length, const uint8_t* Pattern, int32_t PatternLength);

// Whether Params can be searched for: a pattern of 1..64 bytes (at least one 16-bit unit for
// text), and a fixed offset that leaves room for the whole pattern inside a sector of
// SectorSize bytes.
bool SearchParamsUsable(const TSearchParams& Params, uint32_t SectorSize);

// Searches Ref's allocated sectors for Params, with candidates from First (an object-relative
// sector position) on. Hit gets the first occurrence; only bytes the object's reader delivered
// are searched. Progress and Esc go through the disk's reports.
TSearchEnd SearchObjectBytes(TObjectRef& Ref, const TSearchParams& Params, TObjectPos First, TObjectPos& Hit);
// The position one byte after Cursor: where the editor's search begins, so that a hit is never
// the cursor itself.
TObjectPos PositionAfter(TObjectPos Cursor, uint32_t SectorSize);
