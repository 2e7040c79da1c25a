/*
 * Shows an NTFS volume in a panel whose single content view is a folder tree at Depth 0 and a
 * sorted file list below that. The place in the volume (current folder and its key, path, levels,
 * row to refocus) is kept in TNtfsVolume: the navigation methods change it and then call Setup,
 * which rebuilds the view from it. The views pass clicks and keys up as commands, which
 * HandleEvent turns into OpenRow. Row 0 is the root or parent row, so in the list item Index of
 * Items is row Index + 1.
 */
#include "app/panels/ntfs_files_window.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "app/main_commands.h"
#include "editor/editor_commands.h"
#include "editor/object_open.h"
#include "editor/object_ref.h"
#include "editor/viewer_factory.h"
#include "fs/ntfs/ntfs_file.h"
#include "platform/input/events.h"
#include "platform/input/keys.h"
#include "platform/text/codepage.h"
#include "platform/text/datetime.h"
#include "platform/text/format.h"
#include "platform/text/messages.h"
#include "platform/text/numtext.h"
#include "ui/menu.h"
#include "ui/progress.h"
#include "ui/view_commands.h"

// The panel's own commands (Info: the content view).
constexpr uint32_t cmdOpenRowInEditor = 0x3110;
constexpr uint32_t cmdOpenRow = 0x3111;

namespace {

constexpr uint8_t UnfocusedListColour = 0x83;
constexpr int32_t NtfsPanelWidth = 78;
constexpr int32_t NameField = 23;
constexpr int32_t ProgressEvery = 32;
constexpr int MsgRootRow = 500;
constexpr int MsgTreeRow = 501;
constexpr int MsgFolderColumn = 503;
constexpr int MsgIndexProgress = 510;
constexpr int MsgTreeProgress = 511;
constexpr const char* InsertingTreeText = "Inserting tree items...";
constexpr uint16_t HintTopParent = 0x190;
constexpr uint16_t HintTreeParent = 0x191;
constexpr uint16_t HintParent = 0x192;
constexpr uint16_t HintIndexFolder = 0x193;
constexpr uint16_t HintTreeFolder = 0x194;
constexpr uint16_t HintFile = 0x195;
constexpr uint16_t HintCanRecover = 0x8000;

void ShowCountText(TNtfsFilesWindow& Window, int Message, const TFormatArgs& Args) {
  char Text[FrameTextMax + 1];
  FormatText(Text, Msg(Message), Args, FrameTextMax);
  Window.ShowFrameText(Text);
}

}  // namespace

// --- TNtfsFileList ---

bool TNtfsFileList::Init(const TCellRect& Bounds, TNtfsFilesWindow* Panel) {
  if (!TListView::Init(Bounds, NtfsPanelWidth, hbVertical)) return false;
  Align = laFill;
  Window = Panel;
  return true;
}

// The list opens nothing itself: the window receives the command and calls OpenRow for its focused
// row.
bool TNtfsFileList::ItemDoubleClick(bool Flag) {
  DeliverToOwner(ekCommand, cmdOpenRow, uintptr_t(this));
  return Flag;
}

bool TNtfsFileList::ItemEnter(bool Flag) {
  DeliverToOwner(ekCommand, cmdOpenRow, uintptr_t(this));
  return Flag;
}

void TNtfsFileList::HandleEvent(TEventRecord& Event) {
  // Ctrl+Enter by the key event's own Ctrl state: the keyboard may have moved on since.
  if (Event.Kind == ekKeyDown && Event.KeyCode() == kcCtrlEnter && Focused >= 0) {
    DeliverToOwner(ekCommand, cmdOpenRowInEditor, uintptr_t(this));
    MarkHandled(Event);
    return;
  }
  TListView::HandleEvent(Event);
}

// Row 0 has no key and gives false. A true result can still leave Node at -1: index positions are
// not looked up in the tree, and for other kinds the record may not be located or may have no
// node.
bool TNtfsFileList::RowKey(int32_t Row, int32_t& Kind, int32_t& Number, int32_t& Node) {
  Node = -1;
  TNtfsVolume& V = *Window->Volume;
  if (Row <= 0 || Window->Items == nullptr || !Window->Items->GetKey(Row - 1, Kind, Number)) return false;
  if (Kind != nkIndexPosition) {
    int32_t Mft = -1, Sector = -1;
    V.LocateFragmentRecord(Kind, Number, Mft, Sector);
    if (Mft >= 0) Node = V.FindTreeNode(uint32_t(Mft), int16_t(Kind));
  }
  return true;
}

void TNtfsFileList::GetText(char* Text, int32_t Index, int32_t MaxLength, uint32_t& Colour) {
  // The focused row keeps a colour of its own while the list lacks the focus, so the user still
  // sees which row commands will act on.
  if (Index == Focused && (State & vsFocused) == 0) Colour = UnfocusedListColour;
  TNtfsVolume& V = *Window->Volume;
  char Row[MaxItemText + 1];
  // This text stays when the row's key or its item cannot be fetched.
  std::strcpy(Row, "--");
  int32_t Kind = 0, Number = 0, Node = -1;
  if (Index == 0) {
    std::snprintf(Row, sizeof Row, "%s",
                  V.Depth == 1 && !V.TreeMode ? Msg(MsgTreeRow)
                  : V.Depth == 0              ? Msg(MsgRootRow)
                                              : "[..]");
  } else if (RowKey(Index, Kind, Number, Node)) {
    if (const TNtfsPanelItem* p = Window->Cache.Fetch(Kind, Number); p != nullptr) {
      const TNtfsPanelItem& Item = *p;
      // The deletion mark and the kind suffix are taken out of the name's width so the columns
      // stay aligned: a deleted item of kind 5 has 23 - 2 - 4 = 17 characters left for its name.
      int32_t Field = Item.Deleted ? NameField - 2 : NameField;
      char Mark[16] = "";
      if (Kind > 0) {
        std::snprintf(Mark, sizeof Mark, " (%lu)", static_cast<unsigned long>(Kind));
        Field -= int32_t(std::strlen(Mark));
      }
      char Name[NameField + 1];
      ShortenFileName(Name, Item.Name, Field > 0 ? Field : 1);
      char Shown[NameField + 16];
      std::snprintf(Shown, sizeof Shown, "%s%s%s", Item.Deleted ? "x " : "", Name, Mark);
      char SizeText[16];
      if (Item.Folder) std::snprintf(SizeText, sizeof SizeText, "%s", Msg(MsgFolderColumn));
      else std::snprintf(SizeText, sizeof SizeText, "%10lld", static_cast<long long>(Item.Size));
      TDateTimeRec Date{};
      FileTimeToDateRec(uint64_t(Item.ModificationTime), Date);
      std::snprintf(Row, sizeof Row, "%-*s %s %02hu.%02hu.%04hu %02hu:%02hu  %-10ld (%lu)", NameField, Shown, SizeText,
                    Date.Day, Date.Month, Date.Year, Date.Hour, Date.Minute, static_cast<long>(Item.MftNumber),
                    static_cast<unsigned long>(Item.Sequence));
      // Only the low four bits, the text colour, change; the background stays, so 0x83 becomes
      // 0x87.
      if (Item.Dimmed) Colour = (Colour & ~0x0Fu) | 0x07;
    }
  }
  const int32_t Room = MaxLength < MaxItemText ? MaxLength : MaxItemText;
  // The row is padded with blanks to Room and cut there, so Text must hold Room + 1 bytes.
  std::snprintf(Text, size_t(Room) + 1, "%-*s", Room, Row);
}

// --- TNtfsFilesWindow ---

bool TNtfsFilesWindow::Init(const TCellRect& Bounds, TNtfsVolume* Served, TObjectRef* Ref, uint32_t Value) {
  // The base takes the disk from Served, so the null test has to come first.
  if (Served == nullptr || !TFilesWindow::Init(Bounds, Served->Fs->Disk, MsgNtfsFilesHeader, Value)) return false;
  EventMask |= ekMouseDown | ekKeyDown | ekCommand;
  Volume = Served;
  MainRef = Ref;
  if (!Cache.Init(Served)) return false;
  Items = new (std::nothrow) TNtfsItemList();
  if (Items == nullptr || !Items->Init(Served)) return false;
  // The panel starts with an empty list; Setup replaces it with the tree if the volume is at depth
  // 0.
  if (!ShowView(false)) return false;
  // The volume learns of the window last, so an Init that fails leaves Volume->Rows as it was.
  Volume->Rows = this;
  return true;
}

TNtfsFilesWindow::~TNtfsFilesWindow() {
  if (Volume != nullptr) {
    // Another window may have registered since, and its pointer must stay.
    if (Volume->Rows == this) Volume->Rows = nullptr;
    Volume->FreeHeldFolder();
  }
  delete Items;
}

// Replaces the content view with a new tree or list holding just row 0. The old view goes first,
// so after a failure Content is null, a state the other methods test for. Content and ContentRows
// point to the same object and have to be set and cleared together.
bool TNtfsFilesWindow::ShowView(bool Tree) {
  if (Content != nullptr) {
    DisposeView(Content);
    Content = nullptr;
    ContentRows = nullptr;
  }
  TCellRect Client;
  GetLayoutRect(-1, Client);
  if (HeaderLine != nullptr) {
    if (Tree) HeaderLine->Hide();
    else HeaderLine->Show();
  }
  // The header line takes the first client row above the list; the tree hides it and uses the
  // whole area.
  if (!Tree) Client.A.Y += 1;
  TListView* View = nullptr;
  if (Tree) {
    auto* t = new (std::nothrow) TNtfsFolderTree();
    if (t != nullptr && t->Init(Client, this)) {
      View = t;
      ContentRows = t;
    } else {
      delete t;
    }
  } else {
    auto* l = new (std::nothrow) TNtfsFileList();
    if (l != nullptr && l->Init(Client, this)) {
      View = l;
      ContentRows = l;
    } else {
      delete l;
    }
  }
  if (View == nullptr) return false;
  View->SetRange(1);
  // A view that was not inserted has no owner yet, so it is deleted here and ContentRows must not
  // keep pointing to it.
  if (Insert(View) == nullptr) {
    delete View;
    ContentRows = nullptr;
    return false;
  }
  Content = View;
  TreeShown = Tree ? 1 : 0;
  return true;
}

// Row 0 is not counted.
int32_t TNtfsFilesWindow::RowCount() { return Content != nullptr ? Content->ItemCount - 1 : 0; }
int32_t TNtfsFilesWindow::FocusedRow() { return Content != nullptr ? Content->Focused : -1; }

bool TNtfsFilesWindow::GetNodeKey(int32_t Row, int32_t& Kind, int32_t& Number, int32_t& Node) {
  Node = -1;
  return ContentRows != nullptr && ContentRows->RowKey(Row, Kind, Number, Node);
}

// Refreshes what GetHintContext and UpdateCommands know about the focused row, then tells the
// owner. Row 0 and rows without an entry count as folders but leave RowValid at 0.
void TNtfsFilesWindow::SyncFolder() {
  CurrentRow = FocusedRow();
  RowValid = 0;
  RowIsFolder = 1;
  int32_t Kind = 0, Number = 0, Node = -1;
  TNtfsFileEntry e;
  if (CurrentRow > 0 && GetNodeKey(CurrentRow, Kind, Number, Node) && Volume->GetEntryByKey(Kind, Number, e)) {
    RowValid = 1;
    RowIsFolder = (e.Entry.Attributes & faEntryFolder) != 0 ? 1 : 0;
  }
  DeliverToOwner(ekCommand, cmdViewChanged, uintptr_t(this));
}

void TNtfsFilesWindow::HandleEvent(TEventRecord& Event) {
  TFilesWindow::HandleEvent(Event);
  if (Event.Kind != ekCommand || Content == nullptr) return;
  switch (Event.Message.Command) {
    case cmdListFocusChanged:
      // A notice from a list other than the current content is left unhandled.
      if (Event.Message.Info != uintptr_t(Content)) return;
      SyncFolder();
      break;
    case cmdRecover:
      if (Content->Focused >= 0) PostEvent(ekCommand, cmdRecoverSelection, uintptr_t(Volume));
      break;
    case cmdOpenRowInEditor:
    case cmdOpenRow:
      if (Content->Focused >= 0) OpenRow(Event.Message.Command == cmdOpenRowInEditor);
      break;
    // Returning here skips MarkHandled, so commands the panel does not know stay available to
    // others.
    default: return;
  }
  MarkHandled(Event);
}

// Row 0 is settled first and returns without the recovery bit. Other rows depend on the mode and
// on RowIsFolder as SyncFolder last set it.
uint16_t TNtfsFilesWindow::GetHintContext() {
  if (Content == nullptr) return 0;
  const bool Parent = Content->Focused == 0;
  uint16_t Hint;
  if (Parent && !Volume->TreeMode && Volume->Depth == 1) return HintTreeParent;
  if (Parent && Volume->Depth == 0) return HintTopParent;
  if (Parent) return HintParent;
  if (Volume->Depth == 0) Hint = HintTreeFolder;
  else if (!RowIsFolder) Hint = HintFile;
  else if (!Volume->TreeMode) Hint = HintIndexFolder;
  else Hint = HintTreeFolder;
  // The bit is added to the hint number: a file with a valid entry gives 0x195 | 0x8000 = 0x8195.
  return uint16_t(Hint | (RowValid ? HintCanRecover : 0));
}

void TNtfsFilesWindow::UpdateCommands(TMenu* InMenu, bool Enable) {
  // Row 0 can be recovered without an entry; any other row needs the one SyncFolder found.
  const bool Chosen = Content != nullptr && (Content->Focused == 0 || (Content->Focused > 0 && RowValid != 0));
  EnableMenuCommandRange(InMenu, cmdRecover, cmdRecover, Enable && Chosen);
  EnableMenuCommandRange(InMenu, cmdNtfsCopyIn, cmdNtfsRemove, Enable && Volume != nullptr && Volume->HasMft());
}

bool TNtfsFilesWindow::GetTitle(char* Buffer, int32_t Max) {
  if (FrameText[0] != 0) return TFilesWindow::GetTitle(Buffer, Max);
  if (Buffer == nullptr) return true;
  Buffer[0] = 0;
  if (Max < 4 || Volume == nullptr) return true;
  // Here the terminator counts within Max, so a Max of 4 shows at most three characters of the
  // path.
  const size_t Length = strnlen(Volume->Path, size_t(Max - 1));
  std::memcpy(Buffer, Volume->Path, Length);
  Buffer[Length] = 0;
  return true;
}

// Fills Items with the current folder's entries, from its index on disk or, in tree mode, from the
// volume's tree. Both iterators stand on their first entry once opened, so the loops add before
// they advance. An early return leaves Items empty.
void TNtfsFilesWindow::FillFolderList() {
  TNtfsVolume& V = *Volume;
  Items->FreeAllItems();
  int32_t Count = 0;
  auto Add = [&](int32_t Kind, int32_t Number) {
    TNtfsPanelItem Item;
    if (LoadNtfsPanelItem(V, Kind, Number, Item)) Items->InsertSorted(&Item);
    // Entries that fail to load are counted too: this number serves the progress text, while Setup
    // takes the row count from Items.
    ++Count;
  };
  if (!V.TreeMode) {
    if (V.LoadRecordFile(V.HeldFolder, V.CurrentMft, -1) != 0) return;
    // The folder stays open after the list is filled; FreeHeldFolder releases it when Setup runs
    // again or the window goes.
    V.HeldFolderOpen = 1;
    TNtfsFileEntry e;
    TNtfsFolderIter* Iter = V.OpenIndexIterator(V.HeldFolder, false, nfAll, nullptr, false, &e);
    if (Iter == nullptr) {
      V.FreeHeldFolder();
      return;
    }
    // These values are copied now because the iterator that holds them is closed below.
    V.HeldBlockSize = Iter->Cursor.IndexRecordSize;
    V.HeldVcnStep = Iter->Cursor.ClustersPerIndexRecord;
    TFileEntry Next;
    do {
      Add(nkIndexPosition, e.KeyNumber);
      if (Count % ProgressEvery == 0) {
        TFormatArgs Args;
        // The added 1 keeps the divisor above zero when BlockCount is 0.
        Args.AddLong(PercentOf(uint32_t(Iter->Cursor.Entered), uint32_t(Iter->Cursor.BlockCount + 1)));
        Args.AddLong(uint32_t(Count));
        ShowCountText(*this, MsgIndexProgress, Args);
      }
      if (!V.NextItem(AsVolumeIter(Iter), Next)) break;
      // The key is the iterator's position, so it must be read after each step forward.
      e.KeyNumber = V.IndexPosition(*Iter);
    } while (true);
    V.CloseIterator(AsVolumeIter(Iter));
  } else {
    // A folder without a node in the tree leaves the list empty.
    const int32_t Node = V.FindTreeNode(uint32_t(V.CurrentMft), int16_t(V.CurrentKeyKind));
    TNtfsFolderIter* Iter = Node < 0 ? nullptr : V.OpenTreeIterator(Node, nfAll, nullptr, nullptr);
    if (Iter == nullptr) return;
    TFileEntry Next;
    do {
      Add(Iter->KeyKind, Iter->KeyNumber);
      if (Count % ProgressEvery == 0) {
        TFormatArgs Args;
        Args.AddLong(uint32_t(Count));
        ShowCountText(*this, MsgTreeProgress, Args);
      }
    } while (V.NextItem(AsVolumeIter(Iter), Next));
    V.CloseIterator(AsVolumeIter(Iter));
  }
}

// Rebuilds the panel for the volume's current place. Cached items and rows are dropped first,
// since their keys belong to the folder shown before, and the row state is synced last, when the
// new rows and the focus are settled.
void TNtfsFilesWindow::Setup() {
  TNtfsVolume& V = *Volume;
  Cache.Count = 0;
  Items->FreeAllItems();
  const bool Tree = V.Depth == 0;
  if (Content == nullptr || (TreeShown != 0) != Tree) {
    if (!ShowView(Tree)) return;
  } else {
    // With the items gone only row 0 may remain until the list is filled again.
    Content->SetRange(1);
    Content->FocusItem(0, true);
  }
  ClearFrameText();
  V.FreeHeldFolder();
  if (Tree) {
    auto* View = static_cast<TNtfsFolderTree*>(Content);
    V.BuildFolderTree();
    ShowProgressNow(InsertingTreeText, nullptr);
    View->UpdateRange();
    // Without a row to return to, kind 0 and number -1 are passed.
    View->FocusKey(V.Refocus ? V.RefocusKind : 0, V.Refocus ? V.RefocusNumber : -1);
    V.Refocus = 0;
    ShowProgress(nullptr, nullptr);
  } else {
    FillFolderList();
    // One more than the items, for row 0.
    Content->SetRange(Items->Records.Count + 1);
    int32_t Row = 0;
    if (V.Refocus) {
      TNtfsPanelItem Item;
      int32_t Index = -1;
      // The items are sorted, so the row is found by loading the wanted item again and searching
      // for it: index 4 gives row 5. If it is gone, the focus stays on row 0.
      if (LoadNtfsPanelItem(V, V.RefocusKind, V.RefocusNumber, Item) && Items->FindKey(&Item, nullptr, Index))
        Row = Index + 1;
      V.Refocus = 0;
    }
    Content->FocusItemNotify(Row, true);
  }
  ClearFrameText();
  Content->Redraw();
  Redraw();
  SyncFolder();
}

// --- Opening rows ---

void TNtfsFilesWindow::PostOpen() {
  if (MainRef->ViewKind == vkNone) return;
  // Until the record and index viewers come, their sectors show as the sector view does.
  if (!ViewKindBuilt(MainRef->ViewKind)) MainRef->ViewKind = LastHexTextKind;
  // The event carries the address of MainRef, so its contents must stay in place until the event
  // is handled.
  PostEvent(ekCommand, cmdOpenPendingMode1, uintptr_t(MainRef));
}

void TNtfsFilesWindow::EnterRootFolder() {
  TNtfsVolume& V = *Volume;
  V.CurrentMft = NtfsRootRecord;
  // In NTFS the root directory's sequence number equals its record number, so one constant serves
  // both.
  V.CurrentSequence = NtfsRootRecord;
  V.CurrentKeyKind = nkMftRecord;
  V.CurrentKeyNumber = NtfsRootRecord;
  // The level above the root has no folder and added no name to the path.
  V.Levels[0] = TNtfsPanelLevel{-1, 0, 0, 0, 0};
  std::strcpy(V.Path, "\\\\");
  V.Depth++;
  V.TreeMode = 0;
  V.Refocus = 0;
  Setup();
}

// Goes up one level and asks Setup to focus the folder just left. Its key must be saved before the
// current fields take the parent's values.
void TNtfsFilesWindow::GoToParentFolder() {
  TNtfsVolume& V = *Volume;
  V.Refocus = 1;
  V.RefocusKind = V.CurrentKeyKind;
  V.RefocusNumber = V.CurrentKeyNumber;
  V.Depth--;
  if (V.Depth <= 0) {
    V.Depth = 0;
    // A root entered through its index has no row to return to in the tree. The test must come
    // before TreeMode is set.
    if (!V.TreeMode) V.Refocus = 0;
    V.TreeMode = 1;
    V.CurrentMft = -1;
    V.CurrentSequence = 0;
    V.CurrentKeyKind = nkMftRecord;
    V.CurrentKeyNumber = -1;
    V.Path[0] = 0;
  } else {
    const TNtfsPanelLevel& e = V.Levels[V.Depth];
    const size_t L = std::strlen(V.Path);
    // The cut removes the name and its backslash. Two backslashes, "docs" and a backslash make 7
    // characters; a NameLength of 4 cuts 5 and leaves 2. A NameLength of 0 means nothing was
    // added, so nothing is cut.
    const size_t Cut = e.NameLength != 0 ? size_t(e.NameLength) + 1 : 0;
    V.Path[L > Cut ? L - Cut : 0] = 0;
    V.CurrentMft = e.MftNumber;
    V.CurrentSequence = e.Sequence;
    V.CurrentKeyKind = e.KeyKind;
    V.CurrentKeyNumber = e.KeyNumber;
  }
  Setup();
}

void TNtfsFilesWindow::EnterSubfolder(int32_t Row) {
  TNtfsVolume& V = *Volume;
  // The level is written at index Depth, so no deeper folder is entered once the limit is reached.
  if (V.Depth >= NtfsPanelLevels) return;
  int32_t Kind = 0, Number = 0, Node = -1;
  TNtfsFileEntry e;
  if (!GetNodeKey(Row, Kind, Number, Node) || !V.GetEntryByKey(Kind, Number, e)) return;
  // The folder being left is stored with a NameLength of 0, which stays if the path has no room
  // for the new name.
  V.Levels[V.Depth] =
      TNtfsPanelLevel{V.CurrentMft, V.CurrentSequence, V.CurrentKeyKind, V.CurrentKeyNumber, uint8_t(0)};
  const int32_t L = int32_t(std::strlen(V.Path));
  if (L + 2 <= NtfsPanelPathMax) {
    int32_t n = int32_t(std::strlen(e.Entry.Name));
    // The name is cut so that it and its backslash just fit: with 5 characters left, n becomes 4.
    if (L + n + 1 > NtfsPanelPathMax) n = NtfsPanelPathMax - 1 - L;
    // NameLength is one byte, and it must equal the length really added or going up would cut the
    // path wrongly.
    if (n > 255) n = 255;
    std::memcpy(V.Path + L, e.Entry.Name, size_t(n));
    V.Path[L + n] = '\\';
    V.Path[L + n + 1] = 0;
    V.Levels[V.Depth].NameLength = uint8_t(n);
  }
  V.Depth++;
  V.CurrentMft = e.MftNumber;
  V.CurrentSequence = e.Sequence;
  // An index row names the folder by its position in the index left: the folder itself is
  // its record.
  V.CurrentKeyKind = Kind == nkIndexPosition ? nkMftRecord : Kind;
  V.CurrentKeyNumber = Kind == nkIndexPosition ? e.MftNumber : Number;
  V.Refocus = 0;
  Setup();
}

// Opens the focused row. With Editor set it opens the record behind the row, or for a parent row
// the current folder; otherwise it moves to another folder or opens the file's data. MainRef is
// freed before each open call, and PostOpen runs only if that call succeeds.
void TNtfsFilesWindow::OpenRow(bool Editor) {
  TNtfsVolume& V = *Volume;
  TNtfsFs& Fs = *V.Fs;
  const int32_t Row = FocusedRow();
  if (Row < 0) return;
  if (Row == 0) {
    if (V.Depth == 0) {
      if (!Editor) {
        EnterRootFolder();
        return;
      }
      FreeObjectRef(*MainRef);
      if (OpenMftRecord(&Fs, Fs.Disk, NtfsRootRecord, -1, *MainRef)) PostOpen();
      return;
    }
    if (!Editor) {
      GoToParentFolder();
      return;
    }
    int32_t Mft = V.CurrentMft, Sector = -1;
    // A folder reached by a fragment key may be known by its sector instead of its number, so both
    // are looked up.
    if (V.CurrentKeyKind >= 1) V.LocateFragmentRecord(V.CurrentKeyKind, V.CurrentKeyNumber, Mft, Sector);
    FreeObjectRef(*MainRef);
    if (OpenNtfsFolderOrRecord(&Fs, Fs.Disk, -1, Mft, Sector, *MainRef)) PostOpen();
    return;
  }
  int32_t Kind = 0, Number = 0, Node = -1;
  TNtfsFileEntry e;
  if (!GetNodeKey(Row, Kind, Number, Node) || !V.GetEntryByKey(Kind, Number, e) ||
      (e.MftNumber == -1 && e.RecordSector == -1)) {
    // The row no longer leads to a record, so the panel is read again instead of opening anything.
    Setup();
    return;
  }
  const bool Folder = (e.Entry.Attributes & faEntryFolder) != 0;
  FreeObjectRef(*MainRef);
  if (Editor) {
    // A known sector takes precedence and the number is then passed as -1: sector 2048 gives -1
    // and 2048, while an unknown sector gives the number and -1.
    if (OpenMftRecord(&Fs, Fs.Disk, e.RecordSector == -1 ? e.MftNumber : -1, e.RecordSector, *MainRef)) PostOpen();
    return;
  }
  if (Folder) {
    EnterSubfolder(Row);
    return;
  }
  if (OpenNtfsDataOrRecord(&Fs, Fs.Disk, V.CurrentMft, e.RecordSector == -1 ? e.MftNumber : -1, e.RecordSector,
                           *MainRef, true))
    PostOpen();
}
