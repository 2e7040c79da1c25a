// The partition table view: entry decoding and encoding, marks, drawing and the way on from
// an entry.
#include "editor/views/part_table_view.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "disk/chs.h"
#include "disk/disk.h"
#include "disk/size_text.h"
#include "editor/editor_commands.h"
#include "editor/editor_draw.h"
#include "editor/views/view_partitions.h"
#include "editor/sector_view.h"
#include "partitions/mbr_geometry.h"
#include "partitions/partition_info.h"
#include "partitions/partition_scan.h"
#include "partitions/partition_tests.h"
#include "platform/input/events.h"
#include "platform/text/messages.h"
#include "ui/draw_region.h"

namespace {

// Shows a partition table sector as four editable entry lines and a signature line, and leads from
// an entry to the sectors it describes. GetLineData decodes disk bytes into the form the field
// table describes; an edit goes through ParseField and is packed again by PutLineData. Refresh and
// RecordLoaded renew the partition scan, from which MarkEngineErrors colours doubtful fields.
// OpenItem lets EntryTarget turn the cursor's entry into a disk range, stores it in the source
// reference and posts a command.
constexpr int32_t EntryLines = 4;
constexpr int32_t SignatureLine = 4;
constexpr int32_t SignatureOffset = 510;
constexpr int32_t TableSize = 512;
// The three field numbers are indexes into EntryFields and must follow any change in its order.
constexpr int32_t FlagField = 1;
constexpr int32_t RelativeField = 8;
constexpr int32_t CountField = 9;
constexpr int32_t SizeColumn = 65;  // right after the count field
constexpr int32_t SizeWidth = 9;
constexpr int32_t NameColumn = 5;
constexpr uint8_t EmptyForeground = 7;

// The first number of each row is an offset in the decoded TPartLineData, not in the 16 bytes on
// disk. A change to that structure's layout must be repeated here.
const TFieldDesc EntryFields[] = {
    {0, 1, 1, 2, "%02hxh"},   {2, 1, 12, 2, "%02hxh"},  {4, 2, 16, 4, "%4hu"},  {6, 1, 21, 3, "%3hu"},
    {8, 1, 26, 2, "%2hu"},    {10, 2, 30, 4, "%4hu"},   {12, 1, 35, 3, "%3hu"}, {14, 1, 40, 2, "%2hu"},
    {16, 4, 43, 10, "%10lu"}, {20, 4, 54, 10, "%10lu"},
};
constexpr int32_t EntryFieldCount = int32_t(sizeof EntryFields / sizeof EntryFields[0]);
const TFieldDesc SignatureField = {0, 2, 33, 4, "%04hx"};
const char SignatureLabel[] = " Boot sector signature (0xAA55):";

// Built from single bytes because the numbers in a table entry are little-endian and not aligned
// to 4.
uint32_t Load32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
void Store32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

bool IsLinkType(uint8_t Type) { return Type == 0x05 || Type == 0x0F; }

void PutText(TCell* Row, int32_t Width, int32_t Column, const char* Text, uint8_t Attr) {
  // Text is cut at the right edge, and a column outside the row draws nothing.
  if (Column < 0 || Column >= Width) return;
  const int32_t Room = std::min<int32_t>(Width - Column, int32_t(std::strlen(Text)));
  if (Room > 0) PutTextCells(Row + Column, Text, Room, Attr);
}

}  // namespace

void DecodePartEntry(const uint8_t* e, TPartLineData& Line) {
  Line = {};
  Line.Type = e[4];
  Line.BootFlag = e[0];
  uint8_t Sector = 0;
  // Byte 2 is the low half of the packed word and byte 3 the high half. Sector is a byte that
  // receives the unpacked value before it is widened into the line's field.
  UnpackChs(uint16_t(e[3] << 8 | e[2]), Line.StartCylinder, Sector);
  Line.StartSector = Sector;
  Line.StartHead = e[1];
  UnpackChs(uint16_t(e[7] << 8 | e[6]), Line.EndCylinder, Sector);
  Line.EndSector = Sector;
  Line.EndHead = e[5];
  Line.RelativeSector = Load32(e + 8);
  Line.SectorCount = Load32(e + 12);
}

// The reverse of DecodePartEntry; it writes all 16 bytes, so nothing of the old entry remains.
// Values too large for the packed form must have been refused earlier, which ParseField does.
void EncodePartEntry(const TPartLineData& Line, uint8_t* e) {
  e[0] = uint8_t(Line.BootFlag);
  e[1] = uint8_t(Line.StartHead);
  const uint16_t Start = PackChs(Line.StartCylinder, Line.StartSector);
  e[2] = uint8_t(Start);
  e[3] = uint8_t(Start >> 8);
  e[4] = uint8_t(Line.Type);
  e[5] = uint8_t(Line.EndHead);
  const uint16_t End = PackChs(Line.EndCylinder, Line.EndSector);
  e[6] = uint8_t(End);
  e[7] = uint8_t(End >> 8);
  Store32(e + 8, Line.RelativeSector);
  Store32(e + 12, Line.SectorCount);
}

uint8_t PartitionTargetKind(uint8_t Type) {
  switch (Type) {
    case 0x0B:
    case 0x0C:
    case 0x1B:
    case 0x1C: return vkFat32Boot;
    case 0x07:
    case 0x17: return vkNtfsBoot;
    // EntryTarget asks for these two types just when the table is in sector 0; links in other
    // sectors are handled before it gets here.
    case 0x05:
    case 0x0F: return vkPartTable;
    default: return vkFatBoot;
  }
}

bool TPartTableView::Init(const TCellRect& Bounds, TObjectRef* Source) {
  if (!TObjectEditor::Init(Bounds, Source, 2, 430)) return false;
  SingleRecord = 1;
  return true;
}

bool TPartTableView::HasTable(uint32_t Record) {
  // For the loaded record the bytes really read count, so a short read has no table. All 512 are
  // needed because the signature ends the sector.
  const int32_t Bytes = Record == CurrentRecord() && RecordValid ? LoadedSize : RecordSize(Record);
  return Bytes >= TableSize;
}

void TPartTableView::Refresh() {
  // The scan is renewed first, so that the base refresh works with current marks.
  RefreshPartitions(Partitions, Ref.Disk);
  TObjectEditor::Refresh();
}

void TPartTableView::RecordLoaded(uint8_t* Buffer) {
  TObjectEditor::RecordLoaded(Buffer);
  RefreshPartitions(Partitions, Ref.Disk);
}

int32_t TPartTableView::ItemCount(uint32_t) { return EntryLines + 1; }

int32_t TPartTableView::ItemsInLine(uint32_t, int32_t Line) {
  return Line >= 0 && Line < EntryLines ? EntryFieldCount : 1;
}

// Item 4 needs no case of its own: four entries of 16 bytes from 446 end at 510, where the
// signature begins.
int32_t TPartTableView::ItemOffset(uint32_t, int32_t Item) { return int32_t(kTableOffset) + 16 * Item; }

int32_t TPartTableView::ItemAtOffset(uint32_t, int32_t Offset) {
  if (Offset < int32_t(kTableOffset) || Offset > SignatureOffset + 1) return 0;
  return (Offset - int32_t(kTableOffset)) / 16;
}

const TFieldDesc* TPartTableView::GetFieldDesc(uint32_t Record, int32_t Line, int32_t Column) {
  if (!HasTable(Record)) return nullptr;
  if (Line >= 0 && Line < EntryLines) return Column >= 0 && Column < EntryFieldCount ? &EntryFields[Column] : nullptr;
  return Line == SignatureLine && Column == 0 ? &SignatureField : nullptr;
}

void TPartTableView::MarkEngineErrors(uint32_t Record, int32_t Line, uint8_t* Colors) {
  TPartitionInfo* Info = CurrentPartitions(Partitions, Ref.Disk);
  if (Info == nullptr) return;
  const TObjectPos At = PhysSectorOf(Record, 0);
  // The scan knows tables by sector number, so a record that has no disk position or starts inside
  // a sector cannot be looked up.
  if (At.Number == NoPosition || At.Offset != 0) return;
  const int32_t Index = FindItemAtSector(*Info, At.Number);
  if (Index < 0 || Index >= Info->ItemCount) return;
  const TPartitionItem& Item = Info->Items[Index];
  if (Item.Kind != pkTableHolder && Item.Kind != pkExtended) return;
  if ((Item.ErrorMask >> Line & 1) != 0) Colors[RelativeField] = uint8_t(ecMark);
  if ((Item.ErrorMask >> (4 + Line) & 1) != 0) Colors[CountField] = uint8_t(ecMark);
}

uint8_t* TPartTableView::GetLineData(const uint8_t* Buffer, uint32_t Record, int32_t Line, uint8_t* Colors) {
  if (Buffer == nullptr || !HasTable(Record) || Line < 0 || Line > SignatureLine) return nullptr;
  // LineData is one buffer used again for every line, so a returned pointer holds its contents
  // until the next call.
  std::memset(LineData, 0, sizeof LineData);
  if (Line == SignatureLine) {
    std::memcpy(LineData, Buffer + SignatureOffset, 2);
    if (Colors != nullptr && !HasBootSignature(Buffer)) Colors[0] = uint8_t(ecMark);
    return LineData;
  }
  const uint8_t* Entry = Buffer + kTableOffset + 16 * uint32_t(Line);
  TPartLineData Data;
  DecodePartEntry(Entry, Data);
  std::memcpy(LineData, &Data, sizeof Data);
  if (Colors == nullptr) return LineData;
  MarkEngineErrors(Record, Line, Colors);
  if (Entry[4] != 0) {
    // A flag other than 00h or 80h is marked at once. For 80h the other entries are searched,
    // leaving out empty ones: with 80h in entries 0 and 2, both lines get the mark.
    bool Marked = (Entry[0] & 0x7F) != 0;
    if (Entry[0] == 0x80) {
      // More than one active entry: each of them is marked.
      for (int32_t i = 0; i < EntryLines && !Marked; ++i) {
        const uint8_t* Other = Buffer + kTableOffset + 16 * uint32_t(i);
        Marked = i != Line && Other[4] != 0 && (Other[0] & 0x80) != 0;
      }
    }
    if (Marked) Colors[FlagField] = uint8_t(ecMark);
  }
  return LineData;
}

void TPartTableView::PutLineData(const uint8_t* Data, uint8_t* Buffer) {
  // Data has the form GetLineData returns and belongs to the cursor's line, so the cursor must not
  // move between editing and storing.
  if (Buffer == nullptr || !HasTable(CurrentRecord()) || CursorLine < 0 || CursorLine > SignatureLine) return;
  if (CursorLine == SignatureLine) {
    std::memmove(Buffer + SignatureOffset, Data, 2);
  } else {
    TPartLineData Line;
    std::memcpy(&Line, Data, sizeof Line);
    EncodePartEntry(Line, Buffer + kTableOffset + 16 * uint32_t(CursorLine));
  }
  Modified = 1;
  QueueViewChanged();
}

bool TPartTableView::ParseField() {
  uint8_t Before[sizeof FieldEdit.Value];
  // The base parser overwrites the value, so the old one is kept to be put back when the new one
  // is refused.
  std::memcpy(Before, FieldEdit.Value, sizeof Before);
  if (!TObjectEditor::ParseField()) return false;
  if (CursorLine < 0 || CursorLine >= EntryLines) return true;
  // The packed CHS form holds cylinders up to 1023 and sectors up to 63: a larger value
  // would be cut, so it is refused.
  const uint32_t Value = uint32_t(FieldEdit.Value[0]) | uint32_t(FieldEdit.Value[1]) << 8;
  // Columns as in EntryFields: 2 and 5 are the start and end cylinder, 4 and 7 the start and end
  // sector. Cylinder 1024 is refused, 1023 accepted.
  const bool Cylinder = CursorColumn == 2 || CursorColumn == 5;
  const bool Sector = CursorColumn == 4 || CursorColumn == 7;
  if ((Cylinder && Value > 1023) || (Sector && Value > 63)) {
    std::memcpy(FieldEdit.Value, Before, sizeof Before);
    return false;
  }
  return true;
}

void TPartTableView::DrawLine(uint32_t Record, int32_t Line, uint16_t Attr, const TRecordDrawInfo& Info, TCell* Row,
                              int32_t Width) {
  uint8_t Entry[16] = {};
  const bool HaveEntry = Line >= 0 && Line < EntryLines && Info.Shown != nullptr && Info.Size >= TableSize;
  if (HaveEntry) std::memcpy(Entry, Info.Shown + kTableOffset + 16 * Line, 16);
  // Empty entries, and what follows them, are dimmed.
  if (!HaveEntry || Entry[4] == 0) Attr = WithForeground(uint8_t(Attr), EmptyForeground);
  // The base draws the fields first; the name and size below are laid over its cells.
  TObjectEditor::DrawLine(Record, Line, Attr, Info, Row, Width);
  const uint8_t* Colors = GetColors();
  if (HaveEntry && Entry[4] != 0 && Width > 0) {
    // The background is taken from the row just drawn, so a highlighted cursor line stays unbroken
    // under the name and size.
    const uint8_t NameAttr = uint8_t(((Row[0] >> 8) & 0xF0) | (Colors[ecHeader] & 0x0F));
    const char* Name = PartTypeFsName(Entry[4]);
    PutText(Row, Width, NameColumn, Name != nullptr ? Name : "???", NameAttr);
    char Text[16] = {};
    const uint32_t Unit = Ref.Disk != nullptr ? Ref.Disk->Geometry.BytesPerSector : 512;
    FormatSize(Text, Load32(Entry + 12), Unit, SizeWidth);
    // Aligned to the right: a text of 7 characters starts at column 65 + 9 - 7 = 67.
    PutText(Row, Width, SizeColumn + SizeWidth - int32_t(std::strlen(Text)), Text, NameAttr);
  }
  if (Line == SignatureLine && Info.Size >= TableSize) PutText(Row, Width, 0, SignatureLabel, Colors[ecHeader]);
}

void TPartTableView::GetTitle(char* Text, int32_t Room) {
  if (Text == nullptr || Room <= 0) return;
  std::snprintf(Text, size_t(Room), "%s", Msg(431));
}

uint16_t TPartTableView::GetHintContext() {
  uint16_t Context = hcViewerBack;
  if (CursorLine < 0 || CursorLine >= EntryLines || !RecordValid || !HasTable(CurrentRecord())) return Context;
  const uint8_t Type = RecordBuffer[kTableOffset + 16 * uint32_t(CursorLine) + 4];
  if (Type == 0) return Context;
  return uint16_t(Context | (IsLinkType(Type) ? hcPartitionLink : hcPartitionEntry));
}

bool TPartTableView::EntryTarget(int32_t Line, TObjectRef& Target) {
  if (Line < 0 || Line >= EntryLines || Ref.Disk == nullptr || !HasTable(CurrentRecord())) return false;
  uint8_t Entry[16] = {};
  if (CopyBytes(CurrentRecord(), kTableOffset + 16 * uint32_t(Line), 16, true, Entry) != oeOk) return false;
  const uint8_t Type = Entry[4];
  const uint32_t Relative = Load32(Entry + 8);
  const uint32_t Count = Load32(Entry + 12);
  const TObjectPos At = PhysSectorOf(CurrentRecord(), 0);
  // An empty entry, one without sectors or a table not at the start of a disk sector has no
  // target.
  if (Type == 0 || Count == 0 || At.Number == NoPosition || At.Offset != 0) return false;
  const uint32_t p = At.Number;
  TDisk* Disk = Ref.Disk;
  const uint64_t DiskSectors = Disk->Geometry.TotalSectors;
  // Sums in 64 bits: a damaged entry must not wrap round into the disk.
  if (IsLinkType(Type) && p != 0) {
    // A link in an extended boot record counts from the start of the main extended partition.
    uint8_t Main[16] = {};
    if (FindMbrExtendedEntry(*Disk, p, 1, Main) < 0) return false;
    const uint32_t S = Load32(Main + 8);
    const uint32_t MainCount = Load32(Main + 12);
    const uint64_t Next = uint64_t(S) + Relative;
    if (Next >= DiskSectors) return false;
    InitDiskRangeRef(Target, Disk);
    // If the main extended partition cannot hold the link's range, the target stays the whole disk
    // with an absolute position. With S 2048, MainCount 10000 and Relative 4000, a Count of 7000
    // needs 11000 sectors and gives position 6048; a Count of 3000 fits and takes the other
    // branch.
    if (uint64_t(MainCount) < uint64_t(Relative) + Count) {
      Target.UnitPos = uint32_t(Next);
    } else {
      Target.Range.FirstUnit = S;
      Target.Range.UnitCount = uint32_t(std::min<uint64_t>(MainCount, DiskSectors - S));
      Target.Range.DiskSectors = Target.Range.UnitCount;
      // The position counts from S here. It lies inside the range, because Relative is below
      // MainCount and Next was checked against the disk's end.
      Target.UnitPos = Relative;
    }
    Target.ViewKind = vkPartTable;
    return true;
  }
  // Other entries count from the sector of their own table: a table in sector 6048 with Relative
  // 63 leads to sector 6111. In sector 0 this holds for links too.
  const uint64_t First = uint64_t(p) + Relative;
  if (First >= DiskSectors) return false;
  InitDiskRangeRef(Target, Disk);
  Target.Range.FirstUnit = uint32_t(First);
  // A count that runs past the end of the disk is cut to the sectors that exist.
  Target.Range.UnitCount = uint32_t(std::min<uint64_t>(Count, DiskSectors - First));
  Target.Range.DiskSectors = Target.Range.UnitCount;
  Target.UnitPos = 0;
  Target.ViewKind = PartitionTargetKind(Type);
  return true;
}

void TPartTableView::OpenItem(TEventRecord&) {
  if (SourceRef == nullptr) return;
  TObjectRef Target;
  // The target is worked out before the old reference is freed, so an entry that leads nowhere
  // leaves the source reference untouched.
  if (!EntryTarget(CursorLine, Target)) return;
  FreeObjectRef(*SourceRef);
  *SourceRef = Target;
  // The command carries the address of the reference, not a copy, so the reference must stay in
  // place until the event is handled.
  PostEvent(ekCommand, cmdOpenPendingMode2, uintptr_t(SourceRef));
}
