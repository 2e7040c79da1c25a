// diskprobe: describes a device or an image, reads or writes a range of its sectors, through
// the disk object and the sector cache, so that scripts can compare the disk layer with dd and
// cmp; and lists the devices the machine has.
//
//   diskprobe [HOST OPTIONS] describe DEVICE            sectors, sector-size, geometry, size
//   diskprobe [HOST OPTIONS] read DEVICE FIRST COUNT    the sectors' bytes to standard output
//   diskprobe [HOST OPTIONS] write DEVICE FIRST < DATA  whole sectors from standard input
//   diskprobe [HOST OPTIONS] enum                       SPEC, SECTORS, SECTOR_BYTES, NAME a line
//   diskprobe [HOST OPTIONS] search DEVICE TEXT [--hex] [--case] [--unicode] [--offset N] [--from SECTOR]
//   diskprobe [HOST OPTIONS] find DEVICE KIND [FIRST LAST]
//   diskprobe [HOST OPTIONS] copy DEVICE FIRST COUNT DEST | copy DEVICE FIRST COUNT --to IMAGE2 START
//   diskprobe [HOST OPTIONS] toc DEVICE                 a CD's tracks: "track N START", "lead-out START"
//   diskprobe [HOST OPTIONS] readraw DEVICE FIRST COUNT whole 2352-byte sectors of an ATAPI drive's CD
//
// DEVICE is a device as the configuration file names one ("B80" the first BIOS hard disk,
// "B0" the first floppy, "DC" the DOS drive C:, "A00" or "A0" the primary master and "A31" or
// "A7" the quaternary slave; a CD letter as a DOS drive, "DE"), "I" and a host path for an
// image, or else a host path of an image. An image is reached through the virtual PC's drive C:, the host's
// root. The virtual PC starts as the program's does (the same host options; headless, so that
// no terminal is touched). Errors go to standard error as one line, with the exit status 1 for
// a disk error and 2 for anything else.
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/device_spec.h"
#include "app/screen_reports.h"
#include "disk/disk.h"
#include "disk/disk_errors.h"
#include "disk/sector_io.h"
#include "disk/size_text.h"
#include "host/console/headless.h"
#include "host/cpu/exit.h"
#include "host/machine.h"
#include "platform/dos/dos_errors.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/realmode.h"
#include "platform/screen/screen.h"
#include "tests/diskprobe/diskprobe_editor.h"
#include "tests/probe_support.h"

namespace {

constexpr uint32_t kPieceSectors = 2048;  // sectors per ReadSectors or WriteSectors call

int Fail(const char* Text) {
  std::fprintf(stderr, "diskprobe: %s\n", Text);
  return 2;
}

int DiskFail(TDiskError Error) {
  std::fprintf(stderr, "diskprobe: %s\n", DiskErrorText(Error));
  return 1;
}

bool ReadStandardInput(std::vector<uint8_t>& Data) {
  uint8_t Piece[65536];
  for (;;) {
    const ssize_t N = read(0, Piece, sizeof Piece);
    if (N < 0 && errno == EINTR) continue;
    if (N < 0) return false;
    if (N == 0) return true;
    Data.insert(Data.end(), Piece, Piece + N);
  }
}

int Describe(TDisk& Disk) {
  const TDiskGeometry& G = Disk.Geometry;
  char Size[16];
  FormatSize(Size, G.TotalSectors, G.BytesPerSector, 9);
  std::printf("sectors %lu\nsector-size %u\ngeometry %lu/%u/%u\nsize %s\n", (unsigned long)G.TotalSectors,
              unsigned(G.BytesPerSector), (unsigned long)G.Cylinders, unsigned(G.Heads), unsigned(G.SectorsPerTrack),
              Size);
  return std::fflush(stdout) == 0 ? 0 : Fail("cannot write the description");
}

int Read(TDisk& Disk, uint32_t First, uint32_t Count) {
  const uint32_t Total = Disk.Geometry.TotalSectors, Size = Disk.Geometry.BytesPerSector;
  // Sectors past the end are no sectors of the image: they are reported, not written out.
  const uint32_t Inside = First >= Total ? 0 : Count < Total - First ? Count : Total - First;
  std::vector<uint8_t> Buffer(size_t(kPieceSectors) * Size);
  TDiskError Result = deOk;
  for (uint32_t Done = 0; Done < Inside;) {
    const uint32_t N = Inside - Done < kPieceSectors ? Inside - Done : kPieceSectors;
    const TDiskError Error = ReadSectors(Disk, First + Done, 0, Buffer.data(), N * Size);
    if (Error != 0) Result = Error;
    if (!WriteAll(Buffer.data(), size_t(N) * Size)) return Fail("cannot write the sectors");
    Done += N;
  }
  if (Inside < Count) Result = deInvalidSector;
  return Result == 0 ? 0 : DiskFail(Result);
}

int Write(TDisk& Disk, uint32_t First) {
  std::vector<uint8_t> Data;
  if (!ReadStandardInput(Data)) return Fail("cannot read standard input");
  const uint32_t Size = Disk.Geometry.BytesPerSector;
  if (Data.size() % Size != 0) return Fail("the data is not a whole number of sectors");
  const size_t Sectors = Data.size() / Size;
  for (size_t Done = 0; Done < Sectors;) {
    const size_t N = Sectors - Done < kPieceSectors ? Sectors - Done : kPieceSectors;
    const TDiskError Error =
        WriteSectors(Disk, uint32_t(First + Done), 0, Data.data() + Done * Size, uint32_t(N * Size));
    if (Error != 0) return DiskFail(Error);
    Done += N;
  }
  return 0;
}

// DEVICE as a configuration-file device: the whole text must parse, with one number.
bool ParseDevice(const char* Text, int32_t& Kind, int32_t& Access, int32_t& Number) {
  // "A0".."A7": an ATA position as one number, besides the channel and device digits.
  if ((Text[0] == 'A' || Text[0] == 'a') && Text[1] >= '0' && Text[1] <= '7' && Text[2] == 0) {
    Kind = diAta;
    Access = -1;
    Number = Text[1] - '0';
    return true;
  }
  const char* Cursor = Text;
  int32_t Last = -1;
  ParseDeviceSpec(Cursor, Kind, Access, Number, Last);
  return *Cursor == 0 && Kind != -1 && Number != -1 && Last == -1;
}

// Describes DEVICE; false after the error line.
bool DescribeArgument(const char* Text, TDeviceSpec& Spec, int& Code) {
  int32_t Kind = -1, Access = -1, Number = -1;
  if (ParseDevice(Text, Kind, Access, Number)) {
    // The configuration's DOS form names the FAT32 calls; the probe takes whichever method the
    // drive answers, as the Select drive dialog offers first.
    if (Kind == diDos) Access = -1;
    if (DescribeDevice(Spec, Kind, Access, Number, -1, TDiskSettings{})) return true;
    const std::string Line = std::string(Text) + ": no such device";
    Code = Fail(Line.c_str());
    return false;
  }
  // "I" and a path, unless the text itself names a file.
  const char* Image = (Text[0] == 'I' || Text[0] == 'i') && Text[1] != 0 && access(Text, F_OK) != 0 ? Text + 1 : Text;
  const std::string Path = DosPath(Image);
  if (DescribeImageFile(Spec, Path.c_str())) return true;
  const std::string Line = std::string(Image) + ": " + DosErrorText(LastDosError);
  Code = Fail(Line.c_str());
  return false;
}

// The track table of a CD, as the partition engine reads it.
int Toc(TDisk& Disk) {
  TCdToc Table = {};
  if (!ReadCdToc(Disk, Table)) return Fail("no track table");
  const uint32_t Tracks = uint32_t(Table.LastTrack - Table.FirstTrack) + 1;
  for (uint32_t I = 0; I < Tracks; ++I)
    std::printf("track %u %lu\n", unsigned(Table.Entries[I].Track), (unsigned long)Table.Entries[I].Start);
  std::printf("lead-out %lu\n", (unsigned long)Table.Entries[Tracks].Start);
  return std::fflush(stdout) == 0 ? 0 : Fail("cannot write the table");
}

// The devices of each interface, as the Select drive dialog finds them.
int Enumerate() {
  const TExcludeSets None = {};
  for (const int32_t Interface : {diAta, diBios, diDos}) {
    int32_t Numbers[256];
    int32_t Default = -1;
    const int32_t Found = EnumDevices(Interface, None, TDiskSettings{}, ScreenReports(), Numbers, Default);
    for (int32_t I = 0; I < Found; ++I) {
      TDeviceSpec Spec;
      if (!DescribeDevice(Spec, Interface, -1, Numbers[I], -1, TDiskSettings{})) continue;
      char Name[kDeviceNameSize];
      DiskDeviceName(Interface, Numbers[I], Name);
      char Label[32];
      if (Interface == diAta) std::snprintf(Label, sizeof Label, "A%d%d", Numbers[I] / 2, Numbers[I] % 2);
      else if (Interface == diBios) std::snprintf(Label, sizeof Label, "B%X", unsigned(Numbers[I]));
      else std::snprintf(Label, sizeof Label, "D%c", char('A' + Numbers[I]));
      std::printf("%s\t%lu\t%u\t%s\n", Label, (unsigned long)Spec.Geometry.TotalSectors,
                  unsigned(Spec.Geometry.BytesPerSector), Name);
    }
  }
  return std::fflush(stdout) == 0 ? 0 : Fail("cannot write the devices");
}

int Run(const std::vector<char*>& Args) {
  const size_t N = Args.size();
  const std::string Command = N > 1 ? Args[1] : "";
  const bool Editor = IsEditorProbeCommand(Command) && N >= 4;
  const bool Known = Editor || (Command == "describe" && N == 3) || (Command == "read" && N == 5) ||
                     (Command == "write" && N == 4) || (Command == "enum" && N == 2) || (Command == "toc" && N == 3) ||
                     (Command == "readraw" && N == 5);
  if (!Known)
    return Fail(
        "usage: diskprobe [HOST OPTIONS] describe DEVICE | read DEVICE FIRST COUNT | write DEVICE FIRST < DATA | enum "
        "| "
        "toc DEVICE | readraw DEVICE FIRST COUNT");
  uint32_t First = 0, Count = 0;
  if (!Editor && N >= 4 && !ParseNumber(Args[3], First)) return Fail("FIRST is not a sector number");
  if (!Editor && N == 5 && !ParseNumber(Args[4], Count)) return Fail("COUNT is not a number of sectors");

  InitRealModeUnit();
  // The screen takes the status-line reports of failed sectors (a --dump= file shows them).
  StartVideo();
  if (Command == "enum") return Enumerate();
  TDeviceSpec Spec;
  int Code = 0;
  if (!DescribeArgument(Args[2], Spec, Code)) return Code;
  if (Command == "readraw") {
    // As the Select drive dialog's raw CD option opens the drive.
    if (Spec.Method != amAtapi) return Fail("raw CD sectors come only from an ATAPI drive");
    Spec.CheckBoxValues |= doRawCd;
    Spec.Geometry.BytesPerSector = 2352;
  }
  TDisk* Disk = OpenDisk(Spec, TDiskSettings{}, ScreenReports());
  if (Disk == nullptr) return Fail("not enough memory for the disk");
  if (Command == "search") Code = SearchDisk(*Disk, Args);
  else if (Command == "find") Code = FindSectors(*Disk, Args);
  else if (Command == "copy") Code = CopySectors(*Disk, Args);
  else if (Command == "describe") Code = Describe(*Disk);
  else if (Command == "read" || Command == "readraw") Code = Read(*Disk, First, Count);
  else if (Command == "toc") Code = Toc(*Disk);
  else Code = Write(*Disk, First);
  FreeDisk(Disk);
  return Code;
}

}  // namespace

int main(int argc, char** argv) {
  // Headless, so that the terminal stays as it is and standard output carries nothing but
  // what the command writes. No script drives the probe: the runner goes, while the screen
  // stays (a --dump= file shows its last state, the status line included).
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
