/*
 * Keeps a bounded list of opened volumes in the partition record, each with its own copy of the
 * file system parameters. Registering a volume finds or makes its list entry, adds a found item
 * unless the record comes from saved tables, and points the focus at both. Items borrow the
 * entry's parameter copy, so an entry's block may be freed only after the items have let go of it.
 * Sightings noted later are matched to entries by kind and parameters.
 */
#include "partitions/opened_volumes.h"

#include <cstring>

#include "fs/fat/fat_boot.h"
#include "fs/fat/fat_label.h"
#include "fs/ntfs/ntfs_boot.h"
#include "fs/ntfs/ntfs_raw.h"
#include "partitions/boot_match.h"
#include "platform/memblock.h"
#include "platform/text/format.h"

namespace {

// Missing parameters and other kinds match nothing, so registering such a volume makes a new entry
// each time.
bool SameParameters(uint8_t Kind, const void* A, const void* B) {
  if (A == nullptr || B == nullptr) return false;
  if (Kind == ovFat || Kind == ovFat32)
    return SameFatGeometry(*static_cast<const TFatGeometry*>(A), *static_cast<const TFatGeometry*>(B));
  if (Kind == ovNtfs)
    return SameNtfsBootParams(*static_cast<const TNtfsBootParams*>(A), *static_cast<const TNtfsBootParams*>(B));
  return false;
}

// Drops the last entry of a full list: no item keeps a pointer to its parameter copy.
void DropLastOpenedVolume(TPartitionInfo& Info) {
  TOpenedVolume& Last = Info.OpenedVolumes[kMaxOpenedVolumes - 1];
  for (int32_t i = 0; i < Info.ItemCount; i++)
    if (Info.Items[i].Parameters == Last.Parameters) Info.Items[i].Parameters = nullptr;
  FreeBlock(Last.Parameters);
  Info.OpenedCount = kMaxOpenedVolumes - 1;
}

// A new entry for a copy of Parameters: appended, or first in a full list. -1 when the copy
// cannot be had.
int32_t NewOpenedVolume(TPartitionInfo& Info, const void* Parameters, int32_t Size) {
  // The copy is made before the list is touched, so a failed allocation drops no entry.
  void* Copy = nullptr;
  if (Parameters != nullptr) {
    Copy = AllocBlock(Size);
    if (Copy == nullptr) return -1;
    std::memcpy(Copy, Parameters, size_t(Size));
  }
  int32_t Index = Info.OpenedCount;
  if (Info.OpenedCount >= kMaxOpenedVolumes) {
    // The last entry must be released before the shift overwrites its slot and loses the pointer.
    DropLastOpenedVolume(Info);
    // Each remaining entry moves up by one index. RegisterOpenedVolume sets FocusOpenedVolume anew
    // afterwards.
    std::memmove(Info.OpenedVolumes + 1, Info.OpenedVolumes, sizeof(TOpenedVolume) * (kMaxOpenedVolumes - 1));
    Index = 0;
  }
  Info.OpenedCount++;
  // After a shift, slot 0 still holds the values of the entry now in slot 1.
  Info.OpenedVolumes[Index] = TOpenedVolume{};
  Info.OpenedVolumes[Index].Parameters = Copy;
  return Index;
}

}  // namespace

int32_t FindOpenedVolume(const TPartitionInfo& Info, uint8_t Kind, const void* Parameters) {
  for (int32_t i = 0; i < Info.OpenedCount; i++) {
    const TOpenedVolume& V = Info.OpenedVolumes[i];
    if (V.FsKind == Kind && SameParameters(Kind, V.Parameters, Parameters)) return i;
  }
  return -1;
}

void NoteOpenedVolumeSeen(TPartitionInfo& Info, uint8_t Kind, bool IsBoot, const void* Parameters, int32_t Item) {
  const int32_t k = FindOpenedVolume(Info, Kind, Parameters);
  if (k < 0) return;
  if (IsBoot) Info.OpenedVolumes[k].BootSeen = 1;
  else Info.OpenedVolumes[k].CopySeen = 1;
  // Fills in the item for a focused volume that was registered without one; a focus item already
  // set stays.
  if (k == Info.FocusOpenedVolume && Info.FocusItem < 0) Info.FocusItem = Item;
}

// Parameters must not be null for the FAT and NTFS kinds, as they are dereferenced. Other kinds
// give an empty label.
void ReadVolumeLabel(TDisk& Disk, uint8_t Kind, const void* Parameters, char (&Label)[kPartitionLabelSize]) {
  Label[0] = 0;
  bool Read = false;
  if (Kind == ovFat || Kind == ovFat32)
    Read = ReadFatVolumeLabel(Disk, *static_cast<const TFatGeometry*>(Parameters), Label);
  else if (Kind == ovNtfs) Read = ReadNtfsVolumeLabel(Disk, *static_cast<const TNtfsBootParams*>(Parameters), Label);
  // Discards whatever a failed read may have left in the buffer.
  if (!Read) Label[0] = 0;
  Label[kPartitionLabelSize - 1] = 0;
}

void OpenedVolumeLabel(const TOpenedVolume& Volume, char (&Label)[kPartitionLabelSize]) {
  TFormatArgs Args;
  Args.AddLong(Volume.Start);
  // A start of 2048 gives "vol00000800".
  FormatText(Label, "vol%08lx", Args, kPartitionLabelSize - 1);
}

bool RegisterOpenedVolume(TDisk& Disk, TPartitionInfo& Info, uint8_t Kind, bool BootSeen, bool CopySeen, uint32_t Start,
                          uint32_t Count, const void* Parameters, int32_t Size) {
  if (Kind == 0) {
    Info.FocusItem = -1;
    Info.FocusOpenedVolume = -1;
    return false;
  }
  int32_t k = FindOpenedVolume(Info, Kind, Parameters);
  if (k < 0) k = NewOpenedVolume(Info, Parameters, Size);
  if (k < 0) return false;
  TOpenedVolume& V = Info.OpenedVolumes[k];
  // A known volume keeps its parameter copy, but its flags and range are replaced by the new ones.
  V.FsKind = Kind;
  V.BootSeen = BootSeen ? 1 : 0;
  V.CopySeen = CopySeen ? 1 : 0;
  V.Start = Start;
  V.Count = Count;
  Info.FocusItem = Info.Source == slSavedTables
                       ? -1
                       : AddFoundItem(Info, pkFound, Kind, BootSeen, CopySeen, Start, Count, V.Parameters);
  if (Info.FocusItem >= 0) {
    TPartitionItem& X = Info.Items[Info.FocusItem];
    X.Parameters = V.Parameters;
    // A label the item already has is kept.
    if (X.Label[0] == 0 && V.Parameters != nullptr) ReadVolumeLabel(Disk, Kind, V.Parameters, X.Label);
    // The name made from the start sector is for volumes where neither boot sector nor copy was
    // seen.
    if (!BootSeen && !CopySeen && X.Label[0] == 0) OpenedVolumeLabel(V, X.Label);
  }
  Info.FocusOpenedVolume = k;
  // True means the volume is in the list, even when no item was added.
  return true;
}
