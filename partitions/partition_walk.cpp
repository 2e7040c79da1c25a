/*
 * Turns the partition tables of a disk into the item list of TPartitionInfo. The walk reads sector
 * 0, copies its four entries to MbrSlots, then adds an item for each used one and follows the
 * chain of linked tables behind an extended entry. Items refer to each other by index, while Order
 * holds the tree order. Bad ranges are recorded as errors on the item and on its table, and the
 * entry is still listed if there is room. Items[0], the item of sector 0, must exist before the
 * walk starts.
 */
#include "partitions/partition_walk.h"

#include <cstring>

#include "disk/sector_io.h"
#include "fs/fat/fat_bytes.h"
#include "partitions/partition_links.h"
#include "partitions/partition_search.h"
#include "partitions/partition_tests.h"

namespace {

// ErrorMask holds start errors in bits 0 to 3 and end errors in bits 4 to 7: an end error in slot
// 2 sets 40h.
void NoteSlotErrors(TPartitionItem& Table, int32_t Slot, bool StartError, bool EndError) {
  if (StartError) Table.ErrorMask |= uint8_t(1u << Slot);
  if (EndError) Table.ErrorMask |= uint8_t(1u << (4 + Slot));
  if (StartError || EndError) Table.TableErrors = 1;
}

// Replaces the flags, where MarkEntryError only adds to them.
void SetEntryErrors(TPartitionItem& Item, bool StartError, bool EndError) {
  Item.StartError = StartError;
  Item.EndError = EndError;
  Item.EntryError = StartError || EndError;
}

// Whether the data entries of a table whose container is P belong to the main extended chain:
// its first table, or a link of that chain. A further extended entry and its links are no
// part of it.
bool InMainChain(const TPartitionInfo& Info, int32_t P) {
  const int32_t Main = Info.MainExtended;
  // Links carry the index of their extended entry as Parent, so one comparison covers the chain at
  // whatever length.
  return Main >= 0 && (P == Main || Info.Items[P].Parent == Main);
}

void WalkEntry(TPartitionInfo& Info, int32_t s, uint8_t* Table);

}  // namespace

// Adds in 64 bits, so a sum past 32 bits becomes kNoSector instead of wrapping to a low sector
// that looks real.
uint32_t SectorSum(uint64_t A, uint64_t B) {
  const uint64_t Sum = A + B;
  return Sum > 0xFFFFFFFFu ? kNoSector : uint32_t(Sum);
}

// Places the entry by its table's position in the tree and returns the new index, or -1 if the
// list is full, the arguments don't name a table slot, or the chain already lists that table.
// Callers must expect -1.
int32_t AddTableEntryItem(TPartitionInfo& Info, int32_t Table, int32_t Slot, uint8_t BootIndicator, uint8_t Type,
                          uint32_t RelativeStart, uint32_t Count) {
  if (Info.ItemCount >= kMaxPartitionItems || Table < 0 || Table >= Info.ItemCount || Slot < 0 || Slot > 3) return -1;
  const TPartitionItem& T = Info.Items[Table];
  if (!IsTableKind(T.Kind)) return -1;
  const bool Extended = IsExtendedType(Type);
  const bool FoundTable = Table != 0 && T.Parent == -1;
  int32_t P = -1, Level, Position;
  uint32_t Start;
  if (FoundTable) {
    // Found tables have no parent to count from. Their links are taken relative to the main
    // extended entry if the table lies inside it, else as absolute: with the main entry at 32130,
    // a relative start of 100000 gives 132130 or 100000.
    Level = 4;
    const int32_t Main = Info.MainExtended;
    if (!Extended) Start = SectorSum(T.Start, RelativeStart);
    else if (Main >= 0 && T.Start >= Info.Items[Main].Start &&
             T.Start - Info.Items[Main].Start < Info.Items[Main].SectorCount)
      Start = SectorSum(Info.Items[Main].Start, RelativeStart);
    else Start = RelativeStart;
    Position = FindFoundItemPosition(Info, Start);
  } else {
    if (Table == 0) {
      P = 0, Level = 1, Start = RelativeStart;
    } else if (Extended) {
      // Links are relative to the start of the extended MBR entry.
      P = T.Level == 1 ? Table : T.Parent;
      Level = 2;
      // With the extended entry at 32130, a link of 80387 leads to the table at 112517, wherever
      // the link itself is stored.
      Start = SectorSum(Info.Items[P].Start, RelativeStart);
    } else {
      P = Table, Level = T.Level + 1, Start = SectorSum(T.Start, RelativeStart);
    }
    // Siblings stay sorted by start. Deeper items belong to earlier siblings and are passed over;
    // a shallower item ends the parent's subtree.
    for (Position = OrderPosition(Info, P) + 1; Position < Info.ItemCount; Position++) {
      const TPartitionItem& X = Info.Items[Info.Order[Position]];
      if (X.Level > Level) continue;
      if (X.Level < Level || X.Start > Start) break;
      if (Extended && X.Start == Start && IsTableKind(X.Kind)) return -1;  // a chain never lists a table twice
    }
  }
  const int32_t Index = InsertPartitionItem(Info, Position);
  if (Index < 0) return -1;
  TPartitionItem& Item = Info.Items[Index];
  if (Extended) Item.Kind = pkTableHolder;
  else if (FoundTable) Item.Kind = pkFound;
  else if (Level == 1) Item.Kind = pkPrimary;
  else Item.Kind = InMainChain(Info, P) ? pkLogical : pkFound;
  Item.Start = Start;
  Item.Level = Level;
  // A top-level item is its own parent, and deeper ones inherit their table's, so everything in a
  // chain points to the same extended entry.
  Item.Parent = FoundTable ? -1 : Level == 1 ? Index : Info.Items[Table].Parent;
  Item.TableItem = Table;
  Item.Slot = Slot;
  Item.BootIndicator = BootIndicator;
  Item.Type = Type;
  Item.RelativeStart = RelativeStart;
  Item.SectorCount = Count;
  if (IsTableKind(Item.Kind)) {
    InitTableFields(Item, tsNotRead);
  } else {
    Item.Class = PartitionTypeClass(Type);
    Item.BootState = bsNone;
    Item.CopyState = bsNone;
  }
  Info.Items[Table].SlotItems[Slot] = Index;
  return Index;
}

void MarkEntryError(TPartitionInfo& Info, int32_t Item, bool StartError, bool EndError) {
  if (Item < 0 || Item >= Info.ItemCount) return;
  TPartitionItem& X = Info.Items[Item];
  if (StartError) X.StartError = 1;
  if (EndError) X.EndError = 1;
  if (X.TableItem >= 0 && X.TableItem < Info.ItemCount && IsTableKind(Info.Items[X.TableItem].Kind) && X.Slot >= 0 &&
      X.Slot < 4)
    NoteSlotErrors(Info.Items[X.TableItem], X.Slot, StartError, EndError);
}

// Fills Entries with the table and its signature, which lands at offset 64. The walk ignores the
// result and checks the signature, so a failed lookup has to leave zeros there.
int32_t ReadTableEntries(TPartitionInfo& Info, uint32_t Sector, uint8_t* Entries) {
  TDisk& Disk = *Info.Disk;
  if (Info.Source != slSavedTables) return int32_t(ReadSectors(Disk, Sector, kTableOffset, Entries, kTableBytes));
  // A table the configuration does not hold reads as one without signature: keeping the bytes
  // of the table read before would list its entries a second time, at this sector.
  std::memset(Entries, 0, kTableBytes);
  if (Sector >= Disk.Geometry.TotalSectors) return 0x100;
  if (!PartitionLinks().ReadSavedTable(Info, Sector, Entries)) return -1;
  // Supplied here so that callers can test saved and on-disk tables alike.
  Entries[64] = 0x55;
  Entries[65] = 0xAA;
  return 0;
}

bool IsTableKnown(const TPartitionInfo& Info, uint32_t Sector) {
  for (int32_t i = 0; i < Info.ItemCount; i++) {
    const TPartitionItem& X = Info.Items[i];
    if (X.Start != Sector) continue;
    // A link just added is still tsNotRead and so doesn't match itself.
    if (IsTableKind(X.Kind) ? X.TableState != tsNotRead : X.BootState == bsFound) return true;
  }
  return false;
}

// One buffer serves every table of the walk, as the tables are read one after the other.
void WalkPartitionTables(TPartitionInfo& Info) {
  uint8_t Table[kTableBytes];
  ReadTableEntries(Info, 0, Table);
  TPartitionItem& Item0 = Info.Items[0];
  if (Load16(Table + 64) != 0xAA55) {
    Item0.TableUnreadable = 1;
    Item0.TableState = tsUnreadable;
    return;
  }
  Item0.TableState = tsRead;
  // All four entries are copied before any is walked, because WalkEntry reads the chained tables
  // into the same buffer.
  for (int32_t s = 0; s < 4; s++) {
    const uint8_t* e = Table + kTableEntrySize * s;
    TPartitionItem& R = Info.MbrSlots[s];
    R = TPartitionItem{};
    R.Kind = e[4] == 0 ? pkUnallocated : IsExtendedType(e[4]) ? pkExtended : pkPrimary;
    R.Start = Load32(e + 8);
    R.Level = 1;
    // The slot number is provisional; WalkEntry replaces the record with the item it adds.
    R.Parent = e[4] == 0 ? -1 : s;
    R.TableItem = 0;
    R.Slot = s;
    R.BootIndicator = e[0];
    R.Type = e[4];
    R.RelativeStart = Load32(e + 8);
    R.SectorCount = Load32(e + 12);
  }
  for (int32_t s = 0; s < 4; s++)
    if (Info.MbrSlots[s].Type != 0) WalkEntry(Info, s, Table);
}

// Walks one slot with a buffer of its own. MbrSlots[s] must be filled beforehand.
void WalkPrimaryEntry(TPartitionInfo& Info, int32_t s) {
  uint8_t Table[kTableBytes] = {};
  WalkEntry(Info, s, Table);
}

namespace {

void WalkEntry(TPartitionInfo& Info, int32_t s, uint8_t* Table) {
  if (Info.ItemCount >= kMaxPartitionItems) return;
  const uint32_t N = Info.Disk->Geometry.TotalSectors;
  TPartitionItem& Record = Info.MbrSlots[s];
  if (Record.Start >= N) {
    SetEntryErrors(Record, true, true);
    NoteSlotErrors(Info.Items[0], s, true, false);
  } else if (N - Record.Start < Record.SectorCount) {
    // On a disk of 262144 sectors, a start of 250000 leaves 12144, so a count of 20000 is an end
    // error.
    SetEntryErrors(Record, false, true);
    NoteSlotErrors(Info.Items[0], s, false, true);
  }
  const int32_t Ext =
      AddTableEntryItem(Info, 0, s, Record.BootIndicator, Record.Type, Record.RelativeStart, Record.SectorCount);
  if (Ext < 0) return;
  // The errors go to the item before the item is copied back; the other way round the record would
  // lose them.
  Info.Items[Ext].StartError = Record.StartError;
  Info.Items[Ext].EndError = Record.EndError;
  Info.Items[Ext].EntryError = Record.EntryError;
  Record = Info.Items[Ext];
  if (!IsExtendedType(Record.Type)) return;
  if (Info.Items[Ext].Start >= N) {
    Info.Items[Ext].TableUnreadable = 1;
    Info.Items[Ext].TableState = tsUnreadable;
    return;
  }
  if (Info.MainExtended < 0) {
    // Must be set before the chain's entries are added, since it decides whether they become
    // logical or found items.
    Info.MainExtended = Ext;
    Info.Items[Ext].Kind = pkExtended;
    Record.Kind = pkExtended;
  } else {
    // A second extended entry: listed with an error; its chain is walked all the same, and its
    // volumes become found items, since no table of the main chain describes them.
    Info.Items[Ext].EntryError = 1;
    Record.EntryError = 1;
    Record.Parent = -1;
    Info.Items[0].TableErrors = 1;
  }

  const uint64_t E = Info.Items[Ext].Start, X = Info.Items[Ext].SectorCount;
  int32_t Cur = Ext;
  // Bound is the sector count the current table may describe: the whole extended entry at first,
  // then the count of the link followed. 64-bit values keep the sums below from wrapping.
  uint64_t Bound = X, Offset = 0;
  for (;;) {
    const uint64_t T = E + Offset;  // below N: the first is the entry's start, links past N are not followed
    ReadTableEntries(Info, uint32_t(T), Table);
    if (Load16(Table + 64) != 0xAA55) {
      Info.Items[Cur].TableUnreadable = 1;
      Info.Items[Cur].TableState = tsUnreadable;
      return;
    }
    Info.Items[Cur].TableState = tsRead;
    uint64_t NextOffset = 0, NextBound = Bound;
    int32_t NextCur = -1;
    for (int32_t e = 0; e < 4; e++) {
      const uint8_t* Entry = Table + kTableEntrySize * e;
      const uint8_t Type = Entry[4];
      const uint32_t Rel = Load32(Entry + 8), Count = Load32(Entry + 12);
      if (Type == 0) continue;
      bool StartError = false, EndError = false;
      if (!IsExtendedType(Type)) {
        // A volume must start inside both the extended entry and its own table's share. At table
        // 112517 with Bound 64198, start 1 and count 64197 just fit.
        const uint64_t A = T + Rel;
        if (A > 0xFFFFFFFFu || A >= E + X || Rel >= Bound) StartError = true;
        else if (Bound - Rel < Count) EndError = true;
        NoteSlotErrors(Info.Items[Cur], e, StartError, EndError);
        const int32_t Index = AddTableEntryItem(Info, Cur, e, Entry[0], Type, Rel, Count);
        // A volume refused here means no item could be inserted, so the walk ends. A refused link
        // may only repeat a listed table, so the loop goes on.
        if (Index < 0) {
          Info.Items[Cur].TableErrors = 1;
          return;
        }
        SetEntryErrors(Info.Items[Index], StartError, EndError);
        continue;
      }
      const uint64_t R = Rel, K = Count;
      if (X <= R) {
        StartError = true;
      } else if (X - R < K) {
        EndError = true;
        // A link that outgrows the extended entry also marks that entry, in the list and in
        // MbrSlots.
        Record.EndError = 1;
        Info.Items[Ext].EndError = 1;
      }
      // Offset 0 is the first table itself and would start the chain over; NextOffset also uses 0
      // for no link.
      if (R == 0) continue;
      NoteSlotErrors(Info.Items[Cur], e, StartError, EndError);
      const int32_t Index = AddTableEntryItem(Info, Cur, e, Entry[0], Type, Rel, Count);
      if (Index < 0) {
        Info.Items[Cur].TableErrors = 1;
        continue;
      }
      TPartitionItem& Link = Info.Items[Index];
      SetEntryErrors(Link, StartError, EndError);
      if (E + R > 0xFFFFFFFFu || E + R >= N) {
        NoteSlotErrors(Info.Items[Cur], e, true, false);
        Link.TableUnreadable = 1;
        Link.TableState = tsUnreadable;
        SetEntryErrors(Link, true, true);
        continue;
      }
      if (IsTableKnown(Info, uint32_t(E + R))) {
        Link.EntryError = 1;
        Info.Items[Cur].TableErrors = 1;
      }
      // Only the first usable link is followed; further ones are listed but stay unread. Each step
      // has added an item, so even a circular chain ends.
      if (NextOffset == 0) {
        NextOffset = R;
        NextBound = K;
        NextCur = Index;
      }
    }
    if (NextOffset == 0) return;
    Cur = NextCur;
    Offset = NextOffset;
    Bound = NextBound;
  }
}

}  // namespace
