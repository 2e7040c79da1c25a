#include "partitions/scan/fat_scan.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "disk/sector_io.h"
#include "fs/fat/fat_bytes.h"
#include "fs/fat/fat_dir_entry.h"

namespace {

constexpr int32_t kAnyCluster = 0x0FFFFFFF;

uint32_t SectorBytes(const TFatScanState& State) { return State.Disk->Geometry.BytesPerSector; }
int64_t DeviceSectors(const TFatScanState& State) { return State.Disk->Geometry.TotalSectors; }

int64_t RoundUp(int64_t Value, int64_t Unit) { return (Value + Unit - 1) / Unit * Unit; }

// The "." entry's cluster as the scan reads it: only 12 bits of the high word count, so that
// FAT16 folders with garbage there are still understood.
int64_t DotCluster(const uint8_t* Entry) {
  return int64_t(Load16(Entry + deClusterHigh) & 0x0FFF) * 0x10000 + Load16(Entry + deClusterLow);
}

bool IsFolderSector(const TFatScanState& State, const uint8_t* Sector, bool& StartsFolder) {
  bool HasEnd = false;
  int32_t Invalid = 0;
  return CheckDirSector(SectorBytes(State), Sector, kAnyCluster, StartsFolder, HasEnd, Invalid);
}

bool ReadOne(TFatScanState& State, int64_t Sector, uint8_t* Into) {
  if (Sector < 0 || Sector >= DeviceSectors(State)) return false;
  return ReadSectors(*State.Disk, uint32_t(Sector), 0, Into, SectorBytes(State)) == deOk;
}

void AppendFolderSector(TFatScanState& State, int64_t Sector) {
  if (State.FolderCount == State.FolderCapacity) {
    if (State.FolderCapacity > kFolderTableLimit - kFolderTableGrowth) return;
    const int32_t Capacity = State.FolderCapacity + kFolderTableGrowth;
    void* Grown = std::realloc(State.Folders, size_t(Capacity) * sizeof(int32_t));
    if (Grown == nullptr) return;
    State.Folders = static_cast<int32_t*>(Grown);
    State.FolderCapacity = Capacity;
  }
  State.Folders[State.FolderCount++] = int32_t(Sector);
}

// The sectors the block buffer holds: [First, End), read without error when Ok.
struct THeldSectors {
  int64_t First;
  int64_t End;
  bool Ok;
};

// The kind of a sector to the scan: no folder sector, one inside a folder, or a folder's start,
// whose bytes the scan looks into.
TSectorKind FatSectorKind(const uint8_t* Sector, uint32_t BytesPerSector) {
  if (IsSurelyNoDirSector(BytesPerSector, Sector)) return skPassed;
  bool StartsFolder = false, HasEnd = false;
  int32_t Invalid = 0;
  if (!CheckDirSector(BytesPerSector, Sector, kAnyCluster, StartsFolder, HasEnd, Invalid)) return skPassed;
  return StartsFolder ? skUnknown : skWithin;
}

TSectorKind KnownKind(TFatScanState& State, int64_t Sector) {
  return State.Sieve != nullptr ? SieveSectorKind(*State.Sieve, *State.Disk, uint64_t(Sector)) : skUnknown;
}

// Notes the kind of a sector whose bytes were read without error.
void NoteKind(TFatScanState& State, int64_t Sector, bool Folder, bool Starts) {
  if (State.Sieve == nullptr) return;
  NoteSectorKind(*State.Sieve, *State.Disk, uint64_t(Sector), !Folder ? skPassed : Starts ? skUnknown : skWithin);
}

// Whether the sector at Sector (U in the block buffer, read into it when it does not hold U) is
// a folder sector, and whether it starts a folder.
bool IsHeldFolderSector(TFatScanState& State, int64_t U, int64_t End, THeldSectors& Held, bool& Starts) {
  const uint32_t D = SectorBytes(State);
  if (U < Held.First || U >= Held.End) {
    const int64_t Count = std::min<int64_t>(End - U, State.BufferCapacity);
    Held.Ok = ReadSectors(*State.Disk, uint32_t(U), 0, State.Buffer, uint32_t(Count * D)) == deOk;
    Held.First = U;
    Held.End = U + Count;
  }
  const bool Folder = IsFolderSector(State, State.Buffer + size_t(U - Held.First) * D, Starts);
  if (Held.Ok) NoteKind(State, U, Folder, Starts);
  return Folder;
}

// Examines the sector at S inside the window ending at End, with the walk back to a folder's
// first sector limited to Limit. Sector holds its bytes, or is nullptr for a sector known to
// lie inside a folder. True when S was moved past the folder's sectors. Sectors whose kind is
// known are walked over unread; the folder's further sectors come from the block buffer where
// it holds them (Held), else are read into it.
bool ExamineScanSector(TFatScanState& State, int64_t Limit, int64_t End, int64_t& S, const uint8_t* Sector,
                       THeldSectors& Held) {
  const uint32_t D = SectorBytes(State);
  bool StartsFolder = false;
  if (Sector != nullptr) {
    const bool Folder = IsFolderSector(State, Sector, StartsFolder);
    if (Held.Ok) NoteKind(State, S, Folder, StartsFolder);
    if (!Folder) return false;
  }
  // The folder's first sector: walk back over folder sectors that do not start a folder. Only
  // a start's bytes are analysed.
  uint8_t* Pair = static_cast<uint8_t*>(std::malloc(size_t(D) * 2));
  if (Pair == nullptr) return false;
  uint8_t* Kept = Pair;
  uint8_t* Back = Pair + D;
  if (Sector != nullptr) std::memcpy(Kept, Sector, D);
  int64_t T = S;
  while (!StartsFolder && T > Limit) {
    const TSectorKind Kind = KnownKind(State, T - 1);
    if (Kind == skPassed) break;
    if (Kind == skWithin) {
      T--;
      continue;
    }
    const bool Read = ReadOne(State, T - 1, Back);
    bool BackStarts = false;
    const bool Folder = IsFolderSector(State, Back, BackStarts);
    if (Read) NoteKind(State, T - 1, Folder, BackStarts);
    if (!Folder) break;
    T--;
    uint8_t* Swap = Kept;
    Kept = Back;
    Back = Swap;
    StartsFolder = BackStarts;
  }
  // A walk that reached the limit without a start leaves the sector to the window behind.
  if (StartsFolder || T > Limit || S == Limit) AnalyseFolderSector(State, Kept, T, StartsFolder);
  std::free(Pair);
  // Skip the rest of this folder's sectors.
  int64_t U = S + 1;
  while (U < End) {
    const TSectorKind Kind = KnownKind(State, U);
    if (Kind == skPassed) break;
    if (Kind == skWithin) {
      U++;
      continue;
    }
    bool Starts = false;
    if (!IsHeldFolderSector(State, U, End, Held, Starts) || Starts) break;
    U++;
  }
  S = U;
  return true;
}

}  // namespace

bool EnsureFatScanState(TPartitionInfo& Info) {
  if (Info.FatScan != nullptr) return true;
  auto* State = new (std::nothrow) TFatScanState{};
  if (State == nullptr) return false;
  State->Folders = static_cast<int32_t*>(std::malloc(kFolderTableGrowth * sizeof(int32_t)));
  if (State->Folders == nullptr) {
    delete State;
    return false;
  }
  State->FolderCapacity = kFolderTableGrowth;
  State->Disk = Info.Disk;
  State->Selected = -1;
  State->BlockSize = int32_t(kScanBlockBytes / Info.Disk->Geometry.BytesPerSector);
  if (State->BlockSize < 1) State->BlockSize = 1;
  Info.FatScan = State;
  return true;
}

void SetFatScanRange(TFatScanState& State, int64_t First, int64_t Last) {
  if (State.First == First && State.Last == Last) return;
  State.RangeChanged = 1;
  State.First = First;
  State.Last = Last;
  DisposeScanSieve(State.Sieve);  // made again for the new range by the next step
  State.Sieve = nullptr;
  const int64_t N = Last + 1 - First;
  int64_t Step = 1;
  while (Step <= N / 2) Step *= 2;
  if (Step < State.BlockSize) Step = State.BlockSize;
  State.Step = Step;
  State.Half = 0;
  State.Position = State.PassStart = RoundUp(First, Step);
}

bool AllocFatScanBuffer(TFatScanState& State) {
  if (State.Buffer != nullptr) return true;
  const uint32_t D = SectorBytes(State);
  const uint32_t Capacity = (kScanBlockBytes + D - 1) / D;
  State.Buffer = static_cast<uint8_t*>(std::malloc(size_t(Capacity) * D));
  if (State.Buffer == nullptr) return false;
  State.BufferCapacity = int32_t(Capacity);
  State.BufferBytes = int32_t(Capacity * D);
  if (State.BlockSize > State.BufferCapacity) State.BlockSize = State.BufferCapacity;
  return true;
}

void ReleaseFatScanBuffer(TFatScanState& State) {
  DisposeScanSieve(State.Sieve);
  State.Sieve = nullptr;
  std::free(State.Buffer);
  State.Buffer = nullptr;
  State.BufferCapacity = 0;
  State.BufferBytes = 0;
}

void FatScanStep(TFatScanState& State) {
  if (State.Buffer == nullptr) return;
  if (State.BlockSize > State.BufferCapacity) State.BlockSize = State.BufferCapacity;
  if (State.Step == 0 || State.Last == 0) {
    ReleaseFatScanBuffer(State);
    return;
  }
  // Each pass after the first visits the midpoints between the positions already visited.
  while (State.Position > State.Last) {
    if (State.Half != 0) State.Step /= 2;
    State.Half = State.Step / 2;
    State.Position = State.PassStart = RoundUp(State.First + State.Half, State.Step) - State.Half;
    if (State.Step < State.BlockSize) {
      ReleaseFatScanBuffer(State);
      return;
    }
  }
  const uint32_t D = SectorBytes(State);
  const int64_t A = State.Position;
  const int64_t B = std::min<int64_t>(A + State.BlockSize, DeviceSectors(State));
  if (State.Sieve == nullptr)
    State.Sieve = MakeScanSieve(*State.Disk, uint64_t(State.First), uint64_t(State.Last + State.BlockSize));
  if (State.Sieve != nullptr) ReadSieveAhead(*State.Sieve, *State.Disk, uint64_t(A), uint64_t(B - A), FatSectorKind);
  int64_t Limit = State.BlockSize < A ? A - State.BlockSize : 0;
  int64_t S = A;
  THeldSectors Held = {-1, -1, false};
  while (S < B) {
    // Sectors known to be no folder sectors are passed over unread.
    if (State.Sieve != nullptr) {
      const int64_t Unknown = int64_t(SkipPassedSectors(*State.Sieve, *State.Disk, uint64_t(S), uint64_t(B)));
      if (Unknown != S) {
        Limit = S = Unknown;
        continue;
      }
    }
    const TSectorKind Kind = KnownKind(State, S);
    const uint8_t* Bytes = nullptr;  // none needed for a sector known to lie inside a folder
    if (Kind == skUnknown) {
      if (S < Held.First || S >= Held.End) {
        // From S to the next sector of a known kind, or to the block's end.
        int64_t E = S + 1;
        while (E < B && KnownKind(State, E) == skUnknown) E++;
        Held.Ok = ReadSectors(*State.Disk, uint32_t(S), 0, State.Buffer, uint32_t((E - S) * D)) == deOk;
        Held.First = S;
        Held.End = E;
      }
      Bytes = State.Buffer + size_t(S - Held.First) * D;
    }
    int64_t Next = S;
    S = ExamineScanSector(State, Limit, B, Next, Bytes, Held) ? Next : S + 1;
    Limit = S;
  }
  State.Position = State.Position + State.Step <= State.Last ? State.Position + State.Step : State.Last + 1;
}

void AnalyseFolderSector(TFatScanState& State, const uint8_t* Sector, int64_t At, bool StartsFolder) {
  State.FolderSectorCount++;
  AppendFolderSector(State, At);
  if (!StartsFolder) return;
  int64_t C1 = DotCluster(Sector);
  if (C1 < 2) return;
  for (int32_t i = 0; i < State.CandidateCount; i++) {
    const TFatCandidate& C = State.Candidates[i];
    const int64_t Offset = (C1 - 2) * C.SectorsPerCluster;
    if (Offset < At && At - Offset == C.DataStart) {
      State.Candidates[i].Votes++;
      return;
    }
  }
  // Only a folder below a folder below the root places a volume: its parent's first sector,
  // which must name the parent's cluster, pins the cluster size.
  const int64_t C2 = DotCluster(Sector + FatDirEntrySize);
  if (C2 < 2) return;
  const uint32_t D = SectorBytes(State);
  uint8_t* Parent = static_cast<uint8_t*>(std::malloc(D));
  if (Parent == nullptr) return;
  for (int32_t K = 1; K <= 256; K *= 2) {
    const int64_t Offset = (C1 - 2) * K;
    if (Offset >= At) break;
    const int64_t Data = At - Offset;
    const int64_t P = Data + (C2 - 2) * K;
    if (!ReadOne(State, P, Parent)) continue;
    bool Starts = false;
    if (IsFolderSector(State, Parent, Starts) && Starts && DotCluster(Parent) == C2) {
      AddFatCandidate(State, Data, K);
      break;
    }
  }
  std::free(Parent);
}

void AddFatCandidate(TFatScanState& State, int64_t DataStart, int32_t SectorsPerCluster) {
  if (DataStart <= 2 || State.CandidateCount >= kMaxFatCandidates) return;
  TFatCandidate& C = State.Candidates[State.CandidateCount];
  C = TFatCandidate{};
  C.SectorsPerCluster = SectorsPerCluster;
  C.DataStart = DataStart;
  C.RootAreaStart = C.RootCluster = C.FatStart = C.BootSector = -1;
  C.Votes = 1;
  EvaluateFatCandidate(State, State.CandidateCount);
  State.CandidateCount++;
  if (State.Window != nullptr) State.Window->CandidateAdded(State.CandidateCount);
}

void FreeFatScanState(TFatScanState& State) {
  if (State.Window != nullptr) State.Window->Dispose();
  State.Window = nullptr;
  ReleaseFatScanBuffer(State);
  std::free(State.Folders);
  State.Folders = nullptr;
  State.FolderCount = State.FolderCapacity = 0;
}

void DisposeFatScanState(TFatScanState* State) {
  if (State == nullptr) return;
  FreeFatScanState(*State);
  delete State;
}

void FormatFatCandidateRow(const TFatCandidate& Candidate, int32_t Row, uint32_t BytesPerSector,
                           char (&Text)[kFatCandidateRowSize]) {
  std::memset(Text, ' ', sizeof Text);
  int N = std::snprintf(Text, sizeof Text, "%4lu: %5lu %10lu", (unsigned long)Row,
                        (unsigned long)(uint32_t(Candidate.SectorsPerCluster) * BytesPerSector),
                        (unsigned long)Candidate.DataStart);
  const char* Kind = Candidate.FsType == fstFat16 ? " FAT16" : Candidate.FsType == fstFat32 ? " FAT32" : "      ";
  N += std::snprintf(Text + N, sizeof Text - size_t(N), "%s", Kind);
  for (int i = N; i < 47; i++) Text[i] = ' ';
  const bool RootKnown = Candidate.FsType == fstFat32 || Candidate.Evaluated == 0 ? Candidate.RootCluster != -1
                                                                                  : Candidate.RootAreaStart != -1;
  const bool Flags[4] = {Candidate.BootSector != -1, Candidate.Fat1Found != 0, Candidate.Fat2Found != 0, RootKnown};
  for (int i = 0; i < 4; i++) Text[29 + 5 * i] = Flags[i] ? '+' : '-';
  std::snprintf(Text + 47, sizeof Text - 47, "%6lu", (unsigned long)Candidate.Votes);
}
