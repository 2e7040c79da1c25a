/*
 * Lists one folder of a FAT volume as sorted rows and lets the user walk the folder tree or open a
 * row in the editor. Setup drives it: it calls FillFatFolderList, which loads the folder's
 * extents, walks the volume's iterator and inserts a record for each readable item under a (kind,
 * number) key. Drawing, focus changes and opening read the entry back from the disk through that
 * key, so the extents in the volume must match the folder listed. The list turns keys and clicks
 * into commands for its window, which calls OpenRow; that either posts an open command or changes
 * the volume's position and runs Setup again.
 */
#include "app/panels/fat_files_window.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <new>

#include "editor/editor_commands.h"
#include "editor/object_open.h"
#include "editor/object_ref.h"
#include "fs/fat/fat_bytes.h"
#include "fs/fat/fat_deleted.h"
#include "fs/fat/fat_dir_cursor.h"
#include "fs/fat/fat_dir_entry.h"
#include "fs/fat/fat_file_io.h"
#include "fs/fat/fat_names.h"
#include "fs/file_entry.h"
#include "platform/input/events.h"
#include "platform/input/keys.h"
#include "platform/text/codepage.h"
#include "platform/text/datetime.h"
#include "platform/text/format.h"
#include "platform/text/format_args.h"
#include "platform/text/messages.h"
#include "app/main_commands.h"
#include "ui/menu.h"
#include "ui/view_commands.h"

namespace {

constexpr uint8_t UnfocusedListColour = 0x83;
// Counts the "x " mark of a deleted row too, so the size column starts at the same place in every
// formatted row.
constexpr int32_t NameColumn = 24;
constexpr int32_t ProgressEvery = 32;
constexpr int32_t FatPanelWidth = 78;
constexpr uint16_t HintRootParent = 0x197;
constexpr uint16_t HintParent = 0x198;
constexpr uint16_t HintFolder = 0x199;
constexpr uint16_t HintFile = 0x19A;
constexpr uint16_t HintCanOpen = 0x8000;
// The most long-name entries one name takes (ReadLongNameBefore looks as far back).
constexpr uint32_t LongNameEntriesMax = 20;

// The top four bits of a 32-bit FAT cluster number are reserved, hence the mask. Zero is kept
// because an empty file has no cluster; 1 and numbers past the last cluster become -1. On a
// 5000-cluster volume 0xFFF0 gives -1.
int32_t EntryFirstCluster(const TFatFs& Fs, const uint8_t* e) {
  const int32_t c = int32_t((Load16(e + deClusterHigh) & 0x0FFF) << 16 | Load16(e + deClusterLow));
  return c == 0 || (c >= 2 && c <= Fs.HighestCluster) ? c : -1;
}

// Names are compared as the user reads them: code page 866 without regard to case, a byte at a
// time through the code page's upper-case table (a sort compares names by the hundred thousand).
int CompareNamesNoCase(const char* A, const char* B) {
  // Built once, on the first call, by upper-casing all 256 byte values together. The bytes are
  // compared as unsigned, so national letters (128 and up) sort after the Latin ones.
  static const auto Upper = [] {
    std::array<uint8_t, 256> Table{};
    char Bytes[256];
    for (int i = 0; i < 256; i++) Bytes[i] = char(i);
    UpCaseOemBuf(Bytes, 256);
    for (int i = 0; i < 256; i++) Table[size_t(i)] = uint8_t(Bytes[i]);
    return Table;
  }();
  for (int32_t i = 0; i < FatPanelNameMax; i++) {
    const uint8_t a = Upper[uint8_t(A[i])], b = Upper[uint8_t(B[i])];
    if (a != b) return a < b ? -1 : 1;
    if (a == 0) return 0;
  }
  return 0;
}

// The parent of the current folder for the dot-dot check: none at the root and in a found folder
// entered from the root.
int32_t CurrentParent(const TFatVolume& V) {
  // EnterFolder saves the folder being left in Levels[Depth] and then raises Depth, so the record
  // at Depth - 1 is the parent's. At depth 2 that is Levels[1], the root.
  if (V.Depth <= 1 || (V.Depth == 2 && V.EnteredFragment)) return -1;
  return V.Levels[V.Depth - 1].FolderCluster;
}

// The name a row shows. A found folder has no name of its own: its made-up entry's eleven
// bytes are "$FL" or "$FR" and the cluster in hexadecimal, read whole rather than as a name
// and an extension.
void RowName(const TFatKeyEntry& Entry, char* Name) {
  if ((Entry.KeyKind & rkFragment) != 0) {
    std::memcpy(Name, Entry.Entry, 11);
    Name[11] = 0;
    return;
  }
  FatEntryName(Entry.Entry, Entry.LongName, Entry.LongLength, Name);
}

}  // namespace

bool ReadFatItemByKey(TFatVolume& Volume, int32_t KeyKind, int32_t KeyNumber, TFatKeyEntry& Out, bool WithStart) {
  // Reset first, so a failed read leaves -1 clusters and an empty entry, not the previous row's
  // data.
  Out = TFatKeyEntry{};
  Out.KeyKind = KeyKind;
  TFatFs& Fs = *Volume.Fs;
  // A found folder has no directory entry to read, so one is made up from its number and nothing
  // touches the disk. This is why it works even when the folder's extents failed to load. Cluster
  // 10 gives "$FL0000000A", exactly the eleven bytes of a short name; EntryIndex stays -1.
  if ((KeyKind & rkFragment) != 0) {
    Out.Cluster = KeyNumber;
    char Name[16];
    TFormatArgs Args;
    Args.AddLong(uint32_t(KeyNumber));
    FormatText(Name, (KeyKind & rkNoParent) != 0 ? "$FR%08lx" : "$FL%08lx", Args, 11);
    std::memcpy(Out.Entry, Name, 11);
    Out.Entry[deAttributes] = daFolder;
    Out.StartCluster = KeyNumber;
    return true;
  }
  if (!Volume.FolderExtentsLoaded || KeyNumber < 0) return false;
  const uint32_t Offset = uint32_t(KeyNumber) * FatDirEntrySize;
  // The entry and the long-name entries that may stand before it, in one read: a panel reads
  // rows by the thousand while it sorts them. Where that read fails, the entry alone.
  const uint32_t Before = uint32_t(KeyNumber) < LongNameEntriesMax ? uint32_t(KeyNumber) : LongNameEntriesMax;
  uint8_t Run[(LongNameEntriesMax + 1) * FatDirEntrySize] = {};
  TTransferBuffer Buffer;
  Buffer.Data = Run;
  Buffer.Count = (Before + 1) * FatDirEntrySize;
  if (FatFileIo(Fs, Volume.FolderExtents, Offset - Before * FatDirEntrySize, Buffer) == 0) {
    std::memcpy(Out.Entry, Run + Before * FatDirEntrySize, FatDirEntrySize);
    AssembleLongName(Run, int32_t(Before), Out.LongName, Out.LongLength);
  } else {
    Buffer.Data = Out.Entry;
    Buffer.Count = FatDirEntrySize;
    // The wider read can fail on a sector that holds only neighbours, so the row is lost only if
    // its own 32 bytes cannot be read.
    if (FatFileIo(Fs, Volume.FolderExtents, Offset, Buffer) != 0) return false;
    ReadLongNameBefore(Fs, Volume.FolderExtents, Offset, Out.LongName, Out.LongLength);
  }
  Out.Cluster = EntryFirstCluster(Fs, Out.Entry);
  Out.EntryIndex = KeyNumber;
  // Kept optional because sorting and listing do not use the start cluster; LoadFatPanelItem
  // passes false, while GetRowEntry asks for it.
  if (WithStart) Out.StartCluster = GuessDeletedStartCluster(Fs, Out.Entry, Volume.CurrentFolder);
  return true;
}

bool LoadFatPanelItem(TFatVolume& Volume, int32_t KeyKind, int32_t KeyNumber, TFatPanelItem& Item) {
  std::memset(&Item, 0, sizeof Item);
  TFatKeyEntry Entry;
  if (!ReadFatItemByKey(Volume, KeyKind, KeyNumber, Entry, false)) return false;
  Item.KeyKind = int32_t(int16_t(KeyKind));
  Item.KeyNumber = KeyNumber;
  char Name[FatNameTextSize];
  RowName(Entry, Name);
  // The record holds a shortened name of at most 254 bytes, and this is the name rows are sorted
  // by. The text drawn and the path are built from the full name again.
  ShortenFileName(Item.Name, Name, FatPanelNameMax);
  Item.Deleted = Item.Dimmed = (KeyKind & rkDeleted) != 0;
  Item.Folder = (KeyKind & rkFolder) != 0;
  Item.Size = EntrySize(Entry.Entry);
  Item.Cluster = Entry.Cluster;
  Item.Kind = uint16_t(KeyKind);
  return true;
}

// --- TFatItemList ---

bool TFatItemList::Init(TFatVolume* Served) {
  if (!TCachedRecordList::Init(int32_t(sizeof(TFatPanelItem)))) return false;
  Volume = Served;
  // Two entries may share a name and a cluster; both are rows.
  Duplicates = true;
  return true;
}

int TFatItemList::CompareKeys(const void* Key, void*, const void* ItemKey) const {
  const auto& a = *static_cast<const TFatPanelItem*>(Key);
  const auto& b = *static_cast<const TFatPanelItem*>(ItemKey);
  if (a.Folder != b.Folder) return a.Folder ? -1 : 1;
  if (a.Deleted != b.Deleted) return a.Deleted ? 1 : -1;
  const int Names = CompareNamesNoCase(a.Name, b.Name);
  if (Names != 0) return Names;
  // Also covers two unknown clusters, so at most one side is -1 in the tests below. They are
  // needed because -1 as a plain number would sort first.
  if (a.Cluster == b.Cluster) return 0;
  if (a.Cluster == -1) return 1;
  if (b.Cluster == -1) return -1;
  return a.Cluster < b.Cluster ? -1 : 1;
}

// Rebuilds a record from its key with the same function that made it for the listing, so a
// reloaded record compares as the inserted one did as long as the folder is unchanged.
bool TFatItemList::LoadRecord(int32_t Kind, int32_t Number, void* Record) {
  return Volume != nullptr && LoadFatPanelItem(*Volume, Kind, Number, *static_cast<TFatPanelItem*>(Record));
}

// --- Listing ---

namespace {

// Grows the range but does not shrink it: the caller is expected to have set it back to one row,
// as Setup does. Only the added rows are drawn here.
void SetFatRowCount(TFatFileList& List, int32_t Count, int32_t Row) {
  if (Count > List.ItemCount) {
    const int32_t Old = List.ItemCount;
    List.SetRange(Count);
    for (int32_t i = Old; i < Count; i++) List.DrawItem(i);
  }
  if (List.Focused != Row) List.FocusItem(Row, true);
}

}  // namespace

void FillFatFolderList(TFatVolume& Volume, TFatFilesWindow& Window) {
  TFatFileList& List = *Window.List;
  TFatItemList& Items = *List.Items;
  Items.FreeAllItems();
  TFatFs& Fs = *Volume.Fs;
  int32_t c = Volume.CurrentFolder;
  // Zero stands for the root throughout the panel. On FAT32 the root is an ordinary cluster chain,
  // so its real first cluster is needed to load the extents; CurrentFolder itself stays 0.
  if (Fs.FatType == ftFat32 && c == 0) c = int32_t(Fs.RootCluster);
  const int32_t Parent = CurrentParent(Volume);
  // The old folder's extents are freed before the new ones replace them. This must come before the
  // loop, since LoadFatPanelItem reads entries through them. If loading fails, the flag is 0 and
  // only found folders can become rows.
  if (Volume.FolderExtentsLoaded) ExtentsFree(Volume.FolderExtents);
  Volume.FolderExtentsLoaded = LoadFatFileExtents(Fs, c, 0, Volume.FolderExtents) ? 1 : 0;
  TFatFolderIter* Iter = Volume.OpenFolderIterator(Parent, Volume.CurrentFolder,
                                                   Volume.FolderExtentsLoaded ? &Volume.FolderExtents : nullptr, false,
                                                   0x1E, nullptr, false, -1, nullptr);
  if (Iter == nullptr) return;
  // The focus is taken as an item index and turned back into a row below. After Setup it is row 0,
  // so this is -1 and the list ends up on row 0 again.
  const int32_t Focus = List.Focused - 1;
  int32_t Count = 0;
  TFileEntry Entry;
  // A new iterator already stands on its first item, so the body runs before NextItem is asked.
  do {
    int32_t Kind, Number;
    if (Iter->RealFolder) {
      const uint8_t* e = TFatVolume::IterEntry(*Iter);
      Kind = (e[deAttributes] & daFolder) != 0 ? rkFolder : 0;
      if (Iter->DeletedPass) Kind |= rkDeleted;
      // The key is the entry's index in the folder: position 160 gives 5. ReadFatItemByKey
      // multiplies it back by the entry size.
      Number = int32_t(Iter->Cursor.Position / FatDirEntrySize);
    } else {
      const TFolderFragment& Fragment = Volume.Fragments[Iter->FragmentPos];
      Kind = rkFolder | rkFragment;
      // ffListed is masked out so that only the rest of Info decides whether the name reads "$FR"
      // or "$FL".
      if ((Fragment.Info & ~ffListed) == ffNoParent) Kind |= rkNoParent;
      Number = Fragment.FirstCluster;
    }
    TFatPanelItem Item;
    // An item that cannot be read gets no row, yet Count still includes it, so the progress figure
    // may exceed the number of rows.
    if (LoadFatPanelItem(Volume, Kind, Number, Item)) Items.InsertSorted(&Item);
    // Updates on the 1st, 33rd, 65th item and so on, as Count is still the number of items before
    // this one.
    if (Count % ProgressEvery == 0) {
      char Text[FrameTextMax + 1];
      TFormatArgs Args;
      Args.AddLong(uint32_t(Count + 1));
      FormatText(Text, Msg(MsgFatFoundProgress), Args, FrameTextMax);
      Window.ShowFrameText(Text);
    }
    Count++;
  } while (Volume.NextItem(AsVolumeIter(Iter), Entry));
  Volume.CloseIterator(AsVolumeIter(Iter));
  // One more than the records, for the parent row.
  SetFatRowCount(List, Items.Records.Count + 1, Focus + 1);
  Window.ClearFrameText();
  List.Redraw();
}

// --- TFatFileList ---

bool TFatFileList::Init(const TCellRect& Bounds, TFatFilesWindow* Panel, TFatVolume* Served, TObjectRef* Ref) {
  if (!TListView::Init(Bounds, FatPanelWidth, hbVertical)) return false;
  Align = laFill;
  Window = Panel;
  Volume = Served;
  MainRef = Ref;
  Items = new (std::nothrow) TFatItemList();
  if (Items == nullptr) return false;
  if (!Items->Init(Served)) {
    delete Items;
    Items = nullptr;
    return false;
  }
  // Registered last, so a list whose Init failed is not left behind as the volume's row source.
  Volume->Rows = this;
  return true;
}

TFatFileList::~TFatFileList() {
  // Another list may have registered since, and its registration must stay. The volume is used
  // here, so it has to outlive the list.
  if (Volume != nullptr && Volume->Rows == this) Volume->Rows = nullptr;
  delete Items;
}

bool TFatFileList::GetRowEntry(int32_t Row, int32_t& Parent, TFatKeyEntry& Out) {
  if (Row <= 0 || Items == nullptr) return false;
  int32_t Kind = 0, Number = 0;
  if (!Items->GetKey(Row - 1, Kind, Number)) return false;
  if (!ReadFatItemByKey(*Volume, Kind, Number, Out, true)) return false;
  // A found folder listed at the root gets -1 as its parent, while an ordinary entry there gets 0,
  // the root. Below the root both get the current folder.
  Parent = (Kind & rkFragment) != 0 && Volume->CurrentFolder == 0 ? -1 : Volume->CurrentFolder;
  return true;
}

// The long name handed out points into RowBuffer, so it holds only until the next call of this
// overload; the 32 entry bytes are copied.
bool TFatFileList::GetRowEntry(int32_t Row, TFatRowEntry& Entry) {
  int32_t Parent = -1;
  if (!GetRowEntry(Row, Parent, RowBuffer)) return false;
  Entry.ParentCluster = Parent;
  Entry.EntryIndex = RowBuffer.EntryIndex;
  std::memcpy(Entry.Entry, RowBuffer.Entry, sizeof Entry.Entry);
  Entry.LongName = RowBuffer.LongName;
  Entry.LongLength = RowBuffer.LongLength;
  Entry.StartCluster = RowBuffer.StartCluster;
  Entry.Fragment = (RowBuffer.KeyKind & rkFragment) != 0;
  return true;
}

void TFatFileList::GetText(char* Text, int32_t Index, int32_t MaxLength, uint32_t& Colour) {
  if (Index == Focused && (State & vsFocused) == 0) Colour = UnfocusedListColour;
  const char* Fixed = Index < 0 || Index >= ItemCount ? "--" : Index == 0 ? "[..]" : nullptr;
  char Row[MaxItemText + 1];
  std::strcpy(Row, "--");
  int32_t Parent = -1;
  TFatKeyEntry Entry;
  if (Fixed != nullptr) {
    std::strcpy(Row, Fixed);
  } else if (GetRowEntry(Index, Parent, Entry)) {
    const bool Deleted = (Entry.KeyKind & rkDeleted) != 0;
    char Name[FatNameTextSize], Short[NameColumn + 1];
    RowName(Entry, Name);
    // Shortened to one less than the padded width, so a space always parts the name from the size:
    // 23 of 24 for a live row, 21 of 22 after "x ".
    ShortenFileName(Short, Name, Deleted ? NameColumn - 3 : NameColumn - 1);
    char SizeText[16];
    if ((Entry.KeyKind & rkFolder) != 0) std::snprintf(SizeText, sizeof SizeText, "%s", Msg(MsgFolderColumn));
    else std::snprintf(SizeText, sizeof SizeText, "%10lu", static_cast<unsigned long>(EntrySize(Entry.Entry)));
    TDateTimeRec Date{};
    // The four bytes at 22 are the DOS time followed by the date. Zero shows as 00.00.1980 00:00.
    DosToDateRec(Load32(Entry.Entry + 22), Date);
    // The name takes columns 0 to 23, the size 24 to 33, the date 35 to 44, the time 46 to 50 and
    // the cluster 52 to 61. An unknown cluster, -1, prints as 4294967295, which just fills its ten
    // places.
    std::snprintf(Row, sizeof Row, "%s%-*s%s %02hu.%02hu.%04hu %02hu:%02hu %10lu", Deleted ? "x " : "",
                  Deleted ? NameColumn - 2 : NameColumn, Short, SizeText, Date.Day, Date.Month, Date.Year, Date.Hour,
                  Date.Minute, static_cast<unsigned long>(uint32_t(Entry.Cluster)));
    // Replaces only the low four bits: 0x1F becomes 0x17, and the background is kept.
    if (Deleted) Colour = (Colour & ~0x0Fu) | 0x07;
  }
  const int32_t Room = MaxLength < MaxItemText ? MaxLength : MaxItemText;
  std::strncpy(Text, Row, size_t(Room));
  // strncpy adds no terminator when it cuts the text. Text therefore needs room for MaxLength + 1
  // bytes.
  Text[Room] = 0;
}

void TFatFileList::FocusChanged() {
  // The parent row has no entry, so both flags stay 0 for it. They must be set before the command
  // goes out below, because the window's hint and menu state are read from them.
  CanOpen = IsFolder = 0;
  int32_t Parent = -1;
  TFatKeyEntry Entry;
  if (Focused >= 0 && GetRowEntry(Focused, Parent, Entry)) {
    const bool File = (Entry.Entry[deAttributes] & daFolder) == 0;
    // An empty file has no data to show but still counts as openable: OpenRow falls back to its
    // directory entry.
    CanOpen = (File && EntrySize(Entry.Entry) == 0 && Entry.Cluster == 0) ||
              (Entry.Cluster >= 2 && Entry.Cluster <= Volume->Fs->HighestCluster);
    IsFolder = (Entry.KeyKind & rkFolder) != 0;
  }
  TListView::FocusChanged();
  DeliverToOwner(ekCommand, cmdViewChanged, uintptr_t(this));
}

bool TFatFileList::ItemDoubleClick(bool Flag) {
  // The window answers this command by calling OpenRow on the focused row.
  DeliverToOwner(ekCommand, cmdOpenRow, uintptr_t(this));
  return Flag;
}

bool TFatFileList::ItemEnter(bool Flag) {
  DeliverToOwner(ekCommand, cmdOpenRow, uintptr_t(this));
  return Flag;
}

void TFatFileList::HandleEvent(TEventRecord& Event) {
  // Ctrl+Enter shows the row itself. The Ctrl state is the key event's own: the keyboard's
  // state may have moved on by the time the event is handled.
  if (Event.Kind == ekKeyDown && Event.KeyCode() == kcCtrlEnter && Focused >= 0) {
    DeliverToOwner(ekCommand, cmdOpenRowInEditor, uintptr_t(this));
    MarkHandled(Event);
    return;
  }
  // Backspace leaves the folder from any row, as Enter on "[..]" does.
  if (Event.Kind == ekKeyDown && Event.KeyCode() == kcBackspace) {
    if (Window != nullptr && Volume != nullptr && Volume->Depth != 0) GoUp();
    MarkHandled(Event);
    return;
  }
  TListView::HandleEvent(Event);
}

void TFatFileList::EnterFolder(int32_t Row, const TFatKeyEntry& Entry) {
  TFatVolume& V = *Volume;
  // Without a known start there is nothing to list, and the depth limit bounds the index into
  // Levels below.
  if (Entry.StartCluster == -1 || V.Depth >= FatPanelLevels) return;
  char Name[FatNameTextSize];
  RowName(Entry, Name);
  const int32_t L = int32_t(std::strlen(V.Path));
  int32_t n = int32_t(std::strlen(Name));
  // The name and its separator must fit in FatPanelPathMax, 259 characters. With 255 used, "ZDIR"
  // is cut to 259 - 1 - 255 = 3 letters. With 258 used nothing is appended, but the folder is
  // still entered.
  if (L + 2 > FatPanelPathMax) n = 0;
  else if (L + n + 1 > FatPanelPathMax) n = FatPanelPathMax - 1 - L;
  // The length is saved in one byte, and GoUp relies on it to cut the path back.
  if (n > 255) n = 255;
  if (n > 0) {
    std::memcpy(V.Path + L, Name, size_t(n));
    V.Path[L + n] = '\\';
    V.Path[L + n + 1] = 0;
  }
  // The position being left must be saved before the fields below are overwritten; GoUp restores
  // it from the same index.
  V.Levels[V.Depth] = TFatPanelLevel{V.CurrentFolder, V.CurrentKeyKind, V.CurrentKeyNumber, uint8_t(n)};
  int32_t Kind = 0, Number = 0;
  Items->GetKey(Row - 1, Kind, Number);
  V.CurrentKeyKind = Kind;
  V.CurrentKeyNumber = Number;
  V.CurrentFolder = Entry.StartCluster;
  // Set only on the step down from the root and kept while going deeper, since CurrentParent asks
  // it at depth 2.
  if (V.Depth == 1) V.EnteredFragment = (Kind & rkFragment) != 0;
  V.Depth++;
  V.Refocus = 0;
  Window->Setup();
}

void TFatFileList::GoUp() {
  TFatVolume& V = *Volume;
  if (V.Depth <= 1) return;
  V.Refocus = 1;
  // The key of the folder being left is saved before the parent's key replaces it; Setup uses it
  // to put the focus back on that folder.
  V.RefocusKind = V.CurrentKeyKind;
  V.RefocusNumber = V.CurrentKeyNumber;
  V.Depth--;
  const TFatPanelLevel& e = V.Levels[V.Depth];
  // A zero length means EnterFolder appended nothing, not even a separator, so nothing is cut.
  // Otherwise the separator goes too: leaving ZDIR takes 5 characters off a path of 7.
  if (e.NameLength != 0) {
    const size_t L = std::strlen(V.Path);
    const size_t Cut = size_t(e.NameLength) + 1;
    V.Path[L > Cut ? L - Cut : 0] = 0;
  }
  V.CurrentFolder = e.FolderCluster;
  V.CurrentKeyKind = e.KeyKind;
  V.CurrentKeyNumber = e.KeyNumber;
  if (V.Depth == 1) V.EnteredFragment = 0;
  Window->Setup();
}

void TFatFileList::OpenRow(bool Editor) {
  if (Window == nullptr || Volume == nullptr || Volume->Depth == 0) return;
  TFatVolume& V = *Volume;
  TFatFs& Fs = *V.Fs;
  if (Focused == 0) {
    if (Editor) {
      // The posted event carries only the pointer to this shared reference, so its old contents
      // are released before it is filled again.
      FreeObjectRef(*MainRef);
      if (OpenFatFolder(Fs, V.CurrentFolder, *MainRef)) PostEvent(ekCommand, cmdOpenPendingMode1, uintptr_t(MainRef));
      return;
    }
    GoUp();
    return;
  }
  int32_t Parent = -1;
  TFatKeyEntry Entry;
  if (!GetRowEntry(Focused, Parent, Entry)) return;
  if ((Entry.KeyKind & rkFolder) != 0 && !Editor) {
    EnterFolder(Focused, Entry);
    return;
  }
  FreeObjectRef(*MainRef);
  // A start of 0 (an empty file) or -1 goes on to the directory view below, which shows the entry
  // instead of its data.
  if (Entry.StartCluster != -1 && Entry.StartCluster != 0 &&
      OpenFatEntry(Fs, Parent, Entry.StartCluster, Entry.Entry, Entry.LongName, Entry.LongLength, false, *MainRef)) {
    if (MainRef->ViewKind != vkNone) PostEvent(ekCommand, cmdOpenPendingMode1, uintptr_t(MainRef));
    return;
  }
  // A found folder has no entry in the listed folder that the view could be placed on.
  if ((Entry.KeyKind & rkFragment) != 0) return;
  FreeObjectRef(*MainRef);
  if (!OpenFatFolder(Fs, V.CurrentFolder, *MainRef)) return;
  const int32_t k = int32_t(Fs.BytesPerSector / FatDirEntrySize);
  if (Entry.EntryIndex != -1 && k > 0) {
    // The position is split into a sector and a place within it. With 512-byte sectors k is 16, so
    // entry 37 gives sector 2, entry 5 and byte 160.
    MainRef->UnitPos = uint32_t(Entry.EntryIndex / k);
    MainRef->ByteOffset = uint32_t(Entry.EntryIndex % k) * FatDirEntrySize;
    MainRef->EntryIndex = Entry.EntryIndex % k;
  }
  MainRef->ViewKind = vkFatDir;
  PostEvent(ekCommand, cmdOpenPendingMode1, uintptr_t(MainRef));
}

// --- TFatFilesWindow ---

bool TFatFilesWindow::Init(const TCellRect& Bounds, TFatVolume* Served, TObjectRef* Ref, uint32_t Value) {
  // The null test has to come first, as the base Init is given the volume's disk.
  if (Served == nullptr || !TFilesWindow::Init(Bounds, Served->Fs->Disk, MsgFatFilesHeader, Value)) return false;
  EventMask |= ekMouseDown | ekKeyDown | ekCommand;
  Volume = Served;
  TCellRect Client;
  GetLayoutRect(-1, Client);
  Client.A.Y += 1;
  auto* Rows = new (std::nothrow) TFatFileList();
  if (Rows == nullptr || !Rows->Init(Client, this, Served, Ref)) {
    delete Rows;
    return false;
  }
  Rows->SetRange(1);
  if (Insert(Rows) == nullptr) {
    delete Rows;
    return false;
  }
  // Set only once the rows are inserted. Event handling, hints and Setup test it for null, so they
  // do nothing before that.
  List = Rows;
  return true;
}

TFatFilesWindow::~TFatFilesWindow() {
  if (List != nullptr) List->SetRange(1);
  if (Volume != nullptr && Volume->FolderExtentsLoaded) {
    ExtentsFree(Volume->FolderExtents);
    // The volume outlives the window. With the flag cleared, the next window's first listing does
    // not free the same extents again.
    Volume->FolderExtentsLoaded = 0;
  }
}

void TFatFilesWindow::HandleEvent(TEventRecord& Event) {
  // The base window goes first and may use the event up, so its kind is tested only afterwards.
  TFilesWindow::HandleEvent(Event);
  if (Event.Kind != ekCommand || List == nullptr) return;
  switch (Event.Message.Command) {
    case cmdRecover:
      if (List->Focused >= 0) PostEvent(ekCommand, cmdRecoverSelection, uintptr_t(Volume));
      break;
    case cmdViewChanged:
      // The focused row changed: the main window brings its commands and hint up to date.
      if (Event.Message.Info != uintptr_t(List)) return;
      DeliverToOwner(ekCommand, cmdViewChanged, uintptr_t(this));
      break;
    case cmdOpenRowInEditor:
    case cmdOpenRow:
      if (List->Focused >= 0) List->OpenRow(Event.Message.Command == cmdOpenRowInEditor);
      break;
    default: return;
  }
  MarkHandled(Event);
}

uint16_t TFatFilesWindow::GetHintContext() {
  if (List == nullptr) return 0;
  if (List->Focused == 0 && Volume->Depth == 1) return HintRootParent;
  uint16_t Hint = HintFile;
  // A folder row that can be opened gives 0x199 | 0x8000 = 0x8199, a file 0x819A. The parent row
  // returns early and never carries the flag.
  if (Volume->Depth == 0 || (List->Focused != 0 && List->IsFolder)) Hint = HintFolder;
  else if (List->Focused == 0) return HintParent;
  return uint16_t(Hint | (List->CanOpen ? HintCanOpen : 0));
}

void TFatFilesWindow::UpdateCommands(TMenu* InMenu, bool Enable) {
  const bool Chosen = List != nullptr && (List->Focused == 0 || (List->Focused > 0 && List->CanOpen));
  EnableMenuCommandRange(InMenu, cmdRecover, cmdRecover, Enable && Chosen);
}

bool TFatFilesWindow::GetTitle(char* Buffer, int32_t Max) {
  // Progress text, while there is any, takes the place of the path.
  if (FrameText[0] != 0) return TFilesWindow::GetTitle(Buffer, Max);
  if (Buffer == nullptr) return true;
  Buffer[0] = 0;
  if (Max <= 4 || Volume == nullptr) return true;
  // At most Max - 1 characters are copied, leaving room for the terminator: a Max of 5 shows the
  // first four of the path. The path need not fit whole.
  const size_t Length = strnlen(Volume->Path, size_t(Max - 1));
  std::memcpy(Buffer, Volume->Path, Length);
  Buffer[Length] = 0;
  return true;
}

void TFatFilesWindow::Setup() {
  if (List == nullptr) return;
  // The range and focus are reset before the listing because FillFatFolderList only grows the
  // range and keeps the focus it finds.
  List->SetRange(1);
  List->FocusItemNotify(0, true);
  List->Redraw();
  ClearFrameText();
  FillFatFolderList(*Volume, *this);
  if (Volume->Refocus) {
    TFatPanelItem Item;
    int32_t Index = -1;
    // The search goes by the sort fields, not by the key, so the record is read again first. That
    // needs the parent's extents, which the listing above has just loaded. If the folder is not
    // found, the focus stays on the parent row.
    if (LoadFatPanelItem(*Volume, Volume->RefocusKind, Volume->RefocusNumber, Item) &&
        List->Items->FindKey(&Item, nullptr, Index))
      List->FocusItemNotify(Index + 1, true);
    // Cleared whether or not the row was found, so a later refresh does not jump back to it.
    Volume->Refocus = 0;
  }
  ClearFrameText();
}
