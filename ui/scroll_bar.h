// The scroll bar: a value inside a range, shown as a thumb on a track between two arrows. A
// bar never scrolls anything itself: it reports what the user did to its owner
// (cmdVScrollBar / cmdHScrollBar with a TScrollReport), and the owner sets its parameters.
#pragma once

#include <cstdint>

#include "platform/screen/screen_rect.h"
#include "ui/view.h"

// Bar options.
constexpr uint16_t sbHorizontal = 0x01;
constexpr uint16_t sbVertical = 0x02;
constexpr uint16_t sbCorner = sbHorizontal | sbVertical;  // horizontal, leaving a corner cell at its right end
constexpr uint16_t sbLateKeys = 0x04;                     // also takes the keys nobody else used (ekKeyLate)
constexpr uint16_t sbSelectable = 0x08;                   // takes the focus and keys, shows the cursor on the thumb

// Parts of a bar, as GetPartRect knows them. The hit test finds only the parts from
// bpFirstArrow on; 1..4 are the same cells as 5..8.
constexpr int32_t bpNone = 0;
constexpr int32_t bpFirstArrowCells = 1;
constexpr int32_t bpSecondArrowCells = 2;
constexpr int32_t bpTrackBeforeCells = 3;
constexpr int32_t bpTrackAfterCells = 4;
constexpr int32_t bpFirstArrow = 5;
constexpr int32_t bpSecondArrow = 6;
constexpr int32_t bpTrackBefore = 7;  // the track before the thumb
constexpr int32_t bpTrackAfter = 8;   // the track after the thumb
constexpr int32_t bpThumb = 9;
constexpr int32_t bpTrack = 10;  // the whole track of a bar without a thumb
constexpr int32_t bpCorner = 11;

// Actions of a report.
constexpr int32_t saLineBack = 1;
constexpr int32_t saLineForward = 2;
constexpr int32_t saPageBack = 3;
constexpr int32_t saPageForward = 4;
constexpr int32_t saThumbReleased = 5;  // amount: the value where the thumb was let go
constexpr int32_t saThumbDragged = 6;   // amount: the value the thumb is dragged to
constexpr int32_t saToStart = 7;
constexpr int32_t saToEnd = 8;

// Characters and attribute (code page 866).
constexpr uint8_t ScrollUpChar = 0x18;
constexpr uint8_t ScrollDownChar = 0x19;
constexpr uint8_t ScrollLeftChar = 0x11;
constexpr uint8_t ScrollRightChar = 0x10;
constexpr uint8_t ScrollTrackChar = 0xB1;
constexpr uint8_t ScrollThumbChar = 0xFE;
constexpr uint8_t ScrollBarAttr = 0x8F;

class TScrollBar;

// The Info of cmdVScrollBar and cmdHScrollBar.
struct TScrollReport {
  int32_t Action;
  int32_t Amount;  // the value for saThumbReleased and saThumbDragged, else 0
  TScrollBar* Bar;
};

class TScrollBar : public TView {
 public:
  int32_t Max = 0;  // 0: nothing to scroll (no thumb, no reports)
  int32_t Page = 1;
  int32_t Value = 0;
  uint16_t BarOptions = 0;
  int32_t PressedPart = bpNone;  // the part pressed while a button is held

  // Aligned to the right (vertical) or bottom (horizontal) unless sbSelectable.
  bool Init(const TCellRect& Bounds, uint16_t NewOptions);

  void Draw(TDrawRegion& Region) override;
  void HandleEvent(TEventRecord& Event) override;

  // Tells the owner what the user did; nothing while Max is 0. A forward action past Max
  // becomes saToEnd, a backward one below 0 saToStart.
  virtual void Report(int32_t ReportValue, int32_t Action);
  // A part's cells (view coordinates) with the thumb placed for ForValue; empty for a part
  // the bar does not have.
  virtual void GetPartRect(int32_t ForValue, int32_t Part, TCellRect& Rect);

  // A negative max is 0; the value is clamped to 0..max. Repaints when anything changed.
  void SetParams(int32_t NewValue, int32_t NewMax, int32_t NewPage);
  void SetMax(int32_t NewMax) { SetParams(Value, NewMax, Page); }
  void SetValue(int32_t NewValue) { SetParams(NewValue, Max, Page); }
  using TView::SetValue;  // the dialog-data shortcut stays reachable

  // The part under a point (view coordinates), bpNone for none.
  int32_t PartAt(TCellPoint Point);
  bool IsVertical() const { return (BarOptions & sbCorner) == sbVertical; }

 private:
  // The bar's geometry along its length.
  struct TTrack {
    int32_t Thickness;    // cells across the bar
    int32_t Length;       // cells along the bar, less a corner
    int32_t TrackLength;  // cells between the arrows
    int32_t ThumbLength;  // 0: no thumb
  };
  TTrack Measure() const;
  int32_t ThumbOffset(const TTrack& Track, int32_t ForValue) const;
  // The value of a thumb dragged to Offset on the track.
  int32_t ValueAtOffset(const TTrack& Track, int32_t Offset) const;
  // A part's cells with the thumb at Offset on the track.
  TCellRect PartRect(const TTrack& Track, int32_t Offset, int32_t Part) const;
  // A rectangle across the bar from First to Last (exclusive) along it.
  TCellRect Span(const TTrack& Track, int32_t First, int32_t Last) const;
  int32_t Along(TCellPoint Point) const { return IsVertical() ? Point.Y : Point.X; }
  void DragThumb(const TEventRecord& Press);
  void RepeatPart();
  int32_t KeyAction(TKeyCode Key) const;

  // While the thumb is dragged: where it is drawn (an offset on the track), else -1.
  int32_t DragThumbOffset = -1;
};
