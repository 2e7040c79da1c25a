// scanprobe: the lost-volume scans of a disk image run headless to the end, so that scripts
// can compare what they find with the reference tools.
//
//   scanprobe [HOST OPTIONS] IMAGE fat [--first S --last E]
//   scanprobe [HOST OPTIONS] IMAGE ntfs [--first S --last E] [--load LOG] [--save LOG]
//
// The scan runs through the same state and steps as the scan window, over sectors S to E
// (the whole image by default). One line per candidate, tab-separated: KIND START SECTORS
// CLUSTER_BYTES TEXT.
//
// fat: KIND is FAT16 or FAT32 (FAT12 when the boot sector says so, "-" when no FAT was found),
// START and SECTORS the volume's first sector and length as its boot sector (or the backup
// found) gives them (0 and 0 without one), CLUSTER_BYTES the cluster size and TEXT the
// candidate's row as the scan window lists it (trailing blanks cut).
//
// ntfs: KIND is NTFS, START the volume's first sector ("-" when unknown),
// SECTORS the least size the MFT records show, CLUSTER_BYTES the cluster size and TEXT the
// candidate's row as the scan window lists it (trailing blanks cut). --save writes the scan's
// log at the end, --load starts from a log. Errors go to standard error as one line, exit
// status 1 (2 for a bad command line).
#include "tests/scanprobe/scanprobe.h"

#include <cstdio>
#include <cstring>

#include "app/screen_reports.h"
#include "partitions/partition_info.h"
#include "host/console/headless.h"
#include "host/cpu/exit.h"
#include "host/machine.h"
#include "platform/dos/dos_errors.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/realmode.h"
#include "platform/screen/screen.h"
#include "platform/text/messages.h"
#include "tests/probe_support.h"

int ProbeFail(const std::string& Text, int Status) {
  std::fprintf(stderr, "scanprobe: %s\n", Text.c_str());
  return Status;
}

namespace {

const char Usage[] =
    "usage: scanprobe [HOST OPTIONS] IMAGE fat [--first S --last E] | IMAGE ntfs [--first S --last E] [--load LOG] "
    "[--save LOG]";

int Run(const std::vector<char*>& Args) {
  if (Args.size() < 3) return ProbeFail(Usage, 2);
  const std::string Kind = Args[2];
  if (Kind != "ntfs" && Kind != "fat") return ProbeFail(Usage, 2);
  std::vector<char*> Options(Args.begin() + 3, Args.end());
  uint32_t First = 0, Last = 0;
  bool Ranged = false;
  if (Options.size() >= 4 && std::strcmp(Options[0], "--first") == 0) {
    if (std::strcmp(Options[2], "--last") != 0 || !ParseNumber(Options[1], First) || !ParseNumber(Options[3], Last))
      return ProbeFail(Usage, 2);
    Ranged = true;
    Options.erase(Options.begin(), Options.begin() + 4);
  }
  if (Kind == "fat" && !Options.empty()) return ProbeFail(Usage, 2);

  InitRealModeUnit();
  StartVideo();
  Messages = MessagesEnglish;
  TDeviceSpec Spec;
  if (!DescribeImageFile(Spec, DosPath(Args[1]).c_str()))
    return ProbeFail(std::string(Args[1]) + ": " + DosErrorText(LastDosError));
  TDisk* Disk = OpenDisk(Spec, TDiskSettings{}, ScreenReports());
  if (Disk == nullptr) return ProbeFail("not enough memory for the disk");
  TPartitionInfo* Info = nullptr;
  const uint32_t Total = Disk->Geometry.TotalSectors;
  if (Total == 0) {
    CloseDisk(Disk, Info);
    return ProbeFail(std::string(Args[1]) + ": the image holds no sector");
  }
  if (!Ranged) Last = Total - 1;
  if (First > Last || Last >= Total) {
    CloseDisk(Disk, Info);
    return ProbeFail("the range must lie within sectors 0 - " + std::to_string(Total - 1), 2);
  }
  const int Code = Kind == "fat" ? RunFatProbe(*Disk, Spec.PartitionState, {First, Last}, Info)
                                 : RunNtfsProbe(*Disk, {First, Last}, Ranged, Options);
  CloseDisk(Disk, Info);
  return Code;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> HostArgs = ProbeHostArgs(argc, argv);
  std::vector<char*> Args;
  std::string Error;
  if (!host::StartMachine(int(HostArgs.size()), HostArgs.data(), Args, Error)) return ProbeFail(Error);
  host::EndOnRequestSignals();
  host::StopHeadless();
  return host::EndMachine(Run(Args));
}
