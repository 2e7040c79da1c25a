// ReadSectors and WriteSectors: byte ranges of a disk through the sector cache.
#include <cstring>

#include "disk/disk_errors.h"
#include "disk/sector_cache.h"
#include "disk/sector_io.h"

TDiskError ReadSectors(TDisk& Disk, uint32_t Sector, uint32_t Offset, void* Buffer, uint32_t Bytes) {
  auto* Out = static_cast<uint8_t*>(Buffer);
  if (Sector == kNoSector || Sector >= Disk.Geometry.TotalSectors) {
    std::memset(Out, 0, Bytes);
    Disk.Reports->Status(DiskErrorText(deInvalidSector), nullptr);
    return deInvalidSector;
  }
  const uint32_t Size = Disk.Geometry.BytesPerSector;
  Sector += Offset / Size;
  Offset %= Size;
  uint32_t Left = uint32_t((uint64_t(Offset) + Bytes + Size - 1) / Size);  // sectors the range touches
  TDiskError Result = deOk;
  const TReadAhead& R = Disk.ReadAhead;
  // Only the sectors asked for are read this way, so a drive that must not read ahead takes it
  // too: long runs then skip the read-ahead buffer's copy.
  bool Direct = Disk.Device != nullptr && Disk.MaxSectors >= 2;
  // A shorter run is better served by the read-ahead buffer, which one transfer fills for the
  // reads that follow (records of an MFT, say, a few sectors each).
  const uint64_t DirectBytes = uint64_t(R.Capacity > 2 ? R.Capacity : 2) * Size;
  while (Bytes > 0) {
    if (Direct && Offset == 0 && Bytes >= DirectBytes && !ReadAheadHolds(Disk, Sector) &&
        CacheFindSlot(Disk, Sector) < 0) {
      // The whole sectors of a range that the cache does not hold go straight into the
      // caller's buffer in one quiet transfer, when there are at least a read-ahead buffer's
      // worth. When that fails, they go the cache's way, where each is retried and reported as
      // on any device.
      const uint32_t Total = Disk.Geometry.TotalSectors;
      uint32_t Whole = Bytes / Size;
      if (Whole > Total - Sector) Whole = Total - Sector;
      if (Whole > Disk.MaxSectors) Whole = Disk.MaxSectors;
      if (Whole >= 2 && DispatchTransfer(xoRead, Disk, Sector, Whole, Out) == deOk) {
        Disk.LastError = 0;
        Out += size_t(Whole) * Size;
        Bytes -= Whole * Size;
        Sector += Whole;
        Left -= Whole;
        continue;
      }
      Direct = false;
    }
    const int32_t Index = CacheAcquireSlot(Disk, Sector, Left, true);
    const TCacheSlot& Slot = Disk.Slots[Index];
    uint32_t Sectors = 1;
    uint32_t Piece;
    // A run read without error is copied straight from the read-ahead buffer. After an error
    // there its sectors go through their slots, each read alone with its own outcome: the
    // run's data may lack a sector that the run's single error does not name.
    if (Left >= 2 && ReadAheadHolds(Disk, Sector) && R.Result == 0) {
      const uint32_t At = Sector - R.First;
      Sectors = R.Held - At < Left ? R.Held - At : Left;
      const uint64_t Room = uint64_t(Sectors) * Size - Offset;
      Piece = Room < Bytes ? uint32_t(Room) : Bytes;
      std::memcpy(Out, R.Buffer + size_t(At) * Size + Offset, Piece);
    } else {
      Piece = Size - Offset < Bytes ? Size - Offset : Bytes;
      std::memcpy(Out, Slot.Buffer + Offset, Piece);
      if (Slot.Error != 0) Result = Slot.Error;
    }
    Out += Piece;
    Bytes -= Piece;
    Sector += Sectors;
    Left -= Sectors;
    Offset = 0;
  }
  return Result;
}

TDiskError WriteSectors(TDisk& Disk, uint32_t Sector, uint32_t Offset, const void* Buffer, uint32_t Bytes) {
  if (Sector == kNoSector) return deInvalidSector;
  const auto* In = static_cast<const uint8_t*>(Buffer);
  const uint32_t Size = Disk.Geometry.BytesPerSector;
  Sector += Offset / Size;
  Offset %= Size;
  TReadAhead& R = Disk.ReadAhead;
  const uint32_t Capacity = R.Buffer != nullptr && R.Capacity > 0 ? R.Capacity * Size : Size;
  while (Bytes > 0) {
    uint32_t Chunk = Capacity - Offset < Bytes ? Capacity - Offset : Bytes;
    // A partial last sector of a multi-sector chunk is left to the next chunk, so that only a
    // chunk's first sector is ever written partly.
    if (Offset + Chunk > Size && (Offset + Chunk) % Size != 0) Chunk -= (Offset + Chunk) % Size;
    const uint32_t Sectors = (Offset + Chunk + Size - 1) / Size;
    const bool Partial = Offset != 0 || Chunk < Size;
    const int32_t First = CacheAcquireSlot(Disk, Sector, 1, Partial);
    TCacheSlot& FirstSlot = Disk.Slots[First];
    if (Partial && FirstSlot.Error != 0) {
      // The rest of that sector is not known: nothing is written.
      const TDiskError Error = FirstSlot.Error;
      Disk.LastError = Error << 16 | 1;
      return Error;
    }
    uint8_t* Data = FirstSlot.Buffer;
    if (Sectors > 1) {
      std::memcpy(R.Buffer, FirstSlot.Buffer, Size);
      R.First = Sector;
      R.Held = Sectors;
      Data = R.Buffer;
    }
    std::memcpy(Data + Offset, In, Chunk);
    const TDiskError Error = TransferSectors(xoWrite, Disk, Sector, Sectors, Data);
    ++Disk.WriteCount;
    if (Error == 0) {
      Disk.LastError = 0;
      for (uint32_t I = 0; I < Sectors; ++I) {
        const int32_t Index = I == 0 ? First : CacheAcquireSlot(Disk, Sector + I, 1, false);
        TCacheSlot& Slot = Disk.Slots[Index];
        CacheSetKey(Disk, Index, int32_t(Sector + I));
        if (Sectors > 1) std::memcpy(Slot.Buffer, R.Buffer + size_t(I) * Size, Size);
        // What was just written reads back without the error of an earlier read.
        Slot.Flags &= uint16_t(~(csNotWritten | csReadFailed));
        Slot.Error = deOk;
      }
    } else {
      Disk.LastError = Error << 16 | 2;
      // The device may hold anything there now: the next read goes to it.
      for (uint32_t I = 0; I < Sectors; ++I) CacheDropSector(Disk, Sector + I);
    }
    R.First = kNoSector;
    R.Held = 0;
    if (Error != 0) return Error;
    In += Chunk;
    Bytes -= Chunk;
    Sector += (Offset + Chunk) / Size;
    Offset = 0;
  }
  return deOk;
}

bool WriteSector(TDisk& Disk, uint32_t Sector, const void* Buffer) {
  return WriteSectors(Disk, Sector, 0, Buffer, Disk.Geometry.BytesPerSector) == 0;
}
