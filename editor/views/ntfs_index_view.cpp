// The NTFS index view: nodes and their entries, the summary lines, and the ways Enter,
// Ctrl+Enter and recovery lead from an entry.
#include "editor/views/ntfs_index_view.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "editor/editor_commands.h"
#include "editor/editor_draw.h"
#include "editor/object_open.h"
#include "editor/views/mft_record_view.h"
#include "editor/views/ntfs_view_text.h"
#include "fs/ntfs/ntfs_bytes.h"
#include "fs/ntfs/ntfs_record.h"
#include "platform/input/keys.h"
#include "platform/memblock.h"
#include "platform/text/format.h"
#include "platform/text/messages.h"

namespace {

constexpr int32_t MsgIndexHeader = 435;
constexpr int32_t MsgBlockSummary = 447;
constexpr int32_t MsgBlockFolder = 448;
constexpr int32_t MsgIndexTitle = 449;
constexpr int32_t DefaultIndexRecordSize = 4096;
// Entries as short as 10h bytes would fill 65536 bytes with 4096 of them. Callers allocate an
// offset array of this size on the heap for each walk.
constexpr int32_t MaxEntries = 4096;

// Clips the text at the right end of the row; a column outside the row draws nothing.
void PutAt(TCell* Row, int32_t Width, int32_t Column, const char* Text, uint8_t Attr) {
  if (Column < 0 || Column >= Width) return;
  PutTextCells(Row + Column, Text, std::min<int32_t>(Width - Column, int32_t(std::strlen(Text))), Attr);
}

// A record's bytes for the length of one call: the view's buffer for the current record, else
// a copy read for it.
struct TRecordBytes {
  const uint8_t* Data = nullptr;
  int32_t Size = 0;
  uint8_t* Owned = nullptr;
  // Data stays null when the size is out of range or memory runs out, so callers test it first.
  // For the current record Data points into the view's own buffer and must not be kept past a
  // reload.
  TRecordBytes(TObjectEditor& View, uint32_t Record) {
    if (View.RecordValid && Record == View.CurrentRecord()) {
      Data = View.RecordBuffer;
      Size = View.LoadedSize;
      return;
    }
    const int32_t Bytes = View.RecordSize(Record);
    if (Bytes <= 0 || Bytes > MaxRecordSize) return;
    Owned = static_cast<uint8_t*>(AllocBlock(Bytes));
    if (Owned == nullptr) return;
    uint32_t First = 0, End = 0;
    // The error is dropped on purpose of counting: a damaged node is still walked with whatever
    // bytes arrived, and the walk checks its own bounds.
    View.ReadRecord(Record, Owned, Bytes, First, End);
    Data = Owned;
    Size = Bytes;
  }
  ~TRecordBytes() { FreeBlock(Owned); }
  TRecordBytes(const TRecordBytes&) = delete;
  TRecordBytes& operator=(const TRecordBytes&) = delete;
};

}  // namespace

// Returns the offset of the node's first entry, or -1 when there is no room for one. An INDX block
// has its node header at 18h; in a root unit the node lies inside the resident $I30 root of a FILE
// record and has to be found through the attribute walk.
int32_t IndexNodeEntries(const uint8_t* Record, int32_t Bytes, bool RootUnit) {
  if (Record == nullptr || Bytes < 0x28) return -1;
  uint32_t Node = 0x18;
  if (RootUnit) {
    TMftLayout* L = new (std::nothrow) TMftLayout;
    if (L == nullptr) return -1;
    WalkMftAttributes(Record, Bytes, *L);
    Node = 0;
    for (int32_t i = 0; i < L->Count && Node == 0; ++i) {
      const uint8_t* A = Record + L->Offset[i];
      if (L->State[i] != alAttribute || A[8] != 0 || !IsIndexRootI30(A)) continue;
      const uint32_t Value = L->Offset[i] + NtLoad16(A + 0x14);
      // The value needs 20h bytes: 10h of root header, then the 10h node header. An attribute at
      // 98h with its value offset 20h has the value at B8h and the node at C8h.
      if (NtLoad32(A + 0x10) >= 0x20 && uint64_t(Value) + 0x20 <= uint64_t(Bytes)) Node = Value + 0x10;
    }
    delete L;
    if (Node == 0) return -1;
  }
  // The first dword of the node header counts from that header: 28h in an INDX block gives 18h +
  // 28h = 40h. The sum is 64-bit so that a damaged offset cannot wrap round to a small one.
  const uint64_t First = uint64_t(Node) + NtLoad32(Record + Node);
  return First + 0x10 <= uint64_t(Bytes) ? int32_t(First) : -1;
}

// Stores the offset of each entry, the end entry included, and returns their number. Just the
// 10h-byte entry header is known to lie inside Bytes; an entry's length may still run past the
// end, so whoever reads further must check it.
int32_t WalkIndexEntries(const uint8_t* Record, int32_t Bytes, int32_t First, int32_t* Offsets, int32_t Max) {
  int32_t Count = 0;
  if (First < 0) return 0;
  uint64_t At = uint64_t(First);
  while (Count < Max && At + 0x10 <= uint64_t(Bytes)) {
    Offsets[Count++] = int32_t(At);
    const uint32_t Length = NtLoad16(Record + At + 8);
    // A length of 0 would keep the walk on the same entry until Max was reached.
    if ((NtLoad16(Record + At + 0x0C) & IndexEntryFlagLast) != 0 || Length == 0) break;
    At += Length;
  }
  return Count;
}

// --- TNtfsIndexView ---

bool TNtfsIndexView::Init(const TCellRect& Bounds, TObjectRef* Source) {
  if (!TObjectEditor::Init(Bounds, Source, 1, MsgIndexHeader)) return false;
  Ref.ViewKind = vkNtfsIndex;
  SingleRecord = 1;
  JoinRecords = 1;
  return true;
}

bool TNtfsIndexView::Valid(uint32_t Command) {
  // The command is refused while edit mode is off; once it is on, the base class decides.
  if (Command == cmdEditMode && !EditMode) return false;
  return TObjectEditor::Valid(Command);
}

// Record 0 of a folder index opened as an attribute is the FILE record with the index root, not an
// INDX block. It therefore takes another way to its entries and skips the INDX update sequence.
bool TNtfsIndexView::IsRootUnit(uint32_t Record) const {
  return Record == 0 && Ref.Kind == okNtfsAttr && Ref.Ntfs.IsFolderIndex != 0 && Ref.Ntfs.RawSectors == 0;
}

int32_t TNtfsIndexView::FolderNumber() const { return Ref.Kind == okNtfsAttr ? Ref.Ntfs.File.RecordNumber : -1; }

TNtfsFs* TNtfsIndexView::Fs() const {
  return Ref.Kind == okNtfsAttr ? Ref.Ntfs.NtfsFs : Ref.Kind == okSectors ? Ref.Range.RangeNtfsFs : nullptr;
}

// The loaded record answers with its loaded size. Attribute objects leave the size to the base
// class; for raw sectors it is read from the block's own header, for example FE8h at 20h plus 18h
// gives 1000h, or 4096 bytes.
int32_t TNtfsIndexView::RecordSize(uint32_t Record) {
  if (RecordValid && Record == CurrentRecord()) return LoadedSize;
  if (Ref.Kind == okNtfsAttr && Ref.Ntfs.RawSectors == 0) return TObjectEditor::RecordSize(Record);
  const int32_t Unit = std::clamp(ObjectUnitSize(Ref, Record), 0, 4096);
  if (Unit <= 0 || Record >= RecordCount()) return DefaultIndexRecordSize;
  uint8_t Head[4096];
  uint32_t First = 0, End = 0;
  // The base class is called by name to get the raw bytes: this class's override would apply the
  // update sequence as if these first bytes were the whole block.
  TObjectEditor::ReadRecord(Record, Head, Unit, First, End);
  return PeekNtfsRecordSize(Head, Unit, DefaultIndexRecordSize);
}

int32_t TNtfsIndexView::ReadRecord(uint32_t Record, uint8_t* Buffer, int32_t Bytes, uint32_t& First, uint32_t& End) {
  int32_t Error = TObjectEditor::ReadRecord(Record, Buffer, Bytes, First, End);
  if (IsRootUnit(Record) || Bytes < 0x28) return Error;
  // A failed update sequence check is reported, but an error from the read itself takes
  // precedence.
  if (!CheckAndApplyFixups(0, Buffer, NtfsIndxSignature, uint32_t(Bytes)) && Error == 0) Error = oeEndOfObject;
  // The used size at 1Ch counts from the node header at 18h, so 200h there ends the data at 218h.
  // End is lowered to that and not raised.
  const uint64_t InUse = uint64_t(NtLoad32(Buffer + 0x1C)) + 0x18;
  if (InUse < uint64_t(Bytes) && InUse < End) End = uint32_t(InUse);
  return Error;
}

int32_t TNtfsIndexView::EntriesOf(uint32_t Record, const uint8_t* Buffer, int32_t Bytes, int32_t* Offsets,
                                  int32_t Max) {
  return WalkIndexEntries(Buffer, Bytes, IndexNodeEntries(Buffer, Bytes, IsRootUnit(Record)), Offsets, Max);
}

int32_t TNtfsIndexView::ItemCount(uint32_t Record) {
  TRecordBytes R(*this, Record);
  if (R.Data == nullptr) return 1;
  int32_t* Offsets = new (std::nothrow) int32_t[MaxEntries];
  if (Offsets == nullptr) return 1;
  const int32_t n = EntriesOf(Record, R.Data, R.Size, Offsets, MaxEntries);
  delete[] Offsets;
  return n + 1;
}

int32_t TNtfsIndexView::ItemOffset(uint32_t Record, int32_t Item) {
  if (Item <= 0) return 0;
  TRecordBytes R(*this, Record);
  if (R.Data == nullptr) return 0;
  int32_t* Offsets = new (std::nothrow) int32_t[MaxEntries];
  if (Offsets == nullptr) return 0;
  const int32_t n = EntriesOf(Record, R.Data, R.Size, Offsets, MaxEntries);
  const int32_t At = Item - 1 < n ? Offsets[Item - 1] : 0;
  delete[] Offsets;
  return At;
}

int32_t TNtfsIndexView::ItemAtOffset(uint32_t, int32_t) { return 0; }

void TNtfsIndexView::CursorMoved() {
  TObjectEditor::CursorMoved();
  // Cleared before anything can return, so that Enter or recovery cannot act on the copy of an
  // entry the cursor has left.
  EntryValid = 0;
  LineRecord = FolderNumber();
  if (CursorLine == 0 || !RecordValid) return;
  LineRecord = -1;
  const int32_t At = ItemOffset(CurrentRecord(), CursorLine);
  Ref.ByteOffset = uint32_t(At);
  if (At <= 0 || At + 0x10 > LoadedSize) return;
  const uint8_t* Entry = RecordBuffer + At;
  const uint32_t Length = NtLoad16(Entry + 8);
  // The end entry names no file, and an entry that is too short or runs past the loaded bytes is
  // not offered for opening either.
  if ((NtLoad16(Entry + 0x0C) & IndexEntryFlagLast) != 0 || Length < IndexEntryMin ||
      uint64_t(At) + Length > uint64_t(LoadedSize))
    return;
  // A longer entry is cut: the file reference and the key's start are what opening needs.
  std::memset(EntryCopy, 0, sizeof EntryCopy);
  // The copy was zeroed first so that a short entry leaves no bytes of the previous one behind,
  // such as the flags GetHintContext reads at 48h.
  std::memcpy(EntryCopy, Entry, std::min<size_t>(Length, sizeof EntryCopy));
  // The low 32 bits of the file reference; its sequence number is in the top 16 bits of the eight
  // bytes.
  LineRecord = int32_t(NtLoad32(Entry));
  EntryValid = 1;
}

// LineRecord can hold the folder's own number when no record is loaded, so the command handler
// tests EntryValid as well.
bool TNtfsIndexView::CanRecover() { return LineRecord >= 0 && CursorLine > 0 && Ref.Kind == okNtfsAttr; }

// Builds the target in *SourceRef and posts its address for the open command. The early returns
// come before FreeObjectRef, so an Enter that has nothing to follow leaves the old reference in
// place.
void TNtfsIndexView::OpenItem(TEventRecord&) {
  if (SourceRef == nullptr) return;
  bool Opened = false;
  if (CursorLine == 0) {
    TNtfsFs* Volume_ = Fs();
    if (FolderNumber() < 0 || Volume_ == nullptr || Ref.Kind != okNtfsAttr) return;
    FreeObjectRef(*SourceRef);
    // From the root the way leads up to the parent folder; if that fails, or in another block, the
    // folder's own MFT record is opened.
    if (IsRootUnit(CurrentRecord()) && Ref.Ntfs.ParentRecord >= 0)
      Opened = OpenNtfsParentAt(*Volume_, Ref.Ntfs.ParentRecord, FolderNumber(), *SourceRef);
    if (!Opened) Opened = OpenMftRecord(Volume_, Ref.Disk, FolderNumber(), -1, *SourceRef);
  } else {
    if (!EntryValid) return;
    FreeObjectRef(*SourceRef);
    // OpenNtfsIndexEntry works on the reference it is given, so that starts as a copy of this
    // folder. A partly built one is freed on failure.
    Opened = CopyObjectRef(*SourceRef, Ref) && OpenNtfsIndexEntry(EntryCopy, *SourceRef);
    if (!Opened) FreeObjectRef(*SourceRef);
  }
  if (Opened) PostEvent(ekCommand, cmdOpenPendingMode2, uintptr_t(SourceRef));
}

void TNtfsIndexView::HandleEvent(TEventRecord& Event) {
  TObjectEditor::HandleEvent(Event);
  if (Event.Kind == ekKeyDown && Event.KeyCode() == kcCtrlEnter) {
    // The entry's file as its MFT record, not its data.
    const int32_t Record = CursorLine == 0 ? FolderNumber() : EntryValid ? LineRecord : -1;
    if (Record >= 0 && SourceRef != nullptr && Fs() != nullptr) {
      FreeObjectRef(*SourceRef);
      if (OpenMftRecord(Fs(), Ref.Disk, Record, -1, *SourceRef))
        PostEvent(ekCommand, cmdOpenPendingMode2, uintptr_t(SourceRef));
    }
    // The key counts as handled even when the line named no record to open.
    MarkHandled(Event);
  } else if (Event.Kind == ekCommand && Event.Message.Command == cmdRecover) {
    if (CanRecover() && EntryValid && SourceRef != nullptr) {
      FreeObjectRef(*SourceRef);
      if (CopyObjectRef(*SourceRef, Ref) && OpenNtfsIndexEntry(EntryCopy, *SourceRef))
        PostEvent(ekCommand, cmdRecoverObject, uintptr_t(SourceRef));
      else FreeObjectRef(*SourceRef);
    }
    MarkHandled(Event);
  }
}

uint16_t TNtfsIndexView::GetHintContext() {
  if (CursorLine == 0) {
    if (Ref.Kind == okNtfsAttr && FolderNumber() < 0) return hcIndexGotoRecord;
    if (CurrentRecord() == 0 && FolderNumber() >= 0) return hcIndexUpperFolder;
    return hcIndexBack;
  }
  if (FolderNumber() < 0) return hcIndexBack;
  if (!EntryValid) return 0;
  // The key starts at 10h in the entry and the $FILE_NAME flags are 38h into it, hence 48h; the
  // bit tested marks a folder.
  if ((NtLoad32(EntryCopy + 0x48) & 0x10000000) != 0) return hcIndexOpenFolder;
  return Ref.Kind == okNtfsAttr ? hcIndexFileAndRecovery : hcIndexOpenFile;
}

void TNtfsIndexView::GetTitle(char* Text, int32_t Room) {
  if (Text == nullptr || Room < 0) return;
  // Room leaves out the terminator, so Text must hold Room + 1 bytes.
  std::snprintf(Text, size_t(Room) + 1, "%s", Msg(MsgIndexTitle));
}

void TNtfsIndexView::DrawLine(uint32_t Record, int32_t Line, uint16_t Attr, const TRecordDrawInfo& Info, TCell* Row,
                              int32_t Width) {
  if (Info.Shown == nullptr || Info.Size <= 0) return;
  uint8_t A = uint8_t(Attr);
  // Blocks the folder's bitmap calls free are dimmed; their entries may be of deleted files.
  if (Info.ReadError == 0 && !IndexBlockInUse(Ref, Record)) A = WithForeground(A, 0x07);
  // The cursor line has a background of its own in this view, over whatever foreground.
  if (Record == CurrentRecord() && Line == CursorLine && HasState(vsFocused))
    A = uint8_t((A & 0x0F) | (GetColors()[ecIndexCursorLine] & 0xF0));
  FillCells(Row, ' ', A, Width);
  char Text[NtfsLineTextSize] = {};
  int32_t* Offsets = new (std::nothrow) int32_t[MaxEntries];
  if (Offsets == nullptr) return;
  // The entries are walked again for each line drawn, from the bytes in Info, which need not be
  // those of the current record.
  const int32_t n = EntriesOf(Record, Info.Shown, Info.Size, Offsets, MaxEntries);
  if (Line == 0 && IsRootUnit(Record)) {
    if (FolderNumber() >= 0) std::snprintf(Text, sizeof Text, "%7d ..", FolderNumber());
    else std::snprintf(Text, sizeof Text, "     -  ..");
  } else if (Line == 0) {
    // The update sequence count includes the sequence number itself: 9 means 8 protected sectors.
    const uint32_t Usa = Info.Size >= 8 ? NtLoad16(Info.Shown + 6) : 0;
    TFormatArgs Args;
    Args.AddLong(Usa >= 2 ? Usa - 1 : 0);
    Args.AddLong(Info.Size >= 0x18 ? NtLoad32(Info.Shown + 0x10) : 0);
    char* End = FormatText(Text, Msg(MsgBlockSummary), Args, int32_t(sizeof Text) - 1);
    // Each key begins with the reference of the parent folder, so the first entry tells which
    // folder the block belongs to. The end entry has no key to read it from.
    if (n > 0 && uint64_t(Offsets[0]) + 0x18 <= uint64_t(Info.Size) &&
        (NtLoad16(Info.Shown + Offsets[0] + 0x0C) & IndexEntryFlagLast) == 0) {
      TFormatArgs Parent;
      Parent.AddLong(NtLoad32(Info.Shown + Offsets[0] + 0x10));
      Parent.AddLong(NtLoad16(Info.Shown + Offsets[0] + 0x16));
      FormatText(End, Msg(MsgBlockFolder), Parent, int32_t(sizeof Text - 1 - (End - Text)));
    }
  } else if (Line - 1 < n) {
    const int32_t At = Offsets[Line - 1];
    // The walk did not check the entry's length, so the formatter gets the bytes left in the
    // record as its limit.
    FormatIndexEntryLine(Info.Shown + At, uint32_t(Info.Size - At), Text, int32_t(sizeof Text));
  }
  delete[] Offsets;
  PutAt(Row, Width, 0, Text, A);
}

// --- TAttrListView ---

bool TAttrListView::Init(const TCellRect& Bounds, TObjectRef* Source) {
  if (!TObjectEditor::Init(Bounds, Source, 0, -1)) return false;
  Ref.ViewKind = vkAttrList;
  SingleRecord = 1;
  JoinRecords = 1;
  return true;
}

bool TAttrListView::Valid(uint32_t Command) {
  if (Command == cmdEditMode && !EditMode) return false;
  return TObjectEditor::Valid(Command);
}

bool TAttrListView::IsAttrObject() const {
  return Ref.Kind == okNtfsAttr && Ref.Ntfs.Attr != nullptr && Ref.Ntfs.RawSectors == 0;
}

// An attribute opened as such is shown as a single record.
uint32_t TAttrListView::RecordCount() { return IsAttrObject() ? 1 : TObjectEditor::RecordCount(); }

int32_t TAttrListView::RecordSize(uint32_t Record) {
  if (RecordValid && Record == CurrentRecord()) return LoadedSize;
  // Clamped in 64 bits before narrowing; of a list longer than MaxRecordSize the front part is
  // shown.
  if (IsAttrObject()) return int32_t(std::clamp<int64_t>(Ref.Ntfs.Attr->DataSize, 0, MaxRecordSize));
  return TObjectEditor::RecordSize(Record);
}

// The buffer can be longer than the list: with 4096 bytes loaded and a DataSize of 200, entries
// are looked for in the first 200.
uint32_t TAttrListView::ListBytes(int32_t Loaded) const {
  int64_t n = Loaded;
  if (Ref.Kind == okNtfsAttr && Ref.Ntfs.Attr != nullptr) n = std::min<int64_t>(n, Ref.Ntfs.Attr->DataSize);
  return uint32_t(std::max<int64_t>(n, 0));
}

int32_t TAttrListView::ItemCount(uint32_t Record) {
  TRecordBytes R(*this, Record);
  // At least one line, even for an empty list; DrawLine finds no entry for it and leaves it blank.
  return std::max(CountAttrListEntries(R.Data, ListBytes(R.Size)), 1);
}

int32_t TAttrListView::ItemOffset(uint32_t, int32_t) { return 0; }

int32_t TAttrListView::ItemAtOffset(uint32_t, int32_t) { return 0; }

void TAttrListView::CursorMoved() {
  TObjectEditor::CursorMoved();
  Ref.ByteOffset = 0;
  // OpenItem does nothing while this is -1; ListInstance has a meaning just when ListRecord is not
  // negative.
  ListRecord = -1;
  if (!RecordValid) return;
  const uint8_t* Entry = FindAttrListEntry(RecordBuffer, ListBytes(LoadedSize), CursorLine);
  if (Entry == nullptr) return;
  Ref.ByteOffset = uint32_t(Entry - RecordBuffer);
  // The entry names the record that holds the attribute at 10h and the attribute's instance number
  // at 18h, which together identify it within the file.
  ListRecord = int32_t(NtLoad32(Entry + 0x10));
  ListInstance = uint16_t(NtLoad16(Entry + 0x18));
}

void TAttrListView::OpenItem(TEventRecord&) {
  if (ListRecord < 0 || SourceRef == nullptr) return;
  // Raw sectors come with no opened file, so the record named by the entry is opened in place of
  // the attribute.
  if (Ref.Kind != okNtfsAttr) {
    TNtfsFs* Volume_ = Ref.Kind == okSectors ? Ref.Range.RangeNtfsFs : nullptr;
    FreeObjectRef(*SourceRef);
    if (OpenMftRecord(Volume_, Ref.Disk, ListRecord, -1, *SourceRef))
      PostEvent(ekCommand, cmdOpenPendingMode2, uintptr_t(SourceRef));
    return;
  }
  // The listed attribute may live in another record of the file: the file opens it there.
  TObjectRef Copy;
  // The opener may take the file over from the reference it is given, so it gets a copy and the
  // view keeps its own.
  if (!CopyObjectRef(Copy, Ref)) return;
  FreeObjectRef(*SourceRef);
  if (OpenNtfsAttrByInstance(Copy.Ntfs.File, Copy.Ntfs.ParentRecord, ListRecord, ListInstance, true, *SourceRef)) {
    // The new reference took the file over.
    Copy = TObjectRef();
    PostEvent(ekCommand, cmdOpenPendingAttr, uintptr_t(SourceRef));
    return;
  }
  // The open failed, so the copy still holds its file and has to release it.
  FreeObjectRef(Copy);
}

void TAttrListView::DrawLine(uint32_t, int32_t Line, uint16_t Attr, const TRecordDrawInfo& Info, TCell* Row,
                             int32_t Width) {
  FillCells(Row, ' ', Attr, Width);
  if (Info.Shown == nullptr || Info.Size <= 0) return;
  const uint32_t Bytes = ListBytes(Info.Size);
  const uint8_t* Entry = FindAttrListEntry(Info.Shown, Bytes, Line);
  if (Entry == nullptr) return;
  char Text[NtfsLineTextSize];
  FormatAttrListEntry(Entry, uint32_t(Info.Shown + Bytes - Entry), Text, int32_t(sizeof Text));
  PutAt(Row, Width, 0, Text, uint8_t(Attr));
}
