#include "fs/ntfs/ntfs_runlist_edit.h"

#include <cstring>

#include "fs/fs_errors.h"
#include "fs/ntfs/ntfs_bytes.h"
#include "fs/ntfs/ntfs_fs.h"
#include "fs/ntfs/ntfs_runlist.h"
#include "platform/memblock.h"

namespace {

constexpr uint32_t RunlistLeast = 0x40;  // the non-resident header ends here

void StoreLe(uint8_t* p, uint64_t v, uint32_t Bytes) {
  for (uint32_t i = 0; i < Bytes; i++) p[i] = uint8_t(v >> (8 * i));
}

uint32_t LengthFieldSize(uint32_t Length) {
  return Length < 0x80 ? 1 : Length < 0x8000 ? 2 : Length < 0x800000 ? 3 : 4;
}

uint32_t OffsetFieldSize(int64_t Delta) {
  const int64_t a = Delta < 0 ? -Delta : Delta;
  return a <= 0x7F ? 1 : a <= 0x7FFF ? 2 : a <= 0x7FFFFF ? 3 : 4;
}

// The runlist of a record copy: where it starts and where the record ends. False for a
// resident record, a name that reaches into the runlist, or a runlist outside the record.
bool RunlistBounds(const uint8_t* Record, uint32_t& Start, uint32_t& End) {
  const int32_t Size = GetBlockSize(Record);
  if (Size < int32_t(RunlistLeast) || Record[8] == 0) return false;
  Start = NtLoad16(Record + 0x20);
  End = NtLoad32(Record + 4);
  const uint32_t NameEnd = NtLoad16(Record + 0x0A) + 2 * uint32_t(Record[9]);
  return Start >= RunlistLeast && End <= uint32_t(Size) && Start <= End && (Record[9] == 0 || NameEnd <= Start);
}

// A walk over the pairs of one record, remembering where the last pair decoded stood.
struct TPairWalk {
  const uint8_t* Record;
  uint32_t Position;
  int32_t Left;
  int64_t Vcn;
  int32_t Lcn = 0;
  int32_t Pairs = 0;
  uint32_t PairPosition = 0;  // of the pair decoded last
  int32_t PairLength = 0;
  bool PairSparse = false;

  TPairWalk(const uint8_t* r, uint32_t Start, uint32_t End)
      : Record(r), Position(Start), Left(int32_t(End - Start)), Vcn(AttrRecordStartVcn(r)) {}

  bool Next() {
    const uint8_t* Cursor = Record + Position;
    PairPosition = Position;
    if (DecodeRunPair(Cursor, Left, PairLength, Lcn, PairSparse) != 0) return false;
    Position = uint32_t(Cursor - Record);
    Vcn += PairLength;
    Pairs++;
    return true;
  }

  // Walks to the pair that ends at EndVcn (nothing to walk when the list starts there).
  bool To(int64_t EndVcn) {
    while (Vcn < EndVcn)
      if (!Next()) return false;
    return Vcn == EndVcn;
  }
};

// Makes the copy hold the list with a pair at Position of Fields field bytes and the end
// marker after it: the record's length becomes that size rounded to 8 (with Grow only when it
// is larger). The copy is enlarged when it must be; shrinking it may fail harmlessly.
bool FitRecord(uint8_t*& Record, uint32_t Position, uint32_t Fields, bool GrowOnly) {
  const uint32_t Size = (Position + Fields + 9) & ~7u;
  const uint32_t Length = NtLoad32(Record + 4);
  if (Size == Length || (GrowOnly && Size < Length)) return true;
  const int32_t Old = GetBlockSize(Record);
  if (!ResizeBlock(Record, int32_t(Size))) {
    if (Size > uint32_t(Old)) return false;
  } else if (Size > uint32_t(Old)) {
    std::memset(Record + Old, 0, Size - uint32_t(Old));
  }
  StoreLe(Record + 4, Size, 4);
  return true;
}

// Writes a pair at Position with a length field for Length and OffsetBytes bytes of offset
// from Offset, then the end marker, and clears what is left of the record behind it.
void WritePair(uint8_t* Record, uint32_t Position, uint32_t Length, const uint8_t* Offset, uint32_t OffsetBytes) {
  const uint32_t L = LengthFieldSize(Length);
  uint8_t Pair[9];
  Pair[0] = uint8_t(OffsetBytes << 4 | L);
  StoreLe(Pair + 1, Length, L);
  std::memcpy(Pair + 1 + L, Offset, OffsetBytes);
  std::memcpy(Record + Position, Pair, 1 + L + OffsetBytes);
  const uint32_t End = Position + 1 + L + OffsetBytes;
  std::memset(Record + End, 0, NtLoad32(Record + 4) - End);
}

void SetLastVcn(uint8_t* Record, int64_t Vcn) { StoreLe(Record + 0x18, uint64_t(Vcn), 8); }

}  // namespace

int32_t AppendRunPair(uint8_t*& Record, int32_t Lcn, int32_t Length) {
  uint32_t Start = 0, End = 0;
  if (Record == nullptr || !RunlistBounds(Record, Start, End) || Length < 1 || Lcn < -1) return fseNotFound;
  const int64_t Last = AttrRecordLastVcn(Record);
  TPairWalk Walk(Record, Start, End);
  if (Last + 1 < Walk.Vcn || !Walk.To(Last + 1) || Last + Length > INT32_MAX) return fseNotFound;
  const uint32_t Position = Walk.Position;
  uint8_t Offset[4];
  uint32_t OffsetBytes = 0;
  if (Lcn >= 0) {
    const int64_t Delta = int64_t{Lcn} - Walk.Lcn;
    OffsetBytes = OffsetFieldSize(Delta);
    StoreLe(Offset, uint64_t(Delta), 4);
  }
  if (!FitRecord(Record, Position, LengthFieldSize(uint32_t(Length)) + OffsetBytes, true)) return fseNoMemory;
  WritePair(Record, Position, uint32_t(Length), Offset, OffsetBytes);
  SetLastVcn(Record, Last + Length);
  return 0;
}

int32_t ExtendLastRunPair(uint8_t*& Record, int32_t Length) {
  uint32_t Start = 0, End = 0;
  if (Record == nullptr || !RunlistBounds(Record, Start, End) || Length < 1) return fseNotFound;
  const int64_t Last = AttrRecordLastVcn(Record);
  TPairWalk Walk(Record, Start, End);
  if (!Walk.To(Last + 1) || Walk.Pairs == 0 || Walk.PairSparse) return fseNotFound;
  const int64_t NewLength = int64_t{Walk.PairLength} + Length;
  if (Last + Length > INT32_MAX || NewLength > INT32_MAX) return fseNotFound;
  const uint32_t Position = Walk.PairPosition;
  const uint8_t Header = Record[Position];
  const uint32_t OffsetBytes = Header >> 4;
  uint8_t Offset[4];
  std::memcpy(Offset, Record + Position + 1 + (Header & 0x0F), OffsetBytes);
  if (!FitRecord(Record, Position, LengthFieldSize(uint32_t(NewLength)) + OffsetBytes, false)) return fseNoMemory;
  WritePair(Record, Position, uint32_t(NewLength), Offset, OffsetBytes);
  SetLastVcn(Record, Last + Length);
  return 0;
}

int32_t TruncateRunPairs(uint8_t*& Record, int32_t Vcn, int32_t& Kept) {
  Kept = 0;
  uint32_t Start = 0, End = 0;
  if (Record == nullptr || !RunlistBounds(Record, Start, End)) return fseNotFound;
  const int32_t First = AttrRecordStartVcn(Record), Last = AttrRecordLastVcn(Record);
  if (First > Last || Vcn > Last || Vcn < First) return fseNotFound;
  TPairWalk Walk(Record, Start, End);
  while (Walk.Vcn < Vcn)
    if (!Walk.Next()) return fseNotFound;
  if (Walk.Pairs == 0) {
    // Cut at the extent's first VCN: no pair is left, not one of length 0.
    if (!FitRecord(Record, Start, 0, false)) return fseNoMemory;
    std::memset(Record + Start, 0, NtLoad32(Record + 4) - Start);
  } else {
    const uint32_t Position = Walk.PairPosition;
    const uint8_t Header = Record[Position];
    const uint32_t OffsetBytes = Header >> 4;
    const uint32_t NewLength = uint32_t(Walk.PairLength - (Walk.Vcn - Vcn));
    uint8_t Offset[4];
    std::memcpy(Offset, Record + Position + 1 + (Header & 0x0F), OffsetBytes);
    if (!FitRecord(Record, Position, LengthFieldSize(NewLength) + OffsetBytes, false)) return fseNoMemory;
    WritePair(Record, Position, NewLength, Offset, OffsetBytes);
    Kept = Walk.Pairs;
  }
  SetLastVcn(Record, int64_t{Vcn} - 1);
  return 0;
}

namespace {

TAttrDesc* LastExtent(TAttrDesc* First) {
  if (First == nullptr || First->NonResident == 0 || First->LoadedExtents <= 0) return nullptr;
  TAttrDesc* Last = &First[First->LoadedExtents - 1];
  return Last->Record != nullptr ? Last : nullptr;
}

}  // namespace

bool AppendAttrRun(TAttrDesc* First, int32_t Lcn, int32_t Length) {
  TAttrDesc* Last = LastExtent(First);
  if (Last == nullptr || AppendRunPair(Last->Record, Lcn, Length) != 0) return false;
  Last->State = 2;
  Last->RunCount++;
  First->ValueOffsetOrRuns++;
  return true;
}

bool ExtendAttrLastRun(TAttrDesc* First, int32_t Length) {
  TAttrDesc* Last = LastExtent(First);
  if (Last == nullptr || ExtendLastRunPair(Last->Record, Length) != 0) return false;
  Last->State = 2;
  return true;
}

bool TruncateAttrRuns(TAttrDesc* First, int32_t Vcn) {
  TAttrDesc* Last = LastExtent(First);
  if (Last == nullptr || Vcn < AttrRecordStartVcn(Last->Record) || Vcn > AttrRecordLastVcn(Last->Record)) return false;
  int32_t Kept = 0;
  if (TruncateRunPairs(Last->Record, Vcn, Kept) != 0) return false;
  First->ValueOffsetOrRuns -= Last->RunCount - Kept;
  Last->RunCount = Kept;
  Last->State = 2;
  return true;
}
