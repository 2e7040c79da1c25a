/*
 * Paints a one-line input and finishes its key handling. An input's Draw passes its text to
 * DrawInputLine, while its key handler ends in EndInputKey, which either repaints or just moves
 * the cursor.
 */
#include "ui/input_line.h"

#include "ui/draw_region.h"

void DrawInputLine(TView& Input, TDrawRegion& Region, const char* Text, int32_t Length, int32_t CursorColumn,
                   bool Modified) {
  const bool Disabled = Input.HasState(vsDisabled);
  const uint8_t Background = Disabled ? InputDisabledBackground : InputBackground;
  const uint8_t Foreground = Disabled ? InputDisabledForeground : Modified ? InputModifiedForeground : InputForeground;
  // For example 8 << 4 | 0x0F gives 0x8F.
  Region.Colour = uint32_t(Background << 4 | Foreground);
  TCellRect Client;
  Input.GetClientRect(Client);
  Region.FillRect(Client, Background);
  const int32_t Width = Client.B.X - Client.A.X;
  // Text beyond the right edge is cut here; CursorColumn is not, so the caller must keep it in
  // view.
  if (Length > Width) Length = Width;
  if (Length > 0) Region.WriteText({Client.A, {Client.B.X, Client.A.Y + 1}}, Text, Length);
  Input.SetCursor(Client.A.X + CursorColumn, Client.A.Y, &Region);
}

void EndInputKey(TView& Input, bool Edited, bool Scrolled, int32_t CursorColumn) {
  if (Edited || Scrolled) {
    Input.Redraw();
  } else {
    TCellRect Client;
    Input.GetClientRect(Client);
    Input.SetCursor(Client.A.X + CursorColumn, Client.A.Y, nullptr);
  }
  if (Edited) Input.DeliverToOwner(ekCommand, cmdInputChanged, uintptr_t(&Input));
}

int32_t InputWidth(TView& Input) {
  TCellRect Client;
  Input.GetClientRect(Client);
  return Client.B.X > Client.A.X ? Client.B.X - Client.A.X : 0;
}

bool DropPastedControl(TView& Input, TEventRecord& Event) {
  // Control characters lie below 0x20; the same keys typed by hand pass through.
  if (!Event.Pasted() || Event.Key.Char >= 0x20) return false;
  Input.MarkHandled(Event);
  return true;
}
