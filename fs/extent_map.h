// The extent map: cluster runs of a volume and who owns them. Entries never move once inserted;
// lookups go through a position index kept sorted by run start.
//
// The FAT folder map stores each chain as consecutive fragments: the first holds its owner (the
// entry number of the parent folder's first fragment) plus emFirstFragment, later ones their
// fragment number 1, 2, ..., the last has emLastFragment added. The root is entry 0 = (0, 1,
// emFirstFragment | emLastFragment). The NTFS map keeps the MFT record number in the low 22 bits
// (3FFFFFh for record 0, 0 for an unmapped run).
#pragma once

#include <cstdint>

#include "platform/base_object.h"

constexpr int32_t ExtentMapCapacity = 0x60000;
constexpr int32_t ExtentMapEntrySize = 9;  // three packed 24-bit fields
constexpr int32_t ExtentMapFieldLimit = 0xFFFFFF;
constexpr int32_t emFirstFragment = 0x400000;
constexpr int32_t emLastFragment = 0x800000;
constexpr int32_t emNumberMask = 0x3FFFFF;
// The next cluster NextRun gives when a chain ends.
constexpr int32_t emChainEnd = 0x0FFFFFFF;

// Fields of an entry.
constexpr int32_t emStart = 0;
constexpr int32_t emLength = 1;
constexpr int32_t emValue = 2;

// NextRun modes.
constexpr int32_t emAnyRun = 0;
constexpr int32_t emUsedRun = 1;
constexpr int32_t emFreeRun = 2;

class TExtentMap : public TBaseObject {
 public:
  int32_t Count = 0;

  ~TExtentMap() override;
  // Both arrays are allocated whole; false when memory runs out.
  bool Init();

  // Field K of Entry; 0 for an entry or field that does not exist.
  int32_t GetField(int32_t Entry, int32_t K) const;
  // False, changing nothing, for a value outside 0..FFFFFFh or an entry or field that does not
  // exist: a field is never cut to 24 bits.
  bool SetField(int32_t Entry, int32_t K, int32_t Value);
  // The entry number at a sorted position; -1 outside 0..Count-1.
  int32_t EntryAtPos(int32_t Position) const;

  // The position of an entry with that start, or where one would go.
  int32_t FindInsertPos(int32_t Start) const;
  // The last position whose start is not above Cluster; 0 when there is none.
  int32_t FindFloor(int32_t Cluster) const;
  // As FindFloor, taking the last of several entries with an equal start.
  int32_t FindFloorLast(int32_t Cluster) const;

  // The position the run got; -1 when the map is full or the run does not fit the 24-bit fields
  // (a start, length or value above FFFFFFh, or a run reaching past cluster FFFFFFh).
  int32_t Insert(int32_t Start, int32_t Length, int32_t Value);

  // The length of the run at Cluster; Hint is an entry number or -1. Mode emUsedRun follows a
  // chain (Cluster comes back as the next fragment's start, emChainEnd after the last, -1 when
  // Cluster is free); emFreeRun measures a gap up to Limit (Cluster comes back 0, or -1 when it
  // is used); emAnyRun takes whichever it finds.
  int32_t NextRun(int32_t& Cluster, int32_t& Hint, int32_t Limit, int32_t Mode) const;
  // The first cluster of the chain holding Cluster, or -1. Hint (an entry number or -1) comes
  // back as the owner's entry number, OwnerStart as the owner's start.
  int32_t ChainHead(int32_t Cluster, int32_t& Hint, int32_t& OwnerStart) const;

 private:
  uint32_t* Sorted = nullptr;  // entry numbers by start
  uint8_t* Entries = nullptr;  // ExtentMapEntrySize bytes each, in insertion order

  int32_t Start(int32_t Entry) const { return GetField(Entry, emStart); }
  int32_t End(int32_t Entry) const { return GetField(Entry, emStart) + GetField(Entry, emLength); }
  int32_t StartAtPos(int32_t Position) const { return Start(EntryAtPos(Position)); }
  // The halving search of FindFloor; with StopAtEqual it ends at the first equal start it meets.
  int32_t Floor(int32_t Cluster, bool StopAtEqual) const;
};
