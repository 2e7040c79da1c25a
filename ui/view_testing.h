// Test support for views: probe views that record what reaches them, and a virtual PC with a
// text screen and the desktop on it, read back from text memory.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/input/events.h"
#include "platform/input/keyboard.h"
#include "platform/input/keys.h"
#include "platform/screen/screen.h"
#include "platform/screen/screen_testing.h"
#include "ui/desktop.h"
#include "ui/draw_region.h"
#include "ui/view.h"

namespace view_testing {

inline TCellRect Rect(int32_t AX, int32_t AY, int32_t BX, int32_t BY) { return {{AX, AY}, {BX, BY}}; }

// A view that paints its extent with one character and attribute, and records its Draw
// calls (with the region's clip, in screen coordinates) and the events it handles.
class TProbeView : public TView {
 public:
  uint8_t Char = '.';
  uint8_t Attr = 0x1F;
  int32_t Draws = 0;
  std::vector<TCellRect> DrawClips;
  std::vector<uint32_t> Handled;  // Kind << 16 | the command or the scan code
  uint32_t ConsumeKinds = 0;      // kinds HandleEvent clears
  bool Refuses = false;           // Valid says no to everything but cmdCancel
  int* Destroyed = nullptr;       // counts the destructor

  static TProbeView* Make(const TCellRect& Bounds, uint8_t Ch = '.', uint8_t Attribute = 0x1F) {
    TProbeView* View = NewObject<TProbeView>(Bounds);
    if (View != nullptr) {
      View->Char = Ch;
      View->Attr = Attribute;
    }
    return View;
  }
  static TProbeView* MakeSelectable(const TCellRect& Bounds, uint8_t Ch = '.', uint8_t Attribute = 0x1F) {
    TProbeView* View = Make(Bounds, Ch, Attribute);
    if (View != nullptr) View->SelectOptions |= soSelectable;
    return View;
  }
  ~TProbeView() override {
    if (Destroyed != nullptr) ++*Destroyed;
  }

  void Draw(TDrawRegion& Region) override {
    ++Draws;
    DrawClips.push_back(Region.Clip);
    const TCell Cell = TCell(Attr << 8 | Char);
    std::vector<TCell> Row(size_t(Size.X > 0 ? Size.X : 1), Cell);
    Region.WriteCellRow(0, 0, Size.X, Size.Y, Row.data());
  }
  void HandleEvent(TEventRecord& Event) override {
    const uint32_t Detail = (Event.Kind & (ekKeyKinds | ekKeyPreview | ekKeyLate)) != 0 ? Event.Key.ScanCode
                            : (Event.Kind & ekMouseKinds) != 0                          ? 0
                                                                                        : Event.Message.Command;
    Handled.push_back(Event.Kind << 16 | Detail);
    if ((Event.Kind & ConsumeKinds) != 0) MarkHandled(Event);
  }
  bool Valid(uint32_t Command) override {
    if (Refuses && Command != cmdCancel) return false;
    return TView::Valid(Command);
  }
};

inline TEventRecord KeyEvent(uint8_t ScanCode, uint8_t Char = 0) {
  TEventRecord Event{};
  Event.Kind = ekKeyDown;
  Event.Key.ScanCode = ScanCode;
  Event.Key.Char = Char;
  return Event;
}

inline TEventRecord MouseEvent(uint32_t Kind, int32_t X, int32_t Y) {
  TEventRecord Event{};
  Event.Kind = Kind;
  Event.Mouse.Buttons = 1;
  Event.Mouse.X = X;
  Event.Mouse.Y = Y;
  return Event;
}

inline TEventRecord CommandEvent(uint32_t Command, uintptr_t Info = 0, uint32_t Kind = ekCommand) {
  TEventRecord Event{};
  Event.Kind = Kind;
  Event.Message = {Command, Info};
  return Event;
}

// A fresh virtual PC with an empty event queue; no screen.
inline void BuildQuietMachine(uint16_t Columns = 80, uint16_t Rows = 25) {
  screen_testing::Build(screen_testing::ScreenMachine(Columns, Rows));
  EventQueueCount = 0;
  TimerEvent = TEventRecord{};
  KeyBufferCount = 0;
  IdleHook = nullptr;
}

// Ends a waiting fetch that ran dry: the test fails, and the modal loops and drags stop.
inline void FailWhenIdle() {
  ADD_FAILURE() << "the event queue ran dry inside a waiting fetch";
  EventQueueCount = 0;
  PostEvent(ekEndModal, cmdCancel, 0);
  TEventRecord Esc{};
  Esc.Kind = ekKeyDown;
  Esc.Key.ScanCode = scEsc;
  QueueEvent(Esc);
}

// The desktop on an 80 x 25 text screen; text memory is read back through the adapter.
class DesktopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    BuildQuietMachine();
    StartVideo();
    ASSERT_NE(ShadowBuffer, nullptr);
    Memory.Stride = VideoRowStride;
    InitDesktop();
    IdleHook = FailWhenIdle;
  }
  void TearDown() override {
    IdleHook = nullptr;
    DoneDesktop();
    StopVideo();
  }

  uint8_t CharAt(int32_t Col, int32_t Row) const { return uint8_t(Memory.Cell(Row, Col)); }
  uint8_t AttrAt(int32_t Col, int32_t Row) const { return uint8_t(Memory.Cell(Row, Col) >> 8); }
  // One row of text memory as characters.
  std::string RowText(int32_t Row, int32_t From = 0, int32_t To = 80) const {
    std::string Text;
    for (int32_t Col = From; Col < To; ++Col) Text += char(CharAt(Col, Row));
    return Text;
  }
  // Marks the whole screen buffer, so that the cells the next painting writes show. (A flush
  // copies whole runs of cells, so text memory cannot tell what was painted.)
  void MarkBuffer() {
    for (int32_t I = 0; I < ScreenWidth * ScreenHeight; ++I) ScreenBuffer[I] = screen_testing::Untouched;
  }
  bool Painted(int32_t Col, int32_t Row) const {
    return ScreenBuffer[Row * ScreenWidth + Col] != screen_testing::Untouched;
  }
  // The cells painted since MarkBuffer that lie outside Allowed.
  int32_t PaintedOutside(const TCellRect& Allowed) const {
    int32_t Count = 0;
    for (int32_t Row = 0; Row < ScreenHeight; ++Row) {
      for (int32_t Col = 0; Col < ScreenWidth; ++Col) {
        if (Painted(Col, Row) && !Allowed.Contains({Col, Row})) ++Count;
      }
    }
    return Count;
  }
  int32_t PaintedInside(const TCellRect& Area) const { return PaintedOutside({}) - PaintedOutside(Area); }
  // Marks all of text memory, so that what the next flush writes shows.
  void MarkMemory() { Memory.Fill(ScreenHeight, screen_testing::Untouched); }
  bool Written(int32_t Col, int32_t Row) const { return Memory.Cell(Row, Col) != screen_testing::Untouched; }
  // The cells written since MarkMemory that lie outside Allowed.
  int32_t WrittenOutside(const TCellRect& Allowed) const {
    int32_t Count = 0;
    for (int32_t Row = 0; Row < ScreenHeight; ++Row) {
      for (int32_t Col = 0; Col < ScreenWidth; ++Col) {
        if (Written(Col, Row) && !Allowed.Contains({Col, Row})) ++Count;
      }
    }
    return Count;
  }
  int32_t WrittenCount() const { return WrittenOutside({}); }

  screen_testing::TTextMemory Memory;
};

}  // namespace view_testing
