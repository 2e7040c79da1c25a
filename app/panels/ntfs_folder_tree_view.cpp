// The top level of the NTFS panel: the folder tree built from every MFT record. A node of the
// view is a pointer to a key: a tree node's link (a folder), an entry of a node's file list,
// or one of two rows of the view's own (the root row and "...").
#include <cstdio>
#include <cstring>

#include "app/panels/ntfs_files_window.h"
#include "platform/input/keys.h"
#include "platform/text/messages.h"

// The panel's own commands (Info: the content view).
constexpr uint32_t cmdOpenTreeRowInEditor = 0x3110;
constexpr uint32_t cmdOpenTreeRow = 0x3111;

namespace {

constexpr int MsgRootRow = 500;
constexpr int32_t NtfsPanelWidth = 78;
// Both rows carry the key 0, -1, so only their addresses tell them apart; GetNodeText and RowKey
// compare pointers for that reason. They lie outside the tree's Links, so NodeOf gives -1 for them
// and they show as leaves.
TTreeLink RootRow{0, -1};
TTreeLink MoreRow{0, -1};

}  // namespace

bool TNtfsFolderTree::Init(const TCellRect& Bounds, TNtfsFilesWindow* Panel) {
  if (!TListView::Init(Bounds, NtfsPanelWidth, hbVertical)) return false;
  Align = laFill;
  Window = Panel;
  return true;
}

// A folder node points into the Links array, and its offset there is the node number that also
// indexes Keys, Children and ExtraLinks: Links + 5 is node 5. File rows point into an ExtraLinks
// list, so the range check turns them away with -1.
int32_t TNtfsFolderTree::NodeOf(const void* Node) const {
  const TFolderTreeIndex& Tree = Window->Volume->Tree;
  const auto* Link = static_cast<const TTreeLink*>(Node);
  if (Tree.Links == nullptr || Link < Tree.Links || Link >= Tree.Links + Tree.Count) return -1;
  return int32_t(Link - Tree.Links);
}

// The null node is the unseen parent of the top rows and counts as expanded. A folder with neither
// folders nor files is a leaf whatever its ntExpanded bit says.
int32_t TNtfsFolderTree::GetNodeState(void* Node) {
  if (Node == nullptr) return nsExpanded;
  const int32_t n = NodeOf(Node);
  const TNtfsVolume& V = *Window->Volume;
  if (n < 0 || V.NodeChildCount(n) + V.NodeFileCount(n) == 0) return nsLeaf;
  return (V.Tree.Keys[n] & ntExpanded) != 0 ? nsExpanded : nsCollapsed;
}

int32_t TNtfsFolderTree::GetChildCount(void* Node) {
  const TNtfsVolume& V = *Window->Volume;
  // One more than TopCount, for the root row that GetChild puts at index 0.
  if (Node == nullptr) return V.TopCount + 1;
  const int32_t n = NodeOf(Node);
  if (n < 0) return 0;
  const int32_t Files = V.NodeFileCount(n);
  // The files' share is capped at three rows: 2 files give 2 rows, 3 give 3, and 10 give 3, the
  // last of them "...".
  return V.NodeChildCount(n) + (Files < NtfsTreeFilesShown ? Files : NtfsTreeFilesShown);
}

// Must agree with GetChildCount: subfolders come first, then files. Index is not checked, so it
// has to lie below the count given for the same parent.
void* TNtfsFolderTree::GetChild(int32_t, void* Parent, int32_t Index) {
  TNtfsVolume& V = *Window->Volume;
  // Top rows are shifted by one: index 1 is TopNodes[0].
  if (Parent == nullptr) return Index == 0 ? &RootRow : &V.Tree.Links[V.TopNodes[Index - 1]];
  const int32_t n = NodeOf(Parent);
  const int32_t Folders = V.NodeChildCount(n);
  if (Index < Folders) return &V.Tree.Links[V.Tree.Children[n]->Items[Index]];
  const int32_t File = Index - Folders;
  // The third file row, File 2, is "..." from the fourth file on; with exactly three files it is
  // the third file itself.
  if (File == NtfsTreeFilesShown - 1 && V.NodeFileCount(n) > NtfsTreeFilesShown) return &MoreRow;
  return &V.Tree.ExtraLinks[n]->Items[File];
}

// Text needs room for MaxLength characters and the closing zero, which is why snprintf gets
// MaxLength + 1.
void TNtfsFolderTree::GetNodeText(char* Text, int32_t, void* Node, int32_t MaxLength, char* Marker, uint32_t& Colour) {
  Text[0] = 0;
  if (Node == &RootRow) {
    std::snprintf(Text, size_t(MaxLength) + 1, "%s", Msg(MsgRootRow));
    return;
  }
  if (Node == &MoreRow) {
    std::snprintf(Text, size_t(MaxLength) + 1, "...");
    return;
  }
  const auto* Link = static_cast<const TTreeLink*>(Node);
  // The item sits in the cache's front slot, which the next Fetch may overwrite, so it is used up
  // within this call.
  const TNtfsPanelItem* Item = Window->Cache.Fetch(Link->Tag, Link->Number);
  if (Item == nullptr) {
    std::snprintf(Text, size_t(MaxLength) + 1, "--");
    return;
  }
  // A tree node is drawn as a folder even if the record loaded for its key is not marked as one.
  const bool Folder = NodeOf(Node) >= 0 || Item->Folder;
  // A folder without rows below it is no leaf of the tree for the user.
  if (Folder && GetNodeState(Node) == nsLeaf) std::memcpy(Marker, "[ ]", 3);
  // The folder's record may not be the one the tree knows: its node says what lies below.
  bool HoldsLost = Item->HoldsLost, HoldsLive = Item->HoldsLive;
  if (const int32_t n = NodeOf(Node); n >= 0) {
    HoldsLost = (Window->Volume->Tree.Keys[n] & ntLostBelow) != 0;
    HoldsLive = (Window->Volume->Tree.Keys[n] & ntLiveBelow) != 0;
  }
  const char* Prefix = Item->Deleted ? "x " : "";
  // Lost files below win over live ones: a folder with both gets "[x] ", one with neither "[ ] ".
  // With live files alone it gets "x " if deleted, otherwise nothing.
  if (Folder) Prefix = HoldsLost ? "[x] " : !HoldsLive ? "[ ] " : Item->Deleted ? "x " : "";
  char Mark[16] = "";
  if (Link->Tag > 0) std::snprintf(Mark, sizeof Mark, " (%d)", int(Link->Tag));
  std::snprintf(Text, size_t(MaxLength) + 1, "%s%s%s", Prefix, Item->Name, Mark);
  // Replaces the low four bits of the colour and keeps the rest.
  if (Item->Dimmed) Colour = (Colour & ~0x0Fu) | 0x07;
}

bool TNtfsFolderTree::ToggleNode(int32_t, void* Node) {
  const int32_t n = NodeOf(Node);
  if (n < 0 || GetNodeState(Node) == nsLeaf) return false;
  // The open state is a bit in the volume's tree. UpdateRange comes before Redraw because the flip
  // changes how many rows there are.
  Window->Volume->Tree.Keys[n] ^= ntExpanded;
  UpdateRange();
  Redraw();
  return true;
}

bool TNtfsFolderTree::ItemDoubleClick(bool Flag) {
  DeliverToOwner(ekCommand, cmdOpenTreeRow, uintptr_t(this));
  return Flag;
}

bool TNtfsFolderTree::ItemEnter(bool Flag) {
  DeliverToOwner(ekCommand, cmdOpenTreeRow, uintptr_t(this));
  return Flag;
}

void TNtfsFolderTree::HandleEvent(TEventRecord& Event) {
  if (Event.Kind == ekKeyDown && Focused >= 0) {
    if (Event.KeyCode() == kcCtrlEnter) {
      DeliverToOwner(ekCommand, cmdOpenTreeRowInEditor, uintptr_t(this));
      MarkHandled(Event);
      return;
    }
    if (Event.KeyCode() == kcSpace) {
      TTreePath Path;
      int32_t Depth = 0;
      // Space is marked as handled even where ToggleNode refuses, as on a file row or an empty
      // folder.
      if (void* Node = FindRowNode(Focused, Path, Depth); Node != nullptr) ToggleNode(Focused, Node);
      MarkHandled(Event);
      return;
    }
  }
  TTreeView::HandleEvent(Event);
}

bool TNtfsFolderTree::RowKey(int32_t Row, int32_t& Kind, int32_t& Number, int32_t& Node) {
  Node = -1;
  // Row 0 is the root row, which has no key. On a false return Node is -1, while Kind and Number
  // keep what the caller had in them.
  if (Row <= 0) return false;
  TTreePath Path;
  int32_t Depth = 0;
  void* p = FindRowNode(Row, Path, Depth);
  if (p == nullptr || p == &RootRow || p == &MoreRow) return false;
  const auto* Link = static_cast<const TTreeLink*>(p);
  Kind = Link->Tag;
  Number = Link->Number;
  Node = NodeOf(p);
  return true;
}

// Tries the rows in turn through RowKey, so it finds just those under expanded folders, and the
// first if a key shows twice. A key that is not on view leaves the focus on the root row.
void TNtfsFolderTree::FocusKey(int32_t Kind, int32_t Number) {
  int32_t Row = 0;
  if (!(Kind == 0 && Number == -1)) {
    for (int32_t r = 1; r < ItemCount; r++) {
      int32_t k = 0, n = 0, Node = -1;
      if (RowKey(r, k, n, Node) && k == Kind && n == Number) {
        Row = r;
        break;
      }
    }
  }
  FocusItemNotify(Row, true);
}
