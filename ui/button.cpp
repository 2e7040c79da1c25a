/*
 * Draws a push button and turns a click, Space, its hot letter or the dialog's default-press
 * notice into one command message. HandleEvent sorts the events, and those it accepts end in
 * Press; a click and Space go through TrackMouse and PressByKey first, which show the button
 * pressed until the release. The default look moves by notices through the owner: a button that
 * gains the focus announces that it takes the look, the default button then drops its own, and it
 * takes the look back when the other gives it up.
 */
#include "ui/button.h"

#include "platform/input/events.h"
#include "platform/input/keys.h"
#include "ui/dispatch.h"
#include "ui/draw_region.h"
#include "ui/hot_letter.h"

bool TButton::Init(const TCellRect& Bounds, const char* Caption, uint16_t ButtonCommand, uint8_t Flags) {
  if (!TView::Init(Bounds)) return false;
  // Only the pointer is kept, so the caption must live as long as the button.
  Text = Caption;
  Command = ButtonCommand;
  ButtonFlags = Flags;
  IsDefaultLook = (Flags & bfDefault) != 0;
  SelectOptions = soSelectable;
  // Key releases and mouse moves are not listed, because PressByKey and TrackMouse fetch those
  // themselves.
  EventMask = ekMouseDown | ekKeyDown | ekKeyPreview | ekKeyLate | ekNotify;
  State |= vsCursorShown;
  return true;
}

void TButton::Draw(TDrawRegion& Region) {
  TButtonStyle Style = Pressed ? bsPressed : bsRaised;
  if (IsDefaultLook) Style |= bsDefaultLook;
  if (HasState(vsFocused)) Style |= bsCursorAtText;
  // A disabled button gets one attribute for both parts, so its hot letter does not stand out.
  const uint32_t Colour = HasState(vsDisabled) ? MakeRegionColour(ButtonDisabledAttr, ButtonDisabledAttr)
                                               : MakeRegionColour(ButtonAttr, ButtonHotAttr);
  Region.DrawButton(GetExtent(), Colour, Text, Style);
  // The caption's first cell is where the cursor goes.
  if (Style & bsCursorAtText) {
    // DrawButton leaves the region's cursor at the caption; taking off the origin makes the
    // position relative to the view.
    SetCursor(Region.CursorPos.X - Region.Origin.X, Region.CursorPos.Y - Region.Origin.Y, &Region);
  }
}

void TButton::Press() {
  if (ButtonFlags & bfDeliver) {
    DeliverToOwner(ekCommand, Command, uintptr_t(this));
  } else {
    QueueMessage(this, ekCommand, Command, uintptr_t(this));
  }
}

void TButton::SetDefaultLook(bool Look) {
  if (Look == IsDefaultLook) return;
  // The default button sends no notice, since it is the one that answers them in HandleEvent.
  if ((ButtonFlags & bfDefault) == 0) DeliverToOwner(ekNotify, Look ? cmdButtonDown : cmdButtonUp, uintptr_t(this));
  IsDefaultLook = Look;
  Redraw();
}

void TButton::SetState(uint16_t Bits, bool Enable) {
  const uint16_t Old = State;
  TView::SetState(Bits, Enable);
  // Compares the state before and after the base call, so only a real change of focus goes on.
  if (((Old ^ State) & vsFocused) == 0) return;
  const bool Focused = HasState(vsFocused);
  if ((ButtonFlags & bfDefault) == 0 && IsDefaultLook != Focused) {
    SetDefaultLook(Focused);
  } else {
    // SetDefaultLook redraws by itself; this covers the cases where the look stays, as the text
    // cursor still depends on the focus.
    Redraw();
  }
}

bool TButton::OnFace(const TEventRecord& Event) const {
  TCellRect Face = GetExtent();
  // The far edges are exclusive: a button 10 wide and 2 high has its face on columns 0 to 8 of row
  // 0.
  Face.B.X -= 1;
  if (Size.Y > 1) Face.B.Y -= 1;
  return Face.Contains(GlobalToLocal({Event.Mouse.X, Event.Mouse.Y}));
}

void TButton::ShowPressed(bool Down) {
  if (Pressed == Down) return;
  Pressed = Down;
  Redraw();
}

// Pressed while the pointer is on the face; a release anywhere else presses nothing.
void TButton::TrackMouse() {
  // HandleEvent has already checked that the press was on the face.
  bool Over = true;
  ShowPressed(true);
  TEventRecord Event{};
  while (NextMouseEvent(Event, ekMouseMove | ekMouseUp)) {
    if ((Event.Kind & ekMouseKinds) == 0) continue;
    // Updated before the test for the release, so the place of the release decides.
    Over = OnFace(Event);
    if (Event.Kind == ekMouseUp) break;
    ShowPressed(Over);
  }
  // Raised again before Press, since with bfDeliver the owner acts inside that call.
  ShowPressed(false);
  if (Over) Press();
}

// Space presses on its release, as the key goes up.
void TButton::PressByKey() {
  ShowPressed(true);
  TEventRecord Release{};
  FetchEvent(Release, ekKeyUp, true);
  ShowPressed(false);
  Press();
}

void TButton::HandleEvent(TEventRecord& Event) {
  if (HasState(vsDisabled)) return;
  switch (Event.Kind) {
    case ekMouseDown:
      if (Event.Mouse.Buttons != 1 || !OnFace(Event)) return;
      TrackMouse();
      MarkHandled(Event);
      return;
    case ekKeyDown:
      // The whole key code is compared, shift state included, so Shift+Space does not press.
      if (Event.KeyCode() != kcSpace || Event.Pasted()) return;
      PressByKey();
      MarkHandled(Event);
      return;
    case ekKeyPreview:
      // Without Alt the key is left for the focused control; the letter can still press the button
      // as a late key.
      if ((Event.Key.ShiftState & ksAlt) == 0) return;
      [[fallthrough]];
    case ekKeyLate:
      // Matched by scan code, so the letter works in either keyboard layout.
      if (!HotLetterOnKey(Text, Event.Key.ScanCode)) return;
      Press();
      MarkHandled(Event);
      return;
    case ekNotify:
      if (Event.Message.Command == cmdPressDefault) {
        if (!IsDefaultLook) return;
        MarkHandled(Event);
        Press();
      } else if ((Event.Message.Command == cmdButtonDown || Event.Message.Command == cmdButtonUp) &&
                 (ButtonFlags & bfDefault) != 0) {
        // Another button taking the look (cmdButtonDown) removes it here, and giving it back
        // restores it. The notice is not marked handled.
        SetDefaultLook(Event.Message.Command == cmdButtonUp);
      }
      return;
    default: return;
  }
}
