// scanprobe's FAT scan: the candidates of the scan run to its end, one line each.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "disk/sector_io.h"
#include "partitions/partition_info.h"
#include "partitions/scan/fat_scan.h"
#include "tests/scanprobe/scanprobe.h"

namespace {

// Runs the FAT scan over a sector range to its end and prints the candidates it leaves in the scan
// state. That state hangs off the partition list, which RunFatProbe stores in the caller's Info
// even on failure, so the caller releases it. For a FAT16 candidate with a boot sector, KindOf
// reads that sector again to tell FAT12 apart.
std::string KindOf(TDisk& Disk, const TFatCandidate& C) {
  if (C.FsType == fstFat32) return "FAT32";
  if (C.FsType != fstFat16) return "-";
  if (C.BootSector >= 0) {
    std::vector<uint8_t> Boot(Disk.Geometry.BytesPerSector);
    // Byte 54 starts the type label of a FAT12 or FAT16 boot sector; a failed read falls through
    // to FAT16.
    if (ReadSectors(Disk, uint32_t(C.BootSector), 0, Boot.data(), uint32_t(Boot.size())) == deOk &&
        std::memcmp(Boot.data() + 54, "FAT12", 5) == 0)
      return "FAT12";
  }
  return "FAT16";
}

int PrintFat(TDisk& Disk, const TFatScanState& State) {
  for (int32_t i = 0; i < State.CandidateCount; i++) {
    const TFatCandidate& C = State.Candidates[i];
    char Text[kFatCandidateRowSize];
    FormatFatCandidateRow(C, i, Disk.Geometry.BytesPerSector, Text);
    size_t Length = std::strlen(Text);
    while (Length > 0 && Text[Length - 1] == ' ') Length--;
    int64_t Start = 0, Sectors = 0;
    GetFatCandidateExtent(Disk, C, Start, Sectors);
    std::printf("%s\t%lld\t%lld\t%lu\t%.*s\n", KindOf(Disk, C).c_str(), (long long)Start, (long long)Sectors,
                (unsigned long)(uint32_t(C.SectorsPerCluster) * Disk.Geometry.BytesPerSector), int(Length), Text);
  }
  return std::fflush(stdout) == 0 ? 0 : ProbeFail("cannot write the candidates");
}

}  // namespace

int RunFatProbe(TDisk& Disk, int32_t PartitionState, const TProbeRange& Range, TPartitionInfo*& Info) {
  Info = AllocPartitionInfo(Disk, PartitionState);
  if (Info == nullptr || !EnsureFatScanState(*Info) || !AllocFatScanBuffer(*Info->FatScan))
    return ProbeFail("not enough memory for the scan");
  TFatScanState& State = *Info->FatScan;
  // The loop below ends once a step leaves Buffer null, so Buffer doubles as the running flag:
  // without the allocation above, no step would run.
  SetFatScanRange(State, Range.First, Range.Last);
  while (State.Buffer != nullptr) FatScanStep(State);
  return PrintFat(Disk, State);
}
