/*
 * Matches a volume's boot sector against a table of those read through DOS, built by the first
 * lookup and kept for later ones. Count holds the table's state as well as its length, so a lookup
 * must test it before walking Entries; after a build that yields nothing, only Reset allows
 * another.
 */
#include "app/drive_letters.h"

#include <cstring>

#include "app/config.h"
#include "disk/access_methods.h"
#include "disk/disk.h"
#include "platform/dos/dos_folders.h"
#include "platform/memblock.h"

namespace {

// The OEM name and the parameter block, and the extended block's serial number and label: what
// tells one volume from another, while the boot code and the rest may differ between copies.
bool SameVolume(const uint8_t* A, const uint8_t* B) {
  return std::memcmp(A + 3, B + 3, 37) == 0 && std::memcmp(A + 67, B + 67, 23) == 0;
}

}  // namespace

void TDriveLetterLinks::BuildDosDriveTable() {
  const uint32_t Map = GetDriveMap();
  // Bit 2 of the map is drive C, so A and B are never read.
  for (int32_t Drive = 2; Drive < 26; ++Drive) {
    if ((Map >> Drive & 1) == 0 || IsExcluded(cfgExclude, diDos, Drive)) continue;
    TDeviceSpec Spec;
    if (!DescribeDevice(Spec, diDos, -1, Drive, -1, ConfiguredDiskSettings())) continue;
    // Only these two methods have a matching read call below.
    if (Spec.Method != amDosAbs && Spec.Method != amWin9xFat32) continue;
    if (!ResizeBlock(Entries, int32_t(sizeof(TEntry)) * (Count + 1))) return;
    TEntry& Entry = Entries[Count++];
    Entry.Letter = char('A' + Drive);
    // Cleared first so that a read that delivers nothing leaves zeros to compare, not leftover
    // memory.
    std::memset(Entry.Boot, 0, sizeof Entry.Boot);
    if (Spec.Method == amDosAbs) DosAbsoluteIo(xoRead, uint8_t(Drive), 512, 0, 1, Entry.Boot);
    else Win9xAbsoluteIo(xoRead, uint8_t(Drive), 512, 0, 1, Entry.Boot);
  }
}

int32_t TDriveLetterLinks::DosDriveTableState() {
  return Count == 0 ? dtNotBuilt : Count > 0 ? dtHasEntries : dtUnavailable;
}

char TDriveLetterLinks::DetectDriveLetter(TDisk&, const uint8_t* Boot, const TPartitionItem&) {
  if (Count == -1) return 0;
  if (Count == 0) {
    BuildDosDriveTable();
    if (Count == 0) {
      Count = -1;
      return 0;
    }
  }
  // Entries are in drive order, so of two drives showing the same volume the lower letter wins.
  for (int32_t I = 0; I < Count; ++I)
    if (SameVolume(Entries[I].Boot, Boot)) return Entries[I].Letter;
  return 0;
}

void TDriveLetterLinks::Reset() {
  FreeBlock(Entries);
  Count = 0;
}

TDriveLetterLinks& DriveLetterLinks() {
  static TDriveLetterLinks Links;
  return Links;
}
