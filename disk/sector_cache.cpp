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

uint32_t HomeOf(int32_t Key) { return (uint32_t(Key) * 2654435761u) >> (32 - kCacheKeyBits); }

// The table position holding Key, or -1.
int32_t FindEntry(const TDisk& Disk, int32_t Key) {
  for (uint32_t At = HomeOf(Key);; At = (At + 1) & (kCacheKeyEntries - 1)) {
    const TCacheKeyEntry& E = Disk.KeyIndex[At];
    if (E.Slot == 0) return -1;
    if (E.Key == Key) return int32_t(At);
  }
}

void IndexInsert(TDisk& Disk, int32_t Key, int32_t Slot) {
  uint32_t At = HomeOf(Key);
  while (Disk.KeyIndex[At].Slot != 0) At = (At + 1) & (kCacheKeyEntries - 1);
  Disk.KeyIndex[At] = {Key, Slot + 1};
}

// Removes Key's entry; the entries behind it in its probe run move up so that no search stops
// early at the hole.
void IndexRemove(TDisk& Disk, int32_t Key) {
  const int32_t Found = FindEntry(Disk, Key);
  if (Found < 0) return;
  constexpr uint32_t Mask = kCacheKeyEntries - 1;
  uint32_t Hole = uint32_t(Found);
  for (uint32_t At = (Hole + 1) & Mask; Disk.KeyIndex[At].Slot != 0; At = (At + 1) & Mask) {
    const uint32_t Home = HomeOf(Disk.KeyIndex[At].Key);
    // The entry may fill the hole when its home does not lie cyclically in (Hole, At].
    if (((At - Home) & Mask) >= ((At - Hole) & Mask)) {
      Disk.KeyIndex[Hole] = Disk.KeyIndex[At];
      Hole = At;
    }
  }
  Disk.KeyIndex[Hole] = {0, 0};
}

// The index whose key is Sector; -1 when none is.
int32_t FindKey(const TDisk& Disk, uint32_t Sector) {
  const int32_t At = FindEntry(Disk, int32_t(Sector));
  return At < 0 ? -1 : Disk.KeyIndex[At].Slot - 1;
}

void MoveEntry(TDisk& Disk, int32_t From, int32_t To) {
  Disk.Slots[To] = Disk.Slots[From];
  const int32_t Key = Disk.Keys[From];
  Disk.Keys[To] = Key;
  if (Key != -1) Disk.KeyIndex[FindEntry(Disk, Key)].Slot = To + 1;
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
    Disk.KeyIndex[FindEntry(Disk, Key)].Slot = Disk.Cursor + 1;
    return Disk.Cursor;
  }
  // The entry just before the cursor is the oldest: it becomes the newest.
  Disk.Cursor = Disk.Cursor == 0 ? Disk.SlotCount - 1 : Disk.Cursor - 1;
  TCacheSlot& Slot = Disk.Slots[Disk.Cursor];
  Slot.Flags = 0;
  Slot.Error = deOk;
  if (Load) {
    CacheSetKey(Disk, Disk.Cursor, int32_t(Sector));
    CacheFillSlot(Disk, Disk.Cursor, Count);
  } else {
    CacheSetKey(Disk, Disk.Cursor, -1);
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

int32_t CacheFindSlot(const TDisk& Disk, uint32_t Sector) { return FindKey(Disk, Sector); }

void CacheSetKey(TDisk& Disk, int32_t Index, int32_t Key) {
  const int32_t Old = Disk.Keys[Index];
  if (Old == Key) return;
  if (Old != -1) IndexRemove(Disk, Old);
  Disk.Keys[Index] = Key;
  if (Key != -1) IndexInsert(Disk, Key, Index);
}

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
  CacheSetKey(Disk, Index, -1);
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
    CacheSetKey(Disk, Disk.SlotCount, -1);
  }
  if (Disk.Cursor >= Disk.SlotCount) Disk.Cursor = 0;
}

void FreeDiskCache(TDisk& Disk) {
  while (Disk.SlotCount > 0) {
    --Disk.SlotCount;
    FreeBlock(Disk.Slots[Disk.SlotCount].Buffer);
    CacheSetKey(Disk, Disk.SlotCount, -1);
  }
  Disk.Cursor = 0;
  FreeBlock(Disk.ReadAhead.Buffer);
  Disk.ReadAhead = {nullptr, kNoSector, 0, 0, deOk};
  FreeBlock(Disk.VerifyBuffer);
}
