// The Partitions dialog: the partition engine's rows of a disk as a tree, with the commands
// that change, save and restore the tables, start the lost-volume scans over a row's range and
// open the volume of a row. The full dialog is the main window's; the pick mode gives another
// dialog a sector range.
#pragma once

#include <cstdint>

#include "partitions/partition_info.h"

struct TObjectRef;

// Commands of the dialog.
constexpr uint32_t cmdPartMenu = 0x1703;
constexpr uint32_t cmdOpenPartConfig = 0x1704;
constexpr uint32_t cmdSavePartConfig = 0x00AB;
constexpr uint32_t cmdApplyPartConfig = 0x00AC;
constexpr uint32_t cmdAddPartition = 0x1705;
constexpr uint32_t cmdRemovePartition = 0x1706;
constexpr uint32_t cmdPartScanNtfs = 0x1707;
constexpr uint32_t cmdPartScanFat = 0x1708;
constexpr uint32_t cmdPartOpenVolume = 0x1709;

// Runs the dialog over Info's disk: Full for the main window's dialog (Pending: the reference
// the focus fills), FocusItem the item focused at first (-1 none). The command that ended it;
// First and Second: the boot sector for 2032h-2035h, the item for 2036h, the range (first
// sector, length) for the scans and for cmdOk; 0 otherwise. 0 when no dialog could be shown.
uint32_t ExecPartitionsDialog(TPartitionInfo* Info, bool Full, TObjectRef* Pending, int32_t FocusItem, uint32_t& First,
                              uint32_t& Second);
// The pick mode: a row's range chosen into First..Last (the item spanning them preselected);
// false when none was chosen, the values then stay.
bool PickPartitionRange(TPartitionInfo* Info, uint32_t& First, uint32_t& Last);
// Whether Open volume can open the item on a row of type RowType: a primary, logical or found
// item of a FAT, FAT32 or NTFS class whose boot sector (or copy, on that row) was not refused,
// or whose volume was opened before.
bool CanOpenPartitionRow(const TPartitionItem& Item, uint8_t RowType);
// The command that opens the item on a row of type RowType and its boot sector: the boot sector
// at its start, or its copy on a copy row or where only the copy was found (FAT32: start + 6,
// NTFS: its last sector); 0 for other classes.
uint32_t OpenCommandForRow(const TPartitionItem& Item, uint8_t RowType, uint32_t& BootSector);
// The requested level a dialog starts with: at least 1 unless saved tables are shown; the pick
// mode does not run a deep search that was asked for but not made.
void PrepareRequestedLevel(TPartitionInfo& Info, bool Full);

// The one-line description of a primary or logical item for the editor's status line: "Pri. "
// or "Log. ", the class name in seven columns and the type. Text holds 32 bytes.
void FormatPartitionEntry(const TPartitionItem& Item, char* Text);
