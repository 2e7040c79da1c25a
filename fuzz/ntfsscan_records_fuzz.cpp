// Fuzz target: the NTFS volume scan over a disk of arbitrary sectors (the input, at most 1 MiB),
// run to its end: every FILE and INDX record it meets is checked, grown into fragments and
// voted on. The record checks also run on the input's first bytes as one record.
//
// Built with libFuzzer (fuzz/run.sh), and as a replay program that runs saved inputs
// (fuzz/regressions/, the seeds) in the ordinary builds.
#include <cstdint>
#include <cstring>
#include <vector>

#include "disk/disk.h"
#include "fuzz/fuzz_disk.h"
#include "partitions/scan/ntfs_record_checks.h"
#include "partitions/scan/ntfs_scan.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Bytes, size_t Size) {
  if (Size == 0 || Size > (1u << 20)) return 0;
  std::vector<uint8_t> Record(NtfsScanRecordMax, 0);
  std::memcpy(Record.data(), Bytes, Size < Record.size() ? Size : Record.size());
  TFileRecordFacts Facts;
  (void)AnalyseFileRecord(Record.data(), 512, Facts);
  uint16_t Sequence = 0;
  (void)FirstIndexRunLcn(Record.data(), uint32_t(Size < Record.size() ? Size : Record.size()), frnIndexAlloc, Sequence);
  (void)IndxParentReference(Record.data(), uint32_t(Size < Record.size() ? Size : Record.size()), Sequence);

  fuzzdisk::DiskBytes().assign(Bytes, Bytes + Size);
  TDisk* Disk = fuzzdisk::OpenMemoryDisk();
  if (Disk == nullptr) return 0;
  TNtfsScanState State{};
  if (PrepareNtfsScan(State, *Disk)) {
    SetNtfsScanRange(State, 0, Disk->Geometry.TotalSectors - 1);
    // The pass count is bounded by the range: a step that never ends is a hang.
    int32_t Steps = 0;
    while (NtfsScanStep(State))
      if (++Steps > 1 << 20) __builtin_trap();
    if (State.CandidateCount > NtfsMaxCandidates || State.Fragments->Count > NtfsMaxFragments) __builtin_trap();
    FreeNtfsScanState(State);
  }
  FreeDisk(Disk);
  return 0;
}
