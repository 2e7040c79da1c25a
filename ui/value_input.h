// The value input: a one-line text field that shows a value through a format of the text
// formatter and parses the edited text back with the scanner. Always in insert mode. Its data
// share is the value's ValueSize bytes; a text that does not parse, leaves more than blanks
// behind, or gives a number too large for the value's size refuses OK. A text value ("%S") is
// a pointer share: ValueSize is the pointer's size and the caller's buffer holds MaxLen + 1.
#pragma once

#include <cstdint>

#include "platform/screen/screen_rect.h"
#include "ui/view.h"

// The value laid out as the format's argument area.
constexpr int32_t ValueAreaSize = 64;
// The largest value share.
constexpr uint8_t MaxValueSize = 8;

// The length a value of Size bytes needs when the caller gives none.
int32_t DefaultValueLength(uint8_t Size);

class TValueInput : public TView {
 public:
  int32_t CursorPos = 0;  // 0 .. MaxLen - 1
  char* Text = nullptr;   // sized block of MaxLen + 1 bytes, kept NUL-terminated
  int32_t TextLen = 0;
  int32_t FirstShown = 0;  // scrolled-off characters on the left
  int32_t MaxLen = 0;
  uint8_t ValueSize = 0;  // 1 .. 8
  const char* Format = nullptr;
  uint8_t ValueArea[ValueAreaSize] = {};
  bool Modified = false;    // edited since the last data transfer
  bool ValueValid = false;  // the text parsed at the last GetData; true after SetData

  // MaxLength 0: DefaultValueLength. A disabled input is painted by its owner and cannot be
  // selected. False for a value size outside 1..8 or when the text block cannot be had.
  bool Init(const TCellRect& Bounds, uint8_t NewValueSize, int32_t MaxLength, const char* ValueFormat, bool Enabled);
  ~TValueInput() override;

  void Draw(TDrawRegion& Region) override;
  void HandleEvent(TEventRecord& Event) override;
  // A change of vsFocused repaints (and so places the cursor).
  void SetState(uint16_t Bits, bool Enable) override;
  int32_t DataSize() override;
  void GetData(void* Record) override;
  void SetData(const void* Record) override;
  // Command 0 and cmdCancel are always valid, every other command only with ValueValid.
  bool Valid(uint32_t Command) override;

  // vsDisabled without a repaint; true.
  bool SetEnabled(bool Enable);

 private:
  // ValueArea from a record's share, followed by what the format's slot needs after it.
  void LoadValueArea(const void* Record);
  bool HandleKey(const TEventRecord& Event, bool& Edited);
  void InsertChar(char Char);
  void DeleteAt(int32_t Index);
  // The whole text was used by the scan and its number fits the value's size.
  bool TextAccepted(int ScanResult, const char* Rest) const;
};
