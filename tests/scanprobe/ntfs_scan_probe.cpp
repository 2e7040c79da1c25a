// The NTFS scan of scanprobe.
#include <cstdio>
#include <cstring>

#include "partitions/scan/ntfs_scan.h"
#include "partitions/scan/ntfs_scan_log.h"
#include "platform/dos/dos_errors.h"
#include "platform/dos/dos_files.h"
#include "partitions/scan/ntfs_scan_rows.h"
#include "tests/probe_support.h"
#include "tests/scanprobe/scanprobe.h"

namespace {

// Runs the NTFS scan from a fresh state or a loaded log, optionally saves the log, then prints the
// candidates. RunNtfsProbe owns the state: it checks the options first, fills the state, steps
// until NtfsScanStep returns false, and frees the state whether or not the save worked.
int PrintNtfs(const TNtfsScanState& State) {
  const uint32_t Bps = State.Disk->Geometry.BytesPerSector;
  for (int32_t i = 0; i < State.CandidateCount; i++) {
    const TNtfsCandidate& C = State.Candidates[i];
    char Text[NtfsCandidateRowSize];
    FormatNtfsCandidateRow(C, i, Bps, Text);
    size_t Length = std::strlen(Text);
    while (Length > 0 && Text[Length - 1] == ' ') Length--;
    // A start of -1 means unknown; other values print as unsigned 32-bit numbers.
    const std::string Start = C.StartSector == -1 ? "-" : std::to_string(uint32_t(C.StartSector));
    std::printf("NTFS\t%s\t%lu\t%lu\t%.*s\n", Start.c_str(), (unsigned long)C.SectorCount,
                (unsigned long)(C.ClusterSectors * Bps), int(Length), Text);
  }
  return std::fflush(stdout) == 0 ? 0 : ProbeFail("cannot write the candidates");
}

}  // namespace

int RunNtfsProbe(TDisk& Disk, const TProbeRange& Range, bool Ranged, const std::vector<char*>& Options) {
  const char* Save = nullptr;
  const char* Load = nullptr;
  // Options come as name and value pairs; a missing value, an unknown name or a repeat ends here,
  // so a second --save fails at i = 2.
  for (size_t i = 0; i < Options.size(); i += 2) {
    const bool HasValue = i + 1 < Options.size();
    if (HasValue && std::strcmp(Options[i], "--save") == 0 && Save == nullptr) Save = Options[i + 1];
    else if (HasValue && std::strcmp(Options[i], "--load") == 0 && Load == nullptr) Load = Options[i + 1];
    else return ProbeFail("unknown option " + std::string(Options[i]), 2);
  }
  TNtfsScanState State{};
  if (Load != nullptr) {
    if (!LoadNtfsScanLogFile(State, Disk, DosPath(Load).c_str()))
      return ProbeFail(std::string(Load) + ": " + DosErrorText(LastDosError));
    // Without --first and --last, Range covers the whole image, and setting it would override the
    // range the load left in State.
    if (Ranged) SetNtfsScanRange(State, Range.First, Range.Last);
  } else {
    if (!PrepareNtfsScan(State, Disk)) return ProbeFail("not enough memory for the scan");
    SetNtfsScanRange(State, Range.First, Range.Last);
  }
  while (NtfsScanStep(State)) {}
  // Saving comes before printing, so a failed save prints no candidates.
  if (Save != nullptr && !SaveNtfsScanLogFile(State, DosPath(Save).c_str())) {
    FreeNtfsScanState(State);
    return ProbeFail(std::string(Save) + ": the log was not written: " + DosErrorText(LastDosError));
  }
  const int Code = PrintNtfs(State);
  FreeNtfsScanState(State);
  return Code;
}
