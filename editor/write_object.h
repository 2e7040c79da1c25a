// Write object: the viewed object, the selected block or a range of the open disk's sectors
// written to a file, after a dialog and a confirmation. An existing file is overwritten only
// when the user agrees, and never the image being read.
#pragma once

#include <cstdint>

#include "editor/object_ref.h"

class TDialog;
class TValueInput;
class TView;
struct TEventRecord;

// The image file the open disk was read from (a DOS path; empty for a device): a file target
// that is this image is refused. The main window sets it when it opens a disk.
extern char OpenImagePath[260];

// The write modes and the bits of the modes that may be chosen.
constexpr int32_t wmObject = 0;
constexpr int32_t wmBlock = 1;
constexpr int32_t wmSectors = 2;

// The data record of the Write object dialog.
struct TWriteObjParams {
  int32_t WriteMode;
  uint32_t FirstSector;
  uint32_t LastSector;
  uint32_t SectorCount;
  int32_t Target;  // 0 a file, 1 disk sectors
  uint32_t ModeMask;
};

TDialog* BuildWriteObjDialog(TDisk& Disk, uint32_t ModeMask);
// The first, last and count inputs of a sector range kept in step after input Changed (0, 1 or
// 2) was edited: a count sets the last sector, first and last set the count; a first beyond the
// last moves the last to it; what does not parse gives 0.
void KeepRangeInStep(TValueInput* const Inputs[3], int32_t Changed);
// The range inputs' share of a dialog's events: "Partition..." (cmdChooseRange) fills them from
// a picked partition and is handled; an edit of one keeps the three in step. True for either
// command, so that the dialog can follow with what depends on the range.
bool HandleRangeInputs(TView& Owner, TEventRecord& Event, TDisk& Disk, TValueInput* const Inputs[3]);
// The first sector and count of those inputs when both parse and the range lies on Disk; else
// the error box of the disk's sector range (owned by Owner) and false.
bool ReadRangeInputs(TView* Owner, TValueInput* const Inputs[3], const TDisk& Disk, uint32_t& First, uint32_t& Count);

// Ref: the viewed object or nullptr; BlockStart and BlockEnd: the selected block as object
// positions (unit, byte) of Ref, or disk sectors without an object; Sector: the physical sector
// under the cursor (-1 none). SourceImage: the image file the disk was opened from, or nullptr.
void WriteObjectTo(TObjectRef* Ref, TDisk& Disk, TObjectPos BlockStart, TObjectPos BlockEnd, int64_t Sector,
                   const char* SourceImage);
