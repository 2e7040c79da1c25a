// The navigation keys of the object editor: where each key leads in grid and line views, with
// and without SingleRecord and JoinRecords, and the clamping that keeps the result inside the
// object.
#include <algorithm>

#include "editor/object_editor.h"
#include "platform/input/keys.h"

namespace {

// Turns navigation keys into cursor moves. HandleKey offers each key to NavigateKey, which works
// out a raw target in 64 bits and has ClampNavigation bring it inside the object, so a case may
// aim before record 0. NavigateKey only reports the target through its reference parameters;
// HandleKey makes the move with SetPosition. Keys that NavigateKey does not take can still open an
// item or copy and paste a block.
bool IsNavigationScan(uint8_t Scan) {
  switch (Scan) {
    case scHome:
    case scUp:
    case scPgUp:
    case scLeft:
    case scRight:
    case scEnd:
    case scDown:
    case scPgDn: return true;
    default: return false;
  }
}

}  // namespace

// Record is output only; the wanted record comes in as Target, signed and wider so that -1 stays
// distinct from a large record number.
void TObjectEditor::ClampNavigation(uint32_t& Record, int64_t Target, int32_t& Item, int32_t& Column) {
  const int32_t n = PerLine();
  const uint32_t Count = RecordCount();
  int64_t I = Item;
  if (Target < 0) {
    Record = 0;
    I = 0;
    Column = 0;
  } else if (Count == 0 || Target >= int64_t(Count)) {
    Record = Count > 0 ? Count - 1 : 0;
    if (SingleRecord) {
      I = 0;
      Column = 0;
    } else {
      I = int64_t(std::max(LastLine(Record), 0)) * n + (IsGrid() ? Column : 0);
    }
  } else {
    Record = uint32_t(Target);
  }
  if (SingleRecord && I / n >= LineCount(Record)) {
    I = int64_t(std::max(LastLine(Record), 0)) * n;
    Column = 0;
  }
  I = std::max<int64_t>(I, 0);
  if (SingleRecord) I = std::min<int64_t>(I, std::max(ItemCount(Record) - 1, 0));
  Item = int32_t(std::min<int64_t>(I, INT32_MAX));
  // In a grid the column follows from the item: item 37 at 16 per line is column 5. In line views
  // it is an edit position, bounded by the line's own length.
  if (IsGrid()) Column = Item % n;
  else Column = std::clamp(Column, 0, std::max(ItemsInLine(Record, Item) - 1, 0));
}

bool TObjectEditor::NavigateKey(TKeyCode Key, uint32_t& Record, int32_t& Item, int32_t& Column) {
  const uint8_t Scan = uint8_t(Key >> 8);
  const uint8_t Shift = uint8_t(Key);
  if (!IsNavigationScan(Scan) || (Shift & ksAlt) != 0) return false;
  const bool Ctrl = (Shift & ksCtrl) != 0;
  // Ctrl with an arrow is refused here, and HandleKey then leaves the event unhandled.
  if (Ctrl && (Scan == scUp || Scan == scDown || Scan == scLeft || Scan == scRight)) return false;

  const uint32_t Here = CurrentRecord();
  const uint32_t Count = RecordCount();
  const uint32_t Last = Count > 0 ? Count - 1 : 0;
  const int32_t n = PerLine();
  const bool Grid = IsGrid();
  // Without a grid or edit mode there is no column to move in, so Left and Right do nothing, and
  // Home and End go to the ends of the object.
  const bool LineKeys = Grid || EditMode;
  const bool CrossRecords = !SingleRecord || JoinRecords;
  const int32_t Item0 = std::max(CurrentItem(), 0);
  const int32_t Line = Item0 / n;
  const int32_t Col = CursorColumn;
  const int32_t P = PageRows();
  // The first item of a line at the cursor's column (line views: the line itself).
  auto AtColumn = [&](int64_t OfLine) { return OfLine * n + (Grid ? Col : 0); };

  int64_t R = Here;
  int64_t I = Item0;
  int32_t C = Col;
  if (!Ctrl) {
    switch (Scan) {
      case scUp:
        if (I >= n) {
          I -= n;
        } else if (Here > 0 && CrossRecords) {
          // The column is kept when crossing upwards, except with SingleRecord, where the last
          // line is entered at its first item.
          R = Here - 1;
          const int32_t PrevLast = std::max(LastLine(uint32_t(R)), 0);
          I = int64_t(PrevLast) * n + (SingleRecord ? 0 : Item0 % n);
        }
        break;
      case scDown:
        if (I + n < ItemCount(Here)) {
          I += n;
        } else if (CrossRecords && Here < Last) {
          R = Here + 1;
          I = Item0 % n;
        }
        break;
      case scLeft:
        if (!LineKeys) break;
        if (C > 0) {
          --C;
          // In a grid, item and column move together; in line views the item is the line and
          // stays.
          if (Grid) --I;
        } else if (I > 0) {
          --I;
          // At 16 per line, Left from item 32 in column 0 gives item 31 in column 15.
          C = Grid ? n - 1 : ItemsInLine(Here, int32_t(I)) - 1;
        } else if (!SingleRecord && Here > 0) {
          R = Here - 1;
          // Left and Right cross records only without SingleRecord; JoinRecords makes no
          // difference to them.
          const int32_t PrevLast = std::max(LastLine(uint32_t(R)), 0);
          C = Grid ? n - 1 : ItemsInLine(uint32_t(R), PrevLast) - 1;
          I = int64_t(PrevLast) * n + (Grid ? C : 0);
        }
        break;
      case scRight:
        if (!LineKeys) break;
        if (C < ItemsInLine(Here, Line) - 1) {
          ++C;
          if (Grid) ++I;
        } else if (Line + 1 < LineCount(Here)) {
          I = int64_t(Line + 1) * n;
          C = 0;
        } else if (!SingleRecord && Here < Last) {
          R = Here + 1;
          I = 0;
          C = 0;
        }
        break;
      case scHome:
        C = 0;
        if (LineKeys) {
          I = int64_t(Line) * n;
        } else {
          R = 0;
          I = 0;
        }
        break;
      case scEnd:
        if (LineKeys) {
          C = std::max(ItemsInLine(Here, Line) - 1, 0);
          I = int64_t(Line) * n + (Grid ? C : 0);
        } else {
          R = Last;
          I = SingleRecord ? 0 : ItemCount(Last) - 1;
        }
        break;
      case scPgUp:
        if (!SingleRecord) {
          uint32_t r = Here;
          int32_t l = Line;
          // StepRows counts header rows too, so a page may end on one.
          StepRows(r, l, -int64_t(P));
          R = r;
          I = AtColumn(std::max(l, 0));  // a header row counts as line 0
        } else if (I - int64_t(P) * n >= 0) {
          I -= int64_t(P) * n;
        } else if (Line > 0 && (Here == 0 || LineCount(Here) > P)) {
          // Less than a page remains above, so the cursor stops at the record's first line before
          // a further key can leave the record.
          I = AtColumn(0);
        } else {
          // From record 0 this gives -1, which ClampNavigation turns into the first item of the
          // object.
          R = int64_t(Here) - 1;
          I = AtColumn(0);
        }
        break;
      case scPgDn:
        if (!SingleRecord) {
          uint32_t r = Here;
          int32_t l = Line;
          StepRows(r, l, P);
          if (l == -1 && r > 0) {
            // A header row gives the last line of the record before.
            --r;
            l = LastLine(r);
          }
          R = r;
          I = AtColumn(std::max(l, 0));
        } else if (Here < Last && (LineCount(Here) <= P || Line >= LastLine(Here))) {
          R = Here + 1;
          I = AtColumn(0);
        } else if (Line + P < LineCount(Here)) {
          I += int64_t(P) * n;
        } else {
          I = AtColumn(std::max(LastLine(Here), 0));
        }
        break;
      default: break;
    }
  } else {
    switch (Scan) {
      case scHome:
        R = 0;
        I = 0;
        C = 0;
        break;
      case scEnd:
        R = Last;
        I = SingleRecord && Last > 0 ? 0 : ItemCount(Last) - 1;
        C = 0;
        break;
      case scPgUp:
        R = 0;
        I = AtColumn(0);
        break;
      case scPgDn:
        R = Last;
        I = SingleRecord && Last > 0 ? Item0 / n : AtColumn(std::max(LastLine(Last), 0));
        break;
      default: break;
    }
  }
  Item = int32_t(std::clamp<int64_t>(I, INT32_MIN, INT32_MAX));
  Column = C;
  ClampNavigation(Record, R, Item, Column);
  return true;
}

// Passes navigation keys to NavigateKey first. Such a key is marked handled even when the cursor
// cannot move, so at the edge of the object it does not go on to other views.
void TObjectEditor::HandleKey(TEventRecord& Event) {
  const uint8_t Shift = Event.Key.ShiftState;
  uint32_t Record = 0;
  int32_t Item = 0, Column = 0;
  if (NavigateKey(Event.KeyCode(), Record, Item, Column)) {
    if (Record != CurrentRecord() || Item != CurrentItem() || Column != CursorColumn) {
      // The flag is set just around this one move, so that later moves do not extend the block as
      // well.
      ExtendBlock = BlockMode || (Shift & ksShift) != 0;
      SetPosition(Record, Item, Column, true);
      ExtendBlock = 0;
    }
    MarkHandled(Event);
    return;
  }
  // Other Ctrl and Alt combinations are left unhandled; Ins is let through because Ctrl+Ins
  // copies.
  if ((Shift & (ksCtrl | ksAlt)) != 0 && Event.Key.ScanCode != scIns) return;
  switch (Event.Key.ScanCode) {
    case scEnter: OpenItem(Event); break;
    case scIns:
      if ((Shift & ksAlt) != 0) break;
      // Ctrl is tested first, so Ctrl+Shift+Ins copies and does not paste.
      if ((Shift & ksCtrl) != 0) CopyBlock();
      else if ((Shift & ksShift) != 0) PasteBlock();
      else break;
      MarkHandled(Event);
      break;
    default: break;
  }
}
