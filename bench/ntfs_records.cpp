// Reading every MFT record of an NTFS volume through the engine, each in-use record parsed into
// its attribute descriptors, as a scan of the whole MFT does. Prints the records read, the
// in-use ones (and of them the base records), the records that failed, and the time of the loop alone.
//
// Usage: ntfs-records-bench [--batch N] IMAGE [OFFSET]
//   (records one ReadMftRecord each, or ReadMftRecords of N at a time; OFFSET: the volume's
//   first sector, default 0)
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
  uint32_t Base = 0;  // in use and no extension of another record
  uint32_t Failed = 0;
  uint32_t Descs = 0;  // attribute descriptors of the in-use records, so that no parse is idle
};

// Counts record Number (in Record) and parses it when in use: the file object borrows Buffer,
// a sized block of a record, and gives it back before it is freed.
void TakeRecord(TNtfsFs& Fs, int32_t Number, const uint8_t* Record, uint8_t* Buffer, TCounts& Counts) {
  if ((NtLoad16(Record + 0x16) & 1) == 0) return;
  Counts.InUse++;
  if (NtLoad32(Record + 0x20) == 0) Counts.Base++;
  if (Record != Buffer) std::memcpy(Buffer, Record, Fs.BytesPerMftRecord);
  TNtfsFile File;
  InitNtfsFile(File, &Fs, Fs.Disk, Number, -1, Buffer, Fs.BytesPerMftRecord, true);
  Counts.Descs += uint32_t(File.DescCount);
  File.RecordBuffer = nullptr;
  FreeNtfsFile(File);
}

// Every record: one ReadMftRecord each (Batch 0), or ReadMftRecords of Batch records at a time,
// a record that fails its check counted and stepped over.
void ScanRecords(TNtfsFs& Fs, int32_t Batch, TCounts& Counts) {
  const uint32_t Size = Fs.BytesPerMftRecord;
  auto* Buffer = static_cast<uint8_t*>(AllocBlock(int32_t(Size)));
  std::vector<uint8_t> Run(size_t(Batch > 0 ? Batch : 0) * Size);
  if (Buffer == nullptr) return;
  for (uint32_t n = 0; n < Fs.MftRecordCount;) {
    if (Batch == 0) {
      Counts.Read++;
      if (ReadMftRecord(Fs, int32_t(n), Buffer) != 0) Counts.Failed++;
      else TakeRecord(Fs, int32_t(n), Buffer, Buffer, Counts);
      n++;
      continue;
    }
    const uint32_t Wanted = Fs.MftRecordCount - n < uint32_t(Batch) ? Fs.MftRecordCount - n : uint32_t(Batch);
    const uint32_t Got = uint32_t(ReadMftRecords(Fs, int32_t(n), int32_t(Wanted), Run.data()));
    for (uint32_t i = 0; i < Got; i++) TakeRecord(Fs, int32_t(n + i), Run.data() + size_t(i) * Size, Buffer, Counts);
    Counts.Read += Got;
    n += Got;
    if (Got < Wanted) {
      Counts.Read++;
      Counts.Failed++;
      n++;
    }
  }
  ReleaseBlock(Buffer);
}

int Run(const std::vector<char*>& Args) {
  std::vector<char*> Rest(Args.begin() + 1, Args.end());
  int32_t Batch = 0;
  char* End = nullptr;
  if (Rest.size() >= 2 && std::strcmp(Rest[0], "--batch") == 0) {
    Batch = int32_t(std::strtol(Rest[1], &End, 10));
    if (*End != 0 || Batch <= 0 || Batch > 4096) Batch = -1;
    Rest.erase(Rest.begin(), Rest.begin() + 2);
  }
  const uint32_t Offset = Rest.size() == 2 ? uint32_t(std::strtoul(Rest[1], &End, 10)) : 0;
  if (Batch < 0 || Rest.empty() || Rest.size() > 2 || (Rest.size() == 2 && *End != 0))
    return std::fprintf(stderr, "usage: ntfs-records-bench [--batch N] IMAGE [OFFSET]\n"), 2;
  const char* Image = Rest[0];
  InitRealModeUnit();
  TDeviceSpec Spec;
  if (!DescribeImageFile(Spec, DosPath(Image).c_str())) return std::fprintf(stderr, "cannot open %s\n", Image), 1;
  TDisk* Disk = OpenDisk(Spec, TDiskSettings{}, QuietReports());
  if (Disk == nullptr) return std::fprintf(stderr, "no memory for the disk\n"), 1;
  uint8_t Boot[512];
  TNtfsBootParams Params{};
  if (ReadSectors(*Disk, Offset, 0, Boot, sizeof Boot) == 0) ParseNtfsBoot(Offset, Boot, true, Params);
  const TClock::time_point Start = TClock::now();
  TNtfsFs* Fs = OpenNtfsFs(*Disk, Params, false);
  if (Fs == nullptr || Fs->Mft == nullptr) {
    std::fprintf(stderr, "%s: no NTFS volume with an MFT at sector %lu\n", Image, (unsigned long)Offset);
    CloseNtfsFs(Fs);
    FreeDisk(Disk);
    return 1;
  }
  TCounts Counts;
  ScanRecords(*Fs, Batch, Counts);
  const double Ms = std::chrono::duration<double, std::milli>(TClock::now() - Start).count();
  std::printf("records %lu  in-use %lu  base %lu  failed %lu  descriptors %lu  %.1f ms\n", (unsigned long)Counts.Read,
              (unsigned long)Counts.InUse, (unsigned long)Counts.Base, (unsigned long)Counts.Failed,
              (unsigned long)Counts.Descs, Ms);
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
