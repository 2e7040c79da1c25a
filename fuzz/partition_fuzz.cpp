// Fuzz target: a disk of arbitrary sectors walked by the partition engine at every search level:
// the MBR and the chain of extended tables, the gaps, the boot-sector search around every item,
// the rows in each display mode, and the sector lookups.
//
// An input is a sparse disk, so that tables can point far into it: bytes 0-3 give the disk's
// sector count, byte 4 the options below, then come records of a 4-byte sector number and the
// 512 bytes of that sector; every other sector reads as zeros.
//
// Built with libFuzzer (fuzz/run.sh), and as a replay program that runs saved inputs
// (fuzz/regressions/, the seeds) in the ordinary builds.
#include <cstdint>
#include <cstring>
#include <vector>

#include "disk/disk.h"
#include "fuzz/fuzz_disk.h"
#include "fuzz/sparse_disk.h"
#include "partitions/mbr_geometry.h"
#include "partitions/partition_info.h"
#include "partitions/partition_rows.h"
#include "partitions/partition_scan.h"
#include "partitions/partition_search.h"

namespace {

// Option bits of byte 4.
constexpr uint8_t foKeepHeads = 0x01;  // 255 heads, as a BIOS that translates gives them
constexpr uint8_t foPresent = 0x02;    // the disk comes as one with a table (BIOS and ATA disks)
constexpr uint8_t foShowTables = 0x04;
constexpr uint8_t foDetailed = 0x08;

fuzzdisk::TSparseDevice Device;
std::vector<uint8_t> Padded;

// What the engine promises of its lists, whatever the disk holds.
void CheckLists(const TPartitionInfo& Info) {
  if (Info.ItemCount < 0 || Info.ItemCount > kMaxPartitionItems) __builtin_trap();
  bool Seen[kMaxPartitionItems] = {};
  for (int32_t i = 0; i < Info.ItemCount; i++) {
    const uint8_t Item = Info.Order[i];
    if (Item >= Info.ItemCount || Seen[Item]) __builtin_trap();
    Seen[Item] = true;
  }
  if (Info.ItemCount > 0 && Info.Order[0] != 0) __builtin_trap();
  if (Info.RowCount < 0 || Info.RowCount > kMaxPartitionRows) __builtin_trap();
  for (int32_t r = 0; r < Info.RowCount; r++)
    if (Info.Rows[r].Item >= Info.ItemCount) __builtin_trap();
}

void ShowRows(TPartitionInfo& Info, uint8_t Options) {
  for (int32_t Mode = 0; Mode < 2; Mode++) {
    Info.ShowTables = (Options & foShowTables) != 0 ? 1 - Mode : Mode;
    Info.DetailedRows = (Options & foDetailed) != 0 ? 1 - Mode : Mode;
    BuildPartitionRows(Info);
    CheckLists(Info);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Bytes, size_t Size) {
  uint32_t Total = 0;
  uint8_t Options = 0;
  if (!fuzzdisk::ReadSparseInput(Bytes, Size, Padded, Device, Total, Options)) return 0;

  const int32_t State = (Options & foPresent) != 0 ? psPresent : psUnknown;
  TDisk* Disk = fuzzdisk::OpenSparseDisk(Device, Total, (Options & foKeepHeads) != 0, State);
  if (Disk == nullptr) return 0;
  TPartitionInfo* Info = AllocPartitionInfo(*Disk, State);
  if (Info != nullptr) {
    DetectMbrGeometry(*Info);
    ScanPartitions(*Info);
    CheckLists(*Info);
    for (int32_t Level = slTablesOnly; Level <= slDeepSearch; Level++) {
      SearchBootSectors(*Info, Level);
      CheckLists(*Info);
      ShowRows(*Info, Options);
    }
    // The lookups the editor makes for a sector: at each item's edges and past the disk.
    for (int32_t i = 0; i < Info->ItemCount; i++) {
      const TPartitionItem& Item = Info->Items[i];
      FindVolumeAtSector(*Info, Item.Start);
      FindItemAtSector(*Info, Item.Start + Item.SectorCount);
    }
    FindItemAtSector(*Info, Total);
  }
  CloseDisk(Disk, Info);
  return 0;
}
