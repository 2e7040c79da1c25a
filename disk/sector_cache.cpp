// The sector cache: single-sector slots in most-recently-used order around a cursor, and the
// read-ahead buffer.
#include "disk/sector_cache.h"

#include <cstring>

#include "disk/disk_errors.h"
#include "disk/sector_io.h"
#include "platform/memblock.h"

namespace {

constexpr uint32_t kMaxCacheBytes = 4194304;
constexpr uint32_t kMaxReadAheadBytes = 1048576;

// The first index in From..To-1 holding Key, or -1. Every miss looks at all the keys, so they
// are compared a block at a time (a loop the compiler turns into vector compares) and only the
// block that holds Key is searched one by one.
int32_t FindKeyIn(const int32_t* Keys, int32_t From, int32_t To, int32_t Key) {
  constexpr int32_t Block = 32;
  for (; From + Block <= To; From += Block) {
    int32_t Hits = 0;
    for (int32_t I = 0; I < Block; ++I) Hits += Keys[From + I] == Key;
    if (Hits != 0) break;
  }
  for (; From < To; ++From)
    if (Keys[From] == Key) return From;
  return -1;
}

// The index whose key is Sector, newest first; -1 when none is.
int32_t FindKey(const TDisk& Disk, uint32_t Sector) {
  const int32_t Key = int32_t(Sector);
  const int32_t Found = FindKeyIn(Disk.Keys, Disk.Cursor, Disk.SlotCount, Key);
  return Found >= 0 ? Found : FindKeyIn(Disk.Keys, 0, Disk.Cursor, Key);
}

void MoveEntry(TDisk& Disk, int32_t From, int32_t To) {
  Disk.Slots[To] = Disk.Slots[From];
  Disk.Keys[To] = Disk.Keys[From];
}

void SetSlotError(TDisk& Disk, TCacheSlot& Slot, TDiskError Error) {
  Slot.Error = Error;
  if (Error != 0) {
    Slot.Flags |= csReadFailed;
    Disk.LastError = Error << 16 | 1;
  } else {
    Slot.Flags &= uint16_t(~csReadFailed);
    Disk.LastError = 0;
  }
}

// Acquires Sector's slot; Hit tells whether it was cached already.
int32_t AcquireSlot(TDisk& Disk, uint32_t Sector, uint32_t Count, bool Load, bool& Hit) {
  const int32_t Found = FindKey(Disk, Sector);
  Hit = Found >= 0;
  if (Hit) {
    // The found entry becomes the newest; the others keep their order.
    const TCacheSlot Slot = Disk.Slots[Found];
    const int32_t Key = Disk.Keys[Found];
    if (Found >= Disk.Cursor) {
      for (int32_t I = Found; I > Disk.Cursor; --I) MoveEntry(Disk, I - 1, I);
    } else {
      // The cursor moves back first: the entries up to the new cursor close the gap, so the
      // newest one is never overwritten.
      --Disk.Cursor;
      for (int32_t I = Found; I < Disk.Cursor; ++I) MoveEntry(Disk, I + 1, I);
    }
    Disk.Slots[Disk.Cursor] = Slot;
    Disk.Keys[Disk.Cursor] = Key;
    return Disk.Cursor;
  }
  // The entry just before the cursor is the oldest: it becomes the newest.
  Disk.Cursor = Disk.Cursor == 0 ? Disk.SlotCount - 1 : Disk.Cursor - 1;
  TCacheSlot& Slot = Disk.Slots[Disk.Cursor];
  Slot.Flags = 0;
  Slot.Error = deOk;
  if (Load) {
    Disk.Keys[Disk.Cursor] = int32_t(Sector);
    CacheFillSlot(Disk, Disk.Cursor, Count);
  } else {
    Disk.Keys[Disk.Cursor] = -1;
  }
  return Disk.Cursor;
}

// On a device that reads ahead freely: the whole read-ahead buffer from Sector (up to the
// disk's end) in one transfer, without retries or reports. False, with the buffer empty, when
// that transfer fails: the sectors asked for are then read as on any device, so that only
// they are retried and reported.
bool FillReadAheadQuietly(TDisk& Disk, uint32_t Sector) {
  TReadAhead& R = Disk.ReadAhead;
  const uint32_t Total = Disk.Geometry.TotalSectors;
  if (Disk.Device == nullptr || !Disk.Device->ReadsAheadFreely() || R.Capacity < 2 || Sector >= Total) return false;
  const uint32_t Run = Total - Sector < R.Capacity ? Total - Sector : R.Capacity;
  if (DispatchTransfer(xoRead, Disk, Sector, Run, R.Buffer) != deOk) {
    R.First = kNoSector;
    R.Held = 0;
    return false;
  }
  R.First = Sector;
  R.Held = Run;
  R.Result = deOk;
  return true;
}

}  // namespace

bool ReadAheadHolds(const TDisk& Disk, uint32_t Sector) {
  const TReadAhead& R = Disk.ReadAhead;
  return R.First != kNoSector && Sector >= R.First && Sector - R.First < R.Held;
}

int32_t CacheAcquireSlot(TDisk& Disk, uint32_t Sector, uint32_t Count, bool Load) {
  bool Hit;
  return AcquireSlot(Disk, Sector, Count, Load, Hit);
}

bool CacheFillSlot(TDisk& Disk, int32_t Index, uint32_t Count) {
  TCacheSlot& Slot = Disk.Slots[Index];
  const uint32_t Sector = uint32_t(Disk.Keys[Index]);
  const uint32_t Size = Disk.Geometry.BytesPerSector;
  TReadAhead& R = Disk.ReadAhead;
  TDiskError Error = deOk;
  bool InRun = true;  // else a direct read follows
  if (ReadAheadHolds(Disk, Sector)) {
    Error = R.Result;
  } else if (FillReadAheadQuietly(Disk, Sector)) {
    Error = deOk;
  } else if (Count >= 2 && R.Capacity >= 2) {
    const uint32_t Run = Count < R.Capacity ? Count : R.Capacity;
    R.Result = TransferSectors(xoRead, Disk, Sector, Run, R.Buffer);
    R.First = Sector;
    R.Held = Run;
    Error = R.Result;
  } else {
    InRun = false;
  }
  if (InRun && Error == deOk) {
    std::memcpy(Slot.Buffer, R.Buffer + size_t(Sector - R.First) * Size, Size);
  } else {
    Error = TransferSectors(xoRead, Disk, Sector, 1, Slot.Buffer);
  }
  SetSlotError(Disk, Slot, Error);
  return Error == 0;
}

int32_t CacheLoadSlot(TDisk& Disk, uint32_t Sector, uint32_t Count) {
  if (Sector == kNoSector) return -1;
  const int32_t Index = CacheAcquireSlot(Disk, Sector, Count, true);
  const TDiskError Error = Disk.Slots[Index].Error;
  Disk.LastError = Error != 0 ? Error << 16 | 1 : 0;
  return Index;
}

uint8_t* CacheReadSector(TDisk& Disk, uint32_t Sector, TDiskError& Error) {
  if (Sector == kNoSector) {
    Error = deInvalidSector;
    return nullptr;
  }
  const TCacheSlot& Slot = Disk.Slots[CacheLoadSlot(Disk, Sector, 1)];
  Error = Slot.Error;
  return Slot.Buffer;
}

TDiskError CacheRereadSector(TDisk& Disk, uint32_t Sector) {
  if (Sector == kNoSector) return deInvalidSector;
  bool Hit;
  const int32_t Index = AcquireSlot(Disk, Sector, 1, true, Hit);
  if (Hit) CacheFillSlot(Disk, Index, 1);
  return Disk.Slots[Index].Error;
}

void CacheDropSector(TDisk& Disk, uint32_t Sector) {
  const int32_t Index = FindKey(Disk, Sector);
  if (Index < 0) return;
  Disk.Keys[Index] = -1;
  Disk.Slots[Index].Flags = 0;
  Disk.Slots[Index].Error = deOk;
}

void SetupDiskCache(TDisk& Disk) {
  ResizeDiskCache(Disk, Disk.Settings.DiskCache / int32_t(Disk.Geometry.BytesPerSector));
}

void ResizeDiskCache(TDisk& Disk, int32_t Slots) {
  const uint32_t Size = Disk.Geometry.BytesPerSector;
  if (Slots < 2) Slots = 2;
  if (Slots > int32_t(kMaxCacheBytes / Size)) Slots = int32_t(kMaxCacheBytes / Size);
  if (Slots > kMaxCacheSlots) Slots = kMaxCacheSlots;
  TReadAhead& R = Disk.ReadAhead;
  if (Disk.MultiSector && R.Buffer == nullptr) {
    const uint64_t Largest = uint64_t(Size) * Disk.MaxSectors;
    uint32_t Capacity = uint32_t((Largest < kMaxReadAheadBytes ? Largest : kMaxReadAheadBytes) / Size);
    if (Capacity > 1 && uint64_t(Capacity - 1) * Size >= uint32_t(Disk.Settings.Buffer))
      Capacity = (uint32_t(Disk.Settings.Buffer) + Size - 1) / Size;
    R.Buffer = static_cast<uint8_t*>(AllocBlock(int32_t(Capacity * Size)));
    R.Capacity = R.Buffer != nullptr ? Capacity : 0;
    R.First = kNoSector;
    R.Held = 0;
    R.Result = deOk;
  }
  // A slot is only ever used with its buffer: the count stops where buffers run out.
  while (Disk.SlotCount < Slots) {
    uint8_t* Buffer = static_cast<uint8_t*>(AllocBlock(int32_t(Size)));
    if (Buffer == nullptr) break;
    Disk.Slots[Disk.SlotCount] = {Buffer, 0, deOk};
    Disk.Keys[Disk.SlotCount] = -1;
    ++Disk.SlotCount;
  }
  while (Disk.SlotCount > Slots) {
    --Disk.SlotCount;
    FreeBlock(Disk.Slots[Disk.SlotCount].Buffer);
    Disk.Keys[Disk.SlotCount] = -1;
  }
  if (Disk.Cursor >= Disk.SlotCount) Disk.Cursor = 0;
}

void FreeDiskCache(TDisk& Disk) {
  while (Disk.SlotCount > 0) {
    --Disk.SlotCount;
    FreeBlock(Disk.Slots[Disk.SlotCount].Buffer);
    Disk.Keys[Disk.SlotCount] = -1;
  }
  Disk.Cursor = 0;
  FreeBlock(Disk.ReadAhead.Buffer);
  Disk.ReadAhead = {nullptr, kNoSector, 0, 0, deOk};
  FreeBlock(Disk.VerifyBuffer);
}
