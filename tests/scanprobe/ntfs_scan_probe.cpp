// The NTFS scan of scanprobe.
#include <cstdio>
#include <cstring>

#include "partitions/scan/ntfs_scan.h"
#include "partitions/scan/ntfs_scan_rows.h"
#include "tests/probe_support.h"
#include "tests/scanprobe/scanprobe.h"

namespace {

int PrintNtfs(const TNtfsScanState& State) {
  const uint32_t Bps = State.Disk->Geometry.BytesPerSector;
  for (int32_t i = 0; i < State.CandidateCount; i++) {
    const TNtfsCandidate& C = State.Candidates[i];
    char Text[NtfsCandidateRowSize];
    FormatNtfsCandidateRow(C, i, Bps, Text);
    size_t Length = std::strlen(Text);
    while (Length > 0 && Text[Length - 1] == ' ') Length--;
    const std::string Start = C.StartSector == -1 ? "-" : std::to_string(uint32_t(C.StartSector));
    std::printf("NTFS\t%s\t%lu\t%lu\t%.*s\n", Start.c_str(), (unsigned long)C.SectorCount,
                (unsigned long)(C.ClusterSectors * Bps), int(Length), Text);
  }
  return std::fflush(stdout) == 0 ? 0 : ProbeFail("cannot write the candidates");
}

}  // namespace

int RunNtfsProbe(TDisk& Disk, const TProbeRange& Range, const std::vector<char*>& Options) {
  if (!Options.empty()) return ProbeFail("unknown option " + std::string(Options[0]), 2);
  TNtfsScanState State;
  if (!PrepareNtfsScan(State, Disk)) return ProbeFail("not enough memory for the scan");
  SetNtfsScanRange(State, Range.First, Range.Last);
  while (NtfsScanStep(State)) {}
  const int Code = PrintNtfs(State);
  FreeNtfsScanState(State);
  return Code;
}
