/*
 * Finds volumes and tables by reading single sectors and testing them for boot sectors,
 * boot-sector copies and partition tables. SearchBootSectors goes through the items and opened
 * volumes; ProbeItem and ProbeOpenedVolume choose the sectors and flags, and ProbeSector reads
 * each sector and hands it to the checks, which enter what fits through AddFoundItem. The item
 * list is both input and output: a deep search also probes the items it has just added. The scan
 * must have built the list first. BootState and CopyState carry the outcome, with bsNone meaning
 * that nothing has been settled yet.
 */
#include "partitions/partition_search.h"

#include <cstring>

#include "disk/engine_reports.h"
#include "disk/sector_io.h"
#include "fs/fat/fat_boot.h"
#include "fs/ntfs/ntfs_boot.h"
#include "partitions/opened_volumes.h"
#include "partitions/partition_links.h"
#include "partitions/partition_tests.h"
#include "partitions/partition_walk.h"
#include "platform/dos/dos_call.h"
#include "platform/text/messages.h"

namespace {

constexpr uint32_t kProbeBytes = 512;
constexpr uint32_t kFat32CopyDistance = 6;
constexpr int32_t kScanningMessage = 121;

// Builds the value from single bytes, lowest first, so neither alignment nor the byte order of the
// machine matters: 0x81 0x0F gives 0x0F81, or 3969.
uint16_t Load16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t Load32(const uint8_t* p) { return uint32_t(Load16(p)) | uint32_t(Load16(p + 2)) << 16; }
uint64_t Load64(const uint8_t* p) { return uint64_t(Load32(p)) | uint64_t(Load32(p + 4)) << 32; }

uint32_t DiskSectors(const TPartitionInfo& Info) { return Info.Disk->Geometry.TotalSectors; }

// The first 512 bytes of Sector; zeros when the read fails, so that nothing fits.
void ReadProbe(TPartitionInfo& Info, uint32_t Sector, uint8_t (&Buffer)[kProbeBytes]) {
  if (ReadSectors(*Info.Disk, Sector, 0, Buffer, kProbeBytes) != 0) std::memset(Buffer, 0, kProbeBytes);
}

bool IsGapKind(int32_t Kind) { return Kind == pkUnallocated || Kind == pkSurplus; }

// The table entry's type counts as well as the class noted for the item, so either one is enough
// to look for that file system's copy.
bool HasClass(const TPartitionItem& X, uint8_t Class) {
  return X.Class == Class || PartitionTypeClass(X.Type) == Class;
}

// Item shows a boot sector (IsBoot) or copy of a volume of Kind with Parameters: an opened
// volume with those parameters was seen, and the label comes through them when it has none.
int32_t NoteFoundVolume(TPartitionInfo& Info, int32_t Item, uint8_t Kind, bool IsBoot, const void* Parameters) {
  NoteOpenedVolumeSeen(Info, Kind, IsBoot, Parameters, Item);
  TPartitionItem& X = Info.Items[Item];
  char(&Label)[kPartitionLabelSize] = IsBoot ? X.Label : X.CopyLabel;
  // A label that is already there is kept. Boot sector and copy fill separate fields, so the two
  // can be compared.
  if (Label[0] == 0) ReadVolumeLabel(*Info.Disk, Kind, Parameters, Label);
  return Item;
}

int32_t CheckFatBootAt(TPartitionInfo& Info, uint32_t Q, bool IsBoot, const uint8_t* Buffer) {
  bool Fat32 = false;
  if (!IsFatBootSector(Buffer, Info.Disk->Geometry.BytesPerSector, Fat32)) return -1;
  if (!Fat32 && !IsBoot) return -1;  // FAT12/16 keeps no copy six sectors behind
  if (Info.ItemCount >= kMaxPartitionItems) return -1;
  // A copy names its volume by distance: one read at Q = 206 belongs to a volume at 200.
  // ProbeSector passes its own sector plus six, so the subtraction cannot fall below zero.
  const uint32_t Start = IsBoot ? Q : Q - kFat32CopyDistance;
  const uint8_t Class = Fat32 ? pcFat32 : pcFat;
  const uint32_t Total16 = Load16(Buffer + 19);
  // FAT12/16 uses the 16-bit count when it is not zero; a larger volume, say 70000 sectors, does
  // not fit there and has its size in the 32-bit field. FAT32 is read from the 32-bit field alone.
  const uint32_t Size = Total16 != 0 && !Fat32 ? Total16 : Load32(Buffer + 32);
  const int32_t Item = AddFoundItem(Info, pkFound, Class, IsBoot, !IsBoot, Start, Size, nullptr);
  if (Item < 0) return -1;
  TFatGeometry Geometry{};
  ParseFatBoot(Start, Buffer, IsBoot, Geometry);
  // The class is passed on as the volume kind, so pcFat and pcFat32 must keep the numbers that the
  // opened volumes and the label reader use for these kinds.
  return NoteFoundVolume(Info, Item, Class, IsBoot, &Geometry);
}

int32_t CheckNtfsBootAt(TPartitionInfo& Info, uint32_t Q, bool IsBoot, const uint8_t* Buffer) {
  if (!IsNtfsBootSector(Buffer, Info.Disk->Geometry.BytesPerSector)) return -1;
  const uint64_t Total = Load64(Buffer + 40);
  // The volume has Total + 1 sectors; one that does not fit into a sector number lies on no
  // disk of this program.
  if (Total >= 0xFFFFFFFFu) return -1;
  // The copy is the volume's last sector, so the volume starts at Q - Total. With Q = 5000 and
  // Total = 3000 that is 2000, and with Total = Q it is 0; a larger Total would put the start
  // before the disk.
  if (!IsBoot && Total > Q) return -1;
  if (Info.ItemCount >= kMaxPartitionItems) return -1;
  const uint32_t Start = IsBoot ? Q : Q - uint32_t(Total);
  const int32_t Item = AddFoundItem(Info, pkFound, pcNtfs, IsBoot, !IsBoot, Start, uint32_t(Total) + 1, nullptr);
  if (Item < 0) return -1;
  TNtfsBootParams Params{};
  ParseNtfsBoot(Start, Buffer, IsBoot, Params);
  return NoteFoundVolume(Info, Item, ovNtfs, IsBoot, &Params);
}

// The weakest test: only the general shape of a boot sector is checked, so the item gets the class
// pcOther and size 0, as no size is known.
int32_t CheckOtherBootAt(TPartitionInfo& Info, uint32_t Q, const uint8_t* Buffer) {
  if (!IsBootSectorShape(Buffer, Info.Disk->Geometry.BytesPerSector)) return -1;
  if (Info.ItemCount >= kMaxPartitionItems) return -1;
  return AddFoundItem(Info, pkFound, pcOther, true, false, Q, 0, nullptr);
}

// Tries the specific formats first and the general shape last, so that FAT and NTFS volumes are
// not listed as pcOther. Buffer still holds sector Q afterwards, and ProbeSector goes on to test
// it for a table.
int32_t CheckBootAtSector(TPartitionInfo& Info, uint32_t Q, uint8_t (&Buffer)[kProbeBytes]) {
  ReadProbe(Info, Q, Buffer);
  if (Info.ItemCount >= kMaxPartitionItems) return -1;
  int32_t Item = CheckFatBootAt(Info, Q, true, Buffer);
  if (Item < 0) Item = CheckNtfsBootAt(Info, Q, true, Buffer);
  if (Item < 0) Item = CheckOtherBootAt(Info, Q, Buffer);
  return Item;
}

// A table at Q that the walk did not reach: its data entries become found items (its links
// are not followed). The smallest new item index; -1 when Q holds no such table or an entry
// does not fit into the list.
int32_t AddFoundTable(TPartitionInfo& Info, uint32_t Q, const uint8_t* Buffer) {
  if (IsTableKnown(Info, Q) || !HasBootSignature(Buffer)) return -1;
  bool HasData = false;
  for (uint32_t e = 0; e < 4; e++) {
    const uint8_t* Entry = Buffer + kTableOffset + kTableEntrySize * e;
    // All four entries must have a valid status byte, even the empty ones; one wrong byte rejects
    // the sector. This keeps other sectors with the same signature from passing as tables.
    if (Entry[0] != 0x00 && Entry[0] != 0x80) return -1;
    // An end past 32 bits is no sector of any disk: such an entry makes no table plausible.
    const uint64_t End = uint64_t(Load32(Entry + 8)) + Load32(Entry + 12);
    // The sum is made in 64 bits: 0xFFFFFFFF + 2 would wrap to 1 in 32 bits and pass. Links to
    // extended partitions do not count as data, so a sector with nothing but links is refused.
    if (Entry[4] != 0 && !IsExtendedType(Entry[4]) && End != 0 && End <= 0xFFFFFFFFu) HasData = true;
  }
  if (!HasData) return -1;
  const int32_t Before = Info.ItemCount;
  const int32_t Table = AddFoundItem(Info, pkTableHolder, pcNone, true, false, Q, 0, nullptr);
  if (Table < 0) return -1;
  for (int32_t e = 0; e < 4; e++) {
    const uint8_t* Entry = Buffer + kTableOffset + kTableEntrySize * uint32_t(e);
    const uint8_t Type = Entry[4];
    const uint32_t Relative = Load32(Entry + 8);
    // Leaves out entries that start behind the disk's end, without forming Q + Relative, which
    // could overflow. On 20000 sectors a table at 2016 takes offsets below 17984. ProbeSector has
    // made sure that Q lies on the disk.
    if (Type == 0 || IsExtendedType(Type) || Relative >= DiskSectors(Info) - Q) continue;
    if (AddTableEntryItem(Info, Table, e, Entry[0], Type, Relative, Load32(Entry + 12)) < 0) return -1;
  }
  // If the list did not grow, the table was already listed and its own index is returned.
  return Info.ItemCount > Before ? Before : Table;
}

// The DOS drive letters of the listed partitions, where the drive table can give them.
void DetectDriveLetters(TPartitionInfo& Info) {
  TDisk& Disk = *Info.Disk;
  if (Disk.Interface != diAta && Disk.Interface != diBios) return;
  if (Info.ItemCount == 0 || Info.Items[0].Kind != pkTableHolder) return;
  TPartitionLinks& Links = PartitionLinks();
  const int32_t State = Links.DosDriveTableState();
  if (State == dtUnavailable) return;
  // The user is asked only when the table is not built yet and no Windows is reported; a table
  // that is already built is used without a question.
  if (State == dtNotBuilt && (GetWindowsVersion() != 0 || Disk.Reports->Ask(qnDetectDriveLetters, nullptr) != anYes))
    return;
  uint8_t Boot[kProbeBytes];
  for (int32_t i = 0; i < Info.ItemCount; i++) {
    TPartitionItem& X = Info.Items[i];
    if ((X.Kind != pkPrimary && X.Kind != pkLogical) || X.DriveLetter != 0) continue;
    ReadProbe(Info, X.Start, Boot);
    X.DriveLetter = Links.DetectDriveLetter(Disk, Boot, X);
  }
}

}  // namespace

// Q may equal the disk's sector count: then only the sector before it is looked at, which is how a
// copy in the disk's last sector is found.
void ProbeSector(TPartitionInfo& Info, uint32_t Q, uint32_t Flags) {
  uint8_t Buffer[kProbeBytes];
  const uint32_t N = DiskSectors(Info);
  if ((Flags & pfNtfsCopyBefore) != 0 && Q > 0) {
    ReadProbe(Info, Q - 1, Buffer);
    CheckNtfsBootAt(Info, Q - 1, false, Buffer);
  }
  if ((Flags & (pfBoot | pfTable)) != 0 && Q < N) {
    int32_t Taken = -1;
    if ((Flags & pfBoot) != 0) Taken = CheckBootAtSector(Info, Q, Buffer);
    else ReadProbe(Info, Q, Buffer);
    // A sector taken as a boot sector is not tried as a table too. On either path above Buffer
    // holds sector Q by now.
    if (Taken < 0 && (Flags & pfTable) != 0) AddFoundTable(Info, Q, Buffer);
  }
  if ((Flags & pfFat32Copy) != 0 && uint64_t(Q) + kFat32CopyDistance < N) {
    ReadProbe(Info, Q + kFat32CopyDistance, Buffer);
    CheckFatBootAt(Info, Q + kFat32CopyDistance, false, Buffer);
  }
}

void ProbeItem(TPartitionInfo& Info, int32_t Index, bool Deep) {
  TPartitionItem& X = Info.Items[Index];
  if (X.Kind == pkCdTrack) return;
  const uint64_t N = DiskSectors(Info);
  const uint64_t S = Info.Disk->Geometry.SectorsPerTrack;
  const bool Table = IsTableKind(X.Kind);
  const bool Gap = IsGapKind(X.Kind);
  // Taken before the probes, which may update the item, so that all positions below refer to the
  // extent it had on entry.
  const uint64_t Start = X.Start;
  const uint64_t Count = X.SectorCount;
  const bool OnDisk = Start < N && N - Start >= Count;
  if (!Table && !Gap) {
    const bool Boot = X.BootState == bsNone;
    const bool Copy = X.CopyState == bsNone && (Deep || HasClass(X, pcFat32));
    if (Boot || Copy) ProbeSector(Info, X.Start, (Boot ? pfBoot : 0) | (Copy ? pfFat32Copy : 0));
    // Names the sector behind the volume, as the flag looks one before it: for 2016 sectors from
    // 12096 that is 14112, and 14111 is read. The state is tested again because the probe above
    // may have settled it.
    if (HasClass(X, pcNtfs) && OnDisk && X.CopyState == bsNone)
      ProbeSector(Info, uint32_t(Start + Count), pfNtfsCopyBefore);
    // What is still open after the probes was looked for and not found. The copy is marked so only
    // for FAT32 and NTFS; a FAT12/16 item keeps bsNone because it has no copy to miss.
    if (X.BootState == bsNone) X.BootState = bsMismatch;
    if ((HasClass(X, pcFat32) || HasClass(X, pcNtfs)) && X.CopyState == bsNone) X.CopyState = bsMismatch;
  }
  if (!Deep) return;
  // The table of a logical volume commonly lies one track before it, and an NTFS volume that ends
  // right there has its copy in the sector before that table.
  if (!Table && S <= Start) ProbeSector(Info, uint32_t(Start - S), pfTable | pfNtfsCopyBefore);
  ProbeSector(Info, uint32_t(Start), (Gap ? pfTable : 0) | pfBoot | pfFat32Copy | pfNtfsCopyBefore);
  // Item 0 of an image whose sector 0 leaves undecided whether it is partitioned (an MBR with
  // every entry removed) stands for the table that was there: its first volume began one
  // track in, as on a hard disk.
  const bool Undecided = Index == 0 && Info.PartitionState == psUnknown;
  if ((Table || Gap || Undecided) && Start + S < N) ProbeSector(Info, uint32_t(Start + S), pfBoot | pfFat32Copy);
  if (Count != 0 && OnDisk) {
    const uint64_t End = Start + Count;
    ProbeSector(Info, uint32_t(End), pfTable | pfBoot | pfFat32Copy | pfNtfsCopyBefore);
    // A following logical volume often starts one track behind this end, after its table: an item
    // of 1008 sectors from 10080 ends at 11088, so with 63 sectors per track 11151 is read.
    if (End + S <= N) ProbeSector(Info, uint32_t(End + S), pfBoot | pfFat32Copy);
  }
}

void ProbeOpenedVolume(TPartitionInfo& Info, int32_t Index) {
  TOpenedVolume& V = Info.OpenedVolumes[Index];
  const uint32_t N = DiskSectors(Info);
  if (V.Start < N) {
    ProbeSector(Info, V.Start, pfBoot | pfFat32Copy);
    if (V.FsKind == ovNtfs && N - V.Start >= V.Count) ProbeSector(Info, V.Start + V.Count, pfNtfsCopyBefore);
  }
  // Seen on the disk, the volume is listed already. Otherwise it is entered from its parameters
  // alone, with boot sector and copy marked as mismatched.
  if (V.BootSeen != 0 || V.CopySeen != 0 || V.Parameters == nullptr) return;
  const int32_t Item = AddFoundItem(Info, pkFound, V.FsKind, false, false, V.Start, V.Count, V.Parameters);
  if (Item < 0) return;
  TPartitionItem& X = Info.Items[Item];
  X.BootState = X.CopyState = bsMismatch;
  X.Parameters = V.Parameters;
  OpenedVolumeLabel(V, X.Label);
  if (Index == Info.FocusOpenedVolume && Info.FocusItem < 0) Info.FocusItem = Item;
}

void SearchBootSectors(TPartitionInfo& Info, int32_t Level) {
  if (Level == slTablesOnly || Level == slSavedTables) return;
  // Saved tables are a source, not a level reached, so they never hold the search back.
  if (Info.Source != slSavedTables && Info.Source >= Level) return;
  Info.Disk->Reports->Progress(Msg(kScanningMessage), nullptr);
  TDisk& Disk = *Info.Disk;
  if (Info.PartitionState == psNone) {
    // A medium without a table: a volume at its start is the medium's own.
    ProbeSector(Info, 0, pfBoot);
    for (int32_t i = 0; i < Info.ItemCount; i++) {
      TPartitionItem& X = Info.Items[i];
      if (X.Kind != pkFound || X.Start != 0) continue;
      // From here on it counts as a partition, so FindVolumeAtSector finds it too. Drive number 2
      // gives the letter C.
      X.Kind = pkLogical;
      if (Disk.Interface == diDos && X.DriveLetter == 0 && Disk.Number >= 0 && Disk.Number < 26)
        X.DriveLetter = char('A' + Disk.Number);
      break;
    }
  }
  if (Level == slBootSectors) {
    // The count is fixed beforehand: volumes found on the way are listed but not probed in turn.
    const int32_t Existing = Info.ItemCount;
    for (int32_t i = 0; i < Existing; i++) ProbeItem(Info, i, false);
    if (Info.FocusOpenedVolume >= 0 && Info.FocusItem < 0) ProbeOpenedVolume(Info, Info.FocusOpenedVolume);
  } else {
    // ItemCount is read anew each round, so items found on the way are probed as well and a chain
    // of volumes can be followed from one to the next. The limit on the list ends the loop.
    for (int32_t i = 0; i < Info.ItemCount; i++) ProbeItem(Info, i, true);
    for (int32_t k = 0; k < Info.OpenedCount; k++) ProbeOpenedVolume(Info, k);
  }
  Info.Disk->Reports->Progress(nullptr, nullptr);
  // The mark for saved tables stays, so RefreshPartitionRows searches again each time a search
  // level is requested.
  if (Info.Source != slSavedTables) Info.Source = Level;
  DetectDriveLetters(Info);
}
