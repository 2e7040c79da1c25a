// The two panes of the main window and the divider between them. The files window fills what
// the editor pane and the divider leave; the editor pane is aligned to the bottom (stacked) or
// to the right (side by side) and the divider to the same edge, one cell wide, so that a drag
// of the divider moves the editor's near edge. Both halves come from one middle, whichever way
// the panes were opened, so they are the same size on every route.
#include "app/main_window.h"

namespace {

int32_t Clamp(int32_t Value, int32_t Low, int32_t High) {
  if (Value > High) Value = High;
  if (Value < Low) Value = Low;
  return Value;
}

}  // namespace

TCellRect TMainWindow::PaneArea() const {
  TCellRect Area = GetExtent();
  if ((Options & voMenuRow) != 0) Area.A.Y += 1;
  if (StatusLine != nullptr && StatusLine->Owner == this) Area.B.Y = StatusLine->Origin.Y;
  if (Area.B.Y < Area.A.Y) Area.B.Y = Area.A.Y;
  return Area;
}

bool TMainWindow::SideBySide() const { return Divider != nullptr && Divider->Align == laRight; }

int32_t TMainWindow::MiddleSplit() const {
  const TCellRect Area = PaneArea();
  const int32_t A = SideBySide() ? Area.A.X : Area.A.Y;
  const int32_t B = SideBySide() ? Area.B.X : Area.B.Y;
  if (B <= A) return A;
  return Clamp((A + B + 1) / 2, A + 1, B);
}

void TMainWindow::RemoveDivider() {
  if (Divider != nullptr && Divider->Owner == this) Delete(Divider);
}

void TMainWindow::ArrangePanes() {
  const bool Both = FilesWindow != nullptr && EditorWindow != nullptr;
  if (!Both) RemoveDivider();
  // Aligned children take their strips from the back: status line, editor, divider, and the
  // files window last, filling the rest.
  int32_t Index = 0;
  if (FilesWindow != nullptr) MoveChildTo(FilesWindow, Index++);
  if (Both && Divider->Owner == this) MoveChildTo(Divider, Index++);
  if (EditorWindow != nullptr) MoveChildTo(EditorWindow, Index++);
  const TCellRect Area = PaneArea();
  if (FilesWindow != nullptr) FilesWindow->Align = laFill;
  if (EditorWindow != nullptr && !Both) {
    EditorWindow->Align = laFill;
  } else if (Both) {
    const bool Side = SideBySide();
    const int32_t A = Side ? Area.A.X : Area.A.Y;
    const int32_t B = Side ? Area.B.X : Area.B.Y;
    SplitAt = Clamp(SplitAt, B > A ? A + 1 : A, B);
    TCellRect Editor = Area, Bar = Area;
    if (Side) {
      Editor.A.X = SplitAt;
      Bar.A.X = SplitAt - 1;
      Bar.B.X = SplitAt;
    } else {
      Editor.A.Y = SplitAt;
      Bar.A.Y = SplitAt - 1;
      Bar.B.Y = SplitAt;
    }
    EditorWindow->Align = Divider->Align;
    EditorWindow->SetBounds(Editor);
    Divider->SetBounds(Bar);
  }
  SetBoundsAndRealign(GetBounds());
  RedrawAll();
}

void TMainWindow::EmptyPane(TWindow*& Pane, TWindow* Other) {
  if (Pane != nullptr && Pane->Owner == this) Delete(Pane);
  Pane = nullptr;
  ArrangePanes();
  if (Other != nullptr) Other->Select();
}

void TMainWindow::SetFilesPane(TWindow* Pane) {
  if (Pane == nullptr) {
    EmptyPane(FilesWindow, EditorWindow);
    return;
  }
  if (Pane == FilesWindow) return;
  if (FilesWindow != nullptr && FilesWindow->Owner == this) Delete(FilesWindow);
  // Tiled panes keep their order when selected.
  Pane->SelectOptions = uint16_t(Pane->SelectOptions & ~soToFront);
  Pane->Align = laFill;
  FilesWindow = Pane;
  if (EditorWindow != nullptr && Divider->Owner != this) {
    Insert(Divider);
    SplitAt = MiddleSplit();
  }
  Insert(Pane);
  ArrangePanes();
}

void TMainWindow::SetEditorPane(TWindow* Pane) {
  TWindow* Old = EditorWindow;
  if (Pane == nullptr) {
    EmptyPane(EditorWindow, FilesWindow);
    return;
  }
  if (Pane == Old) return;
  const bool SelectNew = Old != nullptr ? IsCurrentPane(Old) : !IsCurrentPane(FilesWindow);
  TCellRect OldBounds{};
  if (Old != nullptr) {
    OldBounds = Old->GetBounds();
    if (Old->Owner == this) Delete(Old);
  }
  Pane->SelectOptions = uint16_t(Pane->SelectOptions & ~soToFront);
  Pane->Align = Divider->Align;
  if (Old != nullptr) Pane->SetBounds(OldBounds);
  EditorWindow = Pane;
  if (Old == nullptr && FilesWindow != nullptr) {
    if (Divider->Owner != this) Insert(Divider);
    SplitAt = MiddleSplit();
  }
  Insert(Pane);
  ArrangePanes();
  if (!SelectNew && FilesWindow != nullptr) FilesWindow->Select();
}

void TMainWindow::ToggleSplit() {
  if (FilesWindow == nullptr || EditorWindow == nullptr) return;
  Divider->Align = SideBySide() ? laBottom : laRight;
  SplitAt = MiddleSplit();
  ArrangePanes();
}

void TMainWindow::MovePaneBorder(int32_t Delta) {
  if (FilesWindow == nullptr || EditorWindow == nullptr) return;
  const TCellRect Area = PaneArea();
  const int32_t A = SideBySide() ? Area.A.X : Area.A.Y;
  const int32_t B = SideBySide() ? Area.B.X : Area.B.Y;
  // Each pane keeps at least one cell: the files pane ends before the divider at SplitAt - 1.
  const int32_t Moved = SplitAt + Delta;
  if (Moved < A + 2 || Moved > B - 1) return;
  SplitAt = Moved;
  ArrangePanes();
}
