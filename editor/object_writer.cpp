/*
 * Copies a byte range through one buffer, from an object's stream or straight from its disk, to a
 * file or to disk sectors. CopyObjectRange first refuses what it cannot do, then repeats for each
 * chunk: ask for a break, read, fill gaps with zeros, write, advance. Failures inside the loop set
 * End and break out instead of returning, because the buffer is released after the loop. Copied
 * counts bytes of the range and leaves out the padding.
 */
#include "editor/object_writer.h"

#include <cstring>

#include "disk/disk.h"
#include "disk/engine_reports.h"
#include "disk/sector_io.h"
#include "editor/object_read.h"
#include "platform/dos/dos_files.h"
#include "platform/memblock.h"
#include "platform/text/format_args.h"
#include "platform/text/messages.h"
#include "platform/text/numtext.h"

namespace {

constexpr int MsgSectorsProcessed = 222;

}  // namespace

// A size of 0 is turned away before the modulo. 512 and 4096 give 4096; 512 and 1280 give 0, since
// 1280 % 512 is 256.
uint32_t CopyUnitOf(uint32_t SourceSize, uint32_t TargetSize) {
  if (SourceSize == 0 || TargetSize == 0) return 0;
  const uint32_t Large = SourceSize > TargetSize ? SourceSize : TargetSize;
  const uint32_t Small = SourceSize > TargetSize ? TargetSize : SourceSize;
  return Large % Small == 0 ? Large : 0;
}

TCopyEnd CopyObjectRange(TObjectRef& Ref, bool Sectors, uint64_t From, uint64_t To, const TCopyTarget& Target,
                         uint64_t& Copied) {
  Copied = 0;
  TDisk* Disk = Ref.Disk;
  if (Disk == nullptr || To < From) return ceNoMemory;
  const uint32_t S = Disk->Geometry.BytesPerSector;
  // A file has no sector size; using the source's own makes the unit one source sector.
  const uint32_t TargetSize = Target.Disk != nullptr ? Target.Disk->Geometry.BytesPerSector : S;
  const uint32_t Unit = CopyUnitOf(S, TargetSize);
  if (Unit == 0) return ceSectorSizes;
  if (Target.Disk == Disk) {
    // Sectors of the same disk: a chunk would read what an earlier chunk already overwrote.
    const uint64_t First = From / S, Last = (To + S - 1) / S;
    // Both ranges become half-open intervals of source sectors: source 10 to 19 overlaps a target
    // starting at 15, but not one starting at 20. An object's stream is refused outright, since
    // its positions count from the object and cannot be compared with disk sectors.
    const uint64_t TargetFirst = uint64_t(Target.FirstSector) * TargetSize / S;
    const uint64_t TargetLast = TargetFirst + (To - From + S - 1) / S;
    if (!Sectors || (TargetFirst < Last && First < TargetLast)) return ceSameSectors;
  }
  // Whole units per chunk mean that only the last chunk can need padding, and that its padded
  // length still fits the buffer. A buffer setting below one unit is raised to one.
  uint32_t Units = uint32_t(Disk->Settings.Buffer) / Unit;
  if (Units == 0) Units = 1;
  const uint32_t Chunk = Units * Unit;
  uint8_t* Buffer = static_cast<uint8_t*>(AllocBlock(int32_t(Chunk)));
  if (Buffer == nullptr) return ceNoMemory;
  const uint64_t Total = To - From;
  const bool ShowProgress = Total > S;
  TCopyEnd End = ceDone;
  uint32_t TargetSector = Target.FirstSector;
  for (uint64_t At = From; At < To;) {
    if (Disk->Reports->Break() != 0) {
      End = ceBroken;
      break;
    }
    const uint32_t N = To - At < Chunk ? uint32_t(To - At) : Chunk;
    const uint32_t Sector = uint32_t(At / S), Offset = uint32_t(At % S);
    // Read failures do not stop the copy: the disk layer reports each sector.
    uint32_t Got = N;
    if (Sectors) {
      ReadSectors(*Disk, Sector, Offset, Buffer, N);
    } else {
      ReadObjectSectors(Ref, TObjectPos{Sector, Offset}, N, Buffer, Got);
      if (Got > N) Got = N;
    }
    // Bytes the stream did not deliver go out as zeros, so later data keeps its place in the
    // target.
    if (Got < N) std::memset(Buffer + Got, 0, N - Got);
    if (Target.Disk != nullptr) {
      // A last part shorter than a target sector goes out padded.
      const uint32_t Whole = (N + TargetSize - 1) / TargetSize * TargetSize;
      if (Whole > N) std::memset(Buffer + N, 0, Whole - N);
      if (WriteSectors(*Target.Disk, TargetSector, 0, Buffer, Whole) != 0) {
        End = ceWriteFailed;
        break;
      }
      TargetSector += Whole / TargetSize;
    } else {
      uint32_t Written = 0;
      if (!WriteFileHandle(Target.FileHandle, Buffer, N, Written) || Written != N) {
        // A partial write still counts, so the caller learns how many bytes the file took.
        Copied += Written;
        End = ceShortWrite;
        break;
      }
    }
    // The next chunk starts where this one ended, wherever inside a sector that is.
    At += N;
    Copied += N;
    if (ShowProgress) {
      TFormatArgs Args;
      const uint64_t Done = Copied / S;
      Args.AddLong(uint32_t(Done));
      Args.AddLong(uint32_t(PercentOf64(Copied, Total)));
      Disk->Reports->Progress(Msg(MsgSectorsProcessed), &Args);
    }
  }
  if (ShowProgress) Disk->Reports->Progress(nullptr, nullptr);
  ReleaseBlock(Buffer);
  return End;
}
