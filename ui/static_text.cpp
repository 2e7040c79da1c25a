/*
 * Keeps only a pointer to the text, which must outlive the view, and draws it wrapped.
 */
#include "ui/static_text.h"

#include "ui/draw_region.h"

bool TStaticText::Init(const TCellRect& Bounds, const char* NewText) {
  if (!TView::Init(Bounds)) return false;
  Text = NewText;
  Options = voDrawnByOwner;
  return true;
}

void TStaticText::Draw(TDrawRegion& Region) {
  TCellRect Client;
  GetClientRect(Client);
  Region.WriteWrapped(Client, Text);
}
