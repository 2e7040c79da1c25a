// The partition engine's records: one TPartitionInfo block per disk holds the partition items
// (the whole medium, table entries, gaps, found volumes, CD tracks) in creation order, their
// tree order, the display rows, the MBR entries as read, the volumes the user opened on the
// disk and the per-disk state of the lost-volume scans.
#pragma once

#include <cstdint>

#include "disk/disk.h"

// Item kinds.
constexpr int32_t pkDisk = 0;         // the whole medium without a partition table (item 0; a whole CD)
constexpr int32_t pkPrimary = 1;      // MBR entry of a data partition
constexpr int32_t pkExtended = 2;     // the main extended partition: the first MBR entry of type 05h or 0Fh
constexpr int32_t pkLogical = 3;      // data entry in the chain of the main extended partition
constexpr int32_t pkTableHolder = 4;  // its first sector holds a table: item 0 of a partitioned disk, links, ...
constexpr int32_t pkUnallocated = 5;  // a gap between partitions
constexpr int32_t pkSurplus = 6;      // the sectors behind the last whole cylinder
constexpr int32_t pkFound = 7;        // a volume no table of the walk describes
constexpr int32_t pkCdTrack = 8;      // a data track of a CD or DVD

// Partition type classes.
constexpr uint8_t pcNone = 0;  // 00h, 05h, 0Fh
constexpr uint8_t pcFat = 1;
constexpr uint8_t pcFat32 = 2;
constexpr uint8_t pcNtfs = 3;
constexpr uint8_t pcOther = 4;
constexpr uint8_t pcCdTrack = 0xFF;

// Boot and copy states.
enum TBootState : int32_t {
  bsNone = 0,      // not looked at yet
  bsMismatch = 1,  // looked at, nothing that fits
  bsFound = 2,
};

// Table states.
constexpr int32_t tsNotRead = 0;
constexpr int32_t tsUnreadable = 1;  // no 55h AAh signature, or outside the disk
constexpr int32_t tsRead = 2;

// Search levels.
constexpr int32_t slTablesOnly = 0;
constexpr int32_t slBootSectors = 1;  // boot sectors and copies of the listed partitions looked for
constexpr int32_t slDeepSearch = 2;   // also around every item and inside every gap
constexpr int32_t slSavedTables = 3;  // the tables come from a saved configuration file

// Row types.
constexpr uint8_t rtItem = 0;
constexpr uint8_t rtEntry = 1;
constexpr uint8_t rtBoot = 2;
constexpr uint8_t rtBootCopy = 3;

constexpr int32_t kMaxPartitionItems = 128;
constexpr int32_t kMaxPartitionRows = 384;
constexpr int32_t kMaxOpenedVolumes = 64;
constexpr int32_t kPartitionLabelSize = 33;

// Opened volume kinds (file-system kind of TOpenedVolume).
constexpr uint8_t ovFat = 1;  // FAT12/16
constexpr uint8_t ovFat32 = 2;
constexpr uint8_t ovNtfs = 3;

// One list entry. The table fields mean something for the table kinds (pkTableHolder,
// pkExtended, item 0 of a partitioned disk) only, the volume fields for all other kinds.
struct TPartitionItem {
  int32_t Kind;
  uint32_t Start;          // absolute first sector
  int32_t Level;           // tree depth
  int32_t Parent;          // the MBR-level item it belongs to (an MBR entry: itself); -1
  int32_t TableItem;       // the item whose table holds the entry; -1
  int32_t Slot;            // 0-3 in that table; -1
  uint8_t BootIndicator;   // entry byte 0
  uint8_t Type;            // entry byte 4
  uint32_t RelativeStart;  // the entry's start field as stored
  uint32_t SectorCount;    // the entry's count; item 0: the disk's sectors; CD track: its length
  uint8_t EntryError;      // the entry breaks a limit of its table
  uint8_t StartError;      // starts outside its container or inside the previous item
  uint8_t EndError;        // reaches beyond its container or into the next item
  // Table kinds.
  int32_t SlotItems[4];  // item made from each slot, -1
  uint8_t ErrorMask;     // bit s: start error of slot s; bit 4+s: end error of slot s
  uint8_t TableErrors;   // some entry has an error, or did not fit into the list
  uint8_t TableUnreadable;
  int32_t TableState;
  // Other kinds.
  uint8_t Class;
  uint32_t VolumeSize;  // sectors as the boot sector says; a gap: its length; 0 none
  int32_t BootState;
  int32_t CopyState;
  char Label[kPartitionLabelSize];
  char CopyLabel[kPartitionLabelSize];
  char DriveLetter;  // 'A'..'Z', 0 none
  void* Parameters;  // the parameter copy of the TOpenedVolume shown, nil
};

// One line of the Partitions list.
struct TPartitionRow {
  uint8_t RowType;
  int32_t Indent;
  uint8_t Item;
};

// A volume the user opened on this disk.
struct TOpenedVolume {
  uint8_t FsKind;    // ovFat, ovFat32, ovNtfs
  uint8_t BootSeen;  // its boot sector was seen by the last search
  uint8_t CopySeen;
  uint32_t Start;
  uint32_t Count;
  void* Parameters;  // sized block: a TFatGeometry or TNtfsBootParams copy; nil possible
};

struct TSavedTable;
struct TNtfsScanState;
struct TFatScanState;

// The partition engine's record of one disk: what sector 0 says of it, the partition items and
// rows, the opened volumes and the scan states. Made by whoever opens the disk, with the
// partition state the device description gives, and freed with the disk (CloseDisk).
struct TPartitionInfo {
  TDisk* Disk;
  TDiskGeometry MbrGeometry;  // the geometry the partition table implies (DetectMbrGeometry)
  int32_t PartitionState;     // psUnknown, psNone or psPresent
  uint32_t ScannedWrites;     // the disk's write count when the items were last scanned
  uint8_t Scanned;
  int32_t ItemCount;
  TPartitionItem Items[kMaxPartitionItems];  // creation order; an index holds until the next scan
  uint8_t Order[kMaxPartitionItems];         // tree order: each item followed by its subtree
  TPartitionRow Rows[kMaxPartitionRows];
  TPartitionItem MbrSlots[4];  // the MBR entries as read (then a copy of their items)
  int32_t MainExtended;        // item index, -1
  int32_t SavedTableCount;
  TSavedTable* SavedTables;  // sized block
  uint8_t ConfigurationSaved;
  int32_t Source;          // search level reached
  int32_t RequestedLevel;  // -1 until the first scan decides it
  uint8_t ShowTables;
  int32_t DetailedRows;
  int32_t RowCount;
  TOpenedVolume OpenedVolumes[kMaxOpenedVolumes];
  int32_t OpenedCount;
  int32_t FocusOpenedVolume;  // -1
  int32_t FocusItem;          // -1
  TNtfsScanState* NtfsScan;
  TFatScanState* FatScan;
};

// The zeroed block for Disk with the partition state State (psUnknown: decided from sector 0
// by DetectMbrGeometry), requested level -1; nullptr when memory runs out.
TPartitionInfo* AllocPartitionInfo(TDisk& Disk, int32_t State);
// Frees the saved tables and the opened volumes' parameter copies; no items, rows or opened
// volumes, no main extended item, no focus.
void ResetPartitionInfo(TPartitionInfo& Info);
// Frees the scan states, resets and frees the block. nullptr is ignored.
void FreePartitionInfo(TPartitionInfo* Info);
// Frees the disk's record Info, then the disk, and sets both to nullptr; nothing for nullptr.
void CloseDisk(TDisk*& Disk, TPartitionInfo*& Info);
// True when the disk was written since its items were last scanned.
bool WrittenSinceScan(const TPartitionInfo& Info);

bool IsTableKind(int32_t Kind);
uint8_t PartitionTypeClass(uint8_t Type);
bool IsExtendedType(uint8_t Type);
// The entry's count for rtItem and rtEntry rows, 0 for the table kinds, else the volume size.
uint32_t PartitionItemVolumeSize(const TPartitionItem& Item, uint8_t RowType);
// The first row showing Item; -1 for item -1 or when none.
int32_t RowOfItem(const TPartitionInfo& Info, int32_t Item);

// The order position of Item, -1 when it is not in the order.
int32_t OrderPosition(const TPartitionInfo& Info, int32_t Item);
// A new zeroed item placed at order Position (later positions move up); its index, or -1 when
// 128 items exist or the position lies outside the order.
int32_t InsertPartitionItem(TPartitionInfo& Info, int32_t Position);
// The fields every table kind starts with: no slot items, no errors, state State.
void InitTableFields(TPartitionItem& Item, int32_t State);
// Fills an item that no table holds (a gap, a found volume or table): its kind, extent and
// level, no parent, table or slot.
void InitLooseItem(TPartitionItem& Item, int32_t Kind, uint32_t Start, uint32_t Count, int32_t Level);
