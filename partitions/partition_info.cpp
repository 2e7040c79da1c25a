/*
 * Creates, empties and frees the record of a disk's partitions, and holds the small lookups and
 * initialisers that the scan, the gap analysis and the table changes share. Items are appended to
 * one array and keep their index, while a separate order array of indices gives their sequence.
 * Parents, rows and slots can therefore refer to an item by number, with -1 for none.
 */
#include "partitions/partition_info.h"

#include <cstring>

#include "partitions/partition_links.h"
#include "platform/memblock.h"

// The block comes zeroed, but 0 is a valid item index, so the fields that mean "none" are set to
// -1 by hand. Null when memory runs out.
TPartitionInfo* AllocPartitionInfo(TDisk& Disk, int32_t State) {
  auto* Info = static_cast<TPartitionInfo*>(AllocZeroBlock(int32_t(sizeof(TPartitionInfo))));
  if (Info == nullptr) return nullptr;
  Info->Disk = &Disk;
  Info->PartitionState = State;
  Info->ScannedWrites = Disk.WriteCount;
  Info->RequestedLevel = -1;
  Info->MainExtended = -1;
  Info->FocusItem = -1;
  Info->FocusOpenedVolume = -1;
  return Info;
}

void ResetPartitionInfo(TPartitionInfo& Info) {
  FreeBlock(Info.SavedTables);
  Info.SavedTableCount = 0;
  for (int32_t i = 0; i < Info.OpenedCount && i < kMaxOpenedVolumes; i++) FreeBlock(Info.OpenedVolumes[i].Parameters);
  Info.ItemCount = 0;
  Info.RowCount = 0;
  Info.OpenedCount = 0;
  Info.MainExtended = -1;
  Info.FocusItem = -1;
  Info.FocusOpenedVolume = -1;
}

void FreePartitionInfo(TPartitionInfo* Info) {
  if (Info == nullptr) return;
  // Goes before the reset, while the record still has its items and opened volumes.
  PartitionLinks().FreeScanStates(*Info);
  ResetPartitionInfo(*Info);
  ReleaseBlock(Info);
}

void CloseDisk(TDisk*& Disk, TPartitionInfo*& Info) {
  // The record points to the disk, so it goes first.
  FreePartitionInfo(Info);
  Info = nullptr;
  FreeDisk(Disk);
  Disk = nullptr;
}

bool WrittenSinceScan(const TPartitionInfo& Info) {
  return Info.Disk != nullptr && Info.Disk->WriteCount != Info.ScannedWrites;
}

bool IsTableKind(int32_t Kind) { return Kind == pkTableHolder || Kind == pkExtended; }

bool IsExtendedType(uint8_t Type) { return Type == 0x05 || Type == 0x0F; }

uint8_t PartitionTypeClass(uint8_t Type) {
  switch (Type) {
    case 0x00:
    case 0x05:
    case 0x0F: return pcNone;
    case 0x01:
    case 0x04:
    case 0x06:
    case 0x0E: return pcFat;
    case 0x0B:
    case 0x0C:
    case 0x1B:
    case 0x1C: return pcFat32;
    case 0x07:
    case 0x17: return pcNtfs;
    default: return pcOther;
  }
}

uint32_t PartitionItemVolumeSize(const TPartitionItem& Item, uint8_t RowType) {
  if (RowType == rtItem || RowType == rtEntry) return Item.SectorCount;
  // Other row types report the volume's own size, which a table does not have.
  if (IsTableKind(Item.Kind)) return 0;
  return Item.VolumeSize;
}

int32_t RowOfItem(const TPartitionInfo& Info, int32_t Item) {
  if (Item < 0) return -1;
  for (int32_t r = 0; r < Info.RowCount; r++)
    if (Info.Rows[r].Item == Item) return r;
  return -1;
}

int32_t OrderPosition(const TPartitionInfo& Info, int32_t Item) {
  for (int32_t p = 0; p < Info.ItemCount; p++)
    if (Info.Order[p] == Item) return p;
  return -1;
}

// Only the order bytes shift. With 5 items and Position 2, bytes 2..4 move to 3..5, Order[2]
// becomes 5 and 5 is returned.
int32_t InsertPartitionItem(TPartitionInfo& Info, int32_t Position) {
  const int32_t Count = Info.ItemCount;
  if (Count >= kMaxPartitionItems || Position < 0 || Position > Count) return -1;
  std::memmove(Info.Order + Position + 1, Info.Order + Position, size_t(Count - Position));
  Info.Order[Position] = uint8_t(Count);
  Info.Items[Count] = TPartitionItem{};
  Info.ItemCount = Count + 1;
  return Count;
}

void InitLooseItem(TPartitionItem& Item, int32_t Kind, uint32_t Start, uint32_t Count, int32_t Level) {
  Item.Kind = Kind;
  Item.Start = Start;
  Item.Level = Level;
  Item.Parent = -1;
  Item.TableItem = -1;
  Item.Slot = -1;
  Item.RelativeStart = Start;
  Item.SectorCount = Count;
}

void InitTableFields(TPartitionItem& Item, int32_t State) {
  // Slot 0 would otherwise name item 0.
  for (int32_t& Slot : Item.SlotItems) Slot = -1;
  Item.ErrorMask = 0;
  Item.TableErrors = 0;
  Item.TableUnreadable = 0;
  Item.TableState = State;
}
