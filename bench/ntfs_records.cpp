// Reading every MFT record of an NTFS volume through the engine, each in-use record parsed into
// its attribute descriptors, as a scan of the whole MFT does. Prints the records read, the
// in-use ones (and of them the base records), the records that failed, and the time of the loop alone.
//
// Usage: ntfs-records-bench IMAGE [OFFSET]   (OFFSET: the volume's first sector, default 0)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "disk/disk.h"
#include "disk/sector_io.h"
#include "fs/ntfs/ntfs_boot.h"
#include "fs/ntfs/ntfs_bytes.h"
#include "fs/ntfs/ntfs_file.h"
#include "fs/ntfs/ntfs_volume.h"
#include "host/console/headless.h"
#include "host/machine.h"
#include "platform/dos/realmode.h"
#include "platform/memblock.h"

namespace {

using TClock = std::chrono::steady_clock;

// The DOS path of a host path: absolute ones on C: (the host's root), others from the current
// folder.
std::string DosPath(const char* HostPath) {
  std::string Path = HostPath[0] == '/' ? std::string("C:") + HostPath : std::string(HostPath);
  for (char& C : Path)
    if (C == '/') C = '\\';
  return Path;
}

struct TCounts {
  uint32_t Read = 0;
  uint32_t InUse = 0;
  uint32_t Base = 0;   // in use and no extension of another record
  uint32_t Failed = 0;
  uint32_t Descs = 0;  // attribute descriptors of the in-use records, so that no parse is idle
};

// One record at a time into one buffer; an in-use record is parsed in place (the file
// object borrows the buffer and gives it back before it is freed).
void ScanRecords(TNtfsFs& Fs, TCounts& Counts) {
  auto* Buffer = static_cast<uint8_t*>(AllocBlock(int32_t(Fs.BytesPerMftRecord)));
  if (Buffer == nullptr) return;
  for (uint32_t n = 0; n < Fs.MftRecordCount; n++) {
    Counts.Read++;
    if (ReadMftRecord(Fs, int32_t(n), Buffer) != 0) {
      Counts.Failed++;
      continue;
    }
    if ((NtLoad16(Buffer + 0x16) & 1) == 0) continue;
    Counts.InUse++;
    if (NtLoad32(Buffer + 0x20) == 0) Counts.Base++;
    TNtfsFile File;
    InitNtfsFile(File, &Fs, Fs.Disk, int32_t(n), -1, Buffer, Fs.BytesPerMftRecord, true);
    Counts.Descs += uint32_t(File.DescCount);
    File.RecordBuffer = nullptr;
    FreeNtfsFile(File);
  }
  ReleaseBlock(Buffer);
}

int Run(const std::vector<char*>& Args) {
  char* End = nullptr;
  const uint32_t Offset = Args.size() == 3 ? uint32_t(std::strtoul(Args[2], &End, 10)) : 0;
  if (Args.size() < 2 || Args.size() > 3 || (End != nullptr && *End != 0))
    return std::fprintf(stderr, "usage: ntfs-records-bench IMAGE [OFFSET]\n"), 2;
  InitRealModeUnit();
  TDeviceSpec Spec;
  if (!DescribeImageFile(Spec, DosPath(Args[1]).c_str())) return std::fprintf(stderr, "cannot open %s\n", Args[1]), 1;
  TDisk* Disk = OpenDisk(Spec);
  if (Disk == nullptr) return std::fprintf(stderr, "no memory for the disk\n"), 1;
  uint8_t Boot[512];
  TNtfsBootParams Params{};
  if (ReadSectors(*Disk, Offset, 0, Boot, sizeof Boot) == 0) ParseNtfsBoot(Offset, Boot, true, Params);
  const TClock::time_point Start = TClock::now();
  TNtfsFs* Fs = OpenNtfsFs(*Disk, Params, false);
  if (Fs == nullptr || Fs->Mft == nullptr) {
    std::fprintf(stderr, "%s: no NTFS volume with an MFT at sector %lu\n", Args[1], (unsigned long)Offset);
    CloseNtfsFs(Fs);
    FreeDisk(Disk);
    return 1;
  }
  TCounts Counts;
  ScanRecords(*Fs, Counts);
  const double Ms = std::chrono::duration<double, std::milli>(TClock::now() - Start).count();
  std::printf("records %lu  in-use %lu  base %lu  failed %lu  descriptors %lu  %.1f ms\n",
              (unsigned long)Counts.Read, (unsigned long)Counts.InUse, (unsigned long)Counts.Base,
              (unsigned long)Counts.Failed, (unsigned long)Counts.Descs, Ms);
  CloseNtfsFs(Fs);
  FreeDisk(Disk);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Headless, as the test drivers start, so that the terminal stays as it is.
  std::vector<char*> HostArgs(argv, argv + argc);
  static char Headless[] = "--headless";
  static char EndOfHostOptions[] = "--";
  HostArgs.insert(HostArgs.begin() + 1, EndOfHostOptions);
  HostArgs.insert(HostArgs.begin() + 1, Headless);
  std::vector<char*> Args;
  std::string Error;
  if (!host::StartMachine(int(HostArgs.size()), HostArgs.data(), Args, Error))
    return std::fprintf(stderr, "%s\n", Error.c_str()), 2;
  host::StopHeadless();
  return host::EndMachine(Run(Args));
}
