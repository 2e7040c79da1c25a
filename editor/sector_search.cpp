#include "editor/sector_search.h"

#include <cstring>

#include "disk/disk.h"
#include "disk/engine_reports.h"
#include "disk/sector_io.h"
#include "fs/fat/fat_dir_entry.h"
#include "fs/fat/fat_plausible.h"
#include "fs/ntfs/ntfs_record.h"
#include "partitions/partition_tests.h"
#include "platform/memblock.h"
#include "platform/text/format_args.h"
#include "platform/text/messages.h"
#include "platform/text/numtext.h"

namespace {

constexpr int MsgSectorProgress = 524;
constexpr uint32_t kRecordWindow = 65536;  // a whole record must be readable behind a hit
constexpr uint32_t kFileSignature = 0x454C4946;
constexpr uint32_t kIndexSignature = 0x58444E49;

uint32_t LoadLong(const uint8_t* P) {
  return uint32_t(P[0]) | uint32_t(P[1]) << 8 | uint32_t(P[2]) << 16 | uint32_t(P[3]) << 24;
}

// Sectors per read: the disk's buffer setting, at least one sector.
uint32_t ChunkSectors(const TDisk& Disk) {
  const uint32_t Size = Disk.Geometry.BytesPerSector;
  const uint32_t N = uint32_t(Disk.Settings.Buffer) / Size;
  return N == 0 ? 1 : N;
}

// The entries of a FAT sector whose value links to the next entry of the sector's own place in
// its FAT (value mod entries per sector = index + 1). The table tests need 4 of them that agree
// on the place for FAT16 and 6 for FAT32, so a sector with fewer cannot pass and is passed over
// without the full test, which costs a division an entry.
template <class TEntry, uint32_t kValueMask>
uint32_t CountLinksOf(const uint8_t* Sector, uint32_t n) {
  uint32_t Count = 0;
  if ((n & (n - 1)) == 0) {
    for (uint32_t j = 0; j < n; j++) {
      TEntry v;
      std::memcpy(&v, Sector + sizeof v * j, sizeof v);
      Count += (uint32_t(v) & kValueMask & (n - 1)) == j + 1;
    }
    return Count;
  }
  for (uint32_t j = 0; j < n; j++) {
    TEntry v;
    std::memcpy(&v, Sector + sizeof v * j, sizeof v);
    Count += (uint32_t(v) & kValueMask) % n == j + 1;
  }
  return Count;
}

uint32_t CountNextLinks(bool Fat32, uint32_t Size, const uint8_t* Sector) {
  const uint32_t Cap = 32768 / 2;  // the tests' entries per sector at most
  const uint32_t n = Fat32 ? (Size / 4 < Cap ? Size / 4 : Cap) : (Size / 2 < Cap ? Size / 2 : Cap);
  if (n == 0) return 0;
  // The entries are little-endian, as the machine is.
  return Fat32 ? CountLinksOf<uint32_t, 0x0FFFFFFF>(Sector, n) : CountLinksOf<uint16_t, 0xFFFF>(Sector, n);
}

constexpr uint32_t kFat16LinksNeeded = 4;
constexpr uint32_t kFat32LinksNeeded = 6;

// Progress and the user's break once per pass; true to go on.
bool ReportPass(TDisk& Disk, uint32_t Pos, TSearchEnd& End) {
  TFormatArgs Args;
  Args.AddLong(Pos);
  Args.AddLong(PercentOf(Pos, Disk.Geometry.TotalSectors));
  Disk.Reports->Progress(Msg(MsgSectorProgress), &Args);
  if (Disk.Reports->Break() == 0) return true;
  End = seBroken;
  return false;
}

// The loop the boot and FAT searches share: chunk after chunk from Start + 1 to the disk's
// end, each sector handed to Test.
template <class TTest>
int64_t ScanSectors(TDisk& Disk, uint32_t Start, TSearchEnd& End, TTest Test) {
  const uint32_t Size = Disk.Geometry.BytesPerSector, Total = Disk.Geometry.TotalSectors;
  const uint32_t Chunk = ChunkSectors(Disk);
  uint8_t* Buffer = static_cast<uint8_t*>(AllocBlock(int32_t(Chunk * Size)));
  End = seNoMemory;
  if (Buffer == nullptr) return -1;
  int64_t Result = -1;
  End = seCompleted;
  for (uint32_t Pos = Start + 1; Start < Total && Pos < Total && Pos > Start;) {
    if (!ReportPass(Disk, Pos, End)) break;
    const uint32_t N = Total - Pos < Chunk ? Total - Pos : Chunk;
    // Unreadable sectors are tested as the read left them; the disk layer reports them.
    ReadSectors(Disk, Pos, 0, Buffer, N * Size);
    for (uint32_t I = 0; I < N && Result < 0; ++I) {
      if (Test(Buffer + size_t(I) * Size, Pos + I)) Result = int64_t(Pos) + I;
    }
    if (Result >= 0) {
      End = seFound;
      break;
    }
    Pos += N;
  }
  Disk.Reports->Progress(nullptr, nullptr);
  ReleaseBlock(Buffer);
  return Result;
}

}  // namespace

int64_t FindNextRecordSector(bool IndexRecord, TDisk& Disk, uint32_t Start, TSearchEnd& End) {
  const uint32_t Size = Disk.Geometry.BytesPerSector, Total = Disk.Geometry.TotalSectors;
  const uint32_t Signature = IndexRecord ? kIndexSignature : kFileSignature;
  uint32_t Chunk = ChunkSectors(Disk);
  if (Chunk * Size < kRecordWindow) Chunk = (kRecordWindow + Size - 1) / Size;
  uint8_t* Buffer = static_cast<uint8_t*>(AllocBlock(int32_t(Chunk * Size)));
  End = seNoMemory;
  if (Buffer == nullptr) return -1;
  int64_t Result = -1;
  End = seCompleted;
  for (uint32_t Pos = Start + 1; Start < Total && Pos < Total && Result < 0;) {
    if (!ReportPass(Disk, Pos, End)) break;
    uint32_t N = Total - Pos < Chunk ? Total - Pos : Chunk;
    ReadSectors(Disk, Pos, 0, Buffer, N * Size);
    while (N > 0) {
      uint32_t Skip = 0;
      while (Skip < N && LoadLong(Buffer + size_t(Skip) * Size) != Signature) ++Skip;
      Pos += Skip;
      if (Skip == N) break;
      // The candidate moves to the front, and the rest of its record is read behind it.
      N -= Skip;
      std::memmove(Buffer, Buffer + size_t(Skip) * Size, size_t(N) * Size);
      if (N * Size < kRecordWindow && Pos + N < Total) {
        uint32_t More = (kRecordWindow - N * Size) / Size;
        if (More > Total - (Pos + N)) More = Total - (Pos + N);
        ReadSectors(Disk, Pos + N, 0, Buffer + size_t(N) * Size, More * Size);
        N += More;
      }
      uint32_t Available = N * Size;
      if (CheckFixups(Size, Buffer, Signature, Available)) {
        Result = Pos;
        break;
      }
      // A torn candidate costs one sector: the next one may begin a sound record.
      --N;
      ++Pos;
      std::memmove(Buffer, Buffer + Size, size_t(N) * Size);
    }
  }
  if (Result >= 0) End = seFound;
  Disk.Reports->Progress(nullptr, nullptr);
  ReleaseBlock(Buffer);
  return Result;
}

int64_t FindNextFatSector(int32_t Kind, TDisk& Disk, uint32_t Start, uint32_t& TablePosition, TSearchEnd& End) {
  const uint32_t Size = Disk.Geometry.BytesPerSector;
  uint32_t Found = 0;
  const int64_t Result = ScanSectors(Disk, Start, End, [&](const uint8_t* Sector, uint32_t At) {
    uint32_t Index = 0;
    switch (Kind) {
      // A table sector cannot lie further into its FAT than the disk's start: that would put
      // the FAT's first sector before sector 0.
      case kSearchFat32Table:
        if (CountNextLinks(true, Size, Sector) < kFat32LinksNeeded) return false;
        if (!IsFat32TableSector(Size, Sector, Index) || Index > At) return false;
        Found = Index;
        return true;
      case kSearchFat16Table:
        if (CountNextLinks(false, Size, Sector) < kFat16LinksNeeded) return false;
        if (!IsFat16TableSector(Size, Sector, Index) || Index > At) return false;
        Found = Index;
        return true;
      case kSearchFatDir: {
        bool StartsFolder = false, HasEnd = false;
        int32_t Invalid = 0;
        if (!CheckDirSector(Size, Sector, 0x0FFFFFFF, StartsFolder, HasEnd, Invalid)) return false;
        Found = 0;
        return StartsFolder || Invalid < int32_t(Size / 32 / 4);
      }
      default: return false;
    }
  });
  if (Result >= 0) TablePosition = Found;
  return Result;
}

int64_t FindNextBootSector(int32_t Kind, TDisk& Disk, uint32_t Start, TSearchEnd& End) {
  const uint32_t Size = Disk.Geometry.BytesPerSector;
  return ScanSectors(Disk, Start, End, [&](const uint8_t* Sector, uint32_t) {
    // The signature sits at byte 510 whatever the sector size.
    if (Size < 512 || !HasBootSignature(Sector)) return false;
    switch (Kind) {
      case kSearchBootSignature: return true;
      case kSearchPartTable: return IsPartitionTableSector(false, Sector);
      case kSearchBootSector: return IsBootSectorShape(Sector, Size);
      default: return false;
    }
  });
}
