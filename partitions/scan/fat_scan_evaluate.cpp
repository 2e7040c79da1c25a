// The evaluation of a new FAT candidate: below its data start lie, going down, the fixed root
// area (FAT16), the FAT copies and the reserved sectors with the boot sector. Table sectors
// tell where inside their FAT they lie, so a run of them implies the FAT's first sector, and a
// byte-equal sector at a FAT size's distance below is its twin.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "disk/sector_io.h"
#include "fs/fat/fat_bytes.h"
#include "fs/fat/fat_dir_entry.h"
#include "fs/fat/fat_plausible.h"
#include "partitions/partition_tests.h"
#include "partitions/scan/fat_scan.h"
#include "platform/text/format_args.h"
#include "platform/text/messages.h"

namespace {

constexpr int kMsgSearchingFats = 411;
constexpr int64_t kBootSearchDepth = 512;

// Twin answers.
enum TTwin { twNone, twFound, twElsewhere };

struct TEvaluation {
  TFatScanState& State;
  TFatCandidate& C;
  uint32_t D;
  int64_t N;  // device sectors
  uint8_t* Sector;
  uint8_t* Other;
};

bool Read(TEvaluation& E, int64_t At, uint8_t* Into) {
  if (At < 0 || At >= E.N) return false;
  return ReadSectors(*E.State.Disk, uint32_t(At), 0, Into, E.D) == deOk;
}

bool IsFolder(TEvaluation& E, const uint8_t* Bytes, int32_t Highest, bool& Starts) {
  bool HasEnd = false;
  int32_t Invalid = 0;
  return CheckDirSector(E.D, Bytes, Highest, Starts, HasEnd, Invalid);
}

// The table sector's index inside its FAT, -1 when it is none of the kind asked for.
int64_t TableIndex(TEvaluation& E, bool Fat32, const uint8_t* Bytes) {
  uint32_t j = 0;
  const bool Is = Fat32 ? IsFat32TableSector(E.D, Bytes, j) : IsFat16TableSector(E.D, Bytes, j);
  return Is ? int64_t(j) : -1;
}

// Looks for the copy of the FAT starting at A whose sector S (index J, bytes in E.Sector) is
// known: the same sector Largest or Smallest below, byte for byte (a FAT32 sector of the same
// index at the FAT size below is taken at once). Going down inside the FAT the test repeats on
// every table sector until it reaches A. The other copy's start goes to Twin.
TTwin FindTwinFat(TEvaluation& E, bool Fat32, int64_t A, int64_t Largest, int64_t Smallest, int64_t S, int64_t& Twin) {
  Twin = -1;
  if (A <= Largest || Largest <= 0) return twNone;
  uint8_t* Mine = static_cast<uint8_t*>(std::malloc(E.D));
  if (Mine == nullptr) return twNone;
  std::memcpy(Mine, E.Sector, E.D);
  TTwin Answer = twNone;
  for (int64_t At = S; At > A && Answer == twNone;) {
    const int64_t J = At - A;
    for (const int64_t Distance : {Largest, Smallest}) {
      if (Distance <= 0 || Distance >= At) continue;
      if (!Read(E, At - Distance, E.Other)) continue;
      const int64_t Index = TableIndex(E, Fat32, E.Other);
      if (Index < 0) continue;
      const int64_t Start = At - Distance - Index;
      if (Fat32 && Distance == Largest && Index == J) {
        Twin = Start;
        Answer = twFound;
        break;
      }
      if (std::memcmp(E.Other, Mine, E.D) != 0 || Start == A) continue;
      Twin = Start;
      const int64_t Gap = A - Start;
      Answer = Gap >= std::min(Smallest, Largest) && Gap <= Largest ? twFound : twElsewhere;
      break;
    }
    if (Answer != twNone) break;
    // The next table sector below, at its own place in this FAT.
    bool Found = false;
    while (--At > A) {
      if (!Read(E, At, Mine)) continue;
      if (TableIndex(E, Fat32, Mine) == At - A) {
        Found = true;
        break;
      }
    }
    if (!Found) break;
  }
  std::free(Mine);
  return Answer;
}

// The boot sector from Top - 1 down: a FAT12/16 one for FAT16, a FAT32 one whose reserved
// sectors and FATs reach the data start (itself or, for the backup copy, shifted by its
// backup field).
int64_t FindBootSector(TEvaluation& E, int64_t Top) {
  for (int64_t S = Top - 1; S >= 0 && S >= Top - kBootSearchDepth; S--) {
    if (!Read(E, S, E.Other)) continue;
    bool Fat32 = false;
    if (!IsFatBootSector(E.Other, E.D, Fat32)) continue;
    if (E.C.FsType == fstFat16) {
      if (!Fat32) return S;
      continue;
    }
    if (!Fat32) continue;
    const int64_t Reach = S + Load16(E.Other + 14) + int64_t(E.Other[16]) * Load32(E.Other + 36);
    const int64_t Backup = Load16(E.Other + 50);
    if (Reach == E.C.DataStart) return S;
    if (Backup != 0 && Reach == E.C.DataStart + Backup) {
      bool Primary32 = false;
      if (S >= Backup && Read(E, S - Backup, E.Other) && IsFatBootSector(E.Other, E.D, Primary32) && Primary32)
        return S - Backup;
      return S;
    }
  }
  return -1;
}

void FindRootCluster(TEvaluation& E) {
  const int64_t K = E.C.SectorsPerCluster;
  const int64_t Highest = std::min<int64_t>((E.N - E.C.DataStart) / K + 1, 0x0FFFFFFF);
  for (int64_t S = E.C.DataStart; S < E.N; S++) {
    if (!Read(E, S, E.Sector)) continue;
    bool Starts = false;
    if (IsFolder(E, E.Sector, int32_t(Highest), Starts) && !Starts) E.C.RootCluster = (S - E.C.DataStart) / K + 2;
    return;
  }
}

// The fixed root area found going down from S: the last folder sector before a readable
// sector that is none; the walk's next sector goes back in S. -1 when the walk leaves the
// area's largest size.
int64_t WalkRootArea(TEvaluation& E, int64_t& S, int64_t Lowest) {
  int64_t Taken = S;
  for (int64_t U = S - 1; U >= Lowest && U > 0; U--) {
    if (!Read(E, U, E.Sector)) continue;
    bool Starts = false;
    if (!IsFolder(E, E.Sector, 0x0FFFFFFF, Starts)) {
      S = U;
      return Taken;
    }
    if (!Starts) Taken = U;
  }
  S = Lowest;
  return -1;
}

// The twin search has placed the FATs (or one of them): the type, the boot sector.
void Conclude(TEvaluation& E, bool Fat32) {
  TFatCandidate& C = E.C;
  C.FsType = Fat32 ? fstFat32 : fstFat16;
  C.BootSector = FindBootSector(E, C.FatStart);
  const bool Lone = (C.Fat1Found != 0) != (C.Fat2Found != 0);
  if (C.BootSector != -1) {
    if (Lone && C.Fat2Found != 0 && (C.DataStart - C.FatStart) % 2 == 0) {
      C.Fat2Found = 0;
      C.Fat1Found = 1;
    }
  } else if (Lone && C.Fat2Found != 0) {
    C.BootSector = FindBootSector(E, C.FatStart - (C.DataStart - C.FatStart));
  }
}

}  // namespace

void EvaluateFatCandidate(TFatScanState& State, int32_t Index) {
  TFatCandidate& C = State.Candidates[Index];
  const uint32_t D = State.Disk->Geometry.BytesPerSector;
  uint8_t* Pair = static_cast<uint8_t*>(std::malloc(size_t(D) * 2));
  if (Pair == nullptr) {
    C.Evaluated = 1;
    return;
  }
  TEvaluation E{State, C, D, int64_t(State.Disk->Geometry.TotalSectors), Pair, Pair + D};
  const int64_t d = C.DataStart;
  const int64_t K = C.SectorsPerCluster;
  FindRootCluster(E);

  int64_t F = ((E.N - d) / K + 2) / (D / 4) + 1;
  if (2 * F + 1 > d) F = (d - 1) / 2;
  int64_t R = 65536 / (D / 32);
  if (R + 1 > d) R = d - 1;
  const int64_t Lowest = std::max<int64_t>(1, d - std::max(R, 2 * F));

  bool RootSearch = true;
  int64_t RunStart = -1, RunLength = 0, BestLength = 0, Alternative = -1;
  bool RunFat32 = false, Held = false;
  int64_t Shown = -1;
  for (int64_t S = d - 1; S >= Lowest;) {
    if (Shown < 0 || Shown - S >= 1024) {
      TFormatArgs Args;
      Args.AddLong(uint32_t(S - Lowest));
      State.Disk->Reports->Progress(Msg(kMsgSearchingFats), &Args);
      Shown = S;
    }
    const bool Readable = Read(E, S, E.Sector);
    bool Starts = false;
    if (RootSearch && d - S <= R && Readable && IsFolder(E, E.Sector, 0x0FFFFFFF, Starts) && !Starts) {
      RootSearch = false;
      int64_t Next = S;
      const int64_t Area = WalkRootArea(E, Next, std::max<int64_t>(1, d - R));
      if (Area != -1 && C.RootAreaStart == -1) C.RootAreaStart = Area;
      S = Next;
      continue;
    }
    if (d - S > R) RootSearch = false;
    bool Fat32 = true;
    int64_t J = Readable ? TableIndex(E, true, E.Sector) : -1;
    if (J < 0 && Readable) {
      Fat32 = false;
      J = TableIndex(E, false, E.Sector);
    }
    if (J < 0 || J >= 2 * F || J > S) {
      S--;
      continue;
    }
    const int64_t A = S - J;
    if (A == C.FatStart) {
      BestLength++;
      S--;
      continue;
    }
    if (RunStart == A && RunFat32 == Fat32) {
      RunLength++;
    } else if (Fat32 && RunFat32 && Alternative != -1 && A == Alternative) {
      RunLength++;
    } else {
      RunStart = A;
      RunFat32 = Fat32;
      RunLength = 1;
      Held = false;
      Alternative = -1;
    }
    if (Held || RunLength < 3 || RunLength < BestLength) {
      S--;
      continue;
    }
    int64_t Largest = 0, Smallest = 0;
    if (Fat32) {
      Largest = d - A;
      Smallest = J;
    } else {
      Largest = (C.RootAreaStart != -1 ? C.RootAreaStart : d - 1) - A;
      Smallest = d - A - 1;
      if (Smallest > 128) Smallest -= 128;
      Smallest = std::max(std::min(Smallest, Largest), J);
    }
    int64_t Twin = -1;
    const TTwin Answer = FindTwinFat(E, Fat32, A, Largest, Smallest, S, Twin);
    if (Answer == twElsewhere) {
      Alternative = Twin;
      Held = true;
      S--;
      continue;
    }
    if (Answer == twFound) {
      C.Fat1Found = C.Fat2Found = 1;
      if (Fat32) {
        C.FatStart = A - (d - A);
      } else {
        C.FatStart = Twin;
        if (C.RootAreaStart == -1) C.RootAreaStart = Twin + 2 * (A - Twin);
      }
    } else {
      // One copy: the second when it sits closer to the data than to the disk's start.
      if (d - A < A) C.Fat2Found = 1;
      else C.Fat1Found = 1;
      C.FatStart = A;
      BestLength = RunLength;
    }
    Conclude(E, Fat32);
    if ((C.Fat1Found != 0 && C.Fat2Found != 0) || C.BootSector != -1) break;
    S--;
  }
  State.Disk->Reports->Progress(nullptr, nullptr);
  std::free(Pair);
  C.Evaluated = 1;
}

bool GetFatCandidateExtent(TDisk& Disk, const TFatCandidate& Candidate, int64_t& Start, int64_t& Sectors) {
  Start = Sectors = 0;
  if (Candidate.BootSector < 0 || Candidate.BootSector >= int64_t(Disk.Geometry.TotalSectors)) return false;
  const uint32_t D = Disk.Geometry.BytesPerSector;
  uint8_t* Boot = static_cast<uint8_t*>(std::malloc(D));
  if (Boot == nullptr) return false;
  bool Fat32 = false;
  bool Done = ReadSectors(Disk, uint32_t(Candidate.BootSector), 0, Boot, D) == deOk && IsFatBootSector(Boot, D, Fat32);
  if (Done) {
    const uint32_t Total16 = Load16(Boot + 19);
    Sectors = Total16 != 0 ? Total16 : Load32(Boot + 32);
    Start = Candidate.BootSector;
    // A backup copy reaches the data start shifted by its own distance from the volume start.
    const int64_t Reach =
        Start + Load16(Boot + 14) + int64_t(Boot[16]) * (Fat32 ? Load32(Boot + 36) : Load16(Boot + 22));
    const int64_t Backup = Fat32 ? Load16(Boot + 50) : 0;
    if (Fat32 && Backup != 0 && Reach == Candidate.DataStart + Backup && Start >= Backup) Start -= Backup;
  }
  std::free(Boot);
  return Done;
}
