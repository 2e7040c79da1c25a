/*
 * An input field for a string of bytes, shown and typed as hex digits. HandleEvent lets HandleKey
 * edit Bytes and move the cursor, then scrolls so that the cursor's byte is in view and ends the
 * key. The cursor is a byte index plus Nibble, which is 1 when the low digit is next; EditState
 * tells whether a digit starts a new byte at the end or works on an existing one. SetData and
 * GetData exchange a count and a buffer pointer with the caller.
 */
#include "ui/hex_bytes_input.h"

#include <cstring>

#include "platform/input/keys.h"
#include "platform/memblock.h"
#include "ui/draw_region.h"
#include "ui/input_line.h"

namespace {

constexpr char HexDigits[] = "0123456789ABCDEF";

bool IsHexDigit(uint8_t Char) {
  return (Char >= '0' && Char <= '9') || (Char >= 'A' && Char <= 'F') || (Char >= 'a' && Char <= 'f');
}

}  // namespace

// Any other character gives 0, just as '0' does, so HandleKey tests with IsHexDigit first.
uint8_t HexDigitValue(char Char) {
  if (Char >= '0' && Char <= '9') return uint8_t(Char - '0');
  if (Char >= 'A' && Char <= 'F') return uint8_t(Char - 'A' + 10);
  if (Char >= 'a' && Char <= 'f') return uint8_t(Char - 'a' + 10);
  return 0;
}

bool THexBytesInput::Init(const TCellRect& Bounds, int32_t NewMaxBytes) {
  if (!TView::Init(Bounds)) return false;
  // The upper bound keeps NewMaxBytes + 1 within BlockMaxSize. A limit of 0 is accepted and gives
  // a field that takes no digits.
  if (NewMaxBytes < 0 || NewMaxBytes >= BlockMaxSize) return false;
  Bytes = static_cast<uint8_t*>(AllocZeroBlock(NewMaxBytes + 1));
  if (Bytes == nullptr) return false;
  MaxBytes = NewMaxBytes;
  EventMask = ekMouseDown | ekKeyDown;
  State |= vsCursorShown;
  SelectOptions |= soSelectable;
  return true;
}

THexBytesInput::~THexBytesInput() { FreeBlock(Bytes); }

bool THexBytesInput::SetEnabled(bool Enable) {
  SetState(vsDisabled, !Enable);
  return true;
}

void THexBytesInput::SetState(uint16_t Bits, bool Enable) {
  const uint16_t Old = State;
  TView::SetState(Bits, Enable);
  // Redraws only when the focus bit has really changed, not on every call.
  if (((Old ^ State) & vsFocused) != 0) Redraw();
}

void THexBytesInput::Draw(TDrawRegion& Region) {
  char Line[MaxTextColumns + 3];
  int32_t Length = 0;
  const int32_t Width = InputWidth(*this);
  // A byte takes three columns, two digits and a space. The last test stops before a group that
  // would pass MaxTextColumns.
  for (int32_t I = FirstShown; I >= 0 && I < Count && Length < Width && Length + 3 <= MaxTextColumns; ++I) {
    Line[Length++] = HexDigits[Bytes[I] >> 4];
    Line[Length++] = HexDigits[Bytes[I] & 0x0F];
    Line[Length++] = ' ';
  }
  DrawInputLine(*this, Region, Line, Length, CursorColumn(), Modified);
}

// --- Editing ---

void THexBytesInput::DeleteByte(int32_t Index) {
  // Index must be below Count; for the last byte nothing is moved and only Count drops.
  std::memmove(Bytes + Index, Bytes + Index + 1, size_t(Count - Index - 1));
  --Count;
}

void THexBytesInput::TypeDigit(uint8_t Digit) {
  if (EditState == hePastEnd) {
    // The first digit becomes the high half: A stores A0, and a B typed next makes it AB.
    Bytes[CursorIndex] = uint8_t(Digit << 4);
    if (Count < CursorIndex + 1) Count = CursorIndex + 1;
    EditState = heOnByte;
    Nibble = 1;
  } else if (Nibble == 1) {
    Bytes[CursorIndex] = uint8_t((Bytes[CursorIndex] & 0xF0) | Digit);
    // At the last possible byte the cursor stays on its low digit.
    if (CursorIndex + 1 < MaxBytes) {
      ++CursorIndex;
      Nibble = 0;
      EditState = CursorIndex >= Count ? hePastEnd : heOnByte;
    }
  } else {
    // A full string loses its last byte.
    const int32_t Kept = Count < MaxBytes ? Count : MaxBytes - 1;
    // Typing in front of a byte inserts. With 12 34, the cursor on 12 and room left, A gives A0 12
    // 34; with MaxBytes 2, Kept is 1 and the result is A0 12.
    std::memmove(Bytes + CursorIndex + 1, Bytes + CursorIndex, size_t(Kept - CursorIndex));
    Bytes[CursorIndex] = uint8_t(Digit << 4);
    Count = Kept + 1;
    Nibble = 1;
  }
}

bool THexBytesInput::HandleKey(const TEventRecord& Event, bool& Edited) {
  switch (Event.KeyCode()) {
    case kcBackspace:
      if (CursorIndex > 0) {
        DeleteByte(--CursorIndex);
        Edited = true;
      }
      Nibble = 0;
      return true;
    case kcDel:
      if (CursorIndex < Count) {
        DeleteByte(CursorIndex);
        Edited = true;
      }
      Nibble = 0;
      // Deleting the last byte leaves the cursor at Count, where the next digit has to append.
      EditState = CursorIndex >= Count ? hePastEnd : heOnByte;
      return true;
    case kcHome:
      CursorIndex = 0;
      Nibble = 0;
      EditState = Count == 0 ? hePastEnd : heOnByte;
      return true;
    case kcEnd:
      // On a full string the cursor goes to its last byte, never before the first.
      CursorIndex = Count < MaxBytes ? Count : (Count > 0 ? Count - 1 : 0);
      Nibble = 0;
      EditState = hePastEnd;
      return true;
    case kcLeft:
      if (CursorIndex > 0) --CursorIndex;
      Nibble = 0;
      EditState = heOnByte;
      return true;
    case kcRight:
      // The cursor may stand one behind the last byte, but not at MaxBytes: with 4 bytes of at
      // most 4 it stops at index 3.
      if (CursorIndex < Count && CursorIndex < MaxBytes - 1) ++CursorIndex;
      Nibble = 0;
      EditState = CursorIndex >= Count ? hePastEnd : heOnByte;
      return true;
    default: break;
  }
  const uint8_t Char = Event.Key.Char;
  // False leaves the event unhandled, so keys with Ctrl or Alt remain available to others.
  if (!IsHexDigit(Char) || (Event.Key.ShiftState & (ksCtrl | ksAlt)) != 0) return false;
  if (CursorIndex < MaxBytes) {
    TypeDigit(HexDigitValue(char(Char)));
    Edited = true;
  }
  return true;
}

void THexBytesInput::HandleEvent(TEventRecord& Event) {
  if (HasState(vsDisabled) || Event.Kind != ekKeyDown) return;
  if (DropPastedControl(*this, Event)) return;
  const int32_t OldFirst = FirstShown;
  bool Edited = false;
  if (!HandleKey(Event, Edited)) return;
  const int32_t Width = InputWidth(*this);
  if (CursorIndex < FirstShown) FirstShown = CursorIndex;
  // Scrolls just far enough to show the whole byte. With Width 12 and the cursor on byte 4, 4 * 3
  // + 2 = 14 is too wide, so FirstShown becomes 5 - 4 = 1 and the byte takes columns 9 to 11.
  if ((CursorIndex - FirstShown) * 3 + 2 >= Width) FirstShown = CursorIndex + 1 - Width / 3;
  if (Edited) Modified = true;
  EndInputKey(*this, Edited, FirstShown != OldFirst, CursorColumn());
  MarkHandled(Event);
}

// --- Data ---

int32_t THexBytesInput::DataSize() { return HexBytesDataSize; }

void THexBytesInput::GetData(void* Record) {
  auto* Share = static_cast<uint8_t*>(Record);
  uint8_t* Buffer = nullptr;
  std::memcpy(Share, &Count, sizeof Count);
  // The pointer follows the count without padding and may be unaligned, hence memcpy. The caller's
  // buffer must have room for Count bytes; without a buffer only the count is handed over.
  std::memcpy(&Buffer, Share + sizeof Count, sizeof Buffer);
  if (Buffer != nullptr && Count > 0) std::memcpy(Buffer, Bytes, size_t(Count));
  Modified = false;
}

void THexBytesInput::SetData(const void* Record) {
  const auto* Share = static_cast<const uint8_t*>(Record);
  int32_t Loaded = 0;
  const uint8_t* Buffer = nullptr;
  std::memcpy(&Loaded, Share, sizeof Loaded);
  std::memcpy(&Buffer, Share + sizeof Loaded, sizeof Buffer);
  // The count sizes a copy: only 0..MaxBytes, and nothing from a missing buffer.
  if (Loaded < 0 || Buffer == nullptr) Loaded = 0;
  // Bytes beyond MaxBytes are cut off silently.
  if (Loaded > MaxBytes) Loaded = MaxBytes;
  Count = Loaded;
  if (Count > 0) std::memcpy(Bytes, Buffer, size_t(Count));
  CursorIndex = 0;
  Nibble = 0;
  FirstShown = 0;
  // An empty string starts past its end, so that the first digit appends a byte.
  EditState = Count > 0 ? heOnByte : hePastEnd;
  Modified = false;
  Redraw();
}
