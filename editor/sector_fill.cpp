#include "editor/sector_fill.h"

#include "disk/disk.h"
#include "disk/engine_reports.h"
#include "disk/sector_io.h"
#include "platform/memblock.h"
#include "platform/text/format_args.h"
#include "platform/text/messages.h"
#include "platform/text/numtext.h"

namespace {

constexpr int MsgFillProgress = 519;

}  // namespace

TCopyEnd FillSectors(TDisk& Disk, uint32_t First, uint32_t Count, const uint8_t* Pattern, int32_t Length,
                     bool Aligned) {
  const uint32_t S = Disk.Geometry.BytesPerSector, Total = Disk.Geometry.TotalSectors;
  if (Pattern == nullptr || Length <= 0 || Length > kMaxFillPattern || S == 0) return ceNoMemory;
  if (First >= Total || Count > Total - First) return ceWriteFailed;
  uint32_t N = uint32_t(Disk.Settings.Buffer) / S;
  if (N == 0) N = 1;
  uint8_t* Buffer = static_cast<uint8_t*>(AllocBlock(int32_t(N * S)));
  if (Buffer == nullptr) return ceNoMemory;
  const uint32_t L = uint32_t(Length);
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
    // The pattern's phase at this chunk: continuous through the range, or anew each sector.
    for (uint32_t I = 0; I < Sectors * S; ++I) {
      const uint64_t At = Aligned ? I % S : uint64_t(Done) * S + I;
      Buffer[I] = Pattern[At % L];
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
