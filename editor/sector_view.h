// The sector view: any object's records byte by byte, as hexadecimal with a text column
// (view kind vkHex) or as text only (vkText), typed over in edit mode. The text columns show
// the bytes in the current text encoding (editor/text_encoding.h).
#pragma once

#include <cstdint>

#include "editor/object_editor.h"
#include "platform/enum_flags.h"

// Hint contexts of the sector view, ORed together into the one it shows.
enum TSectorHintContext : uint16_t {
  hcViewerBack = 0x4000,   // "[Esc]: back  "
  hcNtfsDirEntry = 0x121,  // "[Enter]: dir entry  " of an NTFS attribute
  hcFatDirEntry = 0x122,   // the same of a FAT object with a parent
  hcRecovery = 0x8000,     // "Ctrl+U: recovery..."
};
DEFINE_ENUM_FLAGS(TSectorHintContext)

// Where the parts of a line go at a width (Layout).
struct TSectorLayout {
  int32_t PerLine;     // bytes (hex) or characters (text) a line
  int32_t HexGap;      // 1: a blank before the offset column
  int32_t FirstItemX;  // column of the first hex byte, or of the first character
  int32_t TextColumn;
};
// The largest power of two n (at least 2) with 4n + 6 <= Width for the hex view, n + 6 <=
// Width for the text view, and the columns that follow from it.
TSectorLayout SectorLayout(int32_t Width, bool Text);

class TSectorView : public TObjectEditor {
 public:
  int32_t HexGap = 0;
  int32_t TextColumn = 0;

  // Takes Source over; the view kind comes from it (vkText, else the hex view).
  bool Init(const TCellRect& Bounds, TObjectRef* Source);

  void SetBounds(const TCellRect& Bounds) override;
  void HandleEvent(TEventRecord& Event) override;
  uint16_t GetHintContext() override;
  int32_t ItemOffset(uint32_t Record, int32_t Item) override;
  int32_t ItemAtOffset(uint32_t Record, int32_t Offset) override;
  void OpenItem(TEventRecord& Event) override;
  // After a change of the text encoding: the layout again, the top and the cursor's byte kept.
  void Relayout() override;
  void CursorMoved() override;
  int32_t ItemCount(uint32_t Record) override;
  // The encoding's name cut to 7 characters, then, with room for it, the byte at the cursor
  // as " (=unsigned|signed)".
  void GetTitle(char* Text, int32_t Room) override;
  void DrawLine(uint32_t Record, int32_t Line, uint16_t Attr, const TRecordDrawInfo& Info, TCell* Row,
                int32_t Width) override;
  bool CanRecover() override;

  bool IsText() const { return Ref.ViewKind == vkText; }
  // Bytes of one item: 1 in the hex view, 1 << CharShift in the text view.
  int32_t ItemShift() const;
  // Switches between vkHex and vkText, keeping the top and the cursor's byte.
  void SetKind(uint8_t Kind);

 private:
  void Layout();
  // Lays the view out again (Change runs in between), keeping the top line's byte; with
  // MoveCursor the cursor goes back to its byte under the new layout.
  template <typename TChange>
  void KeepTop(TChange Change, bool MoveCursor);
  void PlaceHardwareCursor();
  void TypeCharacter(uint8_t Char);
  void RestoreItem();
  void AfterTyping();
};
