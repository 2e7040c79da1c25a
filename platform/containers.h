// Record containers: growable arrays of fixed-size records in one sized block, with virtual
// hooks for owned data and sort keys.
#pragma once

#include <cstdint>

#include "platform/base_object.h"

// Objects are made with NewObject<T>(...), which runs Init and gives nullptr when it fails.

// Limit records of ItemSize bytes end to end in Items (a sized block, nullptr while Limit
// is 0); the first Count are in use.
class TRecordVector : public TBaseObject {
 public:
  int32_t ItemSize = 0;
  int32_t Delta = 0;  // records added to the capacity when an insertion finds it full
  int32_t Count = 0;
  uint8_t* Items = nullptr;
  int32_t Limit = 0;

  ~TRecordVector() override;

  // Storage for Limit records at once (none for 0). Refuses an ItemSize below 1, a negative
  // limit or delta, a limit above 7FFFFFFFh div ItemSize, and storage that cannot be had.
  bool Init(int32_t NewLimit, int32_t NewDelta, int32_t NewItemSize);

  // A limit below Count is raised to Count. On a failed allocation nothing changes, and the
  // result is true only when the limit was not to grow (a failed shrink counts as success).
  virtual bool SetLimit(int32_t NewLimit);

  // Index 0..Count; copies ItemSize bytes in at Index. False when the index is outside or
  // the capacity cannot grow by Delta.
  bool InsertCopy(int32_t Index, const void* Record);
  // As InsertCopy, opening an uninitialised slot and returning it (nullptr on failure).
  void* InsertSlot(int32_t Index);
  // Index 0..Count-1; later records move down. Other indexes do nothing.
  void DeleteAt(int32_t Index);
  // nullptr outside 0..Count-1.
  void* ItemAt(int32_t Index) const;

 private:
  bool MakeRoom();
};

// A vector of records with hooks for what a record owns and for its key.
// A type that overrides FreeItem frees its items in its own destructor too (by calling
// FreeAllItems there): a base destructor no longer reaches the override.
class TRecordCollection : public TBaseObject {
 public:
  TRecordVector Records;

  ~TRecordCollection() override;
  bool Init(int32_t NewLimit, int32_t NewDelta, int32_t NewItemSize);

  // FreeItem on the record, then the record is removed.
  virtual void FreeItemAt(int32_t Index);
  // FreeItem on every record from the last to the first, then Count := 0.
  virtual void FreeAllItems();
  // Nothing is inserted in the base.
  virtual bool InsertItemAt(int32_t Index, const void* Item);
  // The key of a record; nullptr in the base.
  virtual const void* KeyOfItem(const void* Record) const;
  // KeyOfItem of the record at Index.
  virtual const void* KeyAt(int32_t Index) const;
  // Releases what a record owns; nothing in the base.
  virtual void FreeItem(void* Record);
};

// A collection kept in key order by CompareKeys.
class TSortedRecordCollection : public TRecordCollection {
 public:
  bool Duplicates = false;  // false: an equal key is not inserted twice

  // Negative, 0 or positive as Key sorts before, with or after ItemKey; -1 in the base.
  virtual int CompareKeys(const void* Key, void* Context, const void* ItemKey) const;
  // Copies the ItemSize bytes of the record at Index out; false outside 0..Count-1.
  virtual bool CopyItemAt(int32_t Index, void* Destination) const;
  // The first record whose first 32-bit value equals Record's (a linear scan); -1 if none.
  virtual int32_t IndexOfItem(const void* Record) const;
  // Binary search over all records. True with Index at a record of an equal key (the one
  // the halving meets first, not necessarily the first of them); false with Index at the
  // place where Key would be inserted.
  virtual bool FindKey(const void* Key, void* Context, int32_t& Index) const;
  // Inserts Item at its sorted place and returns the index; with an equal key present and
  // no Duplicates, that record's index and nothing is inserted. -1 when insertion fails.
  virtual int32_t InsertSorted(const void* Item);

  // Sorts all records again after the comparison changed. KeyBuffer holds KeySize bytes of
  // a key, ItemBuffer one record; both are the caller's.
  void Resort(void* KeyBuffer, void* ItemBuffer, int32_t KeySize);

 protected:
  bool SearchRange(const void* Key, void* Context, int32_t Low, int32_t High, int32_t& Index) const;
};

// Items are pointers to sized blocks of RecordSize bytes, allocated on insertion and freed
// with the item; the key of an item is its whole record.
class TOwnedRecordCollection : public TSortedRecordCollection {
 public:
  int32_t RecordSize = 0;

  ~TOwnedRecordCollection() override;
  // Refuses a RecordSize that no block can have.
  bool Init(int32_t NewLimit, int32_t NewDelta, int32_t NewRecordSize);

  void FreeAllItems() override;
  // Copies Record (RecordSize bytes) into a new block and inserts its pointer at Index;
  // false, with nothing kept, when either fails.
  bool InsertItemAt(int32_t Index, const void* Record) override;
  const void* KeyOfItem(const void* Item) const override;
  const void* KeyAt(int32_t Index) const override;
  // Frees the block an item points to and clears the pointer.
  void FreeItem(void* Item) override;
  // Item is the address of a pointer; the whole pointer is compared, since two blocks may
  // share the low 32 bits of their addresses.
  int32_t IndexOfItem(const void* Item) const override;

  // The record block at Index; nullptr outside 0..Count-1.
  void* RecordAt(int32_t Index) const;
};
