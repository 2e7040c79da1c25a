// The sector view: layout, items, typing over bytes and characters, the kind switch, the
// caption text and the way to an object's directory entry.
#include "editor/sector_view.h"

#include <algorithm>
#include <cstring>

#include "editor/editor_commands.h"
#include "editor/object_open.h"
#include "editor/text_encoding.h"
#include "fs/ntfs/ntfs_index.h"
#include "fs/ntfs/ntfs_bytes.h"
#include "platform/input/keys.h"
#include "platform/text/codepage.h"
#include "platform/text/format.h"

// Turns an object's records into lines of items, one byte each in the hex view and 1 << CharShift
// bytes each in the text view, and keys into changes of the record buffer. The cursor's lasting
// position is the byte offset in Ref; lines and columns follow from it through ItemShift and
// PerLine, so Layout must run before they are computed. Resizing, switching the kind and changing
// the encoding go through KeepTop, which lays out again around a remembered byte. Typing and
// Backspace edit RecordBuffer in edit mode, place the cursor and finish in AfterTyping.
TSectorLayout SectorLayout(int32_t Width, bool Text) {
  // Cells one item takes: 3 per hex byte plus 1 in the text column, or 1 per character.
  const int32_t Cells = Text ? 1 : 4;
  int32_t n = 2;
  while (Width >= 2 * n * Cells + 6 && n < (1 << 20)) n *= 2;
  TSectorLayout L{};
  L.PerLine = n;
  L.HexGap = Width >= n * Cells + 8 ? 1 : 0;
  L.FirstItemX = L.HexGap + 5 + (L.HexGap + n * Cells + 7 < Width ? 1 : 0);
  L.TextColumn = Text ? L.FirstItemX : 3 * n + L.FirstItemX;
  return L;
}

bool TSectorView::Init(const TCellRect& Bounds, TObjectRef* Source) {
  if (!TObjectEditor::Init(Bounds, Source, 0, -1)) return false;
  if (Ref.ViewKind != vkText) Ref.ViewKind = vkHex;
  SetTextEncoding(CurrentEncoding);
  Layout();
  CursorLine = CurrentItem() / PerLine();
  CursorColumn = CurrentItem() % PerLine();
  return true;
}

void TSectorView::Layout() {
  const TSectorLayout L = SectorLayout(Size.X, IsText());
  ItemsPerLine = L.PerLine;
  ItemWidth = IsText() ? 1 : 3;
  HexGap = L.HexGap;
  FirstItemX = L.FirstItemX;
  TextColumn = L.TextColumn;
}

int32_t TSectorView::ItemShift() const { return IsText() ? CharShift : 0; }

// A negative record size counts as empty, and an odd last byte is no item in a two-byte encoding:
// 511 bytes give 255 characters.
int32_t TSectorView::ItemCount(uint32_t Record) { return std::max(RecordSize(Record), 0) >> ItemShift(); }

int32_t TSectorView::ItemOffset(uint32_t, int32_t Item) {
  // Shifted in 64 bits and capped, so a large item number cannot overflow to a negative offset.
  return int32_t(std::min<int64_t>(int64_t(Item) << ItemShift(), INT32_MAX));
}

int32_t TSectorView::ItemAtOffset(uint32_t, int32_t Offset) { return Offset >> ItemShift(); }

template <typename TChange>
void TSectorView::KeepTop(TChange Change, bool MoveCursor) {
  const bool HadTop = TopLine >= 0;
  const int32_t TopOffset = HadTop ? ItemOffset(TopRecord, int32_t(int64_t(TopLine) * PerLine())) : 0;
  Change();
  Layout();
  if (HadTop) TopLine = ItemAtOffset(TopRecord, TopOffset) / PerLine();
  if (!MoveCursor) {
    PlaceHardwareCursor();
    return;
  }
  // The byte offset does not depend on the layout, but it is rounded down to a whole item: byte
  // 101 becomes character 50, and switching back to hex gives byte 100.
  SetPosition(CurrentRecord(), ItemAtOffset(CurrentRecord(), int32_t(Ref.ByteOffset)), 0, true);
  Redraw();
  DeliverToOwner(ekCommand, cmdViewCaptionChanged, uintptr_t(this));
  QueueViewChanged();
}

void TSectorView::SetBounds(const TCellRect& Bounds) {
  KeepTop([&] { TObjectEditor::SetBounds(Bounds); }, false);
}

void TSectorView::Relayout() {
  KeepTop([] {}, true);
}

void TSectorView::SetKind(uint8_t Kind) {
  KeepTop(
      [&] {
        // Set inside the callback so that KeepTop still measures the old top under the old kind.
        Ref.ViewKind = Kind;
        LastHexTextKind = Kind;
      },
      true);
}

void TSectorView::PlaceHardwareCursor() {
  SetCursor(int32_t(ItemWidth) * CursorColumn + FirstItemX, ScreenRowOf(CurrentRecord(), CursorLine), nullptr);
}

void TSectorView::CursorMoved() {
  TObjectEditor::CursorMoved();
  PlaceHardwareCursor();
  DeliverToOwner(ekCommand, cmdViewCaptionChanged, uintptr_t(this));
}

void TSectorView::HandleEvent(TEventRecord& Event) {
  const uint8_t Scan = Event.Key.ScanCode;
  if (Event.Kind == ekKeyDown && Event.Pasted() && (Scan == scEnter || Scan == scTab)) {
    // A pasted line end or Tab is text, typed as the character it is (a line feed comes as
    // Ctrl+Enter); it never opens, moves or leaves anything.
    TypeCharacter(Event.KeyCode() == kcCtrlEnter ? uint8_t(0x0A) : Event.Key.Char);
    MarkHandled(Event);
    return;
  }
  // The base class goes first; an event it marks handled no longer matches the kinds tested below.
  TObjectEditor::HandleEvent(Event);
  if (Event.Kind == ekCommand) {
    switch (Event.Message.Command) {
      case cmdViewHex: SetKind(vkHex); break;
      case cmdViewText: SetKind(vkText); break;
      case cmdRecover:
        if (CanRecover() && SourceRef != nullptr) {
          // The event carries only the pointer, so SourceRef must hold its own copy of Ref before
          // posting; if the copy fails, nothing is posted.
          FreeObjectRef(*SourceRef);
          if (CopyObjectRef(*SourceRef, Ref)) PostEvent(ekCommand, cmdRecoverObject, uintptr_t(SourceRef));
        }
        break;
      default: return;
    }
    MarkHandled(Event);
    return;
  }
  if (Event.Kind != ekKeyDown || (Event.Key.ShiftState & (ksCtrl | ksAlt)) != 0) return;
  if (Event.Key.ScanCode == scBackspace) {
    RestoreItem();
  } else if (Event.Key.Char >= 0x20) {
    TypeCharacter(Event.Key.Char);
  } else {
    return;
  }
  // Outside edit mode the key is consumed all the same.
  MarkHandled(Event);
}

namespace {

int32_t HexDigit(uint8_t Char) {
  if (Char >= '0' && Char <= '9') return Char - '0';
  if (Char >= 'A' && Char <= 'F') return Char - 'A' + 10;
  if (Char >= 'a' && Char <= 'f') return Char - 'a' + 10;
  return -1;
}

}  // namespace

void TSectorView::TypeCharacter(uint8_t Char) {
  if (!EditMode || !RecordValid || RecordBuffer == nullptr) return;
  const uint32_t Record = CurrentRecord();
  const uint32_t Offset = Ref.ByteOffset;
  // Only the hex view takes digits as nibbles; other characters there, such as 'G', are stored in
  // the current encoding.
  const int32_t Digit = IsText() ? -1 : HexDigit(Char);
  bool Advance = true;
  if (Digit >= 0) {
    if (Offset >= uint32_t(LoadedSize)) return;
    uint8_t& Byte = RecordBuffer[Offset];
    const int32_t Cell = Cursor.X - FirstItemX;
    // The hardware cursor's column is the only record of which nibble is next. With FirstItemX 7,
    // byte 5 starts at X 22: '4' turns 05 into 45 and moves to X 23, where 'a' makes it 4A.
    // Placing the cursor anew therefore starts again at the high nibble.
    if (Cell >= 0 && Cell % ItemWidth == 0) {
      Byte = uint8_t((Byte & 0x0F) | Digit << 4);
      SetCursor(Cursor.X + 1, Cursor.Y, nullptr);  // on to the low nibble
      Advance = false;
    } else {
      Byte = uint8_t((Byte & 0xF0) | Digit);
    }
  } else {
    // One byte, or a UTF-16 unit of two; typing never extends the record, so a unit that
    // does not fit before its end is not stored.
    const uint32_t Unit = CharShift != 0 ? 2 : 1;
    // With 512 bytes loaded, a two-byte unit fits at offset 510 but not at 511.
    if (uint64_t(Offset) + Unit > uint64_t(LoadedSize)) return;
    const char Oem = char(Char);
    OemToCodePage(RecordBuffer + Offset, &Oem, 1, CurrentEncoding, CharShift != 0);
  }
  Modified = 1;
  if (Advance) {
    if (CurrentItem() + 1 < ItemCount(Record)) SetPosition(Record, CurrentItem() + 1, 0, true);
    else PlaceHardwareCursor();  // the last item keeps the cursor
  }
  AfterTyping();
}

void TSectorView::RestoreItem() {
  if (!EditMode || !RecordValid || RecordBuffer == nullptr) return;
  const uint32_t Record = CurrentRecord();
  // Counts by item, so the hex view restores a single byte even when the encoding uses two.
  const uint32_t Count = 1u << ItemShift();
  const uint32_t Offset = Ref.ByteOffset;
  // The bytes as read replace the typed ones; the record stays marked modified.
  if (uint64_t(Offset) + Count <= uint64_t(LoadedSize)) CopyBytes(Record, Offset, Count, false, RecordBuffer + Offset);
  if (CurrentItem() > 0) SetPosition(Record, CurrentItem() - 1, 0, true);
  else PlaceHardwareCursor();
  AfterTyping();
}

void TSectorView::AfterTyping() {
  RedrawCursorRows();
  DeliverToOwner(ekCommand, cmdViewCaptionChanged, uintptr_t(this));
  QueueViewChanged();
}

void TSectorView::GetTitle(char* Text, int32_t Room) {
  if (Text == nullptr || Room < 0) return;
  const char* Name = EncodingName(CurrentEncoding);
  // The terminator comes after up to Room characters, so Text needs Room + 1 bytes.
  const int32_t Length = std::min<int32_t>({int32_t(std::strlen(Name)), 7, Room});
  std::memcpy(Text, Name, size_t(Length));
  Text[Length] = 0;
  if (Room < 8) return;
  uint8_t Byte = 0;
  CopyBytes(CurrentRecord(), Ref.ByteOffset, 1, true, &Byte);
  TFormatArgs Args;
  Args.AddLong(Byte);
  // Sign-extended through int8_t for the signed half of the caption: 0x85 shows as 133 and -123.
  Args.AddLong(uint32_t(int32_t(int8_t(Byte))));
  FormatText(Text + Length, " (=%-3lu|%-4+ld)", Args, Room - Length);
}

bool TSectorView::CanRecover() {
  if (Ref.Kind == okNtfsAttr) return true;
  // In a FAT directory entry, byte 11 holds the attributes and 0x10 marks a directory, so
  // directories are excluded.
  return Ref.Kind == okFatFile && (Ref.Fat.Entry[11] & 0x10) == 0;
}

uint16_t TSectorView::GetHintContext() {
  TSectorHintContext Context = hcViewerBack;
  if (Ref.Kind == okNtfsAttr) Context |= hcNtfsDirEntry;
  // The two entry contexts share bits and must not be combined; Ref.Kind lets only one of them in.
  if (Ref.Kind == okFatFile && Ref.Fat.ParentCluster >= 0) Context |= hcFatDirEntry;
  if (CanRecover()) Context |= hcRecovery;
  return Context;
}

void TSectorView::OpenItem(TEventRecord&) {
  if (SourceRef == nullptr) return;
  bool Opened = false;
  if (Ref.Kind == okNtfsAttr && Ref.Ntfs.NtfsFs != nullptr) {
    TNtfsFs& Fs = *Ref.Ntfs.NtfsFs;
    TNtfsFile& File = Ref.Ntfs.File;
    uint8_t Value[1024] = {};
    FreeObjectRef(*SourceRef);
    if (ChooseFileName(File, Value) != nullptr) {
      // An NTFS file name value begins with the reference to its parent folder; it is used only
      // when the parent is not yet known.
      if (Ref.Ntfs.ParentRecord == -1) Ref.Ntfs.ParentRecord = int32_t(NtLoad32(Value) & 0x7FFFFFFF);
      uint16_t Name[255];
      // The name's length in UTF-16 units is one byte, so at most 255: it fits Name, and its end
      // at 0x42 + 510 stays inside Value.
      const uint32_t Length = Value[0x40];
      for (uint32_t i = 0; i < Length; ++i) Name[i] = uint16_t(NtLoad16(Value + 0x42 + 2 * i));
      Opened = OpenNtfsFolderAt(Fs, Ref.Ntfs.ParentRecord, File.RecordNumber, Name, Length, *SourceRef);
    }
    // Without a file name, or when the folder cannot be opened at the entry, the file's own MFT
    // record is opened instead.
    if (!Opened) Opened = OpenMftRecord(&Fs, Ref.Disk, File.RecordNumber, -1, *SourceRef);
  } else if (Ref.Kind == okFatFile && Ref.Fat.FatFs != nullptr && Ref.Fat.ParentCluster >= 0) {
    FreeObjectRef(*SourceRef);
    Opened = OpenFatFolderAt(*Ref.Fat.FatFs, Ref.Fat.ParentCluster, int32_t(Ref.Fat.FirstCluster), *SourceRef);
  }
  if (Opened) PostEvent(ekCommand, cmdOpenPendingMode2, uintptr_t(SourceRef));
}
