/*
 * Keeps an ordered list of runs in one growing block and translates between an object's own unit
 * numbers and those on the disk by adding up run lengths from the front. ExtentsTransfer builds on
 * this: it finds the run holding the first unit, then walks the runs in order, handing the
 * callback one chunk per real run. A list must be initialised before use and owns its block until
 * ExtentsFree.
 */
#include "disk/extents.h"

#include <cstring>

#include "platform/memblock.h"

void ExtentsInit(TExtentList& List) {
  List.Runs = nullptr;
  List.Count = 0;
}

void ExtentsFree(TExtentList& List) {
  FreeBlock(List.Runs);
  List.Count = 0;
}

bool ExtentsCopy(TExtentList& Destination, const TExtentList& Source) {
  ExtentsInit(Destination);
  if (Source.Runs == nullptr) return true;
  // The clone has to keep the spare slots of the last group of 8, as ExtentsInsert fills those
  // without asking for memory.
  auto* Runs = static_cast<TExtentRun*>(CloneBlock(Source.Runs));
  if (Runs == nullptr) return false;
  Destination.Runs = Runs;
  Destination.Count = Source.Count;
  return true;
}

bool ExtentsInsert(TExtentList& List, int32_t Index, int32_t Start, int32_t Count) {
  if (Index < 0 || Index > List.Count) return false;
  // The count alone tells when the block is full: at 0, 8, 16 and so on. At 8 runs of 8 bytes the
  // new size is (8 + 8) * 8 = 128 bytes. Both refusals come before any run is moved.
  if (List.Count % ExtentGrowth == 0) {
    int64_t Bytes = (static_cast<int64_t>(List.Count) + ExtentGrowth) * static_cast<int64_t>(sizeof(TExtentRun));
    if (Bytes > BlockMaxSize) return false;
    if (!ResizeBlock(List.Runs, static_cast<int32_t>(Bytes))) return false;
  }
  std::memmove(List.Runs + Index + 1, List.Runs + Index, static_cast<size_t>(List.Count - Index) * sizeof(TExtentRun));
  List.Runs[Index] = {Start, Count};
  List.Count++;
  return true;
}

int32_t ExtentsCount(const TExtentList& List) { return List.Count; }

int64_t ExtentsTotal(const TExtentList& List) {
  int64_t Total = 0;
  for (int32_t I = 0; I < List.Count; I++) Total += List.Runs[I].Count;
  return Total;
}

bool ExtentsGet(const TExtentList& List, int32_t Index, int32_t& Start, int32_t& Count) {
  if (Index < 0 || Index >= List.Count) {
    Start = ExtentHole;
    Count = 0;
    return false;
  }
  Start = List.Runs[Index].Start;
  Count = List.Runs[Index].Count;
  return true;
}

int32_t ExtentsFind(const TExtentList& List, int64_t Rel, int32_t& Abs, int32_t& Left) {
  Abs = ExtentHole;
  Left = 0;
  if (Rel < 0) return -1;
  int64_t Base = 0;
  for (int32_t I = 0; I < List.Count; I++) {
    const TExtentRun& Run = List.Runs[I];
    // Base is the relative unit at which this run starts. With 4 units at 100, a hole of 2 and 3
    // units at 50, unit 7 stops at Base 6 with Inside 1, giving absolute unit 51 and 2 units left.
    // An empty run never matches.
    if (Rel < Base + Run.Count) {
      auto Inside = static_cast<int32_t>(Rel - Base);
      Abs = Run.Start < 0 ? ExtentHole : static_cast<int32_t>(Run.Start + int64_t{Inside});
      Left = Run.Count - Inside;
      return I;
    }
    Base += Run.Count;
  }
  return -1;
}

int32_t ExtentsToAbs(const TExtentList& List, int64_t Rel) {
  int32_t Abs, Left;
  ExtentsFind(List, Rel, Abs, Left);
  return Abs;
}

int64_t ExtentsToRel(const TExtentList& List, int32_t Abs) {
  if (Abs < 0) return -1;
  int64_t Base = 0;
  for (int32_t I = 0; I < List.Count; I++) {
    const TExtentRun& Run = List.Runs[I];
    // The distance into the run is compared with its length, so Start + Count is never formed and
    // cannot overflow. A hole is ruled out first.
    if (Run.Start >= 0 && Abs >= Run.Start && Abs - static_cast<int64_t>(Run.Start) < Run.Count)
      return Base + (Abs - Run.Start);
    Base += Run.Count;
  }
  return -1;
}

bool ExtentsGrowLast(TExtentList& List, int32_t N) {
  if (List.Count == 0 || N < 0) return false;
  TExtentRun& Last = List.Runs[List.Count - 1];
  if (static_cast<int64_t>(Last.Count) + N > INT32_MAX) return false;
  Last.Count += N;
  return true;
}

void TransferZeroFill(TTransferBuffer& Buffer, uint32_t N) {
  std::memset(Buffer.Data, 0, N);
  Buffer.Data += N;
}

int32_t ExtentsTransfer(const TExtentIoHandler& Handler, const TExtentList& List, int64_t First, uint32_t Offset,
                        TTransferBuffer& Buffer) {
  int64_t Wanted = Buffer.Count;
  if (Wanted == 0) return 0;
  const int64_t Unit = Handler.UnitSize;
  const bool Reading = Buffer.Write == 0;
  uint8_t* const Start = Buffer.Data;

  // An offset of a unit or more lies in a later unit; taken as it stands, it would make the
  // first chunk longer than what is left of its run.
  First += Offset / Unit;
  Offset %= Unit;

  const int64_t Total = ExtentsTotal(List);
  if (First < 0 || First >= Total) {
    if (Reading) std::memset(Start, 0, static_cast<size_t>(Wanted));
    Buffer.Count = 0;
    return 0;
  }
  // Offset is below one unit by now, so at least one byte lies inside. With 9 units of 16 bytes,
  // First 7 and Offset 8 leave (9 - 7) * 16 - 8 = 24 bytes; a read of 40 has its last 16 zeroed
  // here.
  const int64_t Inside = (Total - First) * Unit - Offset;
  if (Wanted > Inside) {
    if (Reading) std::memset(Start + Inside, 0, static_cast<size_t>(Wanted - Inside));
    Wanted = Inside;
  }

  int32_t Result = 0;
  int32_t Abs, Left;
  int32_t Index = ExtentsFind(List, First, Abs, Left);
  int64_t Done = 0;
  while (Done < Wanted && Index >= 0 && Index < List.Count) {
    // Only the first chunk can start inside a unit. A later run of no units gives 0 and is stepped
    // over.
    int64_t Chunk = Left * Unit - Offset;
    if (Chunk > Wanted - Done) Chunk = Wanted - Done;
    if (Chunk > 0) {
      Buffer.Data = Start + Done;
      if (Abs < 0) {
        if (Reading) TransferZeroFill(Buffer, static_cast<uint32_t>(Chunk));
        // This replaces an earlier callback error, as a later callback error replaces this one; a
        // success leaves Result alone.
        Result = fseIoError;
      } else {
        Buffer.Count = static_cast<uint32_t>(Chunk);
        int32_t Error = Handler.Callback(Handler.Context, Abs, Offset, Buffer);
        if (Error != 0) Result = Error;
      }
      Done += Chunk;
    }
    // The next run is taken from its first byte; the buffer position is kept here, so a
    // callback that stopped short cannot shift the later runs' bytes.
    Index++;
    if (Index < List.Count) {
      Abs = List.Runs[Index].Start < 0 ? ExtentHole : List.Runs[Index].Start;
      Left = List.Runs[Index].Count;
    }
    Offset = 0;
  }
  Buffer.Data = Start + Done;
  Buffer.Count = static_cast<uint32_t>(Done);
  return Result;
}
