// scanprobe: the lost-volume scans of a disk image run headless to the end, so that scripts
// can compare what they find with the reference tools.
//
//   scanprobe [HOST OPTIONS] IMAGE fat [--first S --last E]
//
// The scan runs through the same state and steps as the scan window, over sectors S to E
// (the whole image by default). One line per candidate, tab-separated: KIND START SECTORS
// CLUSTER_BYTES TEXT. KIND is FAT16 or FAT32 (FAT12 when the boot sector says so, "-" when no
// FAT was found), START and SECTORS the volume's first sector and length as its boot sector
// (or the backup found) gives them (0 and 0 without one), CLUSTER_BYTES the cluster size and
// TEXT the candidate's row as the scan window lists it (trailing blanks cut). Errors go to
// standard error as one line, exit status 1 (2 for a bad command line).
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/screen_reports.h"
#include "disk/disk.h"
#include "disk/sector_io.h"
#include "host/console/headless.h"
#include "host/cpu/exit.h"
#include "host/machine.h"
#include "partitions/partition_info.h"
#include "partitions/partition_tests.h"
#include "partitions/scan/fat_scan.h"
#include "platform/dos/dos_errors.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/realmode.h"
#include "platform/screen/screen.h"
#include "platform/text/messages.h"
#include "tests/probe_support.h"

namespace {

int Fail(const std::string& Text, int Status = 1) {
  std::fprintf(stderr, "scanprobe: %s\n", Text.c_str());
  return Status;
}

std::string KindOf(TDisk& Disk, const TFatCandidate& C) {
  if (C.FsType == fstFat32) return "FAT32";
  if (C.FsType != fstFat16) return "-";
  if (C.BootSector >= 0) {
    std::vector<uint8_t> Boot(Disk.Geometry.BytesPerSector);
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
  return std::fflush(stdout) == 0 ? 0 : Fail("cannot write the candidates");
}

int Run(const std::vector<char*>& Args) {
  const char* Usage = "usage: scanprobe [HOST OPTIONS] IMAGE fat [--first S --last E]";
  if (Args.size() != 3 && Args.size() != 7) return Fail(Usage, 2);
  if (std::strcmp(Args[2], "fat") != 0) return Fail(Usage, 2);
  uint32_t First = 0, Last = 0;
  const bool Ranged = Args.size() == 7;
  if (Ranged && (std::strcmp(Args[3], "--first") != 0 || std::strcmp(Args[5], "--last") != 0 ||
                 !ParseNumber(Args[4], First) || !ParseNumber(Args[6], Last)))
    return Fail(Usage, 2);

  InitRealModeUnit();
  StartVideo();
  Messages = MessagesEnglish;
  TDeviceSpec Spec;
  if (!DescribeImageFile(Spec, DosPath(Args[1]).c_str()))
    return Fail(std::string(Args[1]) + ": " + DosErrorText(LastDosError));
  TDisk* Disk = OpenDisk(Spec, TDiskSettings{}, ScreenReports());
  if (Disk == nullptr) return Fail("not enough memory for the disk");
  TPartitionInfo* Info = nullptr;
  const uint32_t Total = Disk->Geometry.TotalSectors;
  if (Total == 0) {
    CloseDisk(Disk, Info);
    return Fail(std::string(Args[1]) + ": the image holds no sector");
  }
  if (!Ranged) Last = Total - 1;
  if (First > Last || Last >= Total) {
    CloseDisk(Disk, Info);
    return Fail("the range must lie within sectors 0 - " + std::to_string(Total - 1), 2);
  }
  Info = AllocPartitionInfo(*Disk, Spec.PartitionState);
  if (Info == nullptr || !EnsureFatScanState(*Info) || !AllocFatScanBuffer(*Info->FatScan)) {
    CloseDisk(Disk, Info);
    return Fail("not enough memory for the scan");
  }
  TFatScanState& State = *Info->FatScan;
  SetFatScanRange(State, First, Last);
  while (State.Buffer != nullptr) FatScanStep(State);
  const int Code = PrintFat(*Disk, State);
  CloseDisk(Disk, Info);
  return Code;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> HostArgs = ProbeHostArgs(argc, argv);
  std::vector<char*> Args;
  std::string Error;
  if (!host::StartMachine(int(HostArgs.size()), HostArgs.data(), Args, Error)) return Fail(Error);
  host::EndOnRequestSignals();
  host::StopHeadless();
  return host::EndMachine(Run(Args));
}
