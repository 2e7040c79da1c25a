// The MFT record view: records, lines, details opened and closed by Space, drawing, and the
// ways Enter leads from a line.
#include "editor/views/mft_record_view.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "editor/editor_commands.h"
#include "editor/editor_draw.h"
#include "editor/object_open.h"
#include "editor/object_read.h"
#include "editor/views/ntfs_view_text.h"
#include "fs/ntfs/ntfs_bytes.h"
#include "fs/ntfs/ntfs_file.h"
#include "fs/ntfs/ntfs_record.h"
#include "platform/base_object.h"
#include "platform/input/keys.h"
#include "platform/memblock.h"
#include "platform/text/format.h"
#include "platform/text/messages.h"

namespace {

// Shows an MFT record as a header line, one line per attribute and, under one opened line, its
// details. ReadRecord restores the sector ends, RecordLoaded walks the attributes into Layout, and
// CursorMoved works out from Layout and the cursor line what the hint, Space and Enter act on.
// DetailLine, DetailKind, DetailOffset and DetailCount describe the one opened line and have to
// change together. They shift the lines below it, so a line number goes through AttrOfLine before
// it is used as an index into Layout.
constexpr int32_t MsgTitle = 440;
constexpr int32_t MsgHeaderLine = 441;
constexpr int32_t MsgEndOfAttributes = 442;
constexpr int32_t MsgInvalidAttribute = 443;
constexpr int32_t MsgResidentSize = 444;
constexpr int32_t MsgNonResidentSize = 445;
constexpr int32_t MsgCompressedSize = 446;
// Used when neither the volume nor the record's own header gives a usable size.
constexpr int32_t DefaultRecordSize = 1024;
// The index of the parent folder line among the file name details, case 1 in FormatMftDetail;
// OpenItem and GetHintContext depend on that order.
constexpr int32_t FileNameDetailFolder = 1;

// Text running past the right edge is cut; a column outside the row draws nothing.
void PutAt(TCell* Row, int32_t Width, int32_t Column, const char* Text, uint8_t Attr) {
  if (Column < 0 || Column >= Width) return;
  PutTextCells(Row + Column, Text, std::min<int32_t>(Width - Column, int32_t(std::strlen(Text))), Attr);
}

}  // namespace

bool TMftRecordView::Init(const TCellRect& Bounds, TObjectRef* Source) {
  if (!TObjectEditor::Init(Bounds, Source, 0, -1)) return false;
  Ref.ViewKind = vkMftRecord;
  SingleRecord = 1;
  JoinRecords = 1;
  return true;
}

// An NTFS reference with no attribute set stands for the file's record itself, not for the
// contents of one of its attributes.
bool TMftRecordView::WholeRecordObject() const { return Ref.Kind == okNtfsAttr && Ref.Ntfs.Attr == nullptr; }

bool TMftRecordView::Valid(uint32_t Command) {
  // While edit mode is off the command is refused, so it can be given only when editing is already
  // on.
  if (Command == cmdEditMode && !EditMode) return false;
  return TObjectEditor::Valid(Command);
}

// Tries the sources in order: the record already loaded, the base class for NTFS objects, the
// volume's own record size, and last the signature and size in the record's header.
int32_t TMftRecordView::RecordSize(uint32_t Record) {
  if (RecordValid && Record == CurrentRecord()) return LoadedSize;
  if (Ref.Kind == okNtfsAttr) return TObjectEditor::RecordSize(Record);
  if (Ref.Kind == okSectors && Ref.Range.RangeNtfsFs != nullptr && Ref.Range.RangeNtfsFs->BytesPerMftRecord != 0)
    return int32_t(Ref.Range.RangeNtfsFs->BytesPerMftRecord);
  // Any other sectors: the record's own header tells, from its first unit only.
  const int32_t Unit = std::clamp(ObjectUnitSize(Ref, Record), 0, 4096);
  // The unit was limited to 4096 above to fit Head. A record past the end is not read at all and
  // gets the default size.
  if (Unit <= 0 || Record >= RecordCount()) return DefaultRecordSize;
  uint8_t Head[4096];
  uint32_t First = 0, End = 0;
  ReadObjectUnit(Ref, Record, Head, uint32_t(Unit), First, End);
  return PeekNtfsRecordSize(Head, Unit, DefaultRecordSize);
}

int32_t TMftRecordView::ReadRecord(uint32_t Record, uint8_t* Buffer, int32_t Bytes, uint32_t& First, uint32_t& End) {
  int32_t Error = TObjectEditor::ReadRecord(Record, Buffer, Bytes, First, End);
  // A whole record of a file was checked by the engine that read it.
  if (WholeRecordObject() || Bytes < 0x30) return Error;
  // On disk the last two bytes of each sector are replaced by the sequence number, so the fixups
  // must be applied before any attribute is read. A failure is reported only if the read itself
  // gave no error, so the first cause is kept.
  if (!CheckAndApplyFixups(0, Buffer, NtfsFileSignature, uint32_t(Bytes)) && Error == 0) Error = oeEndOfObject;
  const uint32_t Used = NtLoad32(Buffer + 0x18);
  // The end can only move down: 1A0h bytes used in a 1024-byte record bring End from 1024 to 416,
  // while a used size that is too large changes nothing.
  if (Used < uint32_t(Bytes) && Used < End) End = Used;
  return Error;
}

// Lines stand for attributes and details, not for evenly spaced bytes, so no offset is derived
// from a line here; CursorMoved sets Ref.ByteOffset to the attribute's start instead.
int32_t TMftRecordView::ItemOffset(uint32_t, int32_t) { return 0; }

int32_t TMftRecordView::ItemAtOffset(uint32_t, int32_t) { return 0; }

int32_t TMftRecordView::ItemCount(uint32_t Record) {
  // The header line, the lines of Layout and any open details: 5 + 1 + 12 = 18 with the standard
  // information open.
  if (RecordValid && Record == CurrentRecord()) return Layout.Count + 1 + (DetailLine >= 0 ? DetailCount : 0);
  const int32_t Bytes = RecordSize(Record);
  // A size that cannot be used, or a failed allocation below, still leaves one line, the header.
  if (Bytes <= 0 || Bytes > MaxRecordSize) return 1;
  // Another record is read into a block of its own, so the current record's buffer and Layout stay
  // as they are. Details are not counted for it, since they are open only in the current one.
  uint8_t* Copy = static_cast<uint8_t*>(AllocBlock(Bytes));
  if (Copy == nullptr) return 1;
  uint32_t First = 0, End = 0;
  ReadRecord(Record, Copy, Bytes, First, End);
  TMftLayout* L = new (std::nothrow) TMftLayout;
  int32_t Count = 1;
  if (L != nullptr) {
    WalkMftAttributes(Copy, Bytes, *L);
    Count = L->Count + 1;
    delete L;
  }
  FreeBlock(Copy);
  return Count;
}

// Rebuilds Layout for the new record and decides whether the open details may stay. The cursor
// fields are cleared at the end because they described the previous record; CursorMoved sets them
// again.
void TMftRecordView::RecordLoaded(uint8_t* Buffer) {
  Layout.Count = 0;
  if (Buffer == nullptr || !RecordValid) {
    DetailLine = -1;
    DetailKind = mdNone;
  } else {
    WalkMftAttributes(Buffer, LoadedSize, Layout);
    if (DetailLine == 0 && DetailKind == mdHeader) {
      // Header details stay open from record to record, but are counted anew because their number
      // depends on where the update sequence starts.
      DetailCount = MftDetailCount(Buffer, LoadedSize, mdHeader, 0);
    } else if (DetailLine == 1 && DetailKind == mdStandardInfo && Layout.Count > 0 && Layout.State[0] == alAttribute &&
               MftDetailKindOf(Buffer + Layout.Offset[0], uint32_t(LoadedSize) - Layout.Offset[0]) == mdStandardInfo) {
      // Paging through records keeps the times open while each record starts with them.
      DetailOffset = int32_t(Layout.Offset[0]);
      // Both the offset and the count are taken from the new record, as either may differ from the
      // last one's.
      DetailCount = MftDetailCount(Buffer, LoadedSize, mdStandardInfo, Layout.Offset[0]);
    } else {
      // Other details are closed: DetailOffset points into the previous record and may fall on a
      // different attribute in this one.
      DetailLine = -1;
      DetailKind = mdNone;
    }
  }
  if (DetailLine < 0) DetailCount = 0;
  CursorAttr = -1;
  OnAttribute = 0;
  CursorAttrKind = mdNone;
  OwnerNumber = HeaderNumber = -1;
}

int32_t TMftRecordView::AttrOfLine(int32_t Line, int32_t& Detail) {
  Detail = -1;
  if (DetailLine < 0 || Line <= DetailLine) return Line;
  if (Line <= DetailLine + DetailCount) {
    Detail = Line - DetailLine - 1;
    return DetailLine;
  }
  return Line - DetailCount;
}

void TMftRecordView::CursorMoved() {
  TObjectEditor::CursorMoved();
  // Everything is reset first, so the early returns below leave no values from the previous cursor
  // position.
  Ref.ByteOffset = 0;
  OnAttribute = 0;
  HasValue = 0;
  CursorAttr = -1;
  CursorAttrKind = mdNone;
  CursorInstance = 0xFFFF;
  RecordNumber = -1;
  if (WholeRecordObject()) {
    RecordNumber = Ref.Ntfs.File.RecordNumber;
  } else if (Ref.Kind == okNtfsAttr && Ref.Ntfs.File.RecordNumber == 0 && Ref.Ntfs.Attr != nullptr &&
             Ref.Ntfs.Attr->Type == 0x80 && Ref.Ntfs.Attr->NameLength == 0) {
    // Record 0 is $MFT and 80h its data, so a position in that unnamed stream is the record
    // number. For other sources the number stays -1.
    RecordNumber = int32_t(CurrentRecord());
  }
  // The fields read below reach 2Ch + 4 = 30h, so a shorter record is left with no owner and no
  // attribute.
  if (!RecordValid || RecordBuffer == nullptr || LoadedSize < 0x30) return;
  const uint8_t* R = RecordBuffer;
  // The record's own number is stored at 2Ch only when the update sequence starts at 30h or later.
  HeaderNumber = NtLoad16(R + 4) >= 0x30 ? int32_t(NtLoad32(R + 0x2C)) : -1;
  const int32_t Base = int32_t(NtLoad32(R + 0x20));
  // A base reference other than 0 marks an extension record, whose owner is that base. Otherwise
  // the record owns itself, by the number in its header or, without one, by its position.
  OwnerNumber = Base != 0 ? Base : HeaderNumber != -1 ? HeaderNumber : RecordNumber;
  if (CursorLine == 0) {
    CursorAttr = 0;
    CursorAttrKind = mdHeader;
    return;
  }
  int32_t Detail = -1;
  const int32_t A = AttrOfLine(CursorLine, Detail);
  CursorAttr = A;
  // The end marker and an invalid attribute have no header that can be read, so they keep kind
  // mdNone and OnAttribute 0.
  if (A < 1 || A > Layout.Count || Layout.State[A - 1] != alAttribute) return;
  const uint32_t Offset = Layout.Offset[A - 1];
  const uint8_t* Attr = R + Offset;
  const uint32_t Length = NtLoad32(Attr + 4);
  Ref.ByteOffset = Offset;
  OnAttribute = 1;
  // The instance number tells apart attributes of the same type in one record; OpenItem finds the
  // attribute by it.
  CursorInstance = uint16_t(NtLoad16(Attr + 0x0E));
  CursorAttrKind = MftDetailKindOf(Attr, Length);
  // A non-resident attribute always counts as having a value; a resident one only if its length is
  // not 0.
  HasValue = Attr[8] != 0 || NtLoad32(Attr + 0x10) != 0;
}

void TMftRecordView::ToggleDetails() {
  if (!RecordValid || RecordBuffer == nullptr) return;
  // CursorAttr is the opened line for its details too, so Space on any of them closes the block
  // and brings the cursor back to that line.
  if (DetailLine >= 0 && CursorAttr == DetailLine) {
    // Kept because DetailLine is cleared before the cursor is placed; SetPosition must already see
    // the shorter line count.
    const int32_t Line = DetailLine;
    DetailLine = -1;
    DetailKind = mdNone;
    DetailCount = 0;
    SetPosition(CurrentRecord(), Line, 0, true);
    Redraw();
    return;
  }
  if (CursorAttrKind == mdNone || CursorAttr < 0) return;
  // The counts come from a copy: the record as the view holds it, changes included.
  uint8_t* Copy = static_cast<uint8_t*>(AllocBlock(LoadedSize));
  if (Copy == nullptr) return;
  CopyBytes(CurrentRecord(), 0, uint32_t(LoadedSize), true, Copy);
  int32_t Count = 0;
  uint32_t Offset = 0;
  if (CursorAttrKind == mdHeader) {
    Count = MftDetailCount(Copy, LoadedSize, mdHeader, 0);
  } else if (HasValue && CursorAttr >= 1 && CursorAttr <= Layout.Count) {
    Offset = Layout.Offset[CursorAttr - 1];
    Count = MftDetailCount(Copy, LoadedSize, CursorAttrKind, Offset);
  }
  FreeBlock(Copy);
  // With nothing to show, the details already open elsewhere are left as they were.
  if (Count <= 0) return;
  const int32_t Line = CursorAttr;
  DetailLine = Line;
  DetailKind = CursorAttrKind;
  DetailOffset = int32_t(Offset);
  DetailCount = Count;
  SetPosition(CurrentRecord(), Line, 0, true);
  Redraw();
}

void TMftRecordView::HandleEvent(TEventRecord& Event) {
  TObjectEditor::HandleEvent(Event);
  if (Event.Kind == ekKeyDown && Event.Key.ScanCode == scSpace && (Event.Key.ShiftState & (ksCtrl | ksAlt)) == 0) {
    // Space with Ctrl or Alt held is left alone.
    ToggleDetails();
    MarkHandled(Event);
  }
}

void TMftRecordView::Relayout() {
  // The character column of a dump depends on the current encoding, so it has to be drawn again
  // when that changes.
  if (DetailKind == mdHexDump || DetailKind == mdVolumeInfo) Redraw();
}

void TMftRecordView::GetTitle(char* Text, int32_t Room) {
  if (Text == nullptr || Room < 0) return;
  std::snprintf(Text, size_t(Room) + 1, "%s", Msg(MsgTitle));
}

// Follows the conditions of OpenItem, so a change to where Enter leads from a line needs the same
// change here.
uint16_t TMftRecordView::GetHintContext() {
  uint16_t Context = hcMftBack;
  const bool Ntfs = Ref.Kind == okNtfsAttr || (Ref.Kind == okSectors && Ref.Range.RangeNtfsFs != nullptr);
  if (CursorLine == 0) return uint16_t(Context | (RecordNumber >= 0 && Ntfs ? hcMftGotoDirEntry : hcMftLinkToMft));
  int32_t Detail = -1;
  AttrOfLine(CursorLine, Detail);
  if (Detail >= 0) {
    const bool Folder = DetailKind == mdFileName && Detail == FileNameDetailFolder;
    return uint16_t(Context | (Folder ? hcMftOpenFolder : hcMftDetails));
  }
  if (!OnAttribute || !HasValue) return uint16_t(Context | hcMftNothing);
  return uint16_t(Context | (Ntfs ? hcMftOpenAttribute : hcMftDetails));
}

void TMftRecordView::OpenItem(TEventRecord&) {
  if (SourceRef == nullptr || !RecordValid) return;
  TNtfsFs* Fs = Ref.Kind == okNtfsAttr ? Ref.Ntfs.NtfsFs : Ref.Kind == okSectors ? Ref.Range.RangeNtfsFs : nullptr;
  // Every way out leads through the volume, so sectors with no volume behind them open nothing.
  if (Fs == nullptr) return;
  int32_t Detail = -1;
  const int32_t A = AttrOfLine(CursorLine, Detail);
  bool Opened = false;
  if (Detail == FileNameDetailFolder && DetailKind == mdFileName && RecordNumber >= 0) {
    // The folder that holds this name, on its entry.
    const uint8_t* Attr = RecordBuffer + DetailOffset;
    const uint8_t* Value = Attr + NtLoad16(Attr + 0x14);
    const uint32_t Units = Value[0x40];
    // The name must lie wholly in the loaded record before it is copied.
    if (Value + 0x42 + 2 * Units <= RecordBuffer + LoadedSize) {
      // The length comes from a single byte, so 255 units are enough for any name.
      uint16_t Name[255];
      for (uint32_t i = 0; i < Units; ++i) Name[i] = uint16_t(NtLoad16(Value + 0x42 + 2 * i));
      // The old contents of the shared reference are released just before it is filled again. If
      // the open then fails, no command is posted.
      FreeObjectRef(*SourceRef);
      Opened = OpenNtfsFolderAt(*Fs, int32_t(NtLoad32(Value)), RecordNumber, Name, Units, *SourceRef);
    }
  } else if (Detail < 0 && A >= 1 && OnAttribute && RecordNumber >= 0) {
    // The attribute under the cursor by its instance: a record may hold several of a type.
    FreeObjectRef(*SourceRef);
    TNtfsFile File{};
    // File is freed here only when one of the two calls fails; on success the method posts its own
    // command and returns before that.
    if (OpenNtfsFile(File, *Fs, RecordNumber) == 0 &&
        OpenNtfsAttrByInstance(File, -1, RecordNumber, CursorInstance, true, *SourceRef)) {
      PostEvent(ekCommand, cmdOpenPendingAttr, uintptr_t(SourceRef));
      return;
    }
    FreeNtfsFile(File);
  } else if (A == 0 && OwnerNumber >= 0) {
    FreeObjectRef(*SourceRef);
    // A base record of the volume: the folder that holds it, on its entry.
    const int32_t Parent = OwnerNumber == RecordNumber ? ParentOfRecord() : -1;
    if (Parent >= 0) Opened = OpenNtfsParentAt(*Fs, Parent, RecordNumber, *SourceRef);
    // An extension record leads to its base record.
    if (!Opened) Opened = OpenMftRecord(Fs, Ref.Disk, OwnerNumber, -1, *SourceRef);
  }
  // The command is posted rather than run here, and carries SourceRef as its argument.
  if (Opened) PostEvent(ekCommand, cmdOpenPendingMode2, uintptr_t(SourceRef));
}

// Gives -1 when the record has no usable $FILE_NAME, for example in an extension record without
// one; OpenItem then opens the record by its number.
int32_t TMftRecordView::ParentOfRecord() {
  // The parent of the record's first $FILE_NAME that is not only a short name; else of any.
  int32_t Any = -1;
  for (int32_t a = 0; a < Layout.Count; ++a) {
    if (Layout.State[a] != alAttribute) continue;
    const uint8_t* Attr = RecordBuffer + Layout.Offset[a];
    // Only a resident value with the whole 42h-byte fixed part qualifies, as the name type is read
    // at 41h.
    if (NtLoad32(Attr) != 0x30 || Attr[8] != 0 || NtLoad32(Attr + 0x10) < 0x42) continue;
    const uint8_t* Value = Attr + NtLoad16(Attr + 0x14);
    // Clearing the top bit keeps the number from being negative, so it cannot be mistaken for -1.
    const int32_t Parent = int32_t(NtLoad32(Value) & 0x7FFFFFFF);
    // Type 2 is a name that is only the short one. Its parent is remembered and returned only if
    // no other name follows.
    if (Value[0x41] != 2) return Parent;
    if (Any < 0) Any = Parent;
  }
  return Any;
}

// Writes the text of one line from the given layout, which belongs to R and not necessarily to the
// current record. Text stays empty for a line past the layout or a record too short for its
// header.
void TMftRecordView::DrawRecordLine(const uint8_t* R, int32_t Bytes, const TMftLayout& L, int32_t Line,
                                    uint32_t RecordNo, char* Text, int32_t Room) {
  Text[0] = 0;
  const bool IsCurrent = RecordNo == CurrentRecord();
  int32_t Detail = -1;
  // Details are open only in the current record, so in others the line number is used directly.
  const int32_t A = IsCurrent ? AttrOfLine(Line, Detail) : Line;
  if (Detail >= 0) {
    FormatMftDetail(R, Bytes, DetailKind, uint32_t(DetailOffset), Detail, Text, Room);
    return;
  }
  if (A == 0) {
    if (Bytes < 0x30) return;
    const uint32_t Usa = NtLoad16(R + 6);
    TFormatArgs Args;
    Args.AddLong(uint32_t(IsCurrent ? RecordNumber : -1));
    // The count at 06h includes the sequence number itself: 3 means two protected sectors. A count
    // of 0 is shown as 0, not wrapped round.
    Args.AddLong(Usa > 0 ? Usa - 1 : 0);
    Args.AddLong(uint32_t(NtLoad16(R + 4) >= 0x30 ? int32_t(NtLoad32(R + 0x2C)) : -1));
    Args.AddLong(NtLoad16(R + 0x10));
    FormatText(Text, Msg(MsgHeaderLine), Args, Room - 1);
    return;
  }
  if (A > L.Count) return;
  if (L.State[A - 1] == alEnd) {
    std::snprintf(Text, size_t(Room), "%s", Msg(MsgEndOfAttributes));
    return;
  }
  if (L.State[A - 1] == alInvalid) {
    std::snprintf(Text, size_t(Room), "%s", Msg(MsgInvalidAttribute));
    return;
  }
  const uint32_t Offset = L.Offset[A - 1];
  const uint8_t* Attr = R + Offset;
  const uint32_t Length = NtLoad32(Attr + 4);
  const uint32_t Type = NtLoad32(Attr);
  char Line0[NtfsLineTextSize];
  std::memset(Line0, ' ', sizeof Line0);
  int32_t n = std::snprintf(Line0, sizeof Line0, "[%5u] 0x%x", unsigned(NtLoad16(Attr + 0x0E)), unsigned(Type));
  // Replaces the terminator left by snprintf, so the parts placed further right remain in the same
  // string.
  Line0[n] = ' ';
  // The type name right-aligned from column 12, the attribute's name over its leading blanks.
  char Part[64];
  std::snprintf(Part, sizeof Part, "%24s: ", NtfsAttrTypeName(Type));
  // Copied without its terminator. A type name of up to 24 characters and the colon fill columns
  // 12 to 37, and the value starts at 38.
  std::memcpy(Line0 + 12, Part, std::strlen(Part));
  if (Attr[9] != 0) {
    char Name[80];
    NtfsNameText(Attr + NtLoad16(Attr + 0x0A), Attr[9], Name, 79);
    const size_t Room24 = std::min<size_t>(std::strlen(Name), 80);
    std::memcpy(Line0 + 12, Name, Room24);
  }
  char Value[NtfsLineTextSize] = {};
  if (Attr[8] != 0) {
    TFormatArgs Args;
    Args.AddQWord(uint64_t(NtLoad64(Attr + 0x30)));
    Args.AddQWord(uint64_t(NtLoad64(Attr + 0x28)));
    // The returned end of the text is where the compressed size is added, and the room passed
    // there is reduced by what is already written.
    char* End = FormatText(Value, Msg(MsgNonResidentSize), Args, int32_t(sizeof Value) - 1);
    if (NtLoad16(Attr + 0x22) != 0 && Length >= 0x48) {
      TFormatArgs More;
      More.AddQWord(uint64_t(NtLoad64(Attr + 0x40)));
      FormatText(End, Msg(MsgCompressedSize), More, int32_t(sizeof Value - 1 - (End - Value)));
    }
  } else {
    const uint32_t ValueLength = NtLoad32(Attr + 0x10);
    const uint8_t* V = Attr + NtLoad16(Attr + 0x14);
    if (Type == 0x10 && ValueLength >= 0x10) {
      // Offset 8 of the standard information is the time of last modification.
      FormatNtfsTime(uint64_t(NtLoad64(V + 8)), Value, int32_t(sizeof Value));
    } else if (Type == 0x30 && ValueLength >= 0x42) {
      char Name[80];
      // The length byte is limited by the units that fit in the value: a value of 4Ch bytes holds
      // at most 5.
      NtfsNameText(V + 0x42, std::min<uint32_t>(V[0x40], (ValueLength - 0x42) / 2), Name, 79);
      std::snprintf(Value, sizeof Value, "\"%s\"", Name);
    } else {
      TFormatArgs Args;
      Args.AddLong(ValueLength);
      FormatText(Value, Msg(MsgResidentSize), Args, int32_t(sizeof Value) - 1);
    }
  }
  std::memcpy(Line0 + 38, Value, std::min<size_t>(std::strlen(Value), sizeof Line0 - 39));
  // The copy above stops one byte short of the end of Line0, which leaves room for this terminator
  // even when the value is cut.
  Line0[std::min<size_t>(38 + std::strlen(Value), sizeof Line0 - 1)] = 0;
  std::snprintf(Text, size_t(Room), "%s", Line0);
}

void TMftRecordView::DrawLine(uint32_t Record, int32_t Line, uint16_t Attr, const TRecordDrawInfo& Info, TCell* Row,
                              int32_t Width) {
  if (Info.Shown == nullptr || Info.Size <= 0) return;
  uint8_t A = uint8_t(Attr);
  // Records reported as not in use get another foreground. After a read error the question is not
  // asked and the normal colour stays.
  if (Info.ReadError == 0 && !IndexBlockInUse(Ref, Record)) A = WithForeground(A, 0x07);
  // The whole row is filled before the text, so a short or empty line leaves nothing of what was
  // there before.
  FillCells(Row, ' ', A, Width);
  char Text[NtfsLineTextSize];
  if (Record == CurrentRecord() && RecordValid) {
    // The current record's layout is ready; for any other record it is built from the bytes shown,
    // once for each line drawn.
    DrawRecordLine(Info.Shown, Info.Size, Layout, Line, Record, Text, int32_t(sizeof Text));
  } else {
    TMftLayout* L = new (std::nothrow) TMftLayout;
    // Without memory for the layout the row stays blank.
    if (L == nullptr) return;
    WalkMftAttributes(Info.Shown, Info.Size, *L);
    DrawRecordLine(Info.Shown, Info.Size, *L, Line, Record, Text, int32_t(sizeof Text));
    delete L;
  }
  PutAt(Row, Width, 0, Text, A);
}
