/*
 * Finds which DOS drive shows a given boot sector by comparing it with sector 0 of each drive held
 * in one file-wide table. The first lookup builds the table, and later ones reuse it whatever
 * Exclude and Settings they pass. Count serves as both length and state, so a loop up to Count
 * does nothing when it is 0 or -1.
 */
#include "partitions/drive_letters.h"

#include <cstring>

#include "disk/access_methods.h"
#include "disk/disk.h"
#include "disk/disk_device.h"
#include "platform/dos/dos_folders.h"
#include "platform/memblock.h"

namespace {

constexpr uint32_t kBootBytes = 512;
constexpr int32_t kFirstDrive = 2;  // C:
constexpr int32_t kLastDrive = 25;  // Z:

struct TDosDriveEntry {
  char Letter;
  uint8_t* Boot;  // sized block of 512 bytes
};

struct TDosDriveTable {
  int32_t Count;
  TDosDriveEntry Entries[kMaxDosDrives];
};

TDosDriveTable Table;

// Sector 0 of DOS drive Drive by the absolute-sector method of its description.
bool ReadDriveBoot(const TDeviceSpec& Spec, int32_t Drive, uint8_t* Boot) {
  const uint16_t Bytes = Spec.Geometry.BytesPerSector != 0 ? Spec.Geometry.BytesPerSector : uint16_t(kBootBytes);
  if (Bytes != kBootBytes) return false;  // the block holds one 512-byte sector
  if (Spec.Method == amDosAbs) return DosAbsoluteIo(xoRead, uint8_t(Drive), Bytes, 0, 1, Boot) == 0;
  if (Spec.Method == amWin9xFat32) return Win9xAbsoluteIo(xoRead, uint8_t(Drive), Bytes, 0, 1, Boot) == 0;
  return false;
}

}  // namespace

int32_t DosDriveTableCount() { return Table.Count; }

void ResetDosDriveTable() {
  // The table owns the boot blocks, so they are freed before the assignment below clears the
  // pointers and sets Count to 0, which also lifts a -1.
  for (int32_t i = 0; i < Table.Count; i++) FreeBlock(Table.Entries[i].Boot);
  Table = TDosDriveTable{};
}

void BuildDosDriveTable(const TExcludeSets& Exclude, const TDiskSettings& Settings) {
  if (Table.Count != 0) return;
  const uint32_t Drives = GetDriveMap();
  for (int32_t Drive = kFirstDrive; Drive <= kLastDrive && Table.Count < kMaxDosDrives; Drive++) {
    // Bit 2 of the map stands for C:, bit 25 for Z:.
    if ((Drives >> Drive & 1) == 0 || IsExcluded(Exclude, diDos, Drive)) continue;
    TDeviceSpec Spec;
    if (!DescribeDevice(Spec, diDos, -1, Drive, -1, Settings)) continue;
    if (Spec.Method != amDosAbs && Spec.Method != amWin9xFat32) continue;
    auto* Boot = static_cast<uint8_t*>(AllocZeroBlock(int32_t(kBootBytes)));
    // Drives entered so far stay usable when memory runs out.
    if (Boot == nullptr) break;
    // A drive whose sector 0 cannot be read keeps the zeros, which match no volume.
    ReadDriveBoot(Spec, Drive, Boot);
    Table.Entries[Table.Count++] = {char('A' + Drive), Boot};
  }
  // -1 keeps DetectDosDriveLetter from scanning the drives again on each call.
  if (Table.Count == 0) Table.Count = -1;
}

bool SameVolumeBoot(const uint8_t* A, const uint8_t* B) {
  return std::memcmp(A + 3, B + 3, 37) == 0 && std::memcmp(A + 67, B + 67, 23) == 0;
}

char DetectDosDriveLetter(const uint8_t* Boot, const TExcludeSets& Exclude, const TDiskSettings& Settings) {
  if (Table.Count == 0) BuildDosDriveTable(Exclude, Settings);
  for (int32_t i = 0; i < Table.Count; i++)
    if (SameVolumeBoot(Table.Entries[i].Boot, Boot)) return Table.Entries[i].Letter;
  return 0;
}

int32_t TDosDriveLinks::DosDriveTableState() {
  // Asking for the state does not build the table.
  return Table.Count == 0 ? dtNotBuilt : Table.Count > 0 ? dtHasEntries : dtUnavailable;
}

char TDosDriveLinks::DetectDriveLetter(TDisk&, const uint8_t* Boot, const TPartitionItem&) {
  return DetectDosDriveLetter(Boot, Exclude, Settings);
}
