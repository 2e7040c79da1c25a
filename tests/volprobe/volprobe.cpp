// volprobe: lists a volume through its volume object's own folder walks (what the files panel
// shows, not the engine's raw walk) and gives the volume's text for a sector, so that scripts
// can compare the volume objects with the reference tools.
//
//   volprobe [HOST OPTIONS] IMAGE OFFSET ls [-d]       TYPE ID SIZE PATH, tab-separated, one line
//                                                      per file or folder, depth first
//   volprobe [HOST OPTIONS] IMAGE OFFSET describe SECTOR   the text of volume sector SECTOR
//   volprobe [HOST OPTIONS] IMAGE OFFSET recover DEST [-d] [-s] [-n NEXT] [-l LIMIT] [PATH...]
//                                                      the program's recovery into the host folder
//                                                      DEST of the root's items (-d: deleted ones
//                                                      too) or of the items at PATH; -s saves
//                                                      under numbered names, -n gives the folder
//                                                      to go on in when DEST is full, -l the
//                                                      size limit of its files (the host's
//                                                      own comes from RLIMIT_FSIZE). Its
//                                                      messages print as "message: ..." lines,
//                                                      then the summary
//   volprobe [HOST OPTIONS] IMAGE scan ls [-d]         the same listing of the NTFS volume that
//                                                      a scan of the whole image finds first
//
// The volume starts OFFSET sectors into IMAGE. TYPE is f or d, x in front for a deleted one;
// SIZE in bytes (0 for folders), PATH UTF-8 from the root with "/" between the names.
//
// FAT: -d adds the deleted entries and the found folders the volume shows. ID is the first
// cluster (where a deleted entry's data is taken to start). Each folder lists its live items,
// then its deleted ones, then its found folders, as the panel does.
//
// NTFS: ls walks the folders through their indexes; -d lists the folder tree built from every
// MFT record instead: deleted files under their parents, lost folders at the top as
// "$Folder_N_$". ID is the MFT record number.
//
// The virtual PC starts as the program's does, headless. Errors go to standard error as one
// line; the exit status is 1 for a failure of the volume, 2 for a bad command.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/screen_reports.h"
#include "disk/disk.h"
#include "disk/sector_io.h"
#include "fs/fs_errors.h"
#include "host/console/headless.h"
#include "host/cpu/exit.h"
#include "host/machine.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/realmode.h"
#include "platform/text/messages.h"
#include "tests/probe_support.h"
#include "tests/volprobe/volprobe.h"

int Fail(const char* Text, int Status) {
  std::fprintf(stderr, "volprobe: %s\n", Text);
  return Status;
}

namespace {

int Usage() {
  std::fprintf(stderr, "usage: volprobe [HOST OPTIONS] IMAGE OFFSET (ls [-d] | describe SECTOR)\n");
  return 2;
}

int Run(const std::vector<char*>& Args) {
  const size_t N = Args.size();
  if (N < 4) return Usage();
  uint32_t Offset = 0, Sector = 0;
  const bool FromScan = std::strcmp(Args[2], "scan") == 0;
  if (!FromScan && !ParseNumber(Args[2], Offset)) return Fail("OFFSET is not a sector number", 2);
  const std::string Command = Args[3];
  bool WithDeleted = false;
  if (Command == "ls" && N == 5 && std::strcmp(Args[4], "-d") == 0) WithDeleted = true;
  else if (Command == "ls" && N == 4) {
  } else if (Command == "recover" && N >= 5) {
  } else if (Command == "describe" && N == 5) {
    if (!ParseNumber(Args[4], Sector)) return Fail("SECTOR is not a sector number", 2);
  } else {
    return Usage();
  }

  // The texts are compared with the reference tools' English ones.
  Messages = MessagesEnglish;
  InitRealModeUnit();
  TDeviceSpec Spec;
  const std::string Path = DosPath(Args[1]);
  if (!DescribeImageFile(Spec, Path.c_str()))
    return Fail((std::string(Args[1]) + ": " + DosErrorText(LastDosError)).c_str(), 1);
  std::unique_ptr<TDisk, void (*)(TDisk*)> Disk(OpenDisk(Spec, TDiskSettings{}, ScreenReports()), FreeDisk);
  if (Disk == nullptr) return VolumeFail(fseNoMemory);
  if (FromScan) return Command == "ls" ? RunNtfsScanVolume(*Disk, WithDeleted) : Usage();
  uint8_t Boot[512];
  if (ReadSectors(*Disk, Offset, 0, Boot, sizeof Boot) != 0) return VolumeFail(fseIoError);
  const std::vector<char*> RecoverArgs(Args.begin() + (N >= 5 ? 4 : long(N)), Args.end());
  if (std::memcmp(Boot + 3, "NTFS    ", 8) == 0)
    return RunNtfsVolume(*Disk, Boot, Offset, Command.c_str(), WithDeleted, Sector, RecoverArgs);
  return RunFatVolume(*Disk, Boot, Offset, Command.c_str(), WithDeleted, Sector, RecoverArgs);
}

}  // namespace

int main(int argc, char** argv) {
  // No script drives the probe, so the runner goes once the machine stands.
  std::vector<char*> HostArgs = ProbeHostArgs(argc, argv);
  std::vector<char*> Args;
  std::string Error;
  if (!host::StartMachine(int(HostArgs.size()), HostArgs.data(), Args, Error)) return Fail(Error.c_str(), 2);
  host::EndOnRequestSignals();
  host::StopHeadless();
  return host::EndMachine(Run(Args));
}
