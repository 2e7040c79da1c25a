#include "ui/tree_view.h"

#include <algorithm>
#include <cstring>

#include "ui/draw_region.h"

namespace {

TCellPoint MousePoint(const TEventRecord& Event) { return {Event.Mouse.X, Event.Mouse.Y}; }

// A depth-first walk of the rows: Path[0 .. Depth - 1] leads to Node, shown on Row. The walk
// enters an expanded node while the path has room, else goes on with the next sibling.
class TTreeWalk {
 public:
  TTreeWalk(TTreeView& Walked, TTreePath& Stack) : Tree(Walked), Path(Stack) {}

  // To the first row; false for a tree without rows.
  bool Start() {
    Depth = 0;
    Row = 0;
    Node = nullptr;
    if (Tree.GetNodeState(nullptr) != nsExpanded) return false;
    Enter(nullptr);
    return Fetch();
  }
  // To the next row; false after the last one (Row is then the number of rows).
  bool Next() {
    if (Row == INT32_MAX) return false;
    // A missing node is shown as a leaf: descending into it would walk the top level again.
    if (Node != nullptr && Depth < MaxTreeDepth && Tree.GetNodeState(Node) == nsExpanded) Enter(Node);
    else ++Path[Depth - 1].Index;
    ++Row;
    return Fetch();
  }
  // Walks on to Target; false when the tree ends first.
  bool Seek(int32_t Target) {
    if (Target < 0 || !Start()) return false;
    while (Row < Target) {
      if (!Next()) return false;
    }
    return true;
  }
  // The entry of the node's own level has further siblings after it.
  bool SiblingsFollow(int32_t Level) const { return Path[Level].Index < Path[Level].ChildCount - 1; }

  int32_t Depth = 0;
  int32_t Row = 0;
  void* Node = nullptr;

 private:
  void Enter(void* Parent) { Path[Depth++] = {Parent, std::max(Tree.GetChildCount(Parent), 0), 0}; }
  // The node at the path's end, climbing out of exhausted levels.
  bool Fetch() {
    while (Depth > 0) {
      TTreePathEntry& Level = Path[Depth - 1];
      if (Level.Index < Level.ChildCount) {
        Node = Tree.GetChild(Row, Level.Parent, Level.Index);
        return true;
      }
      if (--Depth > 0) ++Path[Depth - 1].Index;
    }
    Node = nullptr;
    return false;
  }

  TTreeView& Tree;
  TTreePath& Path;
};

}  // namespace

// --- Counting and finding rows ---

int32_t TTreeView::CountVisible() { return CountRows(INT32_MAX); }

int32_t TTreeView::CountRows(int32_t Limit) {
  static TTreePath Path;  // 16 KiB: too much for every caller's stack, and counts never nest
  TTreeWalk Walk(*this, Path);
  if (Limit <= 0 || !Walk.Start()) return 0;
  int32_t Rows = 1;
  while (Rows < Limit && Walk.Next()) ++Rows;
  return Rows;
}

void TTreeView::UpdateRange() {
  const int32_t Rows = CountVisible();
  SetRange(Rows == INT32_MAX ? MaxTreeRows : Rows);
}

void* TTreeView::FindRowNode(int32_t Row, TTreePath& Path, int32_t& Depth) {
  TTreeWalk Walk(*this, Path);
  Depth = 0;
  if (Walk.Seek(Row)) {
    Depth = Walk.Depth;
    return Walk.Node;
  }
  if (Row >= 0 && Focused >= Walk.Row) Focused = Walk.Row - 1;
  return nullptr;
}

int32_t TTreeView::CountSubtreeRows(int32_t Row, TTreePath& Path, int32_t Limit) {
  TTreeWalk Walk(*this, Path);
  if (!Walk.Seek(Row) || Walk.Node == nullptr) return 1;
  const int32_t Level = Walk.Depth;
  int32_t Rows = 1;
  while (Rows < Limit && Walk.Next() && Walk.Depth > Level) ++Rows;
  return Rows;
}

// --- Drawing ---

void TTreeView::Draw(TDrawRegion& Region) {
  const TClientOnly Only(*this, Region);
  const TCellRect& Client = Only.Client;
  const TCellRect& Area = Only.Area;
  if (Area.Empty()) return;
  const int64_t FirstRow = int64_t(ScrollY) + Area.A.Y - Client.A.Y;
  const int64_t EndRow = int64_t(ScrollY) + Area.B.Y - Client.A.Y;
  const int32_t Left = Client.A.X - ScrollX;
  static TTreePath Path;
  static TCell Lines[2 * MaxTreeDepth];
  TTreeWalk Walk(*this, Path);
  int32_t Y = Area.A.Y;
  for (bool More = Walk.Seek(int32_t(std::min<int64_t>(FirstRow, INT32_MAX))); More && Walk.Row < EndRow;
       More = Walk.Next()) {
    Y = int32_t(Client.A.Y + (Walk.Row - int64_t(ScrollY)));
    // Two cells a level: the ancestors' lines, then the node's own branch.
    const int32_t Indent = 2 * Walk.Depth;
    for (int32_t Level = 0; Level < Walk.Depth; ++Level) {
      const bool Own = Level == Walk.Depth - 1;
      const uint8_t Line = Own ? (Walk.SiblingsFollow(Level) ? TreeBranchChar : TreeLastBranchChar)
                               : (Walk.SiblingsFollow(Level) ? TreeLineChar : BlankChar);
      Lines[2 * Level] = TCell(TreeLinesAttr << 8 | BlankChar);
      Lines[2 * Level + 1] = TCell(TreeLinesAttr << 8 | Line);
    }
    Region.WriteCells(Left, Y, Indent, 1, Lines);
    const TCellRect Rest = {{Left + Indent, Y}, {Client.B.X, Y + 1}};
    if (Walk.Row == Focused) FocusRect = Rest;
    Region.Colour = IsFocused(Walk.Row) ? ListFocusedColour : ListNormalColour;
    DrawNode(Region, Rest, Walk.Row, Walk.Node);
    ++Y;
  }
  Region.Colour = ListNormalColour;
  Region.FillRect({{Client.A.X, Y}, {Client.B.X, Area.B.Y}}, TreeEmptyBackground);
}

void TTreeView::DrawNode(TDrawRegion& Region, const TCellRect& Rect, int32_t Row, void* Node) {
  const int32_t NodeState = GetNodeState(Node);
  char Marker[3] = {char(0xC4), char(0xC4), ' '};
  if (NodeState == nsCollapsed) std::memcpy(Marker, "[+]", 3);
  else if (NodeState == nsExpanded) std::memcpy(Marker, "[-]", 3);
  uint32_t Colour = Region.Colour;
  const int32_t Most = std::clamp(Rect.B.X - Rect.A.X - 5, 0, MaxItemText);
  char Text[MaxItemText + 3] = " ";
  char Name[MaxItemText + 1] = {};
  GetNodeText(Name, Row, Node, Most, Marker, Colour);
  const int32_t Length = int32_t(strnlen(Name, size_t(Most)));
  std::memcpy(Text + 1, Name, size_t(Length));
  Text[Length + 1] = ' ';

  const int32_t X = Rect.A.X, Y = Rect.A.Y;
  TCell MarkerCells[3];
  for (int32_t I = 0; I < 3; ++I) MarkerCells[I] = TCell(TreeLinesAttr << 8 | uint8_t(Marker[I]));
  Region.WriteCells(X, Y, std::min(3, std::max(Rect.B.X - X, 0)), 1, MarkerCells);
  Region.Colour = Colour;
  const int32_t TextEnd = std::min(Rect.B.X, X + 3 + Length + 2);
  if (TextEnd > X + 3) Region.WriteText({{X + 3, Y}, {TextEnd, Y + 1}}, Text, Length + 2);
  Region.FillRect({{std::max(TextEnd, X + 3), Y}, Rect.B}, TreeEmptyBackground);
  if (Row == Focused) SetCursor(X + 1, Y, &Region);
}

// --- Focus and events ---

void TTreeView::UpdateFocusRect() {
  FocusRect = {};
  if (Focused < 0) return;
  static TTreePath Path;
  int32_t Depth = 0;
  if (FindRowNode(Focused, Path, Depth) == nullptr) return;
  TCellRect Client;
  GetClientRect(Client);
  const int64_t Y = int64_t(Client.A.Y) + Focused - ScrollY;
  if (Y < Client.A.Y || Y >= Client.B.Y) return;  // out of view: nothing to hit
  FocusRect.Assign(Client.A.X - ScrollX + 2 * Depth, int32_t(Y), Client.B.X, int32_t(Y) + 1);
}

void TTreeView::ScrollToFocused() {
  TListView::ScrollToFocused();
  UpdateFocusRect();
}

void TTreeView::VScrollAction(int32_t Action, int32_t Amount, TScrollBar* Bar) {
  TListView::VScrollAction(Action, Amount, Bar);
  UpdateFocusRect();
}

void TTreeView::HandleEvent(TEventRecord& Event) {
  if (Event.Kind != ekMouseDown || (Event.Mouse.Buttons & 1) == 0) {
    TListView::HandleEvent(Event);
    return;
  }
  const TCellPoint At = GlobalToLocal(MousePoint(Event));
  const bool Double = Event.Mouse.Double != 0;
  TListView::HandleEvent(Event);
  const bool Used = Event.Kind == 0;
  UpdateFocusRect();
  const TCellRect Marker = {FocusRect.A, {std::min(FocusRect.A.X + 3, FocusRect.B.X), FocusRect.B.Y}};
  const bool OnMarker = !FocusRect.Empty() && Marker.Contains(At);
  if (!((Double && !Used) || OnMarker)) return;
  static TTreePath Path;
  int32_t Depth = 0;
  if (void* Node = Focused >= 0 ? FindRowNode(Focused, Path, Depth) : nullptr) ToggleNode(Focused, Node);
  MarkHandled(Event);
}

// --- Node operations of the base ---

int32_t TTreeView::GetNodeState(void*) { return nsLeaf; }
int32_t TTreeView::GetChildCount(void*) { return 0; }
void* TTreeView::GetChild(int32_t, void*, int32_t) { return nullptr; }
void TTreeView::GetNodeText(char* Text, int32_t, void*, int32_t, char*, uint32_t&) { Text[0] = 0; }
bool TTreeView::ToggleNode(int32_t, void*) { return false; }
