// Fuzz target: a saved partition configuration file, loaded as the program loads one (the
// header, the size its record count needs, the check) and then walked by the partition engine
// in place of a disk's tables, at every display mode. The walk runs whether the check holds or
// not, as a file can always be made with a check that holds.
//
// Built with libFuzzer (fuzz/run.sh), and as a replay program that runs saved inputs
// (fuzz/regressions/, the seeds) in the ordinary builds.
#include <cstdint>
#include <cstring>

#include "disk/disk.h"
#include "disk/engine_reports.h"
#include "fuzz/fuzz_disk.h"
#include "partitions/partition_info.h"
#include "partitions/partition_rows.h"
#include "partitions/partition_scan.h"
#include "partitions/saved_tables.h"
#include "platform/memblock.h"

namespace {

// The disk the configuration is shown for: 128 MiB of zeros as far as the walk is concerned
// (it reads its tables from the file), one MiB of them in memory.
constexpr uint32_t kDiskBytes = 1u << 20;

void CheckLists(const TPartitionInfo& Info) {
  if (Info.ItemCount < 0 || Info.ItemCount > kMaxPartitionItems) __builtin_trap();
  if (Info.RowCount < 0 || Info.RowCount > kMaxPartitionRows) __builtin_trap();
  for (int32_t r = 0; r < Info.RowCount; r++)
    if (Info.Rows[r].Item >= Info.ItemCount) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Bytes, size_t Size) {
  if (Size < sizeof(TSavedTablesHeader) || Size > (1u << 20)) return 0;
  TSavedTablesHeader Header;
  std::memcpy(&Header, Bytes, sizeof Header);
  const uint32_t Count = SavedTableCountOf(Header, uint32_t(Size));
  if (Count == 0) return 0;
  auto* Tables = static_cast<TSavedTable*>(AllocBlock(int32_t(Count * sizeof(TSavedTable))));
  if (Tables == nullptr) return 0;
  std::memcpy(Tables, Bytes + sizeof Header, Count * sizeof(TSavedTable));
  (void)SavedTablesCheckHolds(Header, Tables, Count);

  fuzzdisk::DiskBytes().assign(kDiskBytes, 0);
  TDisk* Disk = fuzzdisk::OpenMemoryDisk();
  TPartitionInfo* Info = Disk != nullptr ? AllocPartitionInfo(*Disk, psPresent) : nullptr;
  if (Info == nullptr) {
    FreeBlock(Tables);
    CloseDisk(Disk, Info);
    return 0;
  }
  UseSavedTables(*Info, Tables, Count);
  CheckLists(*Info);
  for (int32_t Mode = 0; Mode < 4; Mode++) {
    Info->ShowTables = uint8_t(Mode & 1);
    Info->DetailedRows = Mode >> 1;
    RefreshPartitionRows(*Info);
    CheckLists(*Info);
  }
  CloseDisk(Disk, Info);
  return 0;
}
