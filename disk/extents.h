// Extent lists: an object that lies on the disk in pieces, as runs of allocation units
// (clusters or sectors), and byte transfers over such an object through a per-run callback.
#pragma once

#include <cstdint>

// The file-system error a transfer reports when it met a hole (the range still reads as
// zeros; the code only tells the caller that some of it was not on the disk).
constexpr int32_t fseIoError = 0x8004;

// A run of Count units from Start; Start -1 is a hole that reads as zeros.
struct TExtentRun {
  int32_t Start;
  int32_t Count;
};
constexpr int32_t ExtentHole = -1;

// Runs (a sized block, nullptr while empty) holds Count runs in object order; relative unit 0
// is the first unit of the first run. The block grows 8 runs at a time.
struct TExtentList {
  TExtentRun* Runs = nullptr;
  int32_t Count = 0;
};
constexpr int32_t ExtentGrowth = 8;

// One piece of a transfer. Data moves on as bytes are transferred; Count holds the bytes
// wanted on the way in and the bytes moved on the way out.
struct TTransferBuffer {
  uint32_t Write = 0;  // 1: the bytes go from Data to the disk
  uint8_t* Data = nullptr;
  uint32_t Count = 0;
};

// Moves exactly Buffer.Count bytes from byte Offset of absolute unit Unit on, advances
// Buffer.Data past them; 0 or an error code.
using TExtentIoProc = int32_t (*)(void* Context, int32_t Unit, uint32_t Offset, TTransferBuffer& Buffer);

struct TExtentIoHandler {
  void* Context = nullptr;
  TExtentIoProc Callback = nullptr;
  uint32_t UnitSize = 0;  // bytes per unit, at least 1
};

// An empty list (no array). The old array, if any, is not freed.
void ExtentsInit(TExtentList& List);
// Frees the array and empties the list.
void ExtentsFree(TExtentList& List);
// Destination gets its own copy of Source's runs. Its old array is not freed: callers copy
// into a record that was copied field by field and still shares Source's array. False, with
// an empty Destination, when memory runs out.
bool ExtentsCopy(TExtentList& Destination, const TExtentList& Source);
// Inserts a run before Index (0..Count; Count appends). False when the index is outside or
// the array cannot grow; the list is then as it was.
bool ExtentsInsert(TExtentList& List, int32_t Index, int32_t Start, int32_t Count);
int32_t ExtentsCount(const TExtentList& List);
// The object's length in units, holes included; 64-bit, as runs of 32-bit lengths add up.
int64_t ExtentsTotal(const TExtentList& List);
// Run Index; false with Start -1 and Count 0 outside the list.
bool ExtentsGet(const TExtentList& List, int32_t Index, int32_t& Start, int32_t& Count);
// The index of the run holding relative unit Rel, with its absolute unit there (-1 in a
// hole) and the units left in the run from it on; -1 (absolute -1, left 0) outside the object.
int32_t ExtentsFind(const TExtentList& List, int64_t Rel, int32_t& Abs, int32_t& Left);
// The absolute unit of relative unit Rel; -1 in a hole or outside the object.
int32_t ExtentsToAbs(const TExtentList& List, int64_t Rel);
// The relative unit of absolute unit Abs in the first run (not a hole) holding it; -1 when
// no run holds it or for a negative unit.
int64_t ExtentsToRel(const TExtentList& List, int32_t Abs);
// Adds N units to the last run; false for an empty list, a negative N, or a run that would
// pass 7FFFFFFFh units.
bool ExtentsGrowLast(TExtentList& List, int32_t N);

// N zero bytes at Buffer.Data, which moves past them; Buffer.Count stays.
void TransferZeroFill(TTransferBuffer& Buffer, uint32_t N);

// Moves Buffer.Count bytes of the object from byte Offset of relative unit First on, one
// callback per run. Holes read as zeros and make the result fseIoError; bytes past the
// object's end read as zeros and are not counted. A callback's error becomes the result
// but does not stop the transfer; the result is the last error met (0 for none). On return
// Buffer.Count holds the bytes moved (holes included) and Buffer.Data points past them.
// A write never changes the caller's bytes: holes and the part past the end are skipped.
int32_t ExtentsTransfer(const TExtentIoHandler& Handler, const TExtentList& List, int64_t First, uint32_t Offset,
                        TTransferBuffer& Buffer);
