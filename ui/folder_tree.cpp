/*
 * Shows one path as a tree, with the subfolders of its deepest component below it. The tree stores
 * no nodes of its own: the base class asks for states, counts, children and texts, and these are
 * worked out from Path, DeepOffset and Children. ToggleNode and SetPath change those three
 * together, then have the rows counted again and a row focused. Node pointers lead into Path or
 * the Children list, so they must not be kept across such a change.
 */
#include "ui/folder_tree.h"

#include <algorithm>
#include <cstring>

#include "platform/input/keys.h"
#include "ui/file_dialog_paths.h"
#include "ui/file_entry_list.h"

namespace {

constexpr const char* RootText = "Drives";
constexpr char UpMarker[3] = {'[', '+', ']'};

// Text needs room for MaxLength characters and the closing zero; a negative MaxLength gives an
// empty text.
void PutText(char* Text, const char* From, int32_t Length, int32_t MaxLength) {
  Length = std::clamp(Length, 0, std::max(MaxLength, 0));
  std::memcpy(Text, From, size_t(Length));
  Text[Length] = 0;
}

}  // namespace

bool TFolderTree::Init(const TCellRect& Bounds, uint16_t Bars) {
  if (!InitSingleColumn(Bounds, Bars)) return false;
  Path[0] = 0;
  DeepOffset = 0;
  Children = nullptr;
  return true;
}

TFolderTree::~TFolderTree() { delete Children; }

void TFolderTree::DropChildren() {
  delete Children;
  Children = nullptr;
}

// --- Nodes ---

int32_t TFolderTree::ComponentOffset(const void* Node) const {
  // Nodes of other kinds point at other objects: they are told apart by address alone.
  const uintptr_t At = reinterpret_cast<uintptr_t>(Node), Start = reinterpret_cast<uintptr_t>(Path);
  // Root and the records of Children lie outside Path and so give -1, as does nullptr. The
  // addresses are compared as integers because ordering pointers to unrelated objects is
  // unspecified in C++.
  if (At < Start || At >= Start + sizeof Path) return -1;
  return int32_t(At - Start);
}

int32_t TFolderTree::ComponentEnd(int32_t Offset) const {
  const char* Backslash = std::strchr(Path + Offset, '\\');
  return Backslash != nullptr ? int32_t(Backslash - Path) : int32_t(std::strlen(Path));
}

void* TFolderTree::FocusedNode() {
  if (Focused < 0) return nullptr;
  static TTreePath Walk;  // 16 KiB: kept off the stack, as the tree's own walks keep theirs
  int32_t Depth = 0;
  return FindRowNode(Focused, Walk, Depth);
}

int32_t TFolderTree::GetNodeState(void* Node) {
  if (Node == nullptr || IsRoot(Node)) return nsExpanded;
  const int32_t Offset = ComponentOffset(Node);
  if (Offset < 0) return nsCollapsed;
  // An ancestor is always open, as the next component hangs below it. The deepest one counts as
  // open once its list exists, even an empty one.
  return Offset < DeepOffset || Children != nullptr ? nsExpanded : nsCollapsed;
}

int32_t TFolderTree::GetChildCount(void* Node) {
  const int32_t Listed = Children != nullptr ? Children->Records.Count : 0;
  if (Node == nullptr) return 1;
  if (IsRoot(Node)) return Path[0] != 0 ? 1 : Listed;
  const int32_t Offset = ComponentOffset(Node);
  if (Offset < 0) return 0;
  return Offset < DeepOffset ? 1 : Listed;
}

void* TFolderTree::GetChild(int32_t, void* Parent, int32_t Index) {
  if (Parent == nullptr) return &Root;
  if (IsRoot(Parent) && Path[0] != 0) return Path;
  const int32_t Offset = IsRoot(Parent) ? -1 : ComponentOffset(Parent);
  if (Offset >= 0 && Offset < DeepOffset) return Path + ComponentEnd(Offset) + 1;
  return Children != nullptr ? Children->EntryAt(Index) : nullptr;
}

void TFolderTree::GetNodeText(char* Text, int32_t, void* Node, int32_t MaxLength, char* Marker, uint32_t&) {
  Text[0] = 0;
  if (Node == nullptr) return;
  if (IsRoot(Node)) {
    PutText(Text, RootText, int32_t(std::strlen(RootText)), MaxLength);
    // Drives and the ancestors are open but show [+], for toggling them goes back up to them. Only
    // three characters are written, with no closing zero.
    if (Path[0] != 0) std::memcpy(Marker, UpMarker, sizeof UpMarker);
    return;
  }
  const int32_t Offset = ComponentOffset(Node);
  if (Offset < 0) {
    const auto* Entry = static_cast<const TFindRecord*>(Node);
    PutText(Text, Entry->LongName, int32_t(strnlen(Entry->LongName, sizeof Entry->LongName)), MaxLength);
    return;
  }
  PutText(Text, Path + Offset, ComponentEnd(Offset) - Offset, MaxLength);
  if (Offset < DeepOffset) std::memcpy(Marker, UpMarker, sizeof UpMarker);
}

// --- Moving along the path ---

bool TFolderTree::ToggleNode(int32_t, void* Node) {
  if (Node == nullptr) return false;
  const int32_t Offset = ComponentOffset(Node);
  if (IsRoot(Node)) {
    Path[0] = 0;
    DeepOffset = 0;
  } else if (Offset >= 0 && Offset < DeepOffset) {
    Path[ComponentEnd(Offset) + 1] = 0;
    DeepOffset = Offset;
  } else if (Offset >= 0) {
    // Without a list the path stays as it is and only the reading below takes place.
    if (Children != nullptr) {
      // One level up: the deepest component goes, the one before it is the deepest now.
      if (DeepOffset == 0) {
        Path[0] = 0;
      } else {
        Path[DeepOffset - 1] = 0;
        const char* Previous = std::strrchr(Path, '\\');
        DeepOffset = Previous != nullptr ? int32_t(Previous - Path) + 1 : 0;
        AppendBackslash(Path);
      }
    }
  } else {
    // Down into a subfolder, unless its path would not fit: a cut one would name another.
    const auto* Entry = static_cast<const TFindRecord*>(Node);
    // Taken before JoinPath extends Path in place: the old length is where the new component
    // begins.
    const int32_t Length = int32_t(std::strlen(Path));
    if (!JoinPath(Path, Path, Entry->LongName, true)) {
      ReportPathTooLong();
      return false;
    }
    DeepOffset = Length;
  }
  // Entry is a record of this list, so it may go only now. With the list gone the last row is the
  // deepest component; counted after LoadChildren, it could be a subfolder.
  DropChildren();
  UpdateRange();
  const int32_t DeepestRow = ItemCount - 1;
  LoadChildren();
  // LoadChildren has set Focused to -1, so the focus must be set after it.
  FocusItemNotify(DeepestRow, true);
  return true;
}

void TFolderTree::LoadChildren() {
  DropChildren();
  UpdateRange();
  auto* List = NewObject<TFileEntryList>(esDialogOrder);
  if (List != nullptr) {
    if (Path[0] == 0) List->AddDrives();
    else List->AddFolderEntries(Path, nullptr, false);
  }
  Children = List;
  Focused = -1;
  UpdateRange();
  Redraw();
}

void TFolderTree::SetPath(const char* Text) {
  const size_t Length = strnlen(Text, PathMaxChars);
  std::memcpy(Path, Text, Length);
  Path[Length] = 0;
  DeepOffset = 0;
  if (Length > 0) {
    // The closing backslash is taken off so that the search finds the one before the last
    // component. C:\DIR\SUB gives 7; C: has none and gives 0.
    if (Path[Length - 1] == '\\') Path[Length - 1] = 0;
    const char* Last = std::strrchr(Path, '\\');
    DeepOffset = Last != nullptr ? int32_t(Last - Path) + 1 : 0;
    AppendBackslash(Path);
  }
  DropChildren();
  UpdateRange();
  FocusItemNotify(ItemCount - 1, true);
  Redraw();
}

void TFolderTree::HandleEvent(TEventRecord& Event) {
  TTreeView::HandleEvent(Event);
  if (Event.Kind != ekKeyDown || Focused < 0) return;
  const TKeyCode Key = Event.KeyCode();
  if (Key != kcEnter && Key != kcSpace) return;
  // The key counts as used even when the toggle is refused.
  if (void* Node = FocusedNode()) ToggleNode(Focused, Node);
  MarkHandled(Event);
}
