// The vertical scroll bar of the object editor: a fixed range 0..M over the records (or over
// the lines of a single record), worked out without 32-bit overflow.
#include <algorithm>

#include "editor/object_editor.h"

namespace {

// Position Of out of Total - 1 on a bar of 0..M.
int32_t BarValue(int64_t Of, int64_t Total, int32_t M) {
  if (Total <= 1) return 0;
  const int64_t Value = INT32_MAX / M < Total ? Of / ((Total - 1) / M) : Of * M / (Total - 1);
  int64_t Shown = Value;
  if (Of > 0 && Shown == 0) Shown = 1;  // off the start never shows the start
  if (Of < Total - 1 && Shown >= M) Shown = M - 1;
  return int32_t(std::clamp<int64_t>(Shown, 0, M));
}

}  // namespace

int32_t TObjectEditor::BarRange() {
  if (VBar == nullptr || VBar->Max <= 1) return 0;
  return INT32_MAX / VBar->Max < VBar->Max ? WideScrollBarRange : VBar->Max;
}

void TObjectEditor::SyncBars() {
  const int32_t M = BarRange();
  if (M == 0) return;
  const uint32_t N = RecordCount();
  int32_t Value = 0;
  if (TopRecord == 0 && TopLine == -1) {
    Value = 0;
  } else if (N <= 1) {
    Value = BarValue(int64_t(TopLine) + 1, LineCount(0), M);
  } else {
    Value = BarValue(TopRecord, N, M);
  }
  VBar->SetParams(Value, M, VBar->Page);
}

void TObjectEditor::VScrollAction(int32_t Action, int32_t Amount, TScrollBar* Bar) {
  const uint32_t N = RecordCount();
  const int32_t P = PageRows();
  uint32_t Record = TopRecord;
  int32_t Line = TopLine;
  switch (Action) {
    case saLineBack:
      if (!SingleRecord) {
        StepRows(Record, Line, -1);
      } else if (Line > -1) {
        --Line;
      } else if (JoinRecords && Record > 0) {
        --Record;
        Line = LastLine(Record);
      } else {
        return;
      }
      break;
    case saLineForward:
      // A row down that would show only rows past the end does nothing.
      if (Line >= LastLine(Record) && (Record + 1 >= N || (SingleRecord && !JoinRecords))) return;
      if (SingleRecord && Line >= LastLine(Record)) {
        ++Record;
        Line = -1;
      } else {
        StepRows(Record, Line, 1);
      }
      break;
    case saPageBack:
      if (!SingleRecord) {
        StepRows(Record, Line, -int64_t(std::max(P, 1)));
      } else if (Line > -1) {
        Line = std::max(Line - std::max(P, 1), -1);
      } else if (Record > 0) {
        --Record;
      } else {
        return;
      }
      break;
    case saPageForward:
      if (!SingleRecord) {
        StepRows(Record, Line, std::max(P, 1));
      } else if (int64_t(Line) + std::max(P, 1) <= LastLine(Record)) {
        Line += std::max(P, 1);
      } else if (Record + 1 < N) {
        ++Record;
        Line = -1;
      } else {
        return;
      }
      break;
    case saThumbReleased:
    case saThumbDragged: {
      const int32_t M = Bar != nullptr && Bar->Max > 0 ? Bar->Max : ScrollBarRange;
      const int64_t v = std::clamp<int64_t>(Amount, 0, M);
      if (N <= 1) {
        Record = 0;
        Line = int32_t((int64_t(LineCount(0)) - 1) * v / M - 1);
        if (v > 0) Line = std::max(Line, 0);
        Line = std::clamp(Line, -1, std::max(LastLine(0), -1));
      } else {
        // A value of M puts the top on the last record.
        int64_t r = v * (int64_t(N) - 1) / M;
        if (v > 0) r = std::max<int64_t>(r, 1);
        Record = uint32_t(std::min<int64_t>(r, int64_t(N) - 1));
        Line = -1;
      }
      break;
    }
    default: return;
  }
  // The cursor goes to the first line shown.
  uint32_t CursorRecord = Record;
  int32_t Target = Line + 1;
  if (Target > LastLine(Record)) {
    if (Record + 1 < N) {
      ++CursorRecord;
      Target = 0;
    } else {
      Target = std::max(LastLine(Record), 0);
    }
  }
  const uint32_t OldRecord = TopRecord;
  const int32_t OldLine = TopLine;
  TopRecord = Record;
  TopLine = Line;
  const int32_t n = PerLine();
  const int32_t Item = int32_t(std::min<int64_t>(int64_t(Target) * n + CursorColumn, INT32_MAX));
  // Valid(cmdLeaveObject) is asked by the move when the record changes; a refusal leaves the
  // top where it was, so the cursor stays in view.
  if (!SetPosition(CursorRecord, Item, CursorColumn, true)) {
    TopRecord = OldRecord;
    TopLine = OldLine;
    SyncBars();
    return;
  }
  Redraw();
  if (Action != saThumbDragged) SyncBars();
}
