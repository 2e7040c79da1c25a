// The boot sector view: the field table, the marks and the template switch.
#include "editor/views/boot_sector_view.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "disk/disk.h"
#include "editor/editor_commands.h"
#include "editor/editor_draw.h"
#include "editor/views/view_partitions.h"
#include "partitions/partition_info.h"
#include "partitions/partition_scan.h"
#include "platform/input/events.h"
#include "platform/text/messages.h"
#include "ui/draw_region.h"

// The row numbers are used elsewhere as plain numbers: BootFieldRow jumps to rows 20 and 36,
// RowMarked switches on the row, and NtfsSerialRow names one. Inserting or moving a row means
// changing all of these and BootFieldRows. Rows 0-12 are shared by the templates, 13-19 belong to
// FAT12/16, 20-35 to FAT32 and 36-44 to NTFS. Size may not exceed the 32 bytes of LineData.
const TBootField BootFields[BootFieldRows] = {
    {"OEM identifier", 0x03, 8, 8, "%-8c"},
    {"Bytes per Sector", 0x0B, 2, 5, "%hu"},
    {"Sectors per Cluster", 0x0D, 1, 3, "%hu"},
    {"Reserved Sectors", 0x0E, 2, 5, "%hu"},
    {"Number of FATs", 0x10, 1, 1, "%hu"},
    {"Root Dir Entries", 0x11, 2, 5, "%hu"},
    {"Total Sectors", 0x13, 2, 5, "%hu"},
    {"Media Descriptor", 0x15, 1, 3, "%hxh"},
    {"Sectors per FAT", 0x16, 2, 5, "%hu"},
    {"Sectors per Track", 0x18, 2, 5, "%hu"},
    {"Number of Heads", 0x1A, 2, 5, "%hu"},
    {"Hidden Sectors", 0x1C, 4, 10, "%lu"},
    {"Total Sectors", 0x20, 4, 10, "%lu"},
    // FAT12/16.
    {"Drive Number", 0x24, 1, 3, "%hxh"},
    {"Reserved", 0x25, 1, 3, "%hxh"},
    {"Extended Boot Sig(0x29)", 0x26, 1, 3, "%hxh"},
    {"Serial Number(hex)", 0x27, 4, 8, "%08lx"},
    {"Volume Name", 0x2B, 11, 11, "%-11c"},
    {"File System Type", 0x36, 8, 8, "%-8c"},
    {"Boot Signature(0xAA55)", 0x1FE, 2, 4, "%04hx"},
    // FAT32.
    {"Big Sectors per FAT", 0x24, 4, 10, "%lu"},
    {"Extended Flags(hex)", 0x28, 2, 4, "%04hx"},
    {"FS Version(hex)", 0x2A, 2, 4, "%04hx"},
    {"Root Start Cluster", 0x2C, 4, 10, "%lu"},
    {"FS Info Sector", 0x30, 2, 5, "%hu"},
    {"Backup Boot Sector", 0x32, 2, 5, "%hu"},
    {"Reserved (hex)", 0x34, 4, 8, "%08lx"},
    {"Reserved (hex)", 0x38, 4, 8, "%08lx"},
    {"Reserved (hex)", 0x3C, 4, 8, "%08lx"},
    {"Drive Number", 0x40, 1, 3, "%hxh"},
    {"Reserved (hex)", 0x41, 1, 2, "%02hx"},
    {"Extended Boot Sig(0x29)", 0x42, 1, 2, "%02hx"},
    {"Serial Number(hex)", 0x43, 4, 8, "%08lx"},
    {"Volume Name", 0x47, 11, 11, "%-11c"},
    {"File System Type", 0x52, 8, 8, "%-8c"},
    {"Boot Signature(0xAA55)", 0x1FE, 2, 4, "%04hx"},
    // NTFS.
    {"NotUsed(0x00800080)", 0x24, 4, 8, "%08lx"},
    {"Total NTFS Sectors", 0x28, 8, 20, "%Iu"},
    {"MFT Start Cluster", 0x30, 8, 20, "%Id"},
    {"MFT Mirror Cluster", 0x38, 8, 20, "%Id"},
    {"Clusters per FILE", 0x40, 4, 10, "%lu"},
    {"Clusters per INDX", 0x44, 4, 10, "%lu"},
    {"Serial Number", 0x48, 8, 17, "%08lx-%08lx"},
    {"Checksum(hex)", 0x50, 4, 8, "%08lx"},
    {"Boot Signature(0xAA55)", 0x1FE, 2, 4, "%04hx"},
};

namespace {

constexpr int32_t TemplateSize = 512;
// Rows 0-12, at offsets 03h to 23h, stand on the same lines in all five templates.
constexpr int32_t CommonLines = 13;
constexpr int32_t NtfsSerialRow = 42;

bool IsFatKind(uint8_t Kind) { return Kind == vkFatBoot || Kind == vkFat32Boot || Kind == vkFat32BootCopy; }
bool IsNtfsKind(uint8_t Kind) { return Kind == vkNtfsBoot || Kind == vkNtfsBootCopy; }

// Reads little-endian, whatever the host's byte order, and takes at most four bytes: of an 8-byte
// field this is the low half, so bytes 01 02 of a 2-byte field give 0201h.
uint32_t Load(const uint8_t* p, int32_t Size) {
  uint32_t Value = 0;
  for (int32_t i = std::min(Size, 4) - 1; i >= 0; --i) Value = Value << 8 | p[i];
  return Value;
}
uint64_t Load64(const uint8_t* p) { return uint64_t(Load(p + 4, 4)) << 32 | Load(p, 4); }

// 1, 2, 4, ... 128: the cluster sizes in sectors a boot sector may give.
bool ValidClusterSize(uint32_t Value) { return Value >= 1 && Value <= 128 && (Value & (Value - 1)) == 0; }

// An NTFS record size: a power of two of clusters up to 128, or F0h-F7h, which give 2 to the
// power of (256 - value) bytes.
bool ValidRecordClusters(uint32_t Value) { return ValidClusterSize(Value) || (Value >= 0xF0 && Value <= 0xF7); }

}  // namespace

int32_t BootFieldRow(uint8_t Kind, int32_t Line) {
  if (Line < 0 || Line >= BootLineCount(Kind) || !(IsFatKind(Kind) || IsNtfsKind(Kind))) return -1;
  if (Line < CommonLines) return Line;
  if (Kind == vkFatBoot) return Line;
  return Line + (IsNtfsKind(Kind) ? 36 : 20) - CommonLines;
}

int32_t BootLineCount(uint8_t Kind) {
  if (Kind == vkFatBoot) return 20;
  if (Kind == vkFat32Boot || Kind == vkFat32BootCopy) return 29;
  if (IsNtfsKind(Kind)) return 22;
  return 1;
}

uint8_t NextBootKind(uint8_t Kind) {
  // Relies on the five boot kinds being numbered in a row. The last one, and a kind outside the
  // range, lead to vkFatBoot.
  return Kind >= vkFatBoot && Kind < vkNtfsBootCopy ? uint8_t(Kind + 1) : vkFatBoot;
}

bool TBootSectorView::Init(const TCellRect& Bounds, TObjectRef* Source) {
  if (!TObjectEditor::Init(Bounds, Source, 0, -1)) return false;
  SingleRecord = 1;
  return true;
}

// The record in the buffer is judged by the bytes that were loaded, another record by its nominal
// size. GetFieldDesc, GetLineData and PutLineData give up on 0, which lets them copy fields up to
// offset 1FFh without a bounds check of their own.
int32_t TBootSectorView::TemplateBytes(uint32_t Record) {
  // Fields lie up to byte 511: a smaller record shows none of them.
  const int32_t Bytes = Record == CurrentRecord() && RecordValid ? LoadedSize : RecordSize(Record);
  return Bytes >= TemplateSize ? TemplateSize : 0;
}

void TBootSectorView::Refresh() {
  RefreshPartitions(Partitions, Ref.Disk);
  TObjectEditor::Refresh();
}

void TBootSectorView::RecordLoaded(uint8_t* Buffer) {
  TObjectEditor::RecordLoaded(Buffer);
  RefreshPartitions(Partitions, Ref.Disk);
}

// A foreign kind still has one line, but BootFieldRow gives it no row, so it comes out without a
// field.
int32_t TBootSectorView::ItemCount(uint32_t) { return BootLineCount(Ref.ViewKind); }

int32_t TBootSectorView::ItemsInLine(uint32_t, int32_t) { return 1; }

int32_t TBootSectorView::ItemOffset(uint32_t, int32_t Item) {
  const int32_t Row = BootFieldRow(Ref.ViewKind, Item);
  return Row < 0 ? 0 : BootFields[Row].Offset;
}

int32_t TBootSectorView::ItemAtOffset(uint32_t, int32_t Offset) {
  const int32_t Lines = BootLineCount(Ref.ViewKind);
  for (int32_t Line = 0; Line < Lines; ++Line) {
    const int32_t Row = BootFieldRow(Ref.ViewKind, Line);
    if (Row >= 0 && Offset >= BootFields[Row].Offset && Offset < BootFields[Row].Offset + BootFields[Row].Size) {
      return Line;
    }
  }
  return 0;
}

const TFieldDesc* TBootSectorView::GetFieldDesc(uint32_t Record, int32_t Line, int32_t Column) {
  const int32_t Row = BootFieldRow(Ref.ViewKind, Line);
  if (Column != 0 || Row < 0 || TemplateBytes(Record) == 0) return nullptr;
  // The line's data is the field's own bytes.
  const TBootField& B = BootFields[Row];
  // The offset is 0 because GetLineData copies the field to the start of LineData. The result
  // points to a member that the next call overwrites, so it must be used before then.
  Field = {0, B.Size, BootValueColumn, B.Width, B.Format};
  return &Field;
}

uint8_t* TBootSectorView::GetLineData(const uint8_t* Buffer, uint32_t Record, int32_t Line, uint8_t* Colors) {
  const int32_t Row = BootFieldRow(Ref.ViewKind, Line);
  if (Row < 0 || Buffer == nullptr || TemplateBytes(Record) == 0) return nullptr;
  const TBootField& B = BootFields[Row];
  // The caller gets a copy in LineData, which the next call overwrites; changes reach the record
  // through PutLineData.
  std::memcpy(LineData, Buffer + B.Offset, size_t(B.Size));
  if (Colors != nullptr) {
    const TObjectPos At = PhysSectorOf(Record, 0);
    // A record that starts inside a disk sector has no sector number of its own. NoPosition then
    // switches off the comparisons with the disk and the partitions, while the marks that need
    // just the bytes still work.
    const uint32_t p = At.Offset == 0 ? At.Number : NoPosition;
    Colors[0] = RowMarked(Row, Buffer, p) ? uint8_t(ecMark) : 0;
  }
  return LineData;
}

// The target field follows from CursorLine and the view kind at the time of the call, so an edit
// has to be stored before either of them changes. Just the field's own bytes are replaced.
void TBootSectorView::PutLineData(const uint8_t* Data, uint8_t* Buffer) {
  const int32_t Row = BootFieldRow(Ref.ViewKind, CursorLine);
  if (Row < 0 || Buffer == nullptr || TemplateBytes(CurrentRecord()) == 0) return;
  std::memmove(Buffer + BootFields[Row].Offset, Data, size_t(BootFields[Row].Size));
  Modified = 1;
  QueueViewChanged();
}

bool TBootSectorView::BeginFieldEdit() {
  if (!TObjectEditor::BeginFieldEdit()) return false;
  // The two halves of the NTFS serial number are edited as one text.
  if (BootFieldRow(Ref.ViewKind, CursorLine) == NtfsSerialRow) {
    std::strncpy(FieldEdit.Format, BootFields[NtfsSerialRow].Format, sizeof FieldEdit.Format - 1);
  }
  return true;
}

uint32_t TBootSectorView::DiskSectors() const { return Ref.Disk != nullptr ? Ref.Disk->Geometry.TotalSectors : 0; }

// Looks up the partition that starts at Sector among the scanned items. Only primary, logical and
// found items of a FAT, FAT32 or NTFS class count, and the item must link to a table item, whose
// start is the base for hidden sectors. Count and TableSector are left alone when the result is
// false.
bool TBootSectorView::ItemAt(uint32_t Sector, uint32_t& Count, uint32_t& TableSector) {
  TPartitionInfo* Info = CurrentPartitions(Partitions, Ref.Disk);
  if (Info == nullptr) return false;
  const int32_t Index = FindItemAtSector(*Info, Sector);
  if (Index < 0 || Index >= Info->ItemCount) return false;
  const TPartitionItem& Item = Info->Items[Index];
  if (Item.Kind != pkPrimary && Item.Kind != pkLogical && Item.Kind != pkFound) return false;
  if (Item.Class != pcFat && Item.Class != pcFat32 && Item.Class != pcNtfs) return false;
  if (Item.TableItem < 0 || Item.TableItem >= Info->ItemCount) return false;
  Count = Item.SectorCount;
  TableSector = Info->Items[Item.TableItem].Start;
  return true;
}

bool TBootSectorView::HiddenSectorsMarked(uint32_t Value, uint32_t p) {
  // Without a valid partition table nothing says where the volume should start.
  TPartitionInfo* Info = CurrentPartitions(Partitions, Ref.Disk);
  if (p == NoPosition || Info == nullptr || Info->PartitionState != psPresent) return false;
  // More hidden sectors than lie before the boot sector cannot be right, with or without a
  // partition here. The test also keeps p - Value below from wrapping.
  if (Value > p) return true;
  uint32_t Count = 0, TableSector = 0;
  // Hidden sectors count from the table that holds the entry. With the table at 0 and the volume
  // at 63, a value of 63 leads back to 0 and is right, while 62 leads to 1 and is marked.
  return ItemAt(p, Count, TableSector) && p - Value != TableSector;
}

bool TBootSectorView::TotalSectorsMarked(const uint8_t* Sector, uint32_t p) {
  const uint32_t Value = Load(Sector + 0x20, 4);
  // An NTFS boot sector keeps its total in the 8-byte field at 28h, so this one has to be zero.
  if (IsNtfsKind(Ref.ViewKind)) return Value != 0;
  // Zero here means that the 16-bit total at 13h applies; the row is marked when that is zero too.
  if (Value == 0) return Load(Sector + 0x13, 2) == 0;
  if (p == NoPosition) return false;
  uint32_t Main = p;
  if (Ref.ViewKind == vkFat32BootCopy) {
    // The backup lies 6 sectors behind the boot sector it copies.
    if (p < 6) return false;
    Main = p - 6;
  }
  // The volume must end on the disk. From sector 200 of 4096 there is room for 3896 sectors, so
  // 3897 is marked. The min keeps the unsigned subtraction at 0 when Main lies past the end.
  if (Value > DiskSectors() - std::min(Main, DiskSectors())) return true;
  uint32_t Count = 0, TableSector = 0;
  // A volume that a partition entry describes must have exactly the entry's length; where no
  // partition starts, the disk check above is all there is.
  return ItemAt(Main, Count, TableSector) && Value != Count;
}

bool TBootSectorView::NtfsTotalMarked(uint64_t Value, uint32_t p) {
  // The total must be nonzero and fit 32 bits, the width of the sector numbers it is compared with
  // below.
  if (uint32_t(Value) == 0 || (Value >> 32) != 0) return true;
  if (p == NoPosition) return false;
  // The volume's sectors take the backup boot sector, its last one, as well.
  const uint64_t N = Value + 1;
  uint32_t Main = p;
  if (Ref.ViewKind == vkNtfsBootCopy) {
    // The backup is the volume's last sector, so the boot sector lies Value sectors before it:
    // 1099 - 999 = 100. Value > p would put it before the disk's start. No check of the disk's end
    // is needed here, since the volume ends at p itself.
    if (Value > p) return true;
    Main = uint32_t(p - Value);
  } else if (uint64_t(DiskSectors()) - std::min(p, DiskSectors()) < N) {
    return true;
  }
  uint32_t Count = 0, TableSector = 0;
  return ItemAt(Main, Count, TableSector) && N != Count;
}

// The cases are rows of BootFields, not lines of the template. A row without a case is not marked.
bool TBootSectorView::RowMarked(int32_t Row, const uint8_t* Sector, uint32_t p) {
  if (Row < 0 || Row >= BootFieldRows) return false;
  const uint8_t Kind = Ref.ViewKind;
  const bool Ntfs = IsNtfsKind(Kind);
  const TBootField& B = BootFields[Row];
  // For the 8-byte rows this is the low half; rows 37 to 39 load the other half themselves.
  const uint32_t Value = Load(Sector + B.Offset, B.Size);
  switch (Row) {
    case 1: return Ref.Disk != nullptr && Value != Ref.Disk->Geometry.BytesPerSector;
    case 2: return !ValidClusterSize(Value);
    case 3: return Ntfs ? Value != 0 : Value > 256;
    case 4: return Ntfs ? Value != 0 : Value != 1 && Value != 2;
    // These three fields hold a value in FAT12/16 alone: FAT32 uses 32-bit fields instead and has
    // no fixed root directory, and NTFS leaves them zero.
    case 5:
    case 6:
    case 8: return Kind != vkFatBoot && Value != 0;
    case 11: return HiddenSectorsMarked(Value, p);
    case 12: return TotalSectorsMarked(Sector, p);
    case 14: return Value != 0;
    case 15:
    case 31: return Value != 0x29;
    case 19:
    case 35:
    case 44: return Value != 0xAA55;
    case 20: return Value == 0;
    // Cluster numbers start at 2, so 0 and 1 cannot be the root directory's.
    case 23: return Value <= 1;
    // The backup is expected at sector 6, the same distance TotalSectorsMarked uses to get from a
    // copy to its boot sector.
    case 25: return Value != 6;
    case 36: return Value != 0x00800080;
    case 37: return NtfsTotalMarked(Load64(Sector + B.Offset), p);
    case 38:
    // A start cluster of zero is marked, and so is one that does not fit 32 bits.
    case 39: return Value == 0 || Load(Sector + B.Offset + 4, 4) != 0;
    case 40:
    // The whole 4-byte field is tested, so F6h (2 to the power of 10, 1024 bytes) passes while 256
    // is marked.
    case 41: return !ValidRecordClusters(Value);
    default: return false;
  }
}

void TBootSectorView::DrawLine(uint32_t Record, int32_t Line, uint16_t Attr, const TRecordDrawInfo& Info, TCell* Row,
                               int32_t Width) {
  // The base class draws the line first and the label then overwrites its first 24 cells; the
  // other way round the label could be lost.
  TObjectEditor::DrawLine(Record, Line, Attr, Info, Row, Width);
  const int32_t FieldRow = BootFieldRow(Ref.ViewKind, Line);
  if (FieldRow < 0) return;
  const uint8_t LabelAttr = GetColors()[ecHeader];
  const int32_t Cells = std::min(BootValueColumn - 1, Width);
  if (Cells <= 0) return;
  FillCells(Row, ' ', LabelAttr, Cells);
  const char* Label = BootFields[FieldRow].Label;
  // A label starts at cell 1 and may take 23 cells, the length of the longest one, "Extended Boot
  // Sig(0x29)". A narrower view cuts it further.
  const int32_t Length = std::min<int32_t>({int32_t(std::strlen(Label)), 23, Cells - 1});
  if (Length > 0) PutTextCells(Row + 1, Label, Length, LabelAttr);
}

void TBootSectorView::GetTitle(char* Text, int32_t Room) {
  if (Text == nullptr || Room <= 0) return;
  const uint8_t Kind = Ref.ViewKind;
  // The copies share the title of their boot sector and get message 429 appended.
  const int32_t Number = IsNtfsKind(Kind) ? 428 : Kind == vkFatBoot ? 426 : 427;
  std::snprintf(Text, size_t(Room), "%s%s", Msg(Number),
                Kind == vkFat32BootCopy || Kind == vkNtfsBootCopy ? Msg(429) : "");
}

uint16_t TBootSectorView::GetHintContext() {
  switch (Ref.ViewKind) {
    case vkFatBoot: return hcFatBoot;
    case vkFat32Boot: return hcFat32Boot;
    case vkFat32BootCopy: return hcFat32BootCopy;
    case vkNtfsBoot: return hcNtfsBoot;
    case vkNtfsBootCopy: return hcNtfsBootCopy;
    default: return 0;
  }
}

void TBootSectorView::OpenItem(TEventRecord&) {
  const TObjectPos At = PhysSectorOf(CurrentRecord(), 0);
  // The volume can be opened only by a whole disk sector number, so nothing is posted for a record
  // without one.
  if (At.Number == NoPosition || At.Offset != 0) return;
  uint32_t Command = 0;
  switch (Ref.ViewKind) {
    case vkFatBoot:
    case vkFat32Boot: Command = cmdOpenFatVolumeAt; break;
    case vkFat32BootCopy: Command = cmdOpenFatCopyAt; break;
    case vkNtfsBoot: Command = cmdOpenNtfsVolumeAt; break;
    case vkNtfsBootCopy: Command = cmdOpenNtfsCopyAt; break;
    default: return;
  }
  // For a copy, too, the number is that of the sector shown; the separate command tells the
  // receiver that it is a backup.
  PostEvent(ekCommand, Command, At.Number);
}

void TBootSectorView::HandleEvent(TEventRecord& Event) {
  TObjectEditor::HandleEvent(Event);
  if (Event.Kind != ekCommand || Event.Message.Command != cmdViewBoot) return;
  // A field being edited is stored first: the next template may not show it.
  if (FieldEditActive) CommitFieldEdit();
  // The kind changes before ItemAtOffset is called, because that searches the template of
  // Ref.ViewKind. The byte offset from the old template then picks the line in the new one.
  Ref.ViewKind = NextBootKind(Ref.ViewKind);
  const int32_t Line = ItemAtOffset(CurrentRecord(), int32_t(Ref.ByteOffset));
  SetPosition(CurrentRecord(), Line, 0, true);
  CursorLine = Line;
  Redraw();
  DeliverToOwner(ekCommand, cmdViewCaptionChanged, uintptr_t(this));
  QueueViewChanged();
  MarkHandled(Event);
}
