// Fuzz target: the lost-FAT-volume scan over a disk of arbitrary sectors, run to its end: the
// folder sectors it meets place candidates, whose evaluation walks the sectors below them for
// the root area, the FAT copies and the boot sector. The input is the disk itself (up to 2 MiB).
//
// Built with libFuzzer (fuzz/run.sh), and as a replay program that runs saved inputs
// (fuzz/regressions/, the seeds) in the ordinary builds.
#include <cstdint>
#include <cstring>

#include "disk/disk.h"
#include "fuzz/fuzz_disk.h"
#include "partitions/partition_info.h"
#include "partitions/scan/fat_scan.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Bytes, size_t Size) {
  if (Size < fuzzdisk::kSectorSize || Size > (2u << 20)) return 0;
  fuzzdisk::DiskBytes().assign(Bytes, Bytes + Size);
  TDisk* Disk = fuzzdisk::OpenMemoryDisk();
  if (Disk == nullptr) return 0;
  TPartitionInfo* Info = AllocPartitionInfo(*Disk, psNone);
  if (Info != nullptr && EnsureFatScanState(*Info) && AllocFatScanBuffer(*Info->FatScan)) {
    TFatScanState& State = *Info->FatScan;
    SetFatScanRange(State, 0, Disk->Geometry.TotalSectors - 1);
    // The passes end on their own; a bound keeps a fault from hanging the run.
    for (int Steps = 0; State.Buffer != nullptr; Steps++) {
      if (Steps > 100000) __builtin_trap();
      FatScanStep(State);
    }
    if (State.CandidateCount < 0 || State.CandidateCount > kMaxFatCandidates) __builtin_trap();
    if (State.FolderCount > State.FolderCapacity) __builtin_trap();
    for (int32_t i = 0; i < State.CandidateCount; i++) {
      const TFatCandidate& C = State.Candidates[i];
      if (C.DataStart <= 2 || C.Evaluated == 0) __builtin_trap();
      char Row[kFatCandidateRowSize];
      FormatFatCandidateRow(C, i, Disk->Geometry.BytesPerSector, Row);
      if (std::strlen(Row) >= sizeof Row) __builtin_trap();
    }
  }
  CloseDisk(Disk, Info);
  return 0;
}
