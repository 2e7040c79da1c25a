// fsprobe: lists a volume's folders and writes a file's data through the file-system engines,
// so that scripts can compare the engines with the reference tools. It takes FAT and NTFS
// volumes, told apart by their boot sector.
//
//   fsprobe [HOST OPTIONS] ls IMAGE OFFSET [-d]          TYPE ID SIZE PATH, tab-separated, one line
//                                                        per file or folder, depth first as stored
//   fsprobe [HOST OPTIONS] cat IMAGE OFFSET PATH [-d]    the file's data to standard output
//   fsprobe [HOST OPTIONS] cat IMAGE OFFSET --id N [-d]
//   fsprobe [HOST OPTIONS] cat IMAGE OFFSET --id N --attr TYPE[:NAME]   (NTFS) an attribute's value
//   fsprobe [HOST OPTIONS] label IMAGE OFFSET            the volume label
//
// and, changing an NTFS volume in place:
//
//   fsprobe put IMAGE OFFSET HOSTFILE PATH   copies HOSTFILE in as PATH (a new file, or one overwritten)
//   fsprobe mkdir IMAGE OFFSET PATH          creates the folder PATH
//   fsprobe rm IMAGE OFFSET PATH             removes the file or empty folder PATH
//   fsprobe reindex IMAGE OFFSET FOLDER      rebuilds FOLDER's index from the MFT
//
// and, for the FAT engine's own checks:
//
//   fsprobe info IMAGE OFFSET            the volume's layout, one "name value" line each
//   fsprobe chain IMAGE OFFSET CLUSTER   the cluster chain from CLUSTER, one "START COUNT" run a line
//   fsprobe fat IMAGE OFFSET             the chains of the FAT, one "START COUNT NEXT" run a line
//   fsprobe map IMAGE OFFSET             every folder's runs in the folder map: PATH, then START COUNT pairs
//
// The volume starts OFFSET sectors into IMAGE. TYPE is f or d, x in front for a deleted one
// (listed with -d only); SIZE is in bytes (0 for folders); PATH is UTF-8. On FAT, ID is the
// first cluster. On NTFS, ID is the MFT record number; the lines are the folder index's
// entries in index order, a hard link a line of its own, a long name and its DOS name one line
// under the name the engine shows, named streams and a folder's entry for itself left out.
// The index walk knows no deleted entries, so -d lists the same as without it. --attr gives
// the value of the attribute of type TYPE (hex) and name NAME (none: unnamed) as it is stored,
// e.g. 80:ADS for a named data stream, A0:$I30 for a folder's index allocation.
//
// The virtual PC starts as the program's does, headless. Errors go to standard error as one
// line with the engine's error code and text, or saying that the volume is neither FAT nor
// NTFS; the exit status is 1 then, 2 for a bad command.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/screen_reports.h"
#include "disk/disk.h"
#include "disk/sector_io.h"
#include "fs/fat/fat_boot.h"
#include "fs/fs_errors.h"
#include "host/console/headless.h"
#include "host/cpu/exit.h"
#include "host/machine.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/realmode.h"
#include "platform/text/cp866.h"
#include "tests/fsprobe/probe_common.h"
#include "tests/probe_support.h"

int Usage() {
  std::fprintf(
      stderr,
      "usage: fsprobe [HOST OPTIONS] ls IMAGE OFFSET [-d] | cat IMAGE OFFSET (PATH | --id N) [-d] |\n"
      "       cat IMAGE OFFSET --id N --attr TYPE[:NAME] | label IMAGE OFFSET |\n"
      "       info IMAGE OFFSET | chain IMAGE OFFSET CLUSTER | fat IMAGE OFFSET | map IMAGE OFFSET |\n"
      "       put IMAGE OFFSET HOSTFILE PATH | mkdir IMAGE OFFSET PATH | rm IMAGE OFFSET PATH |\n"
      "       reindex IMAGE OFFSET FOLDER\n"
      "(-d lists nothing more on NTFS; --attr and the writes are NTFS only, info, chain, fat and map FAT only)\n");
  return 2;
}

int Fail(const char* Text) {
  std::fprintf(stderr, "fsprobe: %s\n", Text);
  return 2;
}

int EngineFail(int32_t Code) {
  std::fprintf(stderr, "fsprobe: %04Xh: %s\n", unsigned(Code), FsErrorText(Code));
  return 1;
}

std::string Utf8(const std::string& Oem) {
  std::string Out(Oem.size() * 3 + 1, '\0');
  Out.resize(Cp866ToUtf8(Oem.data(), Oem.size(), Out.data(), Out.size()));
  return Out;
}

namespace {

// An NTFS boot sector names its file system at +3.
bool IsNtfsBoot(const uint8_t* Boot) { return std::memcmp(Boot + 3, "NTFS    ", 8) == 0; }

// The FAT engine takes damaged boot sectors as they come, but one that places no reserved
// sectors and no table (an NTFS boot sector whose name is damaged, a zeroed sector) describes
// no FAT volume at all.
bool HasFatLayout(const uint8_t* Boot) {
  TFatGeometry Geometry;
  ParseFatBoot(0, Boot, true, Geometry);
  return Geometry.ReservedSectors > 0 && Geometry.FatCount > 0 && Geometry.SectorsPerFat > 0;
}

int NeitherFail(uint32_t Sector) {
  std::fprintf(stderr, "fsprobe: sector %lu holds neither a FAT nor an NTFS boot sector\n", (unsigned long)Sector);
  return 1;
}

int Run(const std::vector<char*>& Args) {
  const size_t N = Args.size();
  if (N < 4) return Usage();
  TProbeCommand Command;
  Command.Name = Args[1];
  Command.Image = Args[2];
  if (!ParseNumber(Args[3], Command.Offset)) return Fail("OFFSET is not a sector number");
  for (size_t i = 4; i < N; i++) {
    if (std::strcmp(Args[i], "-d") == 0) {
      Command.Deleted = true;
    } else if (std::strcmp(Args[i], "--id") == 0 && i + 1 < N) {
      if (!ParseNumber(Args[++i], Command.Number)) return Fail("--id takes a cluster or record number");
      Command.ById = true;
    } else if (std::strcmp(Args[i], "--attr") == 0 && i + 1 < N) {
      Command.Attr = Args[++i];
    } else {
      Command.Rest.push_back(Args[i]);
    }
  }
  const std::string& Name = Command.Name;
  const size_t Rest = Command.Rest.size();
  const bool NoAttr = Command.Attr == nullptr;
  const bool Known = ((Name == "ls" || Name == "info" || Name == "fat" || Name == "label" || Name == "map") &&
                      Rest == 0 && !Command.ById && NoAttr) ||
                     (Name == "cat" && Rest == (Command.ById ? 0u : 1u) && (NoAttr || Command.ById)) ||
                     (Name == "chain" && Rest == 1 && NoAttr && ParseNumber(Command.Rest[0], Command.Number)) ||
                     (Name == "put" && Rest == 2 && !Command.ById && NoAttr) ||
                     ((Name == "mkdir" || Name == "rm" || Name == "reindex") && Rest == 1 && !Command.ById && NoAttr);
  if (!Known) return Usage();

  InitRealModeUnit();
  TDeviceSpec Spec;
  const std::string Path = DosPath(Command.Image);
  if (!DescribeImageFile(Spec, Path.c_str()))
    return Fail((std::string(Command.Image) + ": " + DosErrorText(LastDosError)).c_str());
  TDisk* Disk = OpenDisk(Spec, TDiskSettings{}, ScreenReports());
  if (Disk == nullptr) return EngineFail(fseNoMemory);
  std::vector<uint8_t> Boot(512);
  int Status;
  if (ReadSectors(*Disk, Command.Offset, 0, Boot.data(), 512) != 0) Status = EngineFail(fseIoError);
  else if (IsNtfsBoot(Boot.data())) Status = RunNtfsProbe(*Disk, Boot.data(), Command);
  else if (HasFatLayout(Boot.data())) Status = RunFatProbe(*Disk, Boot.data(), Command);
  else Status = NeitherFail(Command.Offset);
  FreeDisk(Disk);
  return Status;
}

}  // namespace

int main(int argc, char** argv) {
  // No script drives the probe, so the runner goes once the machine stands.
  std::vector<char*> HostArgs = ProbeHostArgs(argc, argv);
  std::vector<char*> Args;
  std::string Error;
  if (!host::StartMachine(int(HostArgs.size()), HostArgs.data(), Args, Error)) return Fail(Error.c_str());
  // Nothing here waits at an interrupt point for a termination request, and nothing needs
  // finishing: TERM, INT and HUP end the driver wherever it is.
  host::EndOnRequestSignals();
  host::StopHeadless();
  return host::EndMachine(Run(Args));
}
