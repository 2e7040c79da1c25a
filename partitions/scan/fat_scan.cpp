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

// Examines the sector at S (the first sector of Block) inside the window ending at End, with
// the walk back to a folder's first sector limited to Limit. True when S was moved past the
// folder's sectors.
bool ExamineScanSector(TFatScanState& State, int64_t Limit, int64_t End, int64_t& S, const uint8_t* Block) {
  const uint32_t D = SectorBytes(State);
  bool StartsFolder = false;
  if (!IsFolderSector(State, Block, StartsFolder)) return false;
  // The folder's first sector: walk back over folder sectors that do not start a folder.
  uint8_t* Pair = static_cast<uint8_t*>(std::malloc(size_t(D) * 2));
  if (Pair == nullptr) return false;
  uint8_t* Held = Pair;
  uint8_t* Back = Pair + D;
  std::memcpy(Held, Block, D);
  int64_t T = S;
  while (!StartsFolder && T > Limit) {
    ReadOne(State, T - 1, Back);
    bool BackStarts = false;
    if (!IsFolderSector(State, Back, BackStarts)) break;
    T--;
    uint8_t* Swap = Held;
    Held = Back;
    Back = Swap;
    StartsFolder = BackStarts;
  }
  // A walk that reached the limit without a start leaves the sector to the window behind.
  if (StartsFolder || T > Limit || S == Limit) AnalyseFolderSector(State, Held, T, StartsFolder);
  // Skip the rest of this folder's sectors.
  int64_t U = S + 1;
  while (U < End) {
    const int64_t Count = std::min<int64_t>(End - U, State.BufferCapacity);
    ReadSectors(*State.Disk, uint32_t(U), 0, State.Buffer, uint32_t(Count * D));
    for (int64_t i = 0; i < Count; i++, U++) {
      bool Starts = false;
      if (!IsFolderSector(State, State.Buffer + size_t(i) * D, Starts) || Starts) {
        S = U;
        std::free(Pair);
        return true;
      }
    }
  }
  S = End;
  std::free(Pair);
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
  int64_t Limit = State.BlockSize < A ? A - State.BlockSize : 0;
  int64_t S = A;
  int64_t Loaded = -1;  // the sector at the head of the buffer
  int64_t Offset = 0;   // sectors of the buffer already passed
  while (S < B) {
    if (Loaded != S - Offset || Loaded < 0) {
      ReadSectors(*State.Disk, uint32_t(S), 0, State.Buffer, uint32_t((B - S) * D));
      Loaded = S;
      Offset = 0;
    }
    int64_t Next = S;
    if (ExamineScanSector(State, Limit, B, Next, State.Buffer + size_t(Offset) * D)) {
      S = Next;
      Loaded = -1;  // the examination read past this block's sectors
    } else {
      S++;
      Offset++;
    }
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
