/*
 * Places volumes and tables found outside the partition tables in the item list. AddFoundItem
 * first looks for an item that already shows the find, by parameter pointer or through
 * MatchBootToItem, and inserts a new one only when neither fits. Volume items carry a boot state
 * and a copy state, which FitBoot and FitCopy move on as evidence comes in; once a state is
 * bsMismatch, finds of that sort pass the item by, so the order of finds affects the result.
 */
#include "partitions/boot_match.h"

namespace {

constexpr int32_t kFoundLevel = 4;

// Sizes agree when they are equal or one of them is unknown.
bool SizesAgree(uint32_t A, uint32_t B) { return A == B || A == 0 || B == 0; }

bool IsVolumeCandidate(int32_t Kind) { return Kind == pkPrimary || Kind == pkLogical || Kind == pkFound; }

// A table item at Start is marked read; its index, or -1.
int32_t MatchTableToItem(TPartitionInfo& Info, uint32_t Start) {
  for (int32_t i = 0; i < Info.ItemCount; i++) {
    TPartitionItem& X = Info.Items[i];
    if (X.Start != Start || !IsTableKind(X.Kind)) continue;
    X.TableState = tsRead;
    return i;
  }
  return -1;
}

// The outcomes of a boot sector or a copy held against one candidate.
enum class TFit { Skip, Match, MatchAndRestartCopy };

TFit FitBoot(TPartitionItem& X, uint8_t Class, uint32_t Size) {
  if (X.BootState == bsMismatch) return TFit::Skip;
  if (X.BootState == bsFound) {
    if (X.Class != Class && X.Class != pcOther && Class != pcOther) return TFit::Skip;
    // An unknown class never overwrites a known one, but a known class replaces pcOther.
    if (Class != pcOther) X.Class = Class;
    return TFit::Match;
  }
  if (X.CopyState == bsFound) {
    if (X.Class == Class && SizesAgree(X.VolumeSize, Size)) {
      X.BootState = bsFound;
      if (Size != 0) X.VolumeSize = Size;
      return TFit::Match;
    }
    if (X.Class == Class && X.TableItem != -1) {
      // The table entry goes with the boot sector; the copy, of another size, belongs to a
      // volume of its own.
      X.BootState = bsFound;
      if (X.SectorCount < Size) X.EndError = 1;
      X.VolumeSize = Size;
      X.CopyState = bsMismatch;
      return TFit::MatchAndRestartCopy;
    }
    // BootState is left alone, so a later boot sector at this start is judged by the entry's type.
    X.CopyState = bsMismatch;
    return TFit::Skip;
  }
  if (PartitionTypeClass(X.Type) != Class) {
    X.BootState = bsMismatch;
    return TFit::Skip;
  }
  // A volume that runs past its entry still matches; 1200 sectors against an entry of 1000 only
  // sets EndError.
  if (X.SectorCount < Size) X.EndError = 1;
  X.Class = Class;
  X.VolumeSize = Size;
  X.BootState = bsFound;
  return TFit::Match;
}

TFit FitCopy(TPartitionItem& X, uint8_t Class, uint32_t Size) {
  if (X.CopyState == bsMismatch) return TFit::Skip;
  const bool Agree = X.Class == Class && SizesAgree(X.VolumeSize, Size);
  if (X.CopyState == bsFound || X.BootState == bsFound) {
    if (!Agree) {
      // A copy already accepted stays accepted when a second one disagrees.
      if (X.CopyState != bsFound) X.CopyState = bsMismatch;
      return TFit::Skip;
    }
    X.CopyState = bsFound;
    if (Size != 0) X.VolumeSize = Size;
    return TFit::Match;
  }
  if (PartitionTypeClass(X.Type) != Class || !(X.SectorCount == Size || X.VolumeSize == 0 || Size == 0)) {
    X.CopyState = bsMismatch;
    return TFit::Skip;
  }
  X.Class = Class;
  if (Size != 0) X.VolumeSize = Size;
  X.CopyState = bsFound;
  return TFit::Match;
}

}  // namespace

int32_t FindFoundItemPosition(const TPartitionInfo& Info, uint32_t Start) {
  const int32_t Count = Info.ItemCount;
  auto At = [&Info](int32_t Position) -> const TPartitionItem& { return Info.Items[Info.Order[Position]]; };
  int32_t Limit = Count;
  for (int32_t p = 0; p < Count; p++) {
    const TPartitionItem& X = At(p);
    if ((X.Kind == pkPrimary || X.Kind == pkExtended) && X.Start > Start) {
      Limit = p;
      break;
    }
  }
  if (Start == 0) {
    int32_t Position = 0;
    for (int32_t p = 0; p < Count; p++)
      if (At(p).Start == 0) Position = p + 1;
    return Position;
  }
  if (Count == 0 || Start >= Info.Items[0].SectorCount) return Limit;
  // With starts 0, 63 and 2000 (extended), Start 500 gives Limit 2; neither earlier item starts
  // behind 500, so 2 is returned.
  for (int32_t p = 0; p < Limit; p++)
    if (At(p).Start > Start) return p;
  return Limit;
}

int32_t MatchBootToItem(TPartitionInfo& Info, int32_t Kind, uint8_t Class, bool IsBoot, uint32_t Start, uint32_t Size) {
  if (Kind == pkTableHolder) return MatchTableToItem(Info, Start);
  if (Kind != pkFound) return -1;
  for (int32_t i = 0; i < Info.ItemCount; i++) {
    TPartitionItem& X = Info.Items[i];
    if (X.Start != Start || !IsVolumeCandidate(X.Kind)) continue;
    // Saved first, since FitBoot overwrites VolumeSize and the displaced copy needs its old size.
    const uint32_t PreviousSize = X.VolumeSize;
    switch (IsBoot ? FitBoot(X, Class, Size) : FitCopy(X, Class, Size)) {
      case TFit::Skip: break;
      case TFit::Match: return i;
      case TFit::MatchAndRestartCopy:
        // X now has CopyState bsMismatch, so the nested search passes it by; FitCopy never asks
        // for a restart, so the nesting stops there.
        AddFoundItem(Info, pkFound, Class, false, true, Start, PreviousSize, nullptr);
        return i;
    }
  }
  return -1;
}

int32_t AddFoundItem(TPartitionInfo& Info, int32_t Kind, uint8_t Class, bool BootSeen, bool CopySeen, uint32_t Start,
                     uint32_t Count, void* Parameters) {
  if (Kind != pkFound && Kind != pkTableHolder && Kind != pkCdTrack) return -1;
  // Pointers are compared, not contents, and the class must agree as well.
  if (Parameters != nullptr)
    for (int32_t i = 0; i < Info.ItemCount; i++) {
      const TPartitionItem& X = Info.Items[i];
      if (!IsTableKind(X.Kind) && X.Parameters == Parameters && X.Class == Class) return i;
    }
  // When both flags are set the find is matched as a boot sector.
  if (BootSeen || CopySeen) {
    const int32_t Match = MatchBootToItem(Info, Kind, Class, BootSeen, Start, Count);
    if (Match >= 0) return Match;
  }
  const int32_t Index = InsertPartitionItem(Info, FindFoundItemPosition(Info, Start));
  if (Index < 0) return -1;
  TPartitionItem& X = Info.Items[Index];
  InitLooseItem(X, Kind, Start, Count, kFoundLevel);
  if (IsTableKind(Kind)) {
    InitTableFields(X, tsRead);
    return Index;
  }
  X.Class = Class;
  X.VolumeSize = Count;
  X.BootState = BootSeen ? bsFound : bsNone;
  X.CopyState = CopySeen ? bsFound : bsNone;
  // Seen as neither, the item is closed to later boot sectors and copies at its start.
  if (!BootSeen && !CopySeen) X.BootState = X.CopyState = bsMismatch;
  return Index;
}
