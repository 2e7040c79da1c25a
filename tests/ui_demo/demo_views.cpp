/*
 * Drives the demo's screen: a main view that paints the title, pattern and status rows, and the
 * windows, fields, list and tree placed on it. What the views have to report goes through
 * ShowStatus to the main view initialised last, so TDemoMain::Init has to run before any status
 * text can appear. Key handlers mark an event handled when they used it and return early
 * otherwise. State that Draw reads is changed before the redraw is asked for.
 */
#include "tests/ui_demo/demo_views.h"

#include <cstdio>

#include "platform/input/keys.h"
#include "platform/screen/screen.h"
#include "ui/desktop.h"
#include "ui/draw_region.h"

namespace {

constexpr uint32_t BarColour = 0x70;
constexpr uint8_t PatternChar = 0xB0;
constexpr uint8_t PatternAttr = 0x71;

// Set by TDemoMain::Init and not owned here; while it is null, ShowStatus drops its text.
TDemoMain* RunningMain = nullptr;

// Rectangles are half-open and local to the view: Row(View, 0) runs from Y 0 to Y 1, a single row
// over the full width.
TCellRect Row(const TView& View, int32_t Y) { return {{0, Y}, {View.Size.X, Y + 1}}; }

}  // namespace

void ShowStatus(const std::string& Text) {
  if (RunningMain != nullptr) RunningMain->SetStatus(Text);
}

// --- The main view ---

bool TDemoMain::Init(const TCellRect& Bounds, const char* Scene) {
  if (!TView::Init(Bounds)) return false;
  Title = std::string(" UI framework demo: ") + Scene + "  \xB3 F6 next window \xB3 Alt+X ends";
  EventMask = ekKeyDown;
  SelectOptions |= soSelectable;
  // Registered after TView::Init has succeeded, so a main view that failed to start gets no status
  // text.
  RunningMain = this;
  return true;
}

void TDemoMain::Draw(TDrawRegion& Region) {
  Region.Colour = BarColour;
  Region.WriteText(Row(*this, 0), Title.c_str());
  Region.WriteText(Row(*this, Size.Y - 1), (" " + Status).c_str());
  TCell Pattern[MaxTextColumns];
  FillCells(Pattern, PatternChar, PatternAttr, MaxTextColumns);
  // One row of cells is repeated over Size.Y - 2 rows from row 1; on a 25-row screen that is rows
  // 1 to 23, leaving rows 0 and 24 to the texts above.
  Region.WriteCellRow(0, 1, Size.X, Size.Y - 2, Pattern);
}

void TDemoMain::HandleEvent(TEventRecord& Event) {
  if (Event.Kind != ekKeyDown) return;
  const TKeyCode Key = Event.KeyCode();
  if (Key == kcAltX) {
    EndModal(cmdCancel);
  } else if (Key == kcF6 || Key == kcShiftF6) {
    FocusNext(Key == kcShiftF6);
  } else if (Key == kcF4) {
    // Show goes to every child without asking whether it is hidden.
    for (int32_t I = 0; I < ChildCount; ++I) Children[I]->Show();
  } else {
    return;
  }
  MarkHandled(Event);
}

void TDemoMain::SetStatus(const std::string& Text) {
  Status = Text;
  // Repaints the bottom row alone; Draw takes the text from Status, so it must be stored first.
  RedrawRect(Row(*this, Size.Y - 1));
}

// --- Windows ---

bool TDemoWindow::Init(const TCellRect& Bounds, const char* WindowTitle) {
  if (!TView::Init(Bounds)) return false;
  Title = WindowTitle;
  Options |= voFrame | voShadow;
  SelectOptions |= soSelectable | soToFront;
  DragMode = dmMove;
  // ekEndModal is in the mask so that the window hears of its own end and can dispose of itself.
  EventMask = ekKeyDown | ekMouseDown | ekCommand | ekEndModal;
  return true;
}

void TDemoWindow::Draw(TDrawRegion& Region) {
  const bool Focused = HasState(vsFocused);
  Region.Colour = Focused ? 0x1F : 0x17;
  Region.FillRect(GetExtent(), 1);
  Region.DrawLineBox(GetExtent(), Title.c_str(), !Focused);
  for (size_t I = 0; I < Lines.size(); ++I) {
    const int32_t Y = int32_t(I) + 1;
    Region.WriteText({{2, Y}, {Size.X - 2, Y + 1}}, Lines[I].c_str());
  }
}

void TDemoWindow::SetState(uint16_t Bits, bool Enable) {
  // The base goes first, because Draw picks colour and line style from the state it sets.
  TView::SetState(Bits, Enable);
  // The frame shows whether the window has the focus.
  if (Bits & vsFocused) Redraw();
}

void TDemoWindow::HandleEvent(TEventRecord& Event) {
  switch (Event.Kind) {
    case ekMouseDown: {
      // A press below the top row, or in a window without an owner, stays unhandled.
      if (GlobalToLocal({Event.Mouse.X, Event.Mouse.Y}).Y != 0 || Owner == nullptr) return;
      TCellRect Limits = Owner->GetExtent();
      // In an 80 by 25 owner the limits become rows 1 to 23.
      Limits.Grow(0, -1);  // between the title and the status rows
      DragView(Event, dmMove, Limits, {1, 1}, {MaxViewSize, MaxViewSize});
      break;
    }
    case ekKeyDown: {
      const TKeyCode Key = Event.KeyCode();
      // The scene's keys come first, so a scene can take over Enter, Esc or Tab; a used key leaves
      // the switch and is marked handled below.
      if (Keys != nullptr && Keys(*this, Key)) break;
      if (HasState(vsModal) && (Key == kcEnter || Key == kcEsc)) {
        EndModal(Key == kcEnter ? cmdOk : cmdCancel);
      } else if (ClosesItself && Key == kcEsc) {
        // Not modal here: the end comes back as ekEndModal, and that case disposes of the window.
        EndModal(cmdCancel);
      } else if ((Key == kcTab || Key == kcShiftTab) && ChildCount > 0) {
        FocusNext(Key == kcShiftTab);
      } else {
        return;
      }
      break;
    }
    case ekCommand: {
      if (Event.Message.Command != cmdListFocusChanged) return;
      // Info carries the address of the list whose focus moved, so this command must be sent with
      // a TListView.
      const auto* List = reinterpret_cast<const TListView*>(Event.Message.Info);
      char Text[80];
      std::snprintf(Text, sizeof Text, "%s: focus %d", Title.c_str(), int(List->Focused));
      ShowStatus(Text);
      break;
    }
    case ekEndModal:
      // Our own end, back from the event loop: a window that is not run modally goes away.
      if (Event.Target != this || HasState(vsModal)) return;
      // Marked before the disposal, and followed by a return instead of a break, because the
      // window must not be touched once DisposeView has had it.
      MarkHandled(Event);
      DisposeView(this);
      return;
    default: return;
  }
  MarkHandled(Event);
}

// --- Fields ---

bool TDemoField::Init(const TCellRect& Bounds, const char* FieldLabel) {
  if (!TView::Init(Bounds)) return false;
  Label = FieldLabel;
  SelectOptions |= soSelectable;
  State |= vsCursorShown;
  EventMask = ekKeyDown;
  return true;
}

void TDemoField::Draw(TDrawRegion& Region) {
  const std::string Shown = Label + ": " + Text;
  Region.Colour = HasState(vsFocused) ? 0x30 : 0x17;
  Region.WriteText(GetExtent(), Shown.c_str());
  // The cursor stands just after the text: "Name: abc" has 9 characters, so it goes to column 9.
  SetCursor(int32_t(Shown.size()), 0, &Region);
}

void TDemoField::SetState(uint16_t Bits, bool Enable) {
  TView::SetState(Bits, Enable);
  if (Bits & vsFocused) Redraw();
}

void TDemoField::HandleEvent(TEventRecord& Event) {
  if (Event.Kind != ekKeyDown) return;
  // Unsigned, so that codes from 0x80 up also pass the test for printable characters.
  const uint8_t Char = Event.Key.Char;
  if (Event.KeyCode() == kcBackspace) {
    // Backspace counts as used even when there is nothing left to remove.
    if (!Text.empty()) Text.pop_back();
  } else if (Char >= 0x20 && (Event.Key.ShiftState & (ksCtrl | ksAlt)) == 0 &&
             int32_t(Label.size() + Text.size()) + 3 < Size.X) {
    // The 3 in the width test covers ": " and the cursor's cell. With the label "Name" in a field
    // 20 wide, the text stops at 13 characters: 19 are shown and the cursor takes the last column.
    Text += char(Char);
  } else {
    return;
  }
  Redraw();
  MarkHandled(Event);
}

// --- The numbered list ---

void TDemoList::GetText(char* Text, int32_t Index, int32_t MaxLength, uint32_t&) {
  // Text must have room for MaxLength characters and the terminator; prefix "Item" and index 7
  // give "Item 00007".
  std::snprintf(Text, size_t(MaxLength) + 1, "%s %05d", Prefix.c_str(), int(Index));
}

bool TDemoList::ItemEnter(bool) {
  ShowStatus("enter on item " + std::to_string(Focused));
  return true;
}

bool TDemoList::ItemDoubleClick(bool) {
  ShowStatus("double click on item " + std::to_string(Focused));
  return true;
}

void TDemoList::VScrollAction(int32_t Action, int32_t Amount, TScrollBar* Bar) {
  // The base scrolls first, so ScrollY is already the new top row; it is reported when the thumb
  // is let go, not for other actions.
  TListView::VScrollAction(Action, Amount, Bar);
  if (Action == saThumbReleased) ShowStatus("top row " + std::to_string(ScrollY));
}

// --- The folder tree ---

bool TDemoTree::Init(const TCellRect& Bounds) {
  if (!TTreeView::InitSingleColumn(Bounds, hbVertical)) return false;
  TFolder* Dos = Add(nullptr, "DOS", nsCollapsed);
  Add(Dos, "DRIVERS", nsLeaf);
  Add(Dos, "UTILS", nsLeaf);
  TFolder* Games = Add(nullptr, "GAMES", nsExpanded);
  TFolder* Maze = Add(Games, "MAZE", nsCollapsed);
  Add(Maze, "SAVES", nsLeaf);
  Add(Games, "CHESS", nsLeaf);
  Add(nullptr, "TEMP", nsLeaf);
  TFolder* Work = Add(nullptr, "WORK", nsExpanded);
  TFolder* Letters = Add(Work, "LETTERS", nsExpanded);
  Add(Letters, "2025", nsLeaf);
  Add(Letters, "2026", nsLeaf);
  Add(Work, "TAXES", nsLeaf);
  // Called once all folders are in place. Ten of the thirteen lie under expanded parents; DRIVERS,
  // UTILS and SAVES start out hidden.
  UpdateRange();
  return true;
}

TDemoTree::~TDemoTree() {
  // Owned lists each folder once, while the Children lists merely point to them; Root is a member
  // and is not in it.
  for (TFolder* Folder : Owned) delete Folder;
}

TDemoTree::TFolder* TDemoTree::Add(TFolder* Parent, const char* Name, int32_t NodeState) {
  // Name is kept as a pointer, so it must outlive the tree; Init passes literals.
  TFolder* Folder = new TFolder{Name, NodeState, {}};
  Owned.push_back(Folder);
  (Parent == nullptr ? &Root : Parent)->Children.push_back(Folder);
  return Folder;
}

int32_t TDemoTree::GetNodeState(void* Node) {
  // A null node stands for the root, here and in the two methods below.
  return Node == nullptr ? Root.State : static_cast<TFolder*>(Node)->State;
}

int32_t TDemoTree::GetChildCount(void* Node) {
  return int32_t((Node == nullptr ? &Root : static_cast<TFolder*>(Node))->Children.size());
}

void* TDemoTree::GetChild(int32_t, void* Parent, int32_t Index) {
  // Index is not checked and must be below GetChildCount of the same parent.
  return (Parent == nullptr ? &Root : static_cast<TFolder*>(Parent))->Children[size_t(Index)];
}

void TDemoTree::GetNodeText(char* Text, int32_t, void* Node, int32_t MaxLength, char*, uint32_t&) {
  std::snprintf(Text, size_t(MaxLength) + 1, "%s", static_cast<TFolder*>(Node)->Name);
}

bool TDemoTree::ToggleNode(int32_t Row, void* Node) {
  TFolder* Folder = static_cast<TFolder*>(Node);
  if (Folder->State == nsLeaf) return false;
  Folder->State = Folder->State == nsExpanded ? nsCollapsed : nsExpanded;
  // Opening or closing changes how many rows there are, so the range is renewed before the redraw.
  UpdateRange();
  Redraw();
  ShowStatus(std::string(Folder->State == nsExpanded ? "opened " : "closed ") + Folder->Name + " on row " +
             std::to_string(Row));
  return true;
}

bool TDemoTree::ItemEnter(bool) {
  TTreePath Path;
  int32_t Depth = 0;
  // A row without a node is passed over, yet Enter still counts as used.
  if (void* Node = FindRowNode(Focused, Path, Depth)) ToggleNode(Focused, Node);
  return true;
}
