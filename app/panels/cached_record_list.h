// The sorted row list of a files panel. A folder may hold tens of thousands of rows, so the
// list keeps only a 6-byte key per row and builds the row's fixed-size record on demand; at
// most MaxPooledRecords records are held at once, and the one loaded longest ago gives up its
// buffer to the next.
//
// An item is either a key {kind (16 bits), number (32 bits)} or, while its record is held,
// {LoadedKind, index into the pool}. Every record begins with its key as two int32 (kind,
// number), so a key can be put back from a record.
#pragma once

#include <cstdint>

#include "platform/containers.h"

constexpr int32_t MaxPooledRecords = 2048;
constexpr int32_t CachedItemSize = 6;
// The kind that marks a loaded item; no row key may use it.
constexpr uint16_t LoadedKind = 0x7FFF;
// The key at the front of every record.
constexpr int32_t RecordKeySize = 8;

class TCachedRecordList : public TSortedRecordCollection {
 public:
  int32_t RecordSize = 0;
  int32_t PoolCount = 0;  // record buffers allocated
  int32_t LoadCount = 0;  // entries of LoadOrder
  // Item indexes of loaded rows, most recently loaded first. Kept only once the pool has
  // run full (or an allocation failed): until then every row holds its own buffer.
  int32_t LoadOrder[MaxPooledRecords] = {};
  void* Pool[MaxPooledRecords] = {};  // sized blocks of RecordSize bytes

  // Refuses a record smaller than its key.
  bool Init(int32_t NewRecordSize);
  ~TCachedRecordList() override;

  // Opens item slot Index for Record and pools a copy of it; when no buffer can be had the
  // item keeps only the record's key. False when the slot could not be opened.
  bool InsertItemAt(int32_t Index, const void* Record) override;
  // Every buffer is released with the rows.
  void FreeAllItems() override;
  // Removes one row; its buffer goes back to the heap and the load order follows the rows.
  void FreeItemAt(int32_t Index) override;
  // The record of a row, loaded when needed; nullptr outside the list or when the record
  // cannot be built or held. A row already loaded keeps its place in the load order.
  void* Get(int32_t Index);
  // The row's key, from its record while that is loaded. False outside the list.
  bool GetKey(int32_t Index, int32_t& Kind, int32_t& Number) const;
  bool IsLoaded(int32_t Index) const;

  // Key is a record. The rows loaded lately narrow the range first, without building a
  // record; the rest is halved as usual.
  bool FindKey(const void* Key, void* Context, int32_t& Index) const override;
  // The record of the row (it is built when needed: the cache changes, the rows do not).
  const void* KeyAt(int32_t Index) const override;

  // A buffer for row Index holding a copy of Record, or nullptr when none can be had: a
  // new one while fewer than MaxPooledRecords exist, else the one of the row loaded longest
  // ago, whose item gets its key back.
  virtual void* TakeBuffer(int32_t Index, const void* Record);
  // Builds the record of a row from its key into Record (RecordSize bytes); false here.
  virtual bool LoadRecord(int32_t Kind, int32_t Number, void* Record);

 private:
  void SetItemKey(int32_t Index, int32_t Kind, int32_t Number);
  void SetItemLoaded(int32_t Index, int32_t PoolIndex);
  // The pool index of a loaded item; -1 for a key.
  int32_t PoolIndexOf(int32_t Index) const;
  void PushLoaded(int32_t Index);
  // The load order from the loaded rows other than Except, in ascending order.
  void BuildLoadOrder(int32_t Except);
};
