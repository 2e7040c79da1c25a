// The FAT folder view: decoding and encoding entries, the marks of suspicious values, the
// attribute and long-name state keys, and the way from an entry to the object it names.
#include "editor/views/fat_dir_view.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "editor/editor_commands.h"
#include "editor/editor_draw.h"
#include "editor/object_open.h"
#include "fs/fat/fat_dir_entry.h"
#include "fs/fat/fat_names.h"
#include "platform/base_object.h"
#include "platform/input/keys.h"
#include "platform/text/codepage.h"
#include "platform/text/format.h"
#include "platform/text/messages.h"
#include "ui/message_box.h"

namespace {

constexpr int32_t MsgFatDirHeader = 423;
constexpr int32_t MsgFatDirTitle = 424;
constexpr int32_t MsgInvalidInput = 182;

// Offsets in the decoded line.
enum TFatDirLineOffset : int32_t {
  dlName = 0x00,
  dlExtension = 0x08,
  dlSize = 0x0C,
  dlCluster = 0x18,
  dlLetters = 0x1C,   // six, 4 bytes apart
  dlModified = 0x34,  // day, month, year, hour, minute, second, 2 bytes each
  dlCreated = 0x40,
  dlHundredths = 0x4C,
  // Long-name entries.
  dlState = 0x00,
  dlOrder = 0x04,
  dlChecksum = 0x06,
  dlLongName = 0x08,
};

// Field numbers.
constexpr int32_t fdSize = 2;
constexpr int32_t fdCluster = 3;
constexpr int32_t fdFirstLetter = 4;
constexpr int32_t fdLetterR = 4, fdLetterV = 7, fdLetterD = 8;
constexpr int32_t fdLongState = 0;

constexpr char AttributeLetters[] = "RHSVDA";
constexpr uint8_t StateDeleted = 0xE5;
constexpr uint8_t StateLast = 0x07;
// E5h has this bit set, while a part number of at most 1Fh leaves it clear, so one test tells
// deleted long-name parts from live ones.
constexpr uint8_t OrderDeletedBit = 0x20;

// Each row gives the offset in the decoded line, the size in bytes, the screen column, the width
// and the format. The row's index is the field number used across this code: 10 to 15 are the
// modified stamp, 16 to 21 the created one, 22 its hundredths. Moving a row means changing
// ShortLimits and EncodeFatDirLine too.
const TFieldDesc ShortFields[FatDirShortFields + 1] = {
    {dlName, 8, 1, 8, "%-8c"},        {dlExtension, 3, 10, 3, "%-3c"},   {dlSize, 4, 14, 10, "%10lu"},
    {dlCluster, 4, 25, 9, "%9lu"},    {dlLetters, 1, 35, 1, "%c"},       {dlLetters + 4, 1, 36, 1, "%c"},
    {dlLetters + 8, 1, 37, 1, "%c"},  {dlLetters + 12, 1, 38, 1, "%c"},  {dlLetters + 16, 1, 39, 1, "%c"},
    {dlLetters + 20, 1, 40, 1, "%c"}, {0x34, 2, 42, 2, "%02hu."},        {0x36, 2, 45, 2, "%02hu."},
    {0x38, 2, 48, 2, "%02hu"},        {0x3A, 2, 51, 2, "%02hu:"},        {0x3C, 2, 54, 2, "%02hu:"},
    {0x3E, 2, 57, 2, "%02hu"},        {0x40, 2, 60, 2, "%02hu."},        {0x42, 2, 63, 2, "%02hu."},
    {0x44, 2, 66, 2, "%02hu"},        {0x46, 2, 69, 2, "%02hu:"},        {0x48, 2, 72, 2, "%02hu:"},
    {0x4A, 2, 75, 2, "%02hu."},       {dlHundredths, 1, 78, 2, "%02hu"}, {0, 0, 0, 0, nullptr},
};

// Cluster and attribute letters keep the indices 3 to 9 they have in ShortFields, so fdCluster and
// fdFirstLetter serve both kinds of entry.
const TFieldDesc LongFields[FatDirLongFields + 1] = {
    {dlState, 1, 1, 1, "%c"},         {dlOrder, 1, 2, 2, "%2hu"},       {dlLongName, 13, 10, 13, "%-13c"},
    {dlCluster, 4, 25, 9, "%9lu"},    {dlLetters, 1, 35, 1, "%c"},      {dlLetters + 4, 1, 36, 1, "%c"},
    {dlLetters + 8, 1, 37, 1, "%c"},  {dlLetters + 12, 1, 38, 1, "%c"}, {dlLetters + 16, 1, 39, 1, "%c"},
    {dlLetters + 20, 1, 40, 1, "%c"}, {dlChecksum, 1, 42, 2, "%02hx"},  {0, 0, 0, 0, nullptr},
};

// The largest value each short-entry field's place in the entry holds (0: the field's bytes
// decide); the letters are toggled, never typed.
constexpr uint32_t ShortLimits[FatDirShortFields] = {0,  0,  0,  0x0FFFFFFF, 0,  0,  0,  0,  0,  0,  31, 12,
                                                     99, 23, 59, 59,         31, 12, 99, 23, 59, 59, 99};
// A part number above 1Fh would run into the flag bits of the order byte, and only the low cluster
// word of a long-name entry is stored, hence FFFFh.
constexpr uint32_t LongLimits[FatDirLongFields] = {0, 0x1F, 0, 0xFFFF, 0, 0, 0, 0, 0, 0, 0xFF};

uint16_t Load16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
// The top byte is widened before its shift: as a plain int, 80h or more moved up by 24 would
// overflow the sign bit.
uint32_t Load32(const uint8_t* p) { return uint32_t(p[0] | p[1] << 8 | p[2] << 16) | uint32_t(p[3]) << 24; }
void Store16(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
void Store32(uint8_t* p, uint32_t v) {
  Store16(p, v);
  Store16(p + 2, v >> 16);
}

// Where the 13 characters of a long-name entry lie.
constexpr int32_t LongUnitOffsets[LongNameUnitsPerEntry] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};

// Day is in bits 0-4, month in 5-8, years since 1980 in 9-15. 5A6Fh gives 15, 3 and 45, that is
// 2025, stored as 25. Years from 2100 on decode to 100 or more, which ShortLimits would refuse if
// typed.
void DecodeDate(uint16_t Date, uint8_t* Line) {
  const uint32_t Year = 1980 + (Date >> 9);
  Store16(Line, Date & 31);
  Store16(Line + 2, (Date >> 5) & 15);
  Store16(Line + 4, Year >= 2000 ? Year - 2000 : Year - 1900);
}

// Seconds are kept in steps of two: 6B2Fh gives 13, 25 and 15 * 2 = 30.
void DecodeTime(uint16_t Time, uint8_t* Line) {
  Store16(Line, Time >> 11);
  Store16(Line + 2, (Time >> 5) & 63);
  Store16(Line + 4, (Time & 31) * 2);
}

bool FieldChanged(const TFieldDesc& F, const uint8_t* Line, const uint8_t* Old) {
  return std::memcmp(Line + F.Offset, Old + F.Offset, size_t(F.Size)) != 0;
}

uint32_t FieldValue(const TFieldDesc& F, const uint8_t* Line) {
  return F.Size == 1 ? Line[F.Offset] : F.Size == 2 ? Load16(Line + F.Offset) : Load32(Line + F.Offset);
}

// Field k of a date (day, month, year) or time (hour, minute, second) word, stored into its
// bits alone.
uint16_t PutDatePart(uint16_t Date, int32_t Part, uint32_t Value) {
  switch (Part) {
    // Value goes in unmasked. EncodeFatDirLine has checked it against ShortLimits by then; a
    // larger one would spill into the neighbouring part.
    case 0: return uint16_t((Date & ~31u) | Value);
    case 1: return uint16_t((Date & ~(15u << 5)) | Value << 5);
    default: {
      // A two-digit year below 80 is 20xx, else 19xx.
      const uint32_t Year = Value < 80 ? 2000 + Value : 1900 + Value;
      // 79 becomes 2079 and is stored as 99; 80 becomes 1980 and is stored as 0.
      return uint16_t((Date & 0x01FF) | (Year - 1980) << 9);
    }
  }
}

uint16_t PutTimePart(uint16_t Time, int32_t Part, uint32_t Value) {
  switch (Part) {
    case 0: return uint16_t((Time & 0x07FF) | Value << 11);
    case 1: return uint16_t((Time & ~(63u << 5)) | Value << 5);
    // The odd second is lost here: 59 is stored as 29 and reads back as 58. For the created stamp
    // EncodeFatDirLine saves it in the hundredths byte.
    default: return uint16_t((Time & ~31u) | Value / 2);
  }
}

bool IsLongLine(const uint8_t* Entry) { return IsLongNameEntry(Entry); }

bool IsFreeOrDeleted(const uint8_t* Entry) {
  // The kind is settled first, because the first byte of a long-name entry is its order and not a
  // character of a name.
  if (IsLongLine(Entry)) return (Entry[deOrder] & OrderDeletedBit) != 0;
  return Entry[0] == deEndOfFolder || Entry[0] == deStandsForE5 || Entry[0] == deDeleted;
}

}  // namespace

// Rotates the sum right by one bit, then adds the next of the 11 name bytes, dropping any carry:
// 03h turns into 81h, and adding 41h gives C2h. The parts of a long name carry this value to show
// which short entry they belong to.
uint8_t ShortNameChecksum(const uint8_t* Entry) {
  uint8_t Sum = 0;
  for (int32_t i = 0; i < 11; ++i) Sum = uint8_t(((Sum & 1) << 7) + (Sum >> 1) + Entry[i]);
  return Sum;
}

const TFieldDesc* FatDirFields(bool LongEntry) { return LongEntry ? LongFields : ShortFields; }

void DecodeFatDirLine(const uint8_t* Entry, uint8_t* Line) {
  // The short and long layouts share the same bytes. Clearing them all first makes two decodings
  // of one entry equal byte for byte, which FieldChanged depends on.
  std::memset(Line, 0, FatDirLineDataSize);
  const uint8_t Attributes = Entry[deAttributes];
  // Bit i of the attributes goes with letter i of RHSVDA, so 21h is shown as R----A.
  for (int32_t i = 0; i < 6; ++i) Line[dlLetters + 4 * i] = (Attributes >> i & 1) != 0 ? AttributeLetters[i] : '-';
  if (IsLongLine(Entry)) {
    const uint8_t Order = Entry[deOrder];
    const bool Deleted = (Order & OrderDeletedBit) != 0;
    // Deletion is tested first, since E5h has the last-part bit set as well.
    Line[dlState] = Deleted ? StateDeleted : (Order & loLastPart) != 0 ? StateLast : ' ';
    Line[dlOrder] = Deleted ? 0 : uint8_t(Order & 0x1F);
    Line[dlChecksum] = Entry[deLongChecksum];
    uint16_t Units[LongNameUnitsPerEntry];
    int32_t n = 0;
    while (n < LongNameUnitsPerEntry && (Units[n] = Load16(Entry + LongUnitOffsets[n])) != 0) ++n;
    char Text[LongNameUnitsPerEntry + 1];
    Utf16ToOem(Units, Text, n);
    // Only the n units before the NUL were converted; the rest of the field is blanks, so the
    // filler after the NUL never shows. A part with all 13 characters used has no NUL.
    std::memset(Line + dlLongName, ' ', LongNameUnitsPerEntry);
    std::memcpy(Line + dlLongName, Text, size_t(n));
    Store32(Line + dlCluster, Load16(Entry + deClusterLow));
    return;
  }
  std::memcpy(Line + dlName, Entry, 11);
  Store32(Line + dlSize, Load32(Entry + deSize));
  // A cluster number has 28 bits. High word F001h and low word 0002h give 10002h, or 65538; the
  // top four bits are left out.
  Store32(Line + dlCluster, Load16(Entry + deClusterLow) | uint32_t(Load16(Entry + deClusterHigh) & 0x0FFF) << 16);
  DecodeDate(Load16(Entry + 0x18), Line + dlModified);
  DecodeTime(Load16(Entry + 0x16), Line + dlModified + 6);
  DecodeDate(Load16(Entry + 0x10), Line + dlCreated);
  DecodeTime(Load16(Entry + 0x0E), Line + dlCreated + 6);
  const uint8_t Hundredths = Entry[0x0D];
  // Replaces the even second DecodeTime has just stored. The hundredths byte counts past 100 for
  // an odd second: 15 units and 150 hundredths become 31 seconds and 50 hundredths.
  Store16(Line + dlCreated + 10, (Load16(Entry + 0x0E) & 31) * 2 + Hundredths / 100);
  Line[dlHundredths] = uint8_t(Hundredths % 100);
}

// Decodes the entry as it stands and writes back only the fields in which Line differs, so bits
// the line cannot show survive an edit elsewhere. Line must have the layout of the entry's present
// kind. On false the entry is unchanged.
bool EncodeFatDirLine(const uint8_t* Line, uint8_t* Entry) {
  uint8_t Old[FatDirLineDataSize];
  DecodeFatDirLine(Entry, Old);
  const bool Long = IsLongLine(Entry);
  const TFieldDesc* Fields = FatDirFields(Long);
  const int32_t Count = Long ? FatDirLongFields : FatDirShortFields;
  const uint32_t* Limits = Long ? LongLimits : ShortLimits;
  for (int32_t i = 0; i < Count; ++i) {
    // Unchanged fields are not checked. An entry that already holds month 15 can still have its
    // name edited.
    if (Limits[i] != 0 && FieldChanged(Fields[i], Line, Old) && FieldValue(Fields[i], Line) > Limits[i]) return false;
  }
  uint8_t New[FatDirEntrySize];
  std::memcpy(New, Entry, sizeof New);
  for (int32_t i = fdFirstLetter; i < fdFirstLetter + 6; ++i) {
    if (!FieldChanged(Fields[i], Line, Old)) continue;
    const uint8_t Bit = uint8_t(1u << (i - fdFirstLetter));
    const uint8_t Letter = Line[Fields[i].Offset];
    New[deAttributes] = uint8_t(Letter == '-' || Letter == ' ' ? New[deAttributes] & ~Bit : New[deAttributes] | Bit);
  }
  if (Long) {
    // State and number share the order byte, so a change to either rebuilds it whole. Deleting
    // overwrites the number; number 2 as the last part becomes 42h.
    if (FieldChanged(Fields[fdLongState], Line, Old) || FieldChanged(Fields[1], Line, Old)) {
      const uint8_t State = Line[dlState];
      New[deOrder] =
          State == StateDeleted ? StateDeleted : uint8_t(Line[dlOrder] | (State == StateLast ? loLastPart : 0));
    }
    if (FieldChanged(Fields[10], Line, Old)) New[deLongChecksum] = Line[dlChecksum];
    if (FieldChanged(Fields[fdCluster], Line, Old)) Store16(New + deClusterLow, Load32(Line + dlCluster));
    // Must follow the rebuilding of the order byte: the new state decides how the text is ended.
    if (FieldChanged(Fields[2], Line, Old)) {
      uint16_t Units[LongNameUnitsPerEntry];
      OemToUtf16(reinterpret_cast<const char*>(Line + dlLongName), Units, LongNameUnitsPerEntry);
      // The part that ends a name stops at a NUL and fills the rest with FFFFh.
      if ((New[deOrder] & loLastPart) != 0 && New[deOrder] != StateDeleted) {
        // Trailing blanks are taken as the padding added by decoding. "AB" is stored as two
        // characters, a NUL and ten FFFFh; a text of 13 characters gets neither. In other parts
        // the blanks are stored as typed.
        int32_t n = LongNameUnitsPerEntry;
        while (n > 0 && Units[n - 1] == ' ') --n;
        for (int32_t k = n; k < LongNameUnitsPerEntry; ++k) Units[k] = k == n ? 0 : 0xFFFF;
      }
      for (int32_t k = 0; k < LongNameUnitsPerEntry; ++k) Store16(New + LongUnitOffsets[k], Units[k]);
    }
    std::memcpy(Entry, New, sizeof New);
    return true;
  }
  if (FieldChanged(Fields[0], Line, Old)) std::memcpy(New, Line + dlName, 8);
  if (FieldChanged(Fields[1], Line, Old)) std::memcpy(New + 8, Line + dlExtension, 3);
  if (FieldChanged(Fields[fdSize], Line, Old)) Store32(New + deSize, Load32(Line + dlSize));
  if (FieldChanged(Fields[fdCluster], Line, Old)) {
    const uint32_t Cluster = Load32(Line + dlCluster);
    Store16(New + deClusterLow, Cluster & 0xFFFF);
    // The top four bits of the high word are not the cluster's: they stay.
    Store16(New + deClusterHigh, (Load16(New + deClusterHigh) & 0xF000) | Cluster >> 16);
  }
  // Modified: date 18h, time 16h; created: date 10h, time 0Eh, hundredths 0Dh.
  const struct { int32_t FirstField, DateAt, TimeAt; } Stamps[] = {{10, 0x18, 0x16}, {16, 0x10, 0x0E}};
  // A stamp is six fields in a row, three of the date and then three of the time. Each step reads
  // the word back from New, so several changed parts add up instead of undoing each other.
  for (const auto& S : Stamps) {
    for (int32_t Part = 0; Part < 3; ++Part) {
      const TFieldDesc& F = Fields[S.FirstField + Part];
      if (FieldChanged(F, Line, Old))
        Store16(New + S.DateAt, PutDatePart(Load16(New + S.DateAt), Part, Load16(Line + F.Offset)));
    }
    for (int32_t Part = 0; Part < 3; ++Part) {
      const TFieldDesc& F = Fields[S.FirstField + 3 + Part];
      if (FieldChanged(F, Line, Old))
        Store16(New + S.TimeAt, PutTimePart(Load16(New + S.TimeAt), Part, Load16(Line + F.Offset)));
    }
  }
  // An odd creation second lives in the hundredths byte, as 100 more.
  const TFieldDesc& Second = Fields[21];
  const TFieldDesc& Hundredths = Fields[22];
  if (FieldChanged(Second, Line, Old) || FieldChanged(Hundredths, Line, Old)) {
    // One byte holds both the odd second and the hundredths, so a change to either rebuilds it.
    // Second 31 with hundredths 50 stores 15 in the time word and 150 here.
    const uint32_t Odd = Load16(Line + Second.Offset) & 1;
    New[0x0D] = uint8_t(Line[dlHundredths] + (Odd != 0 ? 100 : 0));
  }
  std::memcpy(Entry, New, sizeof New);
  return true;
}

// --- TFatDirView ---

bool TFatDirView::Init(const TCellRect& Bounds, TObjectRef* Source) {
  if (!TObjectEditor::Init(Bounds, Source, 1, MsgFatDirHeader)) return false;
  Ref.ViewKind = vkFatDir;
  ItemsPerLine = 1;
  ItemWidth = 0;
  // With one item to a line the item number is also the line number; a negative item starts at the
  // first line.
  CursorLine = std::max(CurrentItem(), 0);
  return true;
}

int32_t TFatDirView::ItemOffset(uint32_t, int32_t Item) {
  // The product is formed in 64 bits and clamped, so a huge item number ends at INT32_MAX and a
  // negative one at 0.
  return int32_t(std::clamp<int64_t>(int64_t(Item) * FatDirEntrySize, 0, INT32_MAX));
}

int32_t TFatDirView::ItemAtOffset(uint32_t, int32_t Offset) { return Offset / FatDirEntrySize; }

// A partial entry at the end of a record is not counted, and a negative size counts as no entries.
int32_t TFatDirView::ItemCount(uint32_t Record) { return std::max(RecordSize(Record), 0) / FatDirEntrySize; }

const uint8_t* TFatDirView::EntryAt(const uint8_t* Buffer, uint32_t Record, int32_t Line) {
  if (Buffer == nullptr || Line < 0 || Line >= ItemCount(Record)) return nullptr;
  return Buffer + int64_t(Line) * FatDirEntrySize;
}

bool TFatDirView::LongEntryAt(uint32_t Record, int32_t Line) {
  if (RecordValid && Record == CurrentRecord()) {
    const uint8_t* Entry = EntryAt(RecordBuffer, Record, Line);
    return Entry != nullptr && IsLongLine(Entry);
  }
  // Zeroed because the result of CopyBytes is not looked at: a read that stores nothing must still
  // leave defined bytes to test.
  uint8_t Entry[FatDirEntrySize] = {};
  if (Line < 0 || Line >= ItemCount(Record)) return false;
  CopyBytes(Record, uint32_t(Line) * FatDirEntrySize, FatDirEntrySize, false, Entry);
  return IsLongLine(Entry);
}

int32_t TFatDirView::ItemsInLine(uint32_t Record, int32_t Line) {
  return LongEntryAt(Record, Line) ? FatDirLongFields : FatDirShortFields;
}

const TFieldDesc* TFatDirView::GetFieldDesc(uint32_t Record, int32_t Line, int32_t Column) {
  // The current record's kinds come from its buffer (what is edited); other records are drawn
  // right after GetLineData decoded the line.
  const bool Long = RecordValid && Record == CurrentRecord() ? LongEntryAt(Record, Line) : LineIsLong != 0;
  const int32_t Count = Long ? FatDirLongFields : FatDirShortFields;
  if (Column < 0 || Column >= Count) return nullptr;
  return &FatDirFields(Long)[Column];
}

// Without a FAT volume behind the reference, ResolveEntry leaves EntryValid at 0, which turns off
// opening, recovery and their hints. The bytes can still be viewed and edited.
bool TFatDirView::OnFatVolume() const {
  return (Ref.Kind == okFatFile && Ref.Fat.FatFs != nullptr) ||
         (Ref.Kind == okSectors && Ref.Range.RangeFatFs != nullptr);
}

// Colors is indexed by field number, and a mark only recolours a field. When two values contradict
// each other both are marked, as either may be the wrong one.
void TFatDirView::MarkLine(const uint8_t* Entry, uint32_t Record, int32_t Line, uint8_t* Colors) {
  const auto Mark = [&](int32_t Field) { Colors[Field] = uint8_t(ecMark); };
  const uint32_t Cluster = EntryCluster(Entry);
  if (IsLongLine(Entry)) {
    if (Load16(Entry + deClusterLow) != 0) Mark(fdCluster);
    return;
  }
  const uint8_t Attributes = Entry[deAttributes];
  const uint32_t Bytes = EntrySize(Entry);
  // The dot entries open a folder's first sector.
  if (Ref.Kind == okFatFile && Ref.Fat.FirstCluster != 0 && Record == 0 && (Line == 0 || Line == 1)) {
    if ((Attributes & daFolder) == 0) Mark(fdLetterD);
    if ((Attributes & daLabel) != 0) Mark(fdLetterV);
    if (!EntryNameIs(Entry, Line == 0 ? FatDotName : FatDotDotName)) {
      Mark(0);
      Mark(1);
    }
    // The first entry must point to the folder itself and the second to its parent. A negative
    // ParentCluster skips the second comparison.
    if (Line == 0 ? Cluster != Ref.Fat.FirstCluster
                  : Ref.Fat.ParentCluster >= 0 && Cluster != uint32_t(Ref.Fat.ParentCluster)) {
      Mark(fdCluster);
    }
  }
  if (Cluster >= 0x1000000) Mark(fdCluster);
  // A volume label owns no data, so a size, a cluster or the folder bit beside it is suspicious.
  // The file and folder checks below do not apply to it.
  if ((Attributes & daLabel) != 0) {
    if ((Attributes & daFolder) != 0) {
      Mark(fdLetterD);
      Mark(fdLetterV);
    }
    if (Bytes != 0) {
      Mark(fdSize);
      Mark(fdLetterV);
    }
    if (Cluster != 0) {
      Mark(fdCluster);
      Mark(fdLetterV);
    }
    return;
  }
  if (Entry[0] == deEndOfFolder || Entry[0] == deStandsForE5 || Entry[0] == deDeleted) return;
  if ((Attributes & daFolder) != 0) {
    if (Bytes != 0) {
      Mark(fdSize);
      Mark(fdLetterD);
    }
  } else if ((Bytes == 0) != (Cluster == 0)) {
    // A file has both a size and a cluster or neither: 100 bytes at cluster 0 are marked, and so
    // are 0 bytes at cluster 5. The latter is how a folder looks, so the D letter is marked too.
    Mark(fdSize);
    Mark(fdCluster);
    if (Bytes == 0) Mark(fdLetterD);
  }
}

// The result points to LineData, which the next call overwrites. LineIsLong is left behind for
// GetFieldDesc, so for records other than the current one this call has to come first.
uint8_t* TFatDirView::GetLineData(const uint8_t* Buffer, uint32_t Record, int32_t Line, uint8_t* Colors) {
  const uint8_t* Entry = EntryAt(Buffer, Record, Line);
  if (Entry == nullptr) return nullptr;
  DecodeFatDirLine(Entry, LineData);
  LineIsLong = IsLongLine(Entry) ? 1 : 0;
  if (Colors != nullptr) MarkLine(Entry, Record, Line, Colors);
  return LineData;
}

// Writes at the cursor's line, so Buffer must be that of the current record. A refused line leaves
// both the buffer and Modified as they were.
void TFatDirView::PutLineData(const uint8_t* Line, uint8_t* Buffer) {
  if (Buffer == nullptr || CursorLine < 0 || CursorLine >= ItemCount(CurrentRecord())) return;
  if (!EncodeFatDirLine(Line, Buffer + int64_t(CursorLine) * FatDirEntrySize)) return;
  Modified = 1;
  ResolveEntry();
}

bool TFatDirView::ParseField() {
  if (!TObjectEditor::ParseField()) return false;
  // A number wider than the field's bytes is refused, never cut.
  const bool Number = std::strchr(FieldEdit.Format, 'c') == nullptr;
  if (Number && FieldEdit.Size < 4) {
    // Value is little-endian. 300 typed into a one-byte field leaves 2Ch, 01h, 00h, 00h, and the
    // 01h beyond the field's size refuses it.
    for (int32_t i = FieldEdit.Size; i < 4; ++i) {
      if (FieldEdit.Value[i] != 0) return false;
    }
  }
  const bool Long = LongEntryAt(CurrentRecord(), CursorLine);
  const uint32_t* Limits = Long ? LongLimits : ShortLimits;
  const int32_t Count = Long ? FatDirLongFields : FatDirShortFields;
  // Catches what fits the bytes but not the entry, such as month 13. EncodeFatDirLine applies the
  // same limits, but PutLineData would drop the line without a message.
  if (Number && CursorColumn >= 0 && CursorColumn < Count && Limits[CursorColumn] != 0) {
    uint32_t Value = 0;
    for (int32_t i = FieldEdit.Size - 1; i >= 0; --i) Value = Value << 8 | FieldEdit.Value[i];
    if (Value > Limits[CursorColumn]) return false;
  }
  return true;
}

bool TFatDirView::CommitFieldEdit() {
  if (FieldEditActive && FieldEdit.Changed && FieldEdit.Size != 0 && !ParseField()) {
    // The refused text must stop counting as a change before the message box opens, or a later
    // commit would take it up again.
    FieldEdit.Changed = 0;
    FormatField();
    RedrawCursorRows();
    MessageBox(this, Msg(MsgInvalidInput), nullptr, mbError | mbOk);
    return false;
  }
  return TObjectEditor::CommitFieldEdit();
}

bool TFatDirView::OnLetterField() {
  const bool Long = LongEntryAt(CurrentRecord(), CursorLine);
  if (CursorColumn >= fdFirstLetter && CursorColumn < fdFirstLetter + 6) return true;
  // Field 0 of a long-name entry is its state, but in a short entry it is the name, which is
  // typed.
  return Long && CursorColumn == fdLongState;
}

bool TFatDirView::StartFieldEdit() {
  if (!OnLetterField()) return TObjectEditor::StartFieldEdit();
  // Attribute letters and the long-name state are toggled by keys, never typed.
  const TFieldDesc* Field = GetFieldDesc(CurrentRecord(), CursorLine, CursorColumn);
  // Only places the cursor on the letter; false tells the caller that no text editing has begun.
  if (Field != nullptr) SetCursor(Field->Column, ScreenRowOf(CurrentRecord(), CursorLine), nullptr);
  return false;
}

void TFatDirView::ToggleAttribute(int32_t Bit) {
  uint8_t* Entry = const_cast<uint8_t*>(EntryAt(RecordBuffer, CurrentRecord(), CursorLine));
  if (Entry == nullptr) return;
  Entry[deAttributes] ^= uint8_t(1u << Bit);
  Modified = 1;
  // Resolved again before the redraw and the notice, so that EntryCopy and the hints drawn from it
  // already match the new attributes.
  ResolveEntry();
  RedrawCursorRows();
  QueueViewChanged();
}

void TFatDirView::CycleLongState() {
  uint8_t* Entry = const_cast<uint8_t*>(EntryAt(RecordBuffer, CurrentRecord(), CursorLine));
  if (Entry == nullptr) return;
  // Bringing a deleted part back needs a fresh LfnCount. A part followed by two more with its
  // checksum and then the short entry counts 3, which is the number it had.
  ResolveEntry();
  uint8_t& Order = Entry[deOrder];
  // Not the last part -> the last part -> deleted -> the number it had.
  if ((Order & OrderDeletedBit) != 0) Order = uint8_t(std::clamp(LfnCount, 0, 0x1F));
  else if ((Order & loLastPart) != 0) Order = StateDeleted;
  else Order = uint8_t(Order | loLastPart);
  Modified = 1;
  ResolveEntry();
  RedrawCursorRows();
  QueueViewChanged();
}

void TFatDirView::HandleEvent(TEventRecord& Event) {
  // Taken before the base editor sees the key. Ctrl and Alt combinations are passed on, and scan
  // codes are used so that the keys do not depend on the keyboard layout.
  if (Event.Kind == ekKeyDown && EditMode && RecordValid && (Event.Key.ShiftState & (ksCtrl | ksAlt)) == 0 &&
      OnLetterField()) {
    int32_t Bit = -1;
    bool Known = true;
    switch (Event.Key.ScanCode) {
      case 0x13: Bit = 0; break;  // R
      case 0x23: Bit = 1; break;  // H
      case 0x1F: Bit = 2; break;  // S
      case 0x2F: Bit = 3; break;  // V
      case 0x20: Bit = 4; break;  // D
      case 0x1E: Bit = 5; break;  // A
      case 0x0C:                  // minus
      case 0x0D:                  // equals and plus
      case scSpace:
      case 0x4A:  // keypad minus
      case 0x4E:  // keypad plus
      case scIns: break;
      default: Known = false; break;
    }
    if (Known) {
      const bool OnLetters = CursorColumn >= fdFirstLetter && CursorColumn < fdFirstLetter + 6;
      // A letter key toggles its own attribute wherever the cursor stands among the letters: R on
      // the A column changes R. The other keys leave Bit at -1 and toggle the letter under the
      // cursor. On the long-name state each of these keys moves to the next state.
      if (OnLetters) ToggleAttribute(Bit >= 0 ? Bit : CursorColumn - fdFirstLetter);
      else CycleLongState();
      MarkHandled(Event);
      return;
    }
  }
  TObjectEditor::HandleEvent(Event);
  if (Event.Kind == ekCommand && Event.Message.Command == cmdRecover) {
    ResolveEntry();
    if (CanRecover() && SourceRef != nullptr) {
      // SourceRef carries the object to the receiver: it is emptied, made a copy of the folder's
      // reference, then turned into the entry's object. The event holds only its address, so it
      // must stay intact until handled. If a step fails it is freed and nothing is posted.
      FreeObjectRef(*SourceRef);
      if (CopyObjectRef(*SourceRef, Ref) &&
          OpenFatDirEntry(*SourceRef, EntryCopy, CurrentItem(), LongName, LongNameLength)) {
        PostEvent(ekCommand, cmdRecoverObject, uintptr_t(SourceRef));
      } else {
        FreeObjectRef(*SourceRef);
      }
    }
    MarkHandled(Event);
  }
}

// Finds the short entry and long name for the cursor's line. LfnCount is the distance to the short
// entry, 0 when the cursor is on it. The early returns leave EntryValid at 0, so callers must test
// it before using EntryCopy as the object's entry.
void TFatDirView::ResolveEntry() {
  EntryValid = 0;
  LfnCount = 0;
  LongNameLength = 0;
  const uint32_t Record = CurrentRecord();
  const int32_t PerRecord = RecordSize(Record) / FatDirEntrySize;
  if (!RecordValid || PerRecord <= 0 || CursorLine < 0 || CursorLine >= PerRecord) return;
  std::memcpy(EntryCopy, RecordBuffer + int64_t(CursorLine) * FatDirEntrySize, FatDirEntrySize);
  if (EntryCopy[0] == deEndOfFolder) return;
  // Entries are numbered across records, all of one size in a folder.
  const int64_t Here = int64_t(Record) * PerRecord + CursorLine;
  const auto ReadEntry = [&](int64_t Index, uint8_t* Out) {
    return CopyBytes(uint32_t(Index / PerRecord), uint32_t(Index % PerRecord) * FatDirEntrySize, FatDirEntrySize, true,
                     Out) == oeOk;
  };
  int64_t Short = Here;
  if (IsLongLine(EntryCopy)) {
    const uint8_t Order = EntryCopy[deOrder];
    if ((Order & OrderDeletedBit) != 0) {
      // A deleted chain has lost its numbers: the parts that follow with the same checksum
      // belong to it.
      const uint8_t Checksum = EntryCopy[deLongChecksum];
      uint8_t Next[FatDirEntrySize];
      int32_t Count = 1;
      // The limit on Count ends the scan in a damaged folder where equal checksums run on.
      while (Count <= 21 && ReadEntry(Here + Count, Next) && IsLongLine(Next) && Next[deLongChecksum] == Checksum)
        ++Count;
      Short = Here + Count;
    } else {
      // Parts are stored in descending order before the short entry, so part 3 lies three entries
      // ahead of it.
      Short = Here + (Order & 0x1F);
    }
    LfnCount = int32_t(Short - Here);
    // From here EntryCopy is the short entry, not the line under the cursor. LfnCount is set
    // before this test because CycleLongState needs it even when no short entry is found.
    if (!ReadEntry(Short, EntryCopy) || IsLongLine(EntryCopy) || EntryCopy[0] == deEndOfFolder) return;
  }
  if (!OnFatVolume()) return;
  // The long name lies in up to 20 entries before the short one, never before the object.
  constexpr int32_t MaxParts = 20;
  const int64_t From = std::max<int64_t>(Short - MaxParts, 0);
  const int32_t Before = int32_t(Short - From);
  uint8_t Entries[(MaxParts + 1) * FatDirEntrySize] = {};
  // For short entry 37 this reads numbers 17 to 37, the short one last; for number 5 it reads 0 to
  // 5. A part that cannot be read does not stop the loop, and the array starts out zeroed.
  for (int32_t i = 0; i <= Before; ++i) ReadEntry(From + i, Entries + i * FatDirEntrySize);
  uint16_t Name[LongNameBufferUnits];
  int32_t Length = 0;
  AssembleLongName(Entries, Before, Name, Length);
  // A name longer than LongName is cut to its size, not copied past its end.
  LongNameLength = std::clamp(Length, 0, int32_t(sizeof LongName / sizeof LongName[0]));
  std::memcpy(LongName, Name, size_t(LongNameLength) * sizeof Name[0]);
  EntryValid = 1;
}

void TFatDirView::CursorMoved() {
  // The base goes first: ResolveEntry works from the cursor line as it is after the move.
  TObjectEditor::CursorMoved();
  ResolveEntry();
}

void TFatDirView::OpenItem(TEventRecord&) {
  ResolveEntry();
  if (!EntryValid || SourceRef == nullptr) return;
  FreeObjectRef(*SourceRef);
  const int32_t PerRecord = RecordSize(CurrentRecord()) / FatDirEntrySize;
  // LfnCount leads from a long-name part to its short entry, so opening any part of a name opens
  // the same object: 35 with two to go is number 37.
  const int32_t Number =
      int32_t(std::min<int64_t>(int64_t(CurrentRecord()) * PerRecord + CursorLine + LfnCount, INT32_MAX));
  if (CopyObjectRef(*SourceRef, Ref) && OpenFatDirEntry(*SourceRef, EntryCopy, Number, LongName, LongNameLength)) {
    PostEvent(ekCommand, cmdOpenPendingMode2, uintptr_t(SourceRef));
  } else {
    FreeObjectRef(*SourceRef);
  }
}

bool TFatDirView::CanRecover() {
  // Recovery starts from the first cluster, so an entry with both cluster words zero offers
  // nothing to begin with.
  return EntryValid && OnFatVolume() &&
         (Load16(EntryCopy + deClusterLow) != 0 || Load16(EntryCopy + deClusterHigh) != 0);
}

uint16_t TFatDirView::GetHintContext() {
  uint16_t Context = hcFatDirBack;
  if (!OnFatVolume() || !EntryValid) return Context;
  // Folders get the hint for opening only, though HandleEvent accepts cmdRecover wherever
  // CanRecover holds.
  if ((EntryCopy[deAttributes] & daFolder) != 0) return uint16_t(Context | hcFatDirOpenFolder);
  Context |= hcFatDirOpenFile;
  if (CanRecover()) Context |= hcFatDirRecovery;
  return Context;
}

void TFatDirView::GetTitle(char* Text, int32_t Room) {
  if (Text == nullptr || Room < 0) return;
  // Room does not count the terminating NUL, so Text must have Room + 1 bytes.
  std::snprintf(Text, size_t(Room) + 1, "%s", Msg(MsgFatDirTitle));
}

void TFatDirView::DrawLine(uint32_t Record, int32_t Line, uint16_t Attr, const TRecordDrawInfo& Info, TCell* Row,
                           int32_t Width) {
  // An entry not wholly inside the shown data is not looked at; its line is left to the base
  // drawing alone.
  const uint8_t* Entry = Info.Shown != nullptr && int64_t(Line + 1) * FatDirEntrySize <= Info.Size
                             ? Info.Shown + int64_t(Line) * FatDirEntrySize
                             : nullptr;
  // The colour must change before the base call, which paints the row with it.
  if (Entry != nullptr && IsFreeOrDeleted(Entry)) Attr = WithForeground(uint8_t(Attr), 0x07);
  TObjectEditor::DrawLine(Record, Line, Attr, Info, Row, Width);
  // Cell 13 is the gap between the extension, which ends at 12, and the size, which starts at 14.
  // It is drawn after the base so the sign is not painted over, and only if the row is wide enough
  // to have it. The cell's upper byte, its colour, is kept.
  if (Entry == nullptr || IsLongLine(Entry) || Width <= 13) return;
  if ((Entry[deAttributes] & daFolder) != 0 && (Entry[deAttributes] & daLabel) == 0)
    Row[13] = TCell((Row[13] & 0xFF00) | 0x10);
}
