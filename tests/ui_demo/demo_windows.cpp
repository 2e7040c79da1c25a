// The windows scene: windows that move, resize, zoom and close, by the mouse and by keys.
#include <cstdio>
#include <string>

#include "platform/input/keys.h"
#include "platform/screen/screen.h"
#include "tests/ui_demo/demo_scenes.h"
#include "tests/ui_demo/demo_views.h"
#include "ui/dispatch.h"
#include "ui/draw_region.h"
#include "ui/window.h"

namespace {

constexpr uint8_t PatternChar = 0xB0;
constexpr uint8_t PatternAttr = 0x71;

TCellRect Rect(int32_t AX, int32_t AY, int32_t BX, int32_t BY) { return {{AX, AY}, {BX, BY}}; }

// The windows' owner between the demo's title and status rows; F6 moves between them.
class TWorkArea : public TView {
 public:
  bool Init(const TCellRect& Bounds) {
    if (!TView::Init(Bounds)) return false;
    // Selectable, so that the area can take the focus and pass it on to its windows.
    SelectOptions |= soSelectable;
    EventMask = ekKeyDown;
    return true;
  }
  void Draw(TDrawRegion& Region) override {
    TCell Pattern[MaxTextColumns];
    FillCells(Pattern, PatternChar, PatternAttr, MaxTextColumns);
    Region.WriteCellRow(0, 0, Size.X, Size.Y, Pattern);
  }
  void HandleEvent(TEventRecord& Event) override {
    // The kind is not tested, as EventMask asks for key presses alone; another kind in the mask
    // would need a test here.
    const TKeyCode Key = Event.KeyCode();
    if (Key != kcF6 && Key != kcShiftF6) return;
    FocusNext(Key == kcShiftF6);
    // Marked so that the main view's own F6, which moves among its direct children, does not act
    // on the same key.
    MarkHandled(Event);
  }
};

// A window whose commands also come from keys: F5 zoom, F7 move, F8 resize, Esc close. The
// status row tells where it went.
class TKeyedWindow : public TWindow {
 public:
  void HandleEvent(TEventRecord& Event) override {
    if (Event.Kind == ekKeyDown) {
      // Zero means that the key stands for no command and goes on to TWindow.
      uint32_t Command = 0;
      switch (Event.KeyCode()) {
        case kcF5: Command = cmdZoom; break;
        case kcF7: Command = cmdMove; break;
        case kcF8: Command = cmdResize; break;
        case kcEsc: Command = cmdClose; break;
        default: break;
      }
      if (Command != 0) {
        // The key becomes a command queued to this same window, so TWindow carries it out when it
        // arrives and the key itself never reaches the base.
        QueueMessage(this, ekCommand, Command, reinterpret_cast<uintptr_t>(this));
        MarkHandled(Event);
        return;
      }
    }
    // Taken before TWindow acts, so that a change of place or size is noticed whatever event
    // caused it; other events leave the status row alone.
    const TCellRect Before = GetBounds();
    TWindow::HandleEvent(Event);
    if (!Before.Equals(GetBounds())) ReportBounds();
  }
  void Close() override {
    // Reported before the base closes the window, while Title can still be read.
    ShowStatus(std::string(Title) + " closed");
    TWindow::Close();
  }

 private:
  void ReportBounds() {
    char Text[80];
    // The place is counted within the owner: bounds from 4,2 to 44,14 read "Files at 4,2 size
    // 40x12".
    std::snprintf(Text, sizeof Text, "%s at %d,%d size %dx%d%s", Title, int(Origin.X), int(Origin.Y), int(Size.X),
                  int(Size.Y), Maximized ? ", maximized" : "");
    ShowStatus(Text);
  }
};

TKeyedWindow* AddWindow(TView& Area, const TCellRect& Bounds, const char* Title, uint8_t Flags, uint16_t Options,
                        std::vector<std::string> Lines) {
  TKeyedWindow* Window = NewObject<TKeyedWindow>(Bounds, Title, Flags, 0u);
  if (Window == nullptr) return nullptr;
  // Set before GetClientRect, so that the inside is asked for with the window's final options.
  Window->Options |= Options;
  TCellRect Inside;
  Window->GetClientRect(Inside);
  TDemoNote* Note = NewObject<TDemoNote>(Inside, std::move(Lines));
  if (Note != nullptr) Note->Align = laFill;  // follows the window's size
  // InsertInto passes a null note through and frees a refused one, so this one test covers both
  // failures; the window has no owner yet and is deleted here.
  if (InsertInto(*Window, Note) == nullptr) {
    delete Window;
    return nullptr;
  }
  // From here InsertInto answers for the window: if the area refuses it, it is freed and null
  // comes back.
  return static_cast<TKeyedWindow*>(InsertInto(Area, Window));
}

}  // namespace

bool TDemoNote::Init(const TCellRect& Bounds, std::vector<std::string> NoteLines) {
  if (!TView::Init(Bounds)) return false;
  Lines = std::move(NoteLines);
  return true;
}

void TDemoNote::Draw(TDrawRegion& Region) {
  if (Patterned) {
    TCell Pattern[MaxTextColumns];
    FillCells(Pattern, PatternChar, PatternAttr, MaxTextColumns);
    Region.WriteCellRow(0, 0, Size.X, Size.Y, Pattern);
  } else {
    Region.Colour = 0x70;
    Region.FillRect(GetExtent(), DefaultBackground);
  }
  Region.Colour = 0x70;
  for (size_t I = 0; I < Lines.size(); ++I) {
    const int32_t Y = int32_t(I) + 1;
    Region.WriteText({{0, Y}, {int32_t(Lines[I].size()) + 2, Y + 1}}, (" " + Lines[I] + " ").c_str());
  }
}

TView* InsertInto(TView& Owner, TView* Child) {
  // Null is let through, so the result of NewObject can be handed over without a test.
  if (Child == nullptr) return nullptr;
  if (Owner.Insert(Child) == nullptr) {
    delete Child;
    return nullptr;
  }
  return Child;
}

bool BuildWindows(TView& Main) {
  // On an 80 by 25 main view the area covers rows 1 to 23. Window positions count from its corner,
  // so "Files" at row 2 appears on screen row 3.
  TView* Area = InsertInto(Main, NewObject<TWorkArea>(Rect(0, 1, Main.Size.X, Main.Size.Y - 1)));
  if (Area == nullptr) return false;
  const uint8_t Every = woMovable | woResizable | woClosable | woMaximizable | woMinimizable;
  // If the first window fails, the second is not built; the area stays in Main either way.
  return AddWindow(*Area, Rect(4, 2, 44, 14), "Files", Every, voFrame | voShadow,
                   {"A frame, a title and every command.", "Drag an edge or a corner to resize.",
                    "Ctrl+arrows move it by a cell.", "F7 moves, F8 resizes by the keys;",
                    "F5 zooms, Esc closes, F6 switches."}) != nullptr &&
         AddWindow(*Area, Rect(44, 11, 76, 19), "Notes", woMovable | woResizable | woClosable | woMaximizable, voShadow,
                   {"A title bar and a shadow.", "Drag the title to move;", "a double click zooms."}) != nullptr;
}
