/*
 * Adds and removes partitions by editing the partition table in sector 0 and the chain of extended
 * boot records. AddFoundPartition picks a type and extent for a found volume and passes them to
 * AddPartition, which checks the extent, settles between primary and logical, and calls the
 * matching helper; RemovePartition clears an entry or relinks the chain around it. Changes are
 * prepared in sector buffers, confirmed by the user and only then written, a new record before the
 * sector that links to it. Items are only read here: their starts, slots and table indices come
 * from the last scan and must still match the disk.
 */
#include "partitions/partition_edit.h"

#include <cstdio>
#include <cstring>

#include "disk/chs.h"
#include "disk/sector_io.h"
#include "fs/fat/fat_bytes.h"
#include "partitions/saved_tables.h"
#include "platform/text/format_args.h"
#include "platform/text/messages.h"

namespace {

// Message numbers of the table changes.
constexpr int32_t MsgNotImplemented = 0;
constexpr int32_t MsgOverwriteHead = 154;
constexpr int32_t MsgOverwriteTail = 155;
constexpr int32_t MsgNoFit = 166;
constexpr int32_t MsgIntersects = 167;
constexpr int32_t MsgCutsExtended = 168;
constexpr int32_t MsgReadError = 169;
constexpr int32_t MsgNoFreeEntry = 170;
constexpr int32_t MsgWriteError = 171;
constexpr int32_t MsgExtendedNoFit = 172;
constexpr int32_t MsgChainNoFit = 173;
constexpr int32_t MsgChainError = 174;
constexpr int32_t MsgCannotAdd = 175;
constexpr int32_t MsgNotSupported = 176;
constexpr int32_t MsgCannotRemove = 177;
constexpr int32_t MsgNotStandard = 178;

// Choices of the partition kind.
constexpr int32_t kAsPrimary = 0;
// The two choices are also bit numbers in the mask given to the question: mask 1 offers only
// primary, 2 only logical, 3 both.
constexpr int32_t kAsLogical = 1;

// The cylinder field of a table entry has 10 bits, so 1023 is the highest it can hold.
constexpr uint32_t kMaxChsCylinder = 0x3FF;

// Table fields are little-endian and not aligned, hence the bytewise stores here and in Store32.
void Store16(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}

void Store32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; i++) p[i] = uint8_t(v >> (8 * i));
}

// Slot must be 0 to 3; a search result of -1 has to be handled before the call.
uint8_t* EntryAt(uint8_t* Sector, int32_t Slot) { return Sector + kTableOffset + kTableEntrySize * uint32_t(Slot); }

// The first sector behind the item, in 64 bits so that an extent reaching the top of the 32-bit
// range does not wrap.
uint64_t EndOf(const TPartitionItem& X) { return uint64_t(X.Start) + X.SectorCount; }

bool IsVolumeEntry(const TPartitionItem& X) { return X.Kind == pkPrimary || X.Kind == pkLogical; }

bool Ask(TPartitionInfo& Info, TQuestion Question) { return Info.Disk->Reports->Ask(Question, nullptr) == anYes; }

// ReadTable and WriteTable tell the user about a failure themselves, so callers simply give up.
bool ReadTable(TPartitionInfo& Info, uint32_t Sector, uint8_t* Image) {
  if (ReadSectors(*Info.Disk, Sector, 0, Image, kTableSectorBytes) == 0) return true;
  TellTableEdit(Info, MsgReadError);
  return false;
}

bool WriteTable(TPartitionInfo& Info, uint32_t Sector, const uint8_t* Image) {
  if (WriteSectors(*Info.Disk, Sector, 0, Image, kTableSectorBytes) == 0) return true;
  TellTableEdit(Info, MsgWriteError);
  return false;
}

// PutTableEntry with message 170 when the table has no room.
bool PutEntry(TPartitionInfo& Info, uint8_t* Image, int32_t Slot, uint8_t Type, uint32_t Relative, uint32_t Count,
              uint32_t Absolute, bool Lba) {
  // PutTableEntry also refuses slots outside -1 to 3, which brings the same message.
  if (PutTableEntry(Image, Slot, Type, Relative, Count, Absolute, Lba, *Info.Disk)) return true;
  TellTableEdit(Info, MsgNoFreeEntry);
  return false;
}

// The packed CHS address of sector X; Limited is set when the cylinder had to be cut.
void PutChs(uint8_t* Field, uint32_t X, const TDiskGeometry& G, bool& Limited) {
  // These values stand when the geometry is unknown. With 255 heads and 63 sectors, sector 5000
  // becomes cylinder 0, head 79, sector 24. Sector 20000000 would need cylinder 1244, which is cut
  // to 1023 while head and sector keep their computed values.
  uint32_t Cylinder = kMaxChsCylinder, Head = G.Heads > 0 ? G.Heads - 1u : 254u, Sector = G.SectorsPerTrack;
  if (G.Heads > 0 && G.SectorsPerTrack > 0) {
    Sector = X % G.SectorsPerTrack + 1;
    Head = X / G.SectorsPerTrack % G.Heads;
    Cylinder = X / G.SectorsPerTrack / G.Heads;
  }
  if (Cylinder > kMaxChsCylinder || G.Heads == 0 || G.SectorsPerTrack == 0) {
    Cylinder = kMaxChsCylinder;
    // The flag is only set and never cleared, so one variable can gather the result for both the
    // start and the end of an entry.
    Limited = true;
  }
  Field[0] = uint8_t(Head);
  Store16(Field + 1, PackChs(uint16_t(Cylinder), uint16_t(Sector)));
}

int32_t CountUsedEntries(uint8_t* Image) {
  int32_t Used = 0;
  // An entry counts as used by its type byte alone; the signature is not looked at.
  for (int32_t s = 0; s < 4; s++) Used += EntryAt(Image, s)[4] != 0;
  return Used;
}

// A sector about to become a new extended boot record: whatever table it held before is not
// kept, so that an entry put into it again is never listed twice.
void ForgetTable(uint8_t* Image) { Store16(Image + 510, 0); }

// The main extended partition's chain elements around [S, S + N): B ends last at or before S,
// A starts first at or after S + N (ties: the later item).
void FindChainNeighbours(const TPartitionInfo& Info, uint32_t S, uint64_t End, int32_t& B, int32_t& A) {
  B = A = -1;
  for (int32_t i = 0; i < Info.ItemCount; i++) {
    const TPartitionItem& X = Info.Items[i];
    // Both partitions and the records that hold them count as chain elements, but not the extended
    // partition itself.
    if (X.Parent != Info.MainExtended || i == Info.MainExtended) continue;
    if (X.Kind != pkLogical && X.Kind != pkTableHolder) continue;
    // An element that overlaps the new extent is neither before nor behind it. Both results stay
    // -1 for an empty chain.
    if (EndOf(X) <= S && (B == -1 || EndOf(X) >= EndOf(Info.Items[B]))) B = i;
    if (X.Start >= End && (A == -1 || X.Start <= Info.Items[A].Start)) A = i;
  }
}

// The logical disk goes into the chain of the main extended partition [E0, E1).
bool AddLogicalToChain(TPartitionInfo& Info, uint8_t T, uint32_t S, uint32_t N, uint32_t Spt) {
  // X becomes the image of the record that will describe the new partition, and P that of the
  // existing record that leads to it. The neighbours decide which of four layouts applies. Data
  // entries store their start relative to their own record, links relative to E0, and this is why
  // a link can move between records unchanged while a data entry must be recomputed.
  const TPartitionItem& Ext = Info.Items[Info.MainExtended];
  const uint32_t E0 = Ext.Start;
  const uint64_t End = uint64_t(S) + N;
  // The new partition may end behind the extended partition, which is then enlarged as the last
  // step.
  const bool Beyond = End > EndOf(Ext);
  int32_t B, A;
  FindChainNeighbours(Info, S, End, B, A);
  uint8_t X[kTableSectorBytes], P[kTableSectorBytes];
  uint32_t XSector = 0, PSector = kNoSector;
  if (B == -1 && A == -1) {
    // An empty chain: the first record takes the partition.
    XSector = E0;
    if (!ReadTable(Info, E0, X) || !PutEntry(Info, X, -1, T, S - E0, N, S, false)) return false;
  } else if (B == -1 && Info.Items[A].TableItem == Info.MainExtended) {
    // In front of the first record's partition: that one moves into a new record behind the
    // new partition, which takes its place in the first record.
    const TPartitionItem& Next = Info.Items[A];
    // At least one sector must stay free between the new partition and the next one, for the
    // record that takes over the next one.
    if (End >= Next.Start) return TellTableEdit(Info, MsgChainNoFit), false;
    // The record goes one track before Next, or directly behind the new partition when the gap is
    // shorter. With End = 1000 and 63 sectors per track, a Next at 2016 puts it at 1953, a Next at
    // 1040 puts it at 1000.
    XSector = uint64_t(Next.Start) < End + Spt ? uint32_t(End) : Next.Start - Spt;
    PSector = E0;
    if (!ReadTable(Info, E0, P) || !ReadTable(Info, XSector, X)) return false;
    // Without its signature the sector counts as empty, so the next PutEntry starts a fresh table
    // in it.
    ForgetTable(X);
    const uint8_t* Moved = EntryAt(P, Next.Slot);
    // Same extent on the disk, but its start is now measured from the new record.
    if (!PutEntry(Info, X, -1, Moved[4], Next.Start - XSector, Next.SectorCount, Next.Start, false)) return false;
    const int32_t Link = FindExtendedSlot(P);
    if (Link >= 0) {
      const uint8_t* L = EntryAt(P, Link);
      // The rest of the chain now hangs on the new record.
      if (!PutEntry(Info, X, -1, L[4], Load32(L + 8), Load32(L + 12), E0 + Load32(L + 8), false)) return false;
    }
    // Moved and L point into P, so the old entries may be cleared only after both have been
    // copied.
    std::memset(EntryAt(P, Next.Slot), 0, kTableEntrySize);
    if (Link >= 0) std::memset(EntryAt(P, Link), 0, kTableEntrySize);
    if (!PutEntry(Info, P, Next.Slot, T, S - E0, N, S, false) ||
        !PutEntry(Info, P, Link, 0x05, XSector - E0, uint32_t(EndOf(Next) - XSector), XSector, false))
      return false;
  } else if (B == -1) {
    // In front of a later record: a new record links on to it.
    const TPartitionItem& Next = Info.Items[A];
    // An element that is not in the first record has to be reached through a record with a known
    // predecessor, since the predecessor's link is the one to redirect.
    if (Next.Kind != pkTableHolder || Next.TableItem < 0) return TellTableEdit(Info, MsgChainError), false;
    // One track before S, or right behind the first record when that is too close. The test S >
    // Spt is needed because S - Spt wraps for a smaller S. With E0 = 63 and 63 sectors per track,
    // S = 200 gives 137 and S = 100 gives 64.
    XSector = S - Spt > E0 && S > Spt ? S - Spt : E0 + 1;
    PSector = Info.Items[Next.TableItem].Start;
    if (!ReadTable(Info, PSector, P) || !ReadTable(Info, XSector, X)) return false;
    ForgetTable(X);
    // The new record takes its partition and a copy of the old link, and the predecessor's link is
    // pointed at the new record: predecessor, new, Next.
    if (!PutEntry(Info, X, -1, T, S - XSector, N, S, false) ||
        !PutEntry(Info, X, -1, Next.Type, Next.RelativeStart, Next.SectorCount, Next.Start, false) ||
        !PutEntry(Info, P, Next.Slot, 0x05, XSector - E0, uint32_t(End - XSector), XSector, false))
      return false;
  } else {
    // Behind the logical disk B: a new record behind it, linked from B's record.
    const TPartitionItem& Before = Info.Items[B];
    // A free sector is needed between B and the new partition, because the new record has to fit
    // there.
    if (EndOf(Before) >= S) return TellTableEdit(Info, MsgChainNoFit), false;
    if (Before.Kind != pkLogical || Before.TableItem < 0) return TellTableEdit(Info, MsgChainError), false;
    // With B ending at 1000 and 63 sectors per track, S = 2063 puts the record at 2000, and S =
    // 1063 puts it at 1000, directly behind B.
    XSector = S - Spt > EndOf(Before) && S > Spt ? S - Spt : uint32_t(EndOf(Before));
    PSector = Info.Items[Before.TableItem].Start;
    if (!ReadTable(Info, PSector, P) || !ReadTable(Info, XSector, X)) return false;
    ForgetTable(X);
    if (!PutEntry(Info, X, -1, T, S - XSector, N, S, false)) return false;
    // What followed B now follows the new record. B may be the last of the chain; then Link is -1
    // and the new link takes a free entry.
    const int32_t Link = FindExtendedSlot(P);
    if (Link >= 0) {
      const uint8_t* L = EntryAt(P, Link);
      if (!PutEntry(Info, X, -1, L[4], Load32(L + 8), Load32(L + 12), E0 + Load32(L + 8), false)) return false;
      std::memset(EntryAt(P, Link), 0, kTableEntrySize);
    }
    if (!PutEntry(Info, P, Link, 0x05, XSector - E0, uint32_t(End - XSector), XSector, false)) return false;
  }
  // Places holding kNoSector are left out of the question; sector 0 is named only when the
  // extended partition has to grow.
  if (!ConfirmOverwrite(Info, XSector, PSector, Beyond ? 0 : kNoSector)) return false;
  // The new record goes first: if this write fails, no link points to it yet and the chain on the
  // disk is still the old one.
  if (!WriteTable(Info, XSector, X)) return false;
  if (PSector != kNoSector) WriteTable(Info, PSector, P);
  if (!Beyond) return true;
  // The extended partition grows to hold the new disk; its CHS fields stay.
  uint8_t Mbr[kTableSectorBytes];
  if (!ReadTable(Info, 0, Mbr)) return true;
  // Only the sector count changes: with E0 = 63 and End = 20000 it becomes 19937.
  Store32(EntryAt(Mbr, Ext.Slot) + 12, uint32_t(End - E0));
  WriteTable(Info, 0, Mbr);
  return true;
}

bool AddPrimary(TPartitionInfo& Info, uint8_t T, uint32_t S, uint32_t N) {
  uint8_t Mbr[kTableSectorBytes];
  // In sector 0 the relative start equals the absolute one.
  if (!ReadTable(Info, 0, Mbr) || !PutEntry(Info, Mbr, -1, T, S, N, S, false)) return false;
  if (!ConfirmOverwrite(Info, 0, kNoSector, kNoSector)) return false;
  WriteTable(Info, 0, Mbr);
  return true;
}

// A logical disk on a disk without extended partition: the extended partition is made to
// start a track before it and end with it.
bool AddWithNewExtended(TPartitionInfo& Info, uint8_t T, uint32_t S, uint32_t N, uint64_t Low, uint64_t High) {
  const uint32_t Spt = Info.Disk->Geometry.SectorsPerTrack;
  // The least an extended partition needs is one sector before S for its record, and that sector
  // must lie within the free range.
  const uint64_t E0 = S > 0 ? S - 1u : S, E1 = uint64_t(S) + N;
  if (E0 < Low || E1 > High) return TellTableEdit(Info, MsgExtendedNoFit), false;
  // With 63 sectors per track, S = 5000 gives 4937; if Low is 4990, the start is raised to that.
  // The check above ensures that it stays below S.
  uint64_t Start = S <= Spt ? S - 1u : S - Spt;
  if (Start < Low) Start = Low;
  const uint32_t E = uint32_t(Start);
  if (!Ask(Info, qnCreateExtended)) return false;
  uint8_t Mbr[kTableSectorBytes], Ebr[kTableSectorBytes];
  // The Lba argument lets PutTableEntry turn type 0x05 into 0x0F where CHS addresses do not
  // suffice.
  if (!ReadTable(Info, 0, Mbr) || !PutEntry(Info, Mbr, -1, 0x05, E, uint32_t(E1 - E), E, true)) return false;
  if (!ReadTable(Info, E, Ebr)) return false;
  ForgetTable(Ebr);
  if (!PutEntry(Info, Ebr, -1, T, S - E, N, S, false)) return false;
  if (!ConfirmOverwrite(Info, E, 0, kNoSector)) return false;
  // The record is written before the table entry, so that sector 0 never announces an extended
  // partition whose record failed to be written.
  if (!WriteTable(Info, E, Ebr)) return false;
  WriteTable(Info, 0, Mbr);
  return true;
}

}  // namespace

// Shown through the question interface, but as a notice: the answer is ignored.
void TellTableEdit(TPartitionInfo& Info, int32_t Message) {
  TFormatArgs Args;
  Args.AddText(Msg(Message));
  Info.Disk->Reports->Ask(qnTableEditNotice, &Args);
}

// Gives the first extended entry, or -1 when there is none or the sector lacks the signature, so
// that leftover bytes are not followed as a link.
int32_t FindExtendedSlot(const uint8_t* Sector) {
  if (Load16(Sector + 510) != 0xAA55) return -1;
  for (int32_t s = 0; s < 4; s++)
    if (IsExtendedType(Sector[kTableOffset + kTableEntrySize * uint32_t(s) + 4])) return s;
  return -1;
}

uint8_t TypeForVolume(const TPartitionItem& Item) {
  if (Item.Kind != pkPrimary && Item.Kind != pkLogical && Item.Kind != pkFound) return 0;
  switch (Item.Class) {
    // By size: 500 sectors give 0x01, 40000 give 0x04 and 100000 give 0x0E. The result 0 means
    // that no type fits.
    case pcFat: return Item.SectorCount < 0x7FA8 ? 0x01 : Item.SectorCount < 0x10000 ? 0x04 : 0x0E;
    case pcFat32: return 0x0C;
    case pcNtfs: return 0x07;
    default: return 0;
  }
}

bool PutTableEntry(uint8_t* Sector, int32_t Slot, uint8_t Type, uint32_t Relative, uint32_t Count, uint32_t Absolute,
                   bool Lba, const TDisk& Disk) {
  // Taken before the signature is stored below. In an unsigned sector no entry counts as used,
  // whatever its bytes say, and the new entry ends up in slot 0.
  const bool Signed = Load16(Sector + 510) == 0xAA55;
  auto Used = [&](int32_t s) { return Signed && EntryAt(Sector, s)[4] != 0; };
  auto Start = [&](int32_t s) { return Load32(EntryAt(Sector, s) + 8); };
  if (Slot < -1 || Slot > 3) return false;
  if (Slot == -1) {
    // An empty entry, or the one that holds this extent already (so that it is not doubled).
    for (int32_t s = 0; s < 4 && Slot == -1; s++)
      if (!Used(s) && (Start(s) == 0 || (Start(s) == Relative && Load32(EntryAt(Sector, s) + 12) == Count))) Slot = s;
    for (int32_t s = 0; s < 4 && Slot == -1; s++)
      if (!Used(s)) Slot = s;
    if (Slot == -1) return false;
  }
  // Used entries stay in start order.
  while (Slot > 0 && (!Used(Slot - 1) || Start(Slot - 1) > Relative)) {
    // Entries that start later move up to make room. With starts 100 and 500 in slots 0 and 1, a
    // new entry of 300 offered slot 2 pushes 500 there and lands in slot 1. The final slot can
    // therefore differ from the one asked for.
    std::memcpy(EntryAt(Sector, Slot), EntryAt(Sector, Slot - 1), kTableEntrySize);
    Slot--;
  }
  // The other direction: an entry put in front of one that starts earlier changes places with it.
  // The former content of the given slot is overwritten in either case.
  while (Signed && Slot < 3 && Used(Slot + 1) && Start(Slot + 1) <= Relative) {
    std::memcpy(EntryAt(Sector, Slot), EntryAt(Sector, Slot + 1), kTableEntrySize);
    Slot++;
  }
  if (!Signed) {
    // Old type and status bytes have to go before the signature makes the table valid, or
    // leftovers would turn into partitions.
    for (int32_t s = 0; s < 4; s++) EntryAt(Sector, s)[0] = EntryAt(Sector, s)[4] = 0;
    Store16(Sector + 510, 0xAA55);
  }
  uint8_t* e = EntryAt(Sector, Slot);
  bool Limited = false;
  e[0] = 0;
  PutChs(e + 1, Absolute, Disk.Geometry, Limited);
  // The address of the last sector, not of the one behind it: 63 with 500 sectors ends at 562. An
  // empty extent repeats its start.
  PutChs(e + 5, Count > 0 ? Absolute + Count - 1 : Absolute, Disk.Geometry, Limited);
  if (Type == 0x05 && Lba && (Limited || (Disk.Method != amBiosChs && Disk.Identity.Total28 != 0))) Type = 0x0F;
  e[4] = Type;
  // The stored start is relative, while the CHS fields above come from the absolute sector.
  Store32(e + 8, Relative);
  Store32(e + 12, Count);
  return true;
}

bool ConfirmOverwriteList(TPartitionInfo& Info, const uint32_t* Sectors, int32_t Count) {
  // The list is cut where a message box would cut it, and says so.
  constexpr size_t kListRoom = 900;
  char Text[1024];
  size_t Length = size_t(std::snprintf(Text, sizeof Text, "%s", Msg(MsgOverwriteHead)));
  // Listed counts the sectors written so far and not the places passed, so a skipped first place
  // leaves no leading comma.
  for (int32_t i = 0, Listed = 0; i < Count; i++) {
    if (Sectors[i] == kNoSector) continue;
    // A list item takes at most 12 characters, so stopping past 900 leaves room in the buffer for
    // the dots and the closing text.
    if (Length > kListRoom) {
      Length += size_t(std::snprintf(Text + Length, sizeof Text - Length, ", ..."));
      break;
    }
    Length += size_t(std::snprintf(Text + Length, sizeof Text - Length, "%s%lu%s", Listed++ > 0 ? ", " : "",
                                   (unsigned long)Sectors[i], Sectors[i] == 0 ? " (MBR)" : ""));
  }
  std::snprintf(Text + Length, sizeof Text - Length, "%s", Msg(MsgOverwriteTail));
  TFormatArgs Args;
  Args.AddText(Text);
  return Info.Disk->Reports->Ask(qnConfirmOverwrite, &Args) == anYes;
}

bool ConfirmOverwrite(TPartitionInfo& Info, uint32_t A, uint32_t B, uint32_t C) {
  const uint32_t Sectors[3] = {A, B, C};
  return ConfirmOverwriteList(Info, Sectors, 3);
}

bool AskSaveBeforeChange(TPartitionInfo& Info) {
  while (!Info.ConfigurationSaved) {
    // Choice 0 saves and choice 1 goes on without saving; another answer cancels the change. Going
    // on does not set the saved flag here, so the next change asks again.
    switch (Info.Disk->Reports->Choose(qnSaveBeforeChange, nullptr, 3, 0)) {
      case 0:
        if (SaveTablesToFile(Info)) return true;
        break;  // asked again: a failed save is not a choice of not saving
      case 1: return true;
      default: return false;
    }
  }
  return true;
}

bool AddFoundPartition(TPartitionInfo& Info, int32_t Item) {
  if (Item < 0 || Item >= Info.ItemCount || Info.Items[Item].Kind != pkFound)
    return TellTableEdit(Info, MsgCannotAdd), false;
  const TPartitionItem X = Info.Items[Item];
  if (X.BootState != bsFound && !Ask(Info, qnBootNotFound)) return false;
  // A type the item already carries is preferred to one derived from its file system and size.
  const uint8_t Type = X.Type != 0 ? X.Type : TypeForVolume(X);
  if (Type == 0) return TellTableEdit(Info, MsgNotSupported), false;
  if (X.Class != pcFat && X.Class != pcFat32 && X.Class != pcNtfs && !Ask(Info, qnUnknownFileSystem)) return false;
  for (int32_t i = 0; i < Info.ItemCount; i++) {
    if (!IsVolumeEntry(Info.Items[i]) || Info.Items[i].Start != X.Start) continue;
    if (Ask(Info, qnReplacePartition)) TellTableEdit(Info, MsgNotImplemented);
    return false;
  }
  // The size from the volume's own data counts more than the item's extent, when it is known.
  return AddPartition(Info, Type, X.Start, X.VolumeSize != 0 ? X.VolumeSize : X.SectorCount);
}

bool AddPartition(TPartitionInfo& Info, uint8_t Type, uint32_t S, uint32_t N) {
  const TDiskGeometry& G = Info.Disk->Geometry;
  const uint32_t D = G.TotalSectors, Spt = G.SectorsPerTrack;
  // Sector 0 holds the table itself. D - S is computed only after S < D is known, so it cannot
  // wrap: on 20000 sectors, S = 19000 fits with N = 1000 but not with 1001.
  if (S == 0 || S >= D || D - S < N || N == 0) return TellTableEdit(Info, MsgNoFit), false;
  if (!AskSaveBeforeChange(Info)) return false;
  const uint64_t End = uint64_t(S) + N;
  for (int32_t i = 0; i < Info.ItemCount; i++) {
    const TPartitionItem& X = Info.Items[i];
    // Extents are half-open, so partitions that merely touch do not intersect. Extended partitions
    // are not tested here but further down.
    if (IsVolumeEntry(X) && X.Start < End && EndOf(X) > S) return TellTableEdit(Info, MsgIntersects), false;
  }
  const bool HasExtended = Info.MainExtended >= 0;
  // Without an extended partition, one is assumed that starts just before S and ends with the new
  // partition.
  uint64_t E0 = S > 0 ? S - 1u : S, E1 = End;
  if (HasExtended) {
    E0 = Info.Items[Info.MainExtended].Start;
    E1 = EndOf(Info.Items[Info.MainExtended]);
  }
  // L becomes the end of the last logical disk. Low and High bound the range an extended partition
  // could cover: from the end of the first track or of the last primary before it, up to the next
  // primary or the disk's end.
  uint64_t L = E0, Low = Spt, High = D > End ? D : End;
  for (int32_t i = 0; i < Info.ItemCount; i++) {
    const TPartitionItem& X = Info.Items[i];
    if (X.Kind == pkLogical && EndOf(X) > L) L = EndOf(X);
    if (X.Kind == pkPrimary && X.Start <= E0 && EndOf(X) > Low) Low = EndOf(X);
    if (X.Kind == pkPrimary && X.Start > E0 && X.Start < High) High = X.Start;
  }
  if (HasExtended) Low = E0;
  uint32_t Mask = 3;
  // The suggested answer is logical from the second cylinder on: with 255 heads and 63 sectors,
  // from sector 16065.
  int32_t Choice = uint64_t(S) >= uint64_t(G.Heads) * Spt ? kAsLogical : kAsPrimary;
  // Logical is ruled out when the extent leaves the range, or when it starts right at the end of
  // the last logical disk, where no sector is left for its record.
  if (S <= Low || End > High || (HasExtended && S == L)) {
    // If it also reaches into the extended partition, it cannot be primary either, and nothing
    // remains to offer.
    if (HasExtended && ((S >= E0 && S < E1) || (End > E0 && End <= E1)))
      return TellTableEdit(Info, MsgCutsExtended), false;
    Mask = 1, Choice = kAsPrimary;
  } else if (HasExtended && E0 < S && S < E1) {
    // Inside the extended partition only a logical disk is possible. Behind it both choices
    // remain, and a logical one makes the extended partition grow.
    Mask = 2, Choice = kAsLogical;
  }
  Choice = Info.Disk->Reports->Choose(qnPartitionKind, nullptr, Mask, Choice);
  // A cancelled question gives a negative choice, and a choice that was not offered is refused as
  // well.
  if (Choice < 0 || (Mask >> Choice & 1) == 0) return false;
  if (Choice == kAsPrimary) return AddPrimary(Info, Type, S, N);
  if (!HasExtended) return AddWithNewExtended(Info, Type, S, N, Low, High);
  return AddLogicalToChain(Info, Type, S, N, Spt);
}

bool RemovePartition(TPartitionInfo& Info, int32_t Item) {
  if (Item < 0 || Item >= Info.ItemCount) return TellTableEdit(Info, MsgCannotRemove), false;
  const TPartitionItem X = Info.Items[Item];
  // Only an item that stands in a real table entry can be removed; the disk itself, found volumes
  // without an entry and the chain's own records cannot.
  if (X.Parent == -1 || X.TableItem < 0 || X.Slot < 0 || X.Slot > 3 || X.Kind == pkTableHolder)
    return TellTableEdit(Info, MsgCannotRemove), false;
  if (!AskSaveBeforeChange(Info)) return false;
  const TQuestion Question = X.Kind == pkExtended  ? qnRemoveExtended
                             : X.Kind == pkPrimary ? qnRemovePrimary
                             : X.Kind == pkLogical ? qnRemoveLogical
                                                   : qnCount;
  // qnCount serves as the mark for a kind that has no question, and ends the attempt without
  // asking.
  if (Question == qnCount || !Ask(Info, Question)) return false;
  if (X.TableItem >= Info.ItemCount || !IsTableKind(Info.Items[X.TableItem].Kind))
    return TellTableEdit(Info, MsgChainError), false;
  const TPartitionItem T = Info.Items[X.TableItem];
  const bool First = X.TableItem == Info.MainExtended;
  uint8_t Table[kTableSectorBytes];
  if (!ReadTable(Info, T.Start, Table)) return false;
  const int32_t Used = CountUsedEntries(Table), Link = FindExtendedSlot(Table);
  // Clearing the entry is enough in sector 0, and in the first record when no link follows it. In
  // other records the chain must be joined again.
  bool Simple = X.TableItem == 0 || (First && Link < 0);
  // A regular record holds one partition and at most one link. With other contents relinking could
  // lose an entry, so after a notice only the chosen entry is cleared.
  if (!Simple && (Used > 2 || (Used == 2 && Link < 0))) {
    TellTableEdit(Info, MsgNotStandard);
    Simple = true;
  }
  if (Simple) {
    // The whole entry is cleared, not only its type: an entry of type 0 that still names an
    // extent is listed by other partitioners as a partition of type 0.
    std::memset(EntryAt(Table, X.Slot), 0, kTableEntrySize);
    if (!ConfirmOverwrite(Info, T.Start, kNoSector, kNoSector)) return false;
    WriteTable(Info, T.Start, Table);
    return true;
  }
  if (First) {
    // The first record takes over the entries of the record its link points to.
    const uint32_t Next = T.Start + Load32(EntryAt(Table, Link) + 8);
    std::memset(EntryAt(Table, X.Slot), 0, kTableEntrySize);
    std::memset(EntryAt(Table, Link), 0, kTableEntrySize);
    uint8_t Linked[kTableSectorBytes];
    if (!ReadTable(Info, Next, Linked)) return false;
    // A linked sector without signature contributes nothing, and the first record is then left
    // without these two entries.
    for (int32_t s = 0; s < 4 && Load16(Linked + 510) == 0xAA55; s++) {
      const uint8_t* e = EntryAt(Linked, s);
      if (e[4] == 0) continue;
      // Links count from the extended partition's start, data entries from their record's.
      const uint32_t Rel = Load32(e + 8) + (IsExtendedType(e[4]) ? 0 : Next - T.Start);
      if (!PutEntry(Info, Table, -1, e[4], Rel, Load32(e + 12), T.Start + Rel, false)) return false;
    }
    if (!ConfirmOverwrite(Info, T.Start, kNoSector, kNoSector)) return false;
    WriteTable(Info, T.Start, Table);
    return true;
  }
  // A later record: the record linking to it links past it.
  if (T.TableItem < 0 || T.Slot < 0 || T.Slot > 3) return TellTableEdit(Info, MsgChainError), false;
  const uint32_t PSector = Info.Items[T.TableItem].Start;
  uint8_t P[kTableSectorBytes];
  if (!ReadTable(Info, PSector, P)) return false;
  // The last record leaves its predecessor without a link; otherwise its own link is copied over,
  // and this works unchanged because links share one base. The bypassed record itself is not
  // written.
  if (Link < 0) std::memset(EntryAt(P, T.Slot), 0, kTableEntrySize);
  else std::memcpy(EntryAt(P, T.Slot), EntryAt(Table, Link), kTableEntrySize);
  if (!ConfirmOverwrite(Info, PSector, kNoSector, kNoSector)) return false;
  WriteTable(Info, PSector, P);
  return true;
}
