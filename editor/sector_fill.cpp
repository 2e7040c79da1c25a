#include "editor/sector_fill.h"

#include <cstring>

#include "disk/disk.h"
#include "disk/engine_reports.h"
#include "disk/sector_io.h"
#include "platform/memblock.h"
#include "platform/text/format_args.h"
#include "platform/text/messages.h"
#include "platform/text/numtext.h"

namespace {

constexpr int MsgFillProgress = 519;

// The range written chunk by chunk: Produce(Buffer, StreamPos, Bytes) puts the bytes of the
// fill stream from StreamPos (a byte offset from the range's start) into Buffer; false stops
// the fill as a read failure.
template <typename TProduce>
TCopyEnd FillRange(TDisk& Disk, uint32_t First, uint32_t Count, TProduce&& Produce) {
  const uint32_t S = Disk.Geometry.BytesPerSector, Total = Disk.Geometry.TotalSectors;
  if (S == 0) return ceNoMemory;
  if (First >= Total || Count > Total - First) return ceWriteFailed;
  uint32_t N = uint32_t(Disk.Settings.Buffer) / S;
  if (N == 0) N = 1;
  uint8_t* Buffer = static_cast<uint8_t*>(AllocBlock(int32_t(N * S)));
  if (Buffer == nullptr) return ceNoMemory;
  TCopyEnd End = ceDone;
  for (uint32_t Done = 0; Done < Count;) {
    if (Disk.Reports->Break() != 0) {
      End = ceBroken;
      break;
    }
    TFormatArgs Args;
    Args.AddLong(First + Done);
    Args.AddLong(PercentOf(Done, Count));
    Disk.Reports->Progress(Msg(MsgFillProgress), &Args);
    const uint32_t Sectors = Count - Done < N ? Count - Done : N;
    if (!Produce(Buffer, uint64_t(Done) * S, Sectors * S)) {
      End = ceReadFailed;
      break;
    }
    if (WriteSectors(Disk, First + Done, 0, Buffer, Sectors * S) != 0) {
      End = ceWriteFailed;
      break;
    }
    Done += Sectors;
  }
  Disk.Reports->Progress(nullptr, nullptr);
  ReleaseBlock(Buffer);
  return End;
}

}  // namespace

TCopyEnd FillSectors(TDisk& Disk, uint32_t First, uint32_t Count, const uint8_t* Pattern, int32_t Length,
                     bool Aligned) {
  if (Pattern == nullptr || Length <= 0 || Length > kMaxFillPattern) return ceNoMemory;
  const uint32_t S = Disk.Geometry.BytesPerSector, L = uint32_t(Length);
  return FillRange(Disk, First, Count, [&](uint8_t* Buffer, uint64_t Pos, uint32_t Bytes) {
    // The pattern's phase: continuous through the range, or anew each sector.
    for (uint32_t I = 0; I < Bytes; ++I) Buffer[I] = Pattern[(Aligned ? I % S : Pos + I) % L];
    return true;
  });
}

uint32_t FileFillCount(uint32_t Count, uint64_t Length, uint32_t SectorSize, bool Repeat) {
  if (Repeat || SectorSize == 0) return Count;
  const uint64_t FileSectors = (Length + SectorSize - 1) / SectorSize;
  return FileSectors < Count ? uint32_t(FileSectors) : Count;
}

TCopyEnd FillSectorsFromFile(TDisk& Disk, uint32_t First, uint32_t Count, TFillFile& File, bool Repeat, bool Aligned) {
  const uint32_t S = Disk.Geometry.BytesPerSector;
  const uint64_t L = File.Length;
  if (L == 0 || S == 0) return ceReadFailed;
  // One repetition of the file, with the zeros that bring it to a sector end when aligned.
  const uint64_t Period = Aligned ? (L + S - 1) / S * S : L;
  return FillRange(Disk, First, FileFillCount(Count, L, S, Repeat), [&](uint8_t* Buffer, uint64_t Pos, uint32_t Bytes) {
    for (uint32_t I = 0; I < Bytes;) {
      const uint64_t At = Repeat ? (Pos + I) % Period : Pos + I;
      const uint32_t Left = Bytes - I;
      uint32_t Run = 0;
      if (At < L) {
        Run = L - At < Left ? uint32_t(L - At) : Left;
        if (!File.ReadAt(At, Buffer + I, Run)) return false;
      } else {
        Run = Repeat && Period - At < Left ? uint32_t(Period - At) : Left;
        std::memset(Buffer + I, 0, Run);
      }
      I += Run;
    }
    return true;
  });
}
