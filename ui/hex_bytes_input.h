// The hex bytes input: edits a byte string as pairs of hex digits, three columns a byte.
// Typing over a byte's first digit inserts a new byte, the second digit completes it; past the
// end typing appends. Its data share is the count (32-bit) followed by a pointer to the
// caller's buffer of MaxBytes bytes.
#pragma once

#include <cstdint>

#include "platform/screen/screen_rect.h"
#include "ui/view.h"

constexpr int32_t HexBytesDataSize = int32_t(sizeof(int32_t) + sizeof(uint8_t*));

// EditState.
constexpr int32_t hePastEnd = 0;  // typing appends
constexpr int32_t heOnByte = 2;   // the cursor is on an existing byte

// 0..15 for 0-9, A-F and a-f; 0 for anything else.
uint8_t HexDigitValue(char Char);

class THexBytesInput : public TView {
 public:
  int32_t MaxBytes = 0;
  int32_t CursorIndex = 0;  // the byte under the cursor
  int32_t Nibble = 0;       // 0 on the high digit, 1 on the low digit
  int32_t EditState = hePastEnd;
  uint8_t* Bytes = nullptr;  // sized block of MaxBytes + 1 bytes
  int32_t Count = 0;
  int32_t FirstShown = 0;  // first byte shown
  bool Modified = false;

  // False for a negative MaxBytes or when the block cannot be had.
  bool Init(const TCellRect& Bounds, int32_t NewMaxBytes);
  ~THexBytesInput() override;

  void Draw(TDrawRegion& Region) override;
  void HandleEvent(TEventRecord& Event) override;
  // A change of vsFocused repaints (and so places the cursor).
  void SetState(uint16_t Bits, bool Enable) override;
  int32_t DataSize() override;
  void GetData(void* Record) override;
  void SetData(const void* Record) override;

  // vsDisabled without a repaint; true.
  bool SetEnabled(bool Enable);

 private:
  bool HandleKey(const TEventRecord& Event, bool& Edited);
  void TypeDigit(uint8_t Digit);
  void DeleteByte(int32_t Index);
  int32_t CursorColumn() const { return (CursorIndex - FirstShown) * 3 + Nibble; }
};
