#include "app/panels/cached_record_list.h"

#include <cstring>

#include "platform/memblock.h"

namespace {

constexpr int32_t InitialLimit = 16;
constexpr int32_t Growth = 64;

struct TItemParts {
  uint16_t Kind;
  int32_t Number;
};

TItemParts ReadItem(const void* Item) {
  const auto* Bytes = static_cast<const uint8_t*>(Item);
  TItemParts Parts;
  Parts.Kind = uint16_t(Bytes[0] | Bytes[1] << 8);
  Parts.Number =
      int32_t(uint32_t(Bytes[2]) | uint32_t(Bytes[3]) << 8 | uint32_t(Bytes[4]) << 16 | uint32_t(Bytes[5]) << 24);
  return Parts;
}

void WriteItem(void* Item, uint16_t Kind, int32_t Number) {
  auto* Bytes = static_cast<uint8_t*>(Item);
  const uint32_t N = uint32_t(Number);
  Bytes[0] = uint8_t(Kind);
  Bytes[1] = uint8_t(Kind >> 8);
  for (int I = 0; I < 4; ++I) Bytes[2 + I] = uint8_t(N >> (8 * I));
}

void ReadRecordKey(const void* Record, int32_t& Kind, int32_t& Number) {
  std::memcpy(&Kind, Record, 4);
  std::memcpy(&Number, static_cast<const uint8_t*>(Record) + 4, 4);
}

}  // namespace

bool TCachedRecordList::Init(int32_t NewRecordSize) {
  if (NewRecordSize < RecordKeySize || NewRecordSize > BlockMaxSize) return false;
  RecordSize = NewRecordSize;
  Duplicates = true;
  return TSortedRecordCollection::Init(InitialLimit, Growth, CachedItemSize);
}

TCachedRecordList::~TCachedRecordList() { FreeAllItems(); }

void TCachedRecordList::FreeAllItems() {
  for (int32_t I = 0; I < PoolCount; ++I) FreeBlock(Pool[I]);
  PoolCount = 0;
  LoadCount = 0;
  Records.Count = 0;
}

void TCachedRecordList::FreeItemAt(int32_t Index) {
  if (Records.ItemAt(Index) == nullptr) return;
  const int32_t Slot = PoolIndexOf(Index);
  if (Slot >= 0) {
    // The pool stays dense: its last buffer moves into the freed place, and the row that
    // holds it is told (a scan, but rows are seldom removed).
    FreeBlock(Pool[Slot]);
    const int32_t Last = --PoolCount;
    if (Slot != Last) {
      Pool[Slot] = Pool[Last];
      for (int32_t I = 0; I < Records.Count; ++I) {
        if (PoolIndexOf(I) == Last) {
          SetItemLoaded(I, Slot);
          break;
        }
      }
    }
    Pool[Last] = nullptr;
  }
  int32_t Kept = 0;
  for (int32_t I = 0; I < LoadCount; ++I) {
    if (LoadOrder[I] == Index) continue;
    LoadOrder[Kept++] = LoadOrder[I] > Index ? LoadOrder[I] - 1 : LoadOrder[I];
  }
  LoadCount = Kept;
  Records.DeleteAt(Index);
}

void TCachedRecordList::SetItemKey(int32_t Index, int32_t Kind, int32_t Number) {
  WriteItem(Records.ItemAt(Index), uint16_t(Kind), Number);
}

void TCachedRecordList::SetItemLoaded(int32_t Index, int32_t PoolIndex) {
  WriteItem(Records.ItemAt(Index), LoadedKind, PoolIndex);
}

int32_t TCachedRecordList::PoolIndexOf(int32_t Index) const {
  const void* Item = Records.ItemAt(Index);
  if (Item == nullptr) return -1;
  const TItemParts Parts = ReadItem(Item);
  return Parts.Kind == LoadedKind ? Parts.Number : -1;
}

bool TCachedRecordList::IsLoaded(int32_t Index) const { return PoolIndexOf(Index) >= 0; }

bool TCachedRecordList::GetKey(int32_t Index, int32_t& Kind, int32_t& Number) const {
  const void* Item = Records.ItemAt(Index);
  if (Item == nullptr) return false;
  const TItemParts Parts = ReadItem(Item);
  if (Parts.Kind == LoadedKind) {
    ReadRecordKey(Pool[Parts.Number], Kind, Number);
  } else {
    Kind = Parts.Kind;
    Number = Parts.Number;
  }
  return true;
}

void TCachedRecordList::PushLoaded(int32_t Index) {
  // Only loaded rows are listed and each holds one buffer, so the list never outgrows the pool.
  if (LoadCount >= MaxPooledRecords) return;
  std::memmove(LoadOrder + 1, LoadOrder, size_t(LoadCount) * sizeof LoadOrder[0]);
  LoadOrder[0] = Index;
  LoadCount++;
}

void TCachedRecordList::BuildLoadOrder(int32_t Except) {
  // Until now every row that got a buffer kept it; a row whose buffer could not be had at its
  // insertion holds only its key and must not be asked to give one up.
  LoadCount = 0;
  for (int32_t I = 0; I < Records.Count && LoadCount < MaxPooledRecords; ++I) {
    if (I != Except && IsLoaded(I)) LoadOrder[LoadCount++] = I;
  }
}

void* TCachedRecordList::TakeBuffer(int32_t Index, const void* Record) {
  int32_t Slot = -1;
  if (PoolCount < MaxPooledRecords) {
    void* Buffer = AllocBlock(RecordSize);
    if (Buffer != nullptr) {
      Slot = PoolCount++;
      Pool[Slot] = Buffer;
      if (LoadCount > 0) PushLoaded(Index);
    }
  }
  if (Slot < 0) {
    if (PoolCount == 0) return nullptr;
    if (LoadCount == 0) BuildLoadOrder(Index);
    if (LoadCount == 0) return nullptr;
    const int32_t Victim = LoadOrder[--LoadCount];
    Slot = PoolIndexOf(Victim);
    int32_t Kind, Number;
    ReadRecordKey(Pool[Slot], Kind, Number);
    SetItemKey(Victim, Kind, Number);
    PushLoaded(Index);
  }
  std::memcpy(Pool[Slot], Record, size_t(RecordSize));
  SetItemLoaded(Index, Slot);
  return Pool[Slot];
}

bool TCachedRecordList::LoadRecord(int32_t, int32_t, void*) { return false; }

bool TCachedRecordList::InsertItemAt(int32_t Index, const void* Record) {
  void* Item = Records.InsertSlot(Index);
  if (Item == nullptr) return false;
  for (int32_t I = 0; I < LoadCount; ++I)
    if (LoadOrder[I] >= Index) LoadOrder[I]++;
  int32_t Kind, Number;
  ReadRecordKey(Record, Kind, Number);
  WriteItem(Item, uint16_t(Kind), Number);
  TakeBuffer(Index, Record);
  return true;
}

void* TCachedRecordList::Get(int32_t Index) {
  const void* Item = Records.ItemAt(Index);
  if (Item == nullptr) return nullptr;
  const TItemParts Parts = ReadItem(Item);
  if (Parts.Kind == LoadedKind) return Pool[Parts.Number];
  void* Scratch = AllocZeroBlock(RecordSize);
  if (Scratch == nullptr) return nullptr;
  void* Buffer = nullptr;
  if (LoadRecord(Parts.Kind, Parts.Number, Scratch)) Buffer = TakeBuffer(Index, Scratch);
  FreeBlock(Scratch);
  return Buffer;
}

const void* TCachedRecordList::KeyAt(int32_t Index) const {
  // Building a record changes only the cache, never the rows or their order.
  return const_cast<TCachedRecordList*>(this)->Get(Index);
}

bool TCachedRecordList::FindKey(const void* Key, void* Context, int32_t& Index) const {
  auto* Self = const_cast<TCachedRecordList*>(this);
  int32_t Low = 0, High = Records.Count;
  // The rows loaded lately are usually where the next search ends (a panel inserts its rows
  // in near order), so they cut the range before any record has to be built.
  for (int32_t I = 0; I < LoadCount && Low < High; ++I) {
    const int32_t At = LoadOrder[I];
    if (At < Low || At >= High) continue;
    const int C = CompareKeys(Key, Context, Self->Get(At));
    if (C == 0) {
      Index = At;
      return true;
    }
    if (C < 0) High = At;
    else Low = At + 1;
  }
  while (Low < High) {
    const int32_t Mid = Low + (High - Low) / 2;
    const void* Record = Self->Get(Mid);
    if (Record == nullptr) {
      // A row that cannot be built cannot be placed against: the search stops beside it.
      Index = Mid;
      return false;
    }
    const int C = CompareKeys(Key, Context, Record);
    if (C == 0) {
      Index = Mid;
      return true;
    }
    if (C > 0) Low = Mid + 1;
    else High = Mid;
  }
  Index = High;
  return false;
}
