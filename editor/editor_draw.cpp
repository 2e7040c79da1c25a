// Drawing of the object views: plain answers that keep every viewer usable until the rows
// are drawn in full.
#include "editor/object_editor.h"

#include "ui/draw_region.h"

namespace {

const uint8_t EditorColors[13] = {0x0C, 0x8F, 0x8B, 0x00, 0x70, 0x0F, 0x0E, 0x8A, 0x30, 0x8C, 0x03, 0x07, 0x00};

}  // namespace

void TObjectEditor::Draw(TDrawRegion& Region) { TView::Draw(Region); }

const uint8_t* TObjectEditor::GetColors() { return EditorColors; }

void TObjectEditor::DrawLine(uint32_t, int32_t, uint16_t, const TRecordDrawInfo&, TCell*, int32_t) {}

void TObjectEditor::DrawRecordHeader(uint32_t, uint16_t, TCell*, int32_t) {}
