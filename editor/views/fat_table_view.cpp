// The FAT table view: entry arithmetic of the three widths, the column layout, drawing data,
// editing and the way on to a cluster.
#include "editor/views/fat_table_view.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "editor/editor_commands.h"
#include "editor/editor_draw.h"
#include "editor/object_open.h"
#include "editor/object_read.h"
#include "fs/fat/fat_fs.h"
#include "fs/volume.h"
#include "platform/input/events.h"
#include "platform/memblock.h"

namespace {

// Put together byte by byte, low byte first, because a packed FAT12 entry may start at an odd
// offset.
uint16_t Load16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t Load32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Cells of an entry's text and of its column before the spreading.
int32_t EntryTextWidth(uint8_t Kind) { return Kind == vkFat12Table ? 4 : Kind == vkFat16Table ? 5 : 10; }
// FAT12 and FAT16 columns are one cell wider than their text. A FAT32 column is no wider than its
// ten digits, so any gap there comes from the spreading in Layout.
int32_t EntryColumnWidth(uint8_t Kind) { return Kind == vkFat12Table ? 5 : Kind == vkFat16Table ? 6 : 10; }
// The length letter follows EntrySize: h for the two-byte fields of a line, l for the four-byte
// ones.
const char* EntryFormat(uint8_t Kind) {
  return Kind == vkFat12Table ? "%4hu" : Kind == vkFat16Table ? "%5hu" : "%10lu";
}
// The highest entry a table of Kind can mean when no volume says more.
int32_t KindMaxEntry(uint8_t Kind) { return Kind == vkFat12Table ? 0xFEF : Kind == vkFat16Table ? 0xFFEF : 0x0FFFFFEF; }

}  // namespace

// UnitSize places the record in the table and Size bounds what it holds, so the two must not be
// swapped when a FAT12 record carries an extra byte. With 512-byte units, record 0 of 513 bytes
// holds entries 0 to 341, and record 1 starts at entry 342.
TFatTableRecord FatTableRecord(uint8_t Kind, uint32_t Record, int32_t UnitSize, int32_t Size) {
  if (Size <= 0 || UnitSize <= 0) return {0, 0};
  const int64_t r = Record;
  if (Kind == vkFat16Table) return {r * (UnitSize / 2), Size / 2};
  if (Kind == vkFat32Table) return {r * (UnitSize / 4), Size / 4};
  // Packed entries: entry g takes the two bytes from 3g div 2 of the table; the record holds
  // those that start in it and end inside its Size bytes.
  const int64_t First = (2 * r * UnitSize + 2) / 3;
  // No packed entry fits in fewer than two bytes.
  if (Size < 2) return {First, 0};
  // The last entry whose second byte still lies in the record. For record 0, 512 bytes give (2 *
  // 510 + 1) / 3 = 340, and 513 bytes give 341, the entry lying in bytes 511 and 512.
  const int64_t Last = (2 * (r * UnitSize + Size - 2) + 1) / 3;
  return {First, int32_t(std::max<int64_t>(Last - First + 1, 0))};
}

int32_t FatTableEntryOffset(uint8_t Kind, uint32_t Record, int32_t UnitSize, int32_t Size, int32_t Item) {
  const TFatTableRecord R = FatTableRecord(Kind, Record, UnitSize, Size);
  if (Item < 0 || Item >= R.Count) return -1;
  if (Kind == vkFat16Table) return 2 * Item;
  if (Kind == vkFat32Table) return 4 * Item;
  // The start is worked out in the whole table and then made relative to the record, as records
  // need not begin on an entry. Entry 342 starts at byte 513, which is offset 1 of record 1.
  return int32_t(3 * (R.FirstEntry + Item) / 2 - int64_t(Record) * UnitSize);
}

// An item outside the record gives 0, the same as an entry that holds 0. A FAT32 value comes back
// with all 32 bits, the reserved top four included.
uint32_t FatTableEntryValue(uint8_t Kind, const uint8_t* Buffer, uint32_t Record, int32_t UnitSize, int32_t Size,
                            int32_t Item) {
  const int32_t Offset = FatTableEntryOffset(Kind, Record, UnitSize, Size, Item);
  if (Offset < 0 || Buffer == nullptr) return 0;
  if (Kind == vkFat32Table) return Load32(Buffer + Offset);
  const uint16_t Word = Load16(Buffer + Offset);
  if (Kind == vkFat16Table) return Word;
  const int64_t Entry = FatTableRecord(Kind, Record, UnitSize, Size).FirstEntry + Item;
  // Odd or even goes by the entry's number in the table, not by Item: record 2 of 512-byte units
  // starts with entry 683. From the word 0x5ABC an even entry reads 0xABC and an odd one 0x5AB.
  return (Entry & 1) != 0 ? uint32_t(Word >> 4) : uint32_t(Word & 0xFFF);
}

bool TFatTableView::Init(const TCellRect& Bounds, TObjectRef* Source, TVolume* OnVolume) {
  if (!TObjectEditor::Init(Bounds, Source, 0, 0)) return false;
  Volume = OnVolume;
  CursorCluster = -1;
  UpdateMaxEntry();
  Layout();
  return true;
}

TFatFs* TFatTableView::FatFs() const {
  if (Ref.Kind == okSectors) return Ref.Range.RangeFatFs;
  if (Ref.Kind == okFatFile) return Ref.Fat.FatFs;
  return nullptr;
}

// The FAT engine's limit goes before the volume's, and the kind's own limit stands when there is
// neither.
void TFatTableView::UpdateMaxEntry() {
  MaxEntry = KindMaxEntry(Kind());
  if (const TFatFs* Fs = FatFs(); Fs != nullptr) {
    MaxEntry = Fs->HighestCluster;
  } else if (Volume != nullptr && Volume->Kind == volFat) {
    MaxEntry = Volume->LastCluster();
  }
}

int32_t TFatTableView::UnitSize() { return ObjectUnitSize(Ref, CurrentRecord()); }

// The size of an entry in LineData, not on disk: FAT12 entries are unpacked into 16-bit words
// there.
int32_t TFatTableView::EntrySize() const { return Ref.ViewKind == vkFat32Table ? 4 : 2; }

// Three units hold a whole number of packed entries (1536 bytes are 1024 entries), so a record
// with Record % 3 == 2 ends on an entry boundary and needs no extra byte. The last unit has no
// next one to borrow from, and a unit of MaxRecordSize has no room for it.
int32_t TFatTableView::RecordSize(uint32_t Record) {
  if (RecordValid && Record == CurrentRecord()) return LoadedSize;
  const int32_t Unit = ObjectUnitSize(Ref, Record);
  // The packed entry that crosses into the next sector is shown whole at the end of this one.
  if (Kind() == vkFat12Table && Ref.Kind == okSectors && Unit > 0 && Unit < MaxRecordSize && Record % 3 != 2 &&
      uint64_t(Record) + 1 < ObjectUnitCount(Ref)) {
    return Unit + 1;
  }
  return Unit;
}

// Bytes exceeds the unit only when RecordSize added the borrowed byte; any other read goes to the
// base class. The next unit is read whole into a temporary block, and only its first byte is kept.
int32_t TFatTableView::ReadRecord(uint32_t Record, uint8_t* Buffer, int32_t Bytes, uint32_t& First, uint32_t& End) {
  const int32_t Unit = ObjectUnitSize(Ref, Record);
  if (Bytes <= Unit || Unit <= 0) return TObjectEditor::ReadRecord(Record, Buffer, Bytes, First, End);
  const int32_t Error = ReadObjectUnit(Ref, Record, Buffer, uint32_t(Unit), First, End);
  const int32_t NextSize = ObjectUnitSize(Ref, Record + 1);
  uint8_t* Next = NextSize > 0 ? static_cast<uint8_t*>(AllocBlock(NextSize)) : nullptr;
  Buffer[Unit] = 0;
  int32_t NextError = 0;
  if (Next != nullptr) {
    uint32_t NextFirst = 0, NextEnd = 0;
    NextError = ReadObjectUnit(Ref, Record + 1, Next, uint32_t(NextSize), NextFirst, NextEnd);
    Buffer[Unit] = Next[0];
    // The range grows by the borrowed byte only if it already reaches the unit's end and the next
    // unit's range begins at 0, so that it stays unbroken.
    if (NextFirst == 0 && NextEnd > 0 && End == uint32_t(Unit)) End = uint32_t(Unit) + 1;
    FreeBlock(Next);
  }
  return Error != 0 ? Error : NextError;
}

int32_t TFatTableView::ItemCount(uint32_t Record) {
  return FatTableRecord(Kind(), Record, ObjectUnitSize(Ref, Record), RecordSize(Record)).Count;
}

int32_t TFatTableView::ItemOffset(uint32_t Record, int32_t Item) {
  return FatTableEntryOffset(Kind(), Record, ObjectUnitSize(Ref, Record), RecordSize(Record), Item);
}

// For FAT12 the middle byte of three, shared by two entries, counts for the even one: bytes 0 and
// 1 give entry 0, byte 2 gives entry 1.
int32_t TFatTableView::ItemAtOffset(uint32_t Record, int32_t Offset) {
  const int32_t Unit = ObjectUnitSize(Ref, Record);
  const TFatTableRecord R = FatTableRecord(Kind(), Record, Unit, RecordSize(Record));
  // Must come before the clamp, whose upper bound would otherwise be below its lower one.
  if (R.Count <= 0) return 0;
  int64_t Item = 0;
  if (Kind() == vkFat16Table) Item = Offset / 2;
  else if (Kind() == vkFat32Table) Item = Offset / 4;
  else Item = 2 * (int64_t(Record) * Unit + std::max(Offset, 0)) / 3 - R.FirstEntry;
  // Byte 0 of record 1 belongs to entry 341, which record 0 shows; that works out as item -1 and
  // becomes 0.
  return int32_t(std::clamp<int64_t>(Item, 0, R.Count - 1));
}

// Takes as many columns as fit, then only as many as the line count needs. At 200 cells W is 198
// and 33 FAT16 columns fit; 256 entries need 8 lines, so 32 columns fill them evenly. The
// spreading never raises n, so the cap at FatTableLineMax, which LineData relies on, still holds.
void TFatTableView::Layout() {
  const int32_t W = std::max(Size.X - 2, 1);
  int32_t n = std::max(W / EntryColumnWidth(Kind()), 1);
  if (Kind() == vkFat12Table) n = std::max(n & ~1, 2);
  n = std::min(n, FatTableLineMax);
  // The entries are spread evenly over the lines they need.
  const int32_t E = FatTableRecord(Kind(), 0, ObjectUnitSize(Ref, 0), RecordSize(0)).Count;
  if (E > 0) {
    const int32_t Lines = (E + n - 1) / n;
    n = (E + Lines - 1) / Lines;
  }
  ItemWidth = uint16_t(std::max(W / n, 1));
  FirstItemX = W < int32_t(ItemWidth) * n + 1 ? 0 : 1;
  ItemsPerLine = n;
  // The cursor stays on its item, whose line and column change with the items per line.
  CursorLine = CurrentItem() / n;
  CursorColumn = CurrentItem() % n;
}

void TFatTableView::SetBounds(const TCellRect& Bounds) {
  const bool HadTop = TopLine >= 0;
  const int32_t TopOffset = HadTop ? ItemOffset(TopRecord, int32_t(int64_t(TopLine) * PerLine())) : 0;
  TObjectEditor::SetBounds(Bounds);
  Layout();
  if (HadTop) TopLine = ItemAtOffset(TopRecord, std::max(TopOffset, 0)) / PerLine();
}

void TFatTableView::HandleEvent(TEventRecord& Event) {
  if (Event.Kind == ekCommand && Event.Message.Command == cmdViewFatTable) {
    CycleKind();
    MarkHandled(Event);
    return;
  }
  TObjectEditor::HandleEvent(Event);
}

void TFatTableView::CycleKind() {
  const bool HadTop = TopLine >= 0;
  const int32_t TopOffset = HadTop ? ItemOffset(TopRecord, int32_t(int64_t(TopLine) * PerLine())) : 0;
  // Steps in a row keep the byte the first one started from, so that a round trip comes back
  // to the entry it left even where the wider entries hold several narrower ones.
  if (!CycleArmed || CurrentRecord() != CycleRecord || CurrentItem() != CycleItem) CycleByte = Ref.ByteOffset;
  const uint32_t Byte = CycleByte;
  Ref.ViewKind = Kind() == vkFat12Table ? vkFat16Table : Kind() == vkFat16Table ? vkFat32Table : vkFat12Table;
  // The loaded size depends on the kind, so RecordSize must work it out afresh before Layout and
  // the position use it.
  RecordValid = 0;
  UpdateMaxEntry();
  Layout();
  if (HadTop) TopLine = ItemAtOffset(TopRecord, std::max(TopOffset, 0)) / PerLine();
  // FAT16 item 3, byte 6, goes to FAT32 item 1, then FAT12 item 4, then back to item 3. Starting
  // each step from the current entry's own byte would lose it at FAT32, where item 1 starts at
  // byte 4.
  SetPosition(CurrentRecord(), ItemAtOffset(CurrentRecord(), int32_t(Byte)), 0, true);
  CycleArmed = 1;
  // Noted after SetPosition, so that the next step can tell whether the cursor still is where this
  // one left it.
  CycleRecord = CurrentRecord();
  CycleItem = CurrentItem();
  DeliverToOwner(ekCommand, cmdViewCaptionChanged, uintptr_t(this));
  Redraw();
}

void TFatTableView::CursorMoved() {
  TObjectEditor::CursorMoved();
  const int64_t Entry =
      FatTableRecord(Kind(), CurrentRecord(), UnitSize(), RecordSize(CurrentRecord())).FirstEntry + CurrentItem();
  // An entry number too large for a cluster becomes -1, which OpenItem refuses.
  CursorCluster = Entry <= INT32_MAX ? int32_t(Entry) : -1;
}

// Opens the cluster that the entry stands for, not the one its value points to. SourceRef is
// emptied, filled anew and passed on by pointer in the posted command; when opening fails it is
// emptied again.
void TFatTableView::OpenItem(TEventRecord&) {
  TFatFs* Fs = FatFs();
  if (Fs == nullptr || CursorCluster < 0 || SourceRef == nullptr) return;
  FreeObjectRef(*SourceRef);
  if (OpenFatCluster(*Fs, CursorCluster, *SourceRef)) {
    // A cluster's sectors are bytes: they open in the byte view last used.
    if (SourceRef->ViewKind == 0) SourceRef->ViewKind = LastHexTextKind;
    PostEvent(ekCommand, cmdOpenPendingMode2, uintptr_t(SourceRef));
  } else {
    FreeObjectRef(*SourceRef);
  }
}

// Offset counts within LineData, not within the record. The result is one shared member that the
// next call overwrites.
const TFieldDesc* TFatTableView::GetFieldDesc(uint32_t, int32_t, int32_t Column) {
  Field.Offset = EntrySize() * Column;
  Field.Size = EntrySize();
  Field.Column = int32_t(ItemWidth) * Column + FirstItemX;
  Field.Width = EntryTextWidth(Kind());
  Field.Format = EntryFormat(Kind());
  return &Field;
}

// Remembers the record and line for PutLineData, and returns a buffer that the next call
// overwrites. Colors is written only for dimmed entries, so the caller has to clear it first.
uint8_t* TFatTableView::GetLineData(const uint8_t* Buffer, uint32_t Record, int32_t Line, uint8_t* Colors) {
  if (Buffer == nullptr) return nullptr;
  LineRecord = Record;
  LineNumber = Line;
  const int32_t Unit = ObjectUnitSize(Ref, Record);
  const int32_t Bytes = RecordSize(Record);
  const TFatTableRecord R = FatTableRecord(Kind(), Record, Unit, Bytes);
  const int32_t n = PerLine();
  const int32_t Items = std::min(ItemsInLine(Record, Line), FatTableLineMax);
  std::memset(LineData, 0, sizeof LineData);
  for (int32_t i = 0; i < Items; ++i) {
    const int32_t Item = Line * n + i;
    const uint32_t Value = FatTableEntryValue(Kind(), Buffer, Record, Unit, Bytes, Item);
    if (EntrySize() == 4) std::memcpy(LineData + 4 * i, &Value, 4);
    else {
      const uint16_t Short = uint16_t(Value);
      std::memcpy(LineData + 2 * i, &Short, 2);
    }
    // Dimming goes by the entry's number, not by the value it holds.
    if (Colors != nullptr && R.FirstEntry + Item > MaxEntry) Colors[i] = uint8_t(ecDimmed);
  }
  return LineData;
}

// Writes to the line GetLineData decoded last, so no other line may be decoded between the two
// calls.
void TFatTableView::PutLineData(const uint8_t* Data, uint8_t* Buffer) {
  // Packed entries share bytes with their neighbours: they are never written back.
  if (Kind() == vkFat12Table || Data == nullptr || Buffer == nullptr) return;
  const int32_t Unit = ObjectUnitSize(Ref, LineRecord);
  const int32_t Bytes = RecordSize(LineRecord);
  const int32_t Items = std::min(ItemsInLine(LineRecord, LineNumber), FatTableLineMax);
  for (int32_t i = 0; i < Items; ++i) {
    const int32_t Offset = FatTableEntryOffset(Kind(), LineRecord, Unit, Bytes, LineNumber * PerLine() + i);
    if (Offset < 0 || Offset + EntrySize() > Bytes) continue;
    std::memcpy(Buffer + Offset, Data + EntrySize() * i, size_t(EntrySize()));
  }
  Modified = 1;
  QueueViewChanged();
}

void TFatTableView::GetTitle(char* Text, int32_t Room) {
  if (Text == nullptr || Room <= 0) return;
  std::snprintf(Text, size_t(Room), "%s",
                Kind() == vkFat12Table   ? "FAT12"
                : Kind() == vkFat16Table ? "FAT16"
                                         : "FAT32");
}
