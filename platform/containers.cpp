/*
 * Storage for fixed-size records kept end to end in one block, and collections built on it that
 * search, sort and own those records. Inserting and deleting shift the later records as raw bytes,
 * and growth goes through SetLimit, which moves everything to a new block, so a record's address
 * holds just until the next insertion, deletion or change of limit. The collections reach their
 * records through virtual hooks: a search asks KeyAt for a key and CompareKeys for its order, and
 * InsertSorted hands the place found to InsertItemAt. In the owning collection the records moved
 * are pointers, so the blocks they point to stay where they are.
 */
#include "platform/containers.h"

#include <cstring>

#include "platform/memblock.h"

namespace {

constexpr int32_t MaxCapacityBytes = 0x7FFFFFFF;

// The largest record count whose storage size fits the signed 32-bit block size.
int32_t MaxRecords(int32_t ItemSize) { return MaxCapacityBytes / ItemSize; }

size_t Bytes(int32_t Records, int32_t ItemSize) { return static_cast<size_t>(Records) * static_cast<size_t>(ItemSize); }

}  // namespace

// --- TRecordVector ---

TRecordVector::~TRecordVector() {
  // With Count still set, SetLimit would raise the 0 to Count and keep the storage.
  Count = 0;
  TRecordVector::SetLimit(0);
}

bool TRecordVector::Init(int32_t NewLimit, int32_t NewDelta, int32_t NewItemSize) {
  Count = 0;
  TRecordVector::SetLimit(0);
  // The item size is tested first because MaxRecords divides by it.
  if (NewItemSize <= 0 || NewLimit < 0 || NewDelta < 0 || NewLimit > MaxRecords(NewItemSize)) return false;
  ItemSize = NewItemSize;
  Delta = NewDelta;
  return SetLimit(NewLimit) && Limit == NewLimit;
}

bool TRecordVector::SetLimit(int32_t NewLimit) {
  if (NewLimit < Count) NewLimit = Count;
  if (NewLimit == Limit) return true;
  uint8_t* Storage = nullptr;
  if (NewLimit > 0) {
    // Without Init the item size is 0, which must not reach the division in MaxRecords.
    if (ItemSize <= 0 || NewLimit > MaxRecords(ItemSize)) return NewLimit <= Limit;
    Storage = static_cast<uint8_t*>(AllocBlock(NewLimit * ItemSize));
    if (Storage == nullptr) return NewLimit <= Limit;
    if (Count > 0) std::memcpy(Storage, Items, Bytes(Count, ItemSize));
  }
  // The old block goes only after the new one is had and filled, so a failure above leaves the
  // vector as it was.
  if (Items != nullptr) FreeBlock(Items);
  Items = Storage;
  Limit = NewLimit;
  return true;
}

bool TRecordVector::MakeRoom() {
  if (Count < Limit) return true;
  // Count + Delta in 64 bits: a huge Delta must fail the growth, not wrap it.
  int64_t Wanted = int64_t{Count} + Delta;
  if (Wanted > INT32_MAX) return false;
  // With Delta 0 SetLimit is asked for the limit it already has and returns true, so the free slot
  // has to be checked as well.
  return SetLimit(static_cast<int32_t>(Wanted)) && Count < Limit;
}

void* TRecordVector::InsertSlot(int32_t Index) {
  // The index is tested before MakeRoom, so a wrong one allocates nothing. Slot is worked out
  // after it, since growth moves Items.
  if (Index < 0 || Index > Count || !MakeRoom()) return nullptr;
  uint8_t* Slot = Items + Bytes(Index, ItemSize);
  std::memmove(Slot + ItemSize, Slot, Bytes(Count - Index, ItemSize));
  Count++;
  return Slot;
}

// Record must lie outside this vector's storage: growth may free that storage, and the shift moves
// its bytes, before Record is read.
bool TRecordVector::InsertCopy(int32_t Index, const void* Record) {
  void* Slot = InsertSlot(Index);
  if (Slot == nullptr) return false;
  std::memcpy(Slot, Record, static_cast<size_t>(ItemSize));
  return true;
}

// The capacity stays as it is, so an insertion straight after a deletion needs no storage.
void TRecordVector::DeleteAt(int32_t Index) {
  if (Index < 0 || Index >= Count) return;
  uint8_t* Slot = Items + Bytes(Index, ItemSize);
  std::memmove(Slot, Slot + ItemSize, Bytes(Count - Index - 1, ItemSize));
  Count--;
}

void* TRecordVector::ItemAt(int32_t Index) const {
  if (Index < 0 || Index >= Count) return nullptr;
  return Items + Bytes(Index, ItemSize);
}

// --- TRecordCollection ---

TRecordCollection::~TRecordCollection() { FreeAllItems(); }

bool TRecordCollection::Init(int32_t NewLimit, int32_t NewDelta, int32_t NewItemSize) {
  return Records.Init(NewLimit, NewDelta, NewItemSize);
}

void TRecordCollection::FreeItemAt(int32_t Index) {
  void* Record = Records.ItemAt(Index);
  if (Record == nullptr) return;
  // The hook runs while the record is still in place; DeleteAt overwrites its bytes with the next
  // record.
  FreeItem(Record);
  Records.DeleteAt(Index);
}

void TRecordCollection::FreeAllItems() {
  for (int32_t I = Records.Count - 1; I >= 0; I--) FreeItem(Records.ItemAt(I));
  Records.Count = 0;
}

bool TRecordCollection::InsertItemAt(int32_t, const void*) { return false; }

const void* TRecordCollection::KeyOfItem(const void*) const { return nullptr; }

const void* TRecordCollection::KeyAt(int32_t Index) const { return KeyOfItem(Records.ItemAt(Index)); }

void TRecordCollection::FreeItem(void*) {}

// --- TSortedRecordCollection ---

int TSortedRecordCollection::CompareKeys(const void*, void*, const void*) const { return -1; }

// In the owning collection this copies the pointer, not the record block, which is what lets
// Resort move items without touching the blocks.
bool TSortedRecordCollection::CopyItemAt(int32_t Index, void* Destination) const {
  const void* Record = Records.ItemAt(Index);
  if (Record == nullptr) return false;
  std::memcpy(Destination, Record, static_cast<size_t>(Records.ItemSize));
  return true;
}

int32_t TSortedRecordCollection::IndexOfItem(const void* Record) const {
  // Records shorter than 32 bits compare what they have.
  size_t Width = Records.ItemSize < 4 ? static_cast<size_t>(Records.ItemSize) : 4;
  for (int32_t I = 0; I < Records.Count; I++)
    if (std::memcmp(Records.ItemAt(I), Record, Width) == 0) return I;
  return -1;
}

// Records before Low sort before Key and those from High on sort after it. When the two meet
// without a hit, that point is the insertion place. For 25 among 10, 20, 30, 40, 50, Mid 2 (30)
// sets High to 2, Mid 1 (20) sets Low to 2, and Index is 2.
bool TSortedRecordCollection::SearchRange(const void* Key, void* Context, int32_t Low, int32_t High,
                                          int32_t& Index) const {
  while (Low < High) {
    int32_t Mid = Low + (High - Low) / 2;
    int C = CompareKeys(Key, Context, KeyAt(Mid));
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

bool TSortedRecordCollection::FindKey(const void* Key, void* Context, int32_t& Index) const {
  return SearchRange(Key, Context, 0, Records.Count, Index);
}

// Item is also passed as the search key, so CompareKeys must be able to read a key from the start
// of an item. With Duplicates set, a new item goes in before the equal one found.
int32_t TSortedRecordCollection::InsertSorted(const void* Item) {
  int32_t Index;
  if (FindKey(Item, nullptr, Index) && !Duplicates) return Index;
  return InsertItemAt(Index, Item) ? Index : -1;
}

void TSortedRecordCollection::Resort(void* KeyBuffer, void* ItemBuffer, int32_t KeySize) {
  // A sorted prefix [0, I) grows at the front and a sorted run [End, Count) at the back;
  // a record that sorts after the whole prefix joins the run, so ordered input costs one
  // search per record. Records are moved as raw bytes: nothing is freed or allocated.
  int32_t End = Records.Count;
  int32_t I = 1;
  while (I < End) {
    // The key is copied out because KeyAt may point into the record storage, which DeleteAt is
    // about to shift.
    std::memcpy(KeyBuffer, KeyAt(I), static_cast<size_t>(KeySize));
    CopyItemAt(I, ItemBuffer);
    Records.DeleteAt(I);
    int32_t Place;
    SearchRange(KeyBuffer, nullptr, 0, I, Place);
    if (Place < I) {
      Records.InsertCopy(Place, ItemBuffer);  // a slot was just freed: this cannot fail
      I++;
    } else {
      // Taking the record out moved the run down by one, so it now starts at End - 1. What joins
      // the prefix goes in before a record already there, so the prefix's last record stays the
      // same and the whole run sorts after it.
      End--;
      SearchRange(KeyBuffer, nullptr, End, Records.Count, Place);
      Records.InsertCopy(Place, ItemBuffer);
    }
  }
}

// --- TOwnedRecordCollection ---

TOwnedRecordCollection::~TOwnedRecordCollection() { FreeAllItems(); }

bool TOwnedRecordCollection::Init(int32_t NewLimit, int32_t NewDelta, int32_t NewRecordSize) {
  if (NewRecordSize <= 0 || NewRecordSize > BlockMaxSize) return false;
  RecordSize = NewRecordSize;
  return TSortedRecordCollection::Init(NewLimit, NewDelta, static_cast<int32_t>(sizeof(void*)));
}

void TOwnedRecordCollection::FreeAllItems() {
  for (int32_t I = Records.Count - 1; I >= 0; I--) FreeItem(Records.ItemAt(I));
  Records.Count = 0;
}

bool TOwnedRecordCollection::InsertItemAt(int32_t Index, const void* Record) {
  void* Block = AllocBlock(RecordSize);
  if (Block == nullptr) return false;
  // The pointer is stored before the block is filled; if there is no room for it, the block is
  // released here, as nothing else refers to it.
  if (!Records.InsertCopy(Index, &Block)) {
    FreeBlock(Block);
    return false;
  }
  std::memcpy(Block, Record, static_cast<size_t>(RecordSize));
  return true;
}

const void* TOwnedRecordCollection::KeyOfItem(const void* Item) const {
  if (Item == nullptr) return nullptr;
  void* Block;
  // Item is the address of a slot in byte storage, so the pointer is read out with memcpy rather
  // than through a cast.
  std::memcpy(&Block, Item, sizeof Block);
  return Block;
}

const void* TOwnedRecordCollection::KeyAt(int32_t Index) const { return RecordAt(Index); }

void* TOwnedRecordCollection::RecordAt(int32_t Index) const {
  const void* Item = Records.ItemAt(Index);
  return Item != nullptr ? const_cast<void*>(KeyOfItem(Item)) : nullptr;
}

void TOwnedRecordCollection::FreeItem(void* Item) {
  if (Item == nullptr) return;
  void* Block;
  std::memcpy(&Block, Item, sizeof Block);
  if (Block != nullptr) FreeBlock(Block);
  // The slot then holds a null pointer, and a second FreeItem on it does nothing.
  std::memcpy(Item, &Block, sizeof Block);  // FreeBlock cleared it
}

int32_t TOwnedRecordCollection::IndexOfItem(const void* Item) const {
  for (int32_t I = 0; I < Records.Count; I++)
    if (std::memcmp(Records.ItemAt(I), Item, sizeof(void*)) == 0) return I;
  return -1;
}
