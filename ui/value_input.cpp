#include "ui/value_input.h"

#include <cstring>

#include "platform/input/keys.h"
#include "platform/memblock.h"
#include "platform/text/format.h"
#include "ui/draw_region.h"
#include "ui/input_line.h"

namespace {

// Bytes ValueArea holds behind the value: a slot the format may read past the share.
constexpr int32_t AreaTail = 4;

bool IsNumberLetter(char Letter) { return Letter == 'd' || Letter == 'i' || Letter == 'u' || Letter == 'x'; }

int32_t NumberSize(char SizeLetter) { return SizeLetter == 'h' ? 2 : SizeLetter == 'I' ? 8 : 4; }

// The one conversion of Format, when it has exactly one.
bool SingleConversion(const char* Format, TFormatConversion& Conversion) {
  TFormatConversion Found[2];
  if (ListFormatConversions(Format, Found, 2) != 1) return false;
  Conversion = Found[0];
  return true;
}

// Format with the size of its one number conversion made 8 bytes, so that a scan shows the
// whole number the text holds. False when the format does not fit Out.
bool WidenNumberFormat(const char* Format, char* Out, size_t Room) {
  size_t Length = 0;
  auto Put = [&](char C) {
    if (Length + 1 >= Room) return false;
    Out[Length++] = C;
    return true;
  };
  bool Widened = false;
  for (const char* F = Format; *F != 0; ++F) {
    if (!Put(*F)) return false;
    if (*F != '%' || Widened) continue;
    if (F[1] == '%') {
      if (!Put(*++F)) return false;
      continue;
    }
    while (F[1] != 0 && std::strchr(".' ,?-+0123456789", F[1]) != nullptr) {
      if (!Put(*++F)) return false;
    }
    if (!Put('I')) return false;
    if (F[1] == 'h' || F[1] == 'l' || F[1] == 'I') ++F;
    Widened = true;
  }
  Out[Length] = 0;
  return true;
}

bool OnlyBlanks(const char* Text) {
  for (; *Text != 0; ++Text) {
    if (*Text != ' ') return false;
  }
  return true;
}

}  // namespace

int32_t DefaultValueLength(uint8_t Size) {
  switch (Size) {
    case 1: return 3;
    case 2: return 5;
    case 3: return 8;
    case 4: return 10;
    case 5:
    case 6:
    case 7:
    case 8: return 20;
    default: return Size;
  }
}

bool TValueInput::Init(const TCellRect& Bounds, uint8_t NewValueSize, int32_t MaxLength, const char* ValueFormat,
                       bool Enabled) {
  if (!TView::Init(Bounds)) return false;
  // The share and the slot behind it must stay inside ValueArea.
  if (NewValueSize < 1 || NewValueSize > MaxValueSize) return false;
  if (MaxLength == 0) MaxLength = DefaultValueLength(NewValueSize);
  if (MaxLength < 1 || MaxLength >= BlockMaxSize) return false;
  Text = static_cast<char*>(AllocZeroBlock(MaxLength + 1));
  if (Text == nullptr) return false;
  MaxLen = MaxLength;
  ValueSize = NewValueSize;
  Format = ValueFormat;
  EventMask = ekMouseDown | ekKeyDown;
  if (Enabled) {
    State |= vsCursorShown;
    SelectOptions |= soSelectable;
  } else {
    State |= vsDisabled;
    Options |= voDrawnByOwner;
  }
  return true;
}

TValueInput::~TValueInput() { FreeBlock(Text); }

bool TValueInput::SetEnabled(bool Enable) {
  SetState(vsDisabled, !Enable);
  return true;
}

void TValueInput::SetState(uint16_t Bits, bool Enable) {
  const uint16_t Old = State;
  TView::SetState(Bits, Enable);
  if (((Old ^ State) & vsFocused) != 0) Redraw();
}

// --- Drawing ---

void TValueInput::Draw(TDrawRegion& Region) {
  const int32_t Shown = FirstShown < TextLen ? TextLen - FirstShown : 0;
  DrawInputLine(*this, Region, Text + FirstShown, Shown, CursorPos - FirstShown, Modified);
}

// --- Editing ---

void TValueInput::InsertChar(char Char) {
  if (CursorPos >= MaxLen) return;
  // A full text loses its last character.
  const int32_t Kept = TextLen < MaxLen ? TextLen : MaxLen - 1;
  std::memmove(Text + CursorPos + 1, Text + CursorPos, size_t(Kept - CursorPos));
  Text[CursorPos] = Char;
  TextLen = Kept + 1;
  Text[TextLen] = 0;
  if (CursorPos < MaxLen - 1) ++CursorPos;
}

void TValueInput::DeleteAt(int32_t Index) {
  std::memmove(Text + Index, Text + Index + 1, size_t(TextLen - Index - 1));
  Text[--TextLen] = 0;
}

bool TValueInput::HandleKey(const TEventRecord& Event, bool& Edited) {
  switch (Event.KeyCode()) {
    case kcBackspace:
      if (CursorPos > 0) {
        DeleteAt(--CursorPos);
        Edited = true;
      }
      return true;
    case kcDel:
      if (CursorPos < TextLen) {
        DeleteAt(CursorPos);
        Edited = true;
      }
      return true;
    case kcHome: CursorPos = 0; return true;
    case kcEnd: CursorPos = TextLen < MaxLen ? TextLen : MaxLen - 1; return true;
    case kcLeft:
      if (CursorPos > 0) --CursorPos;
      return true;
    case kcRight:
      if (CursorPos < TextLen && CursorPos < MaxLen - 1) ++CursorPos;
      return true;
    default: break;
  }
  const uint8_t Char = Event.Key.Char;
  if (Char < 0x20 || (Event.Key.ShiftState & (ksCtrl | ksAlt)) != 0) return false;
  if (CursorPos < MaxLen) {
    InsertChar(char(Char));
    Edited = true;
  }
  return true;
}

void TValueInput::HandleEvent(TEventRecord& Event) {
  if (HasState(vsDisabled) || Event.Kind != ekKeyDown) return;
  if (DropPastedControl(*this, Event)) return;
  if (Event.KeyCode() == kcEsc) {
    if (Modified) {
      // Back to the text of the last value.
      SetData(ValueArea);
    } else if (HasState(vsModal)) {
      EndModal(cmdCancel);
    } else {
      return;  // the dialog cancels
    }
    MarkHandled(Event);
    return;
  }
  const int32_t OldFirst = FirstShown;
  bool Edited = false;
  if (!HandleKey(Event, Edited)) return;
  const int32_t Width = InputWidth(*this);
  if (CursorPos < FirstShown) FirstShown = CursorPos;
  if (CursorPos >= FirstShown + Width) FirstShown = CursorPos + 1 - Width;
  if (Edited) Modified = true;
  EndInputKey(*this, Edited, FirstShown != OldFirst, CursorPos - FirstShown);
  MarkHandled(Event);
}

// --- Data ---

int32_t TValueInput::DataSize() { return ValueSize; }

void TValueInput::LoadValueArea(const void* Record) {
  std::memmove(ValueArea, Record, ValueSize);
  std::memset(ValueArea + ValueSize, 0, AreaTail);
  // A text destination ("%S") is followed by its capacity: the text can never be longer.
  TFormatConversion Conversion{};
  if (Format != nullptr && SingleConversion(Format, Conversion) && Conversion.Letter == 'S' &&
      ValueSize == faPointerSlot) {
    const uint32_t Capacity = uint32_t(MaxLen) + 1;
    std::memcpy(ValueArea + ValueSize, &Capacity, sizeof Capacity);
  }
}

void TValueInput::SetData(const void* Record) {
  LoadValueArea(Record);
  FormatText(Text, Format != nullptr ? Format : "", ValueArea, MaxLen);
  TextLen = int32_t(strnlen(Text, size_t(MaxLen)));
  Text[TextLen] = 0;
  CursorPos = 0;
  FirstShown = 0;
  Modified = false;
  ValueValid = true;
  Redraw();
}

bool TValueInput::TextAccepted(int ScanResult, const char* Rest) const {
  if (ScanResult != 0 || !OnlyBlanks(Rest)) return false;
  TFormatConversion Conversion{};
  if (!SingleConversion(Format, Conversion) || !IsNumberLetter(Conversion.Letter)) return true;
  // The scanner keeps only the low bytes of a long hex number, and a share narrower than the
  // format's size would keep only part of any number: the whole value is scanned again.
  char Wide[128];
  uint8_t Area[ValueAreaSize] = {};
  if (!WidenNumberFormat(Format, Wide, sizeof Wide) || ScanText(Text, Wide, Area) != 0) return false;
  uint64_t Number = 0;
  std::memcpy(&Number, Area, sizeof Number);
  int32_t Bytes = NumberSize(Conversion.Size);
  if (Bytes > ValueSize) Bytes = ValueSize;
  return Bytes >= 8 || Number >> (8 * Bytes) == 0;
}

void TValueInput::GetData(void* Record) {
  Text[TextLen] = 0;
  if (Format != nullptr && *Format != 0) {
    // Parts the text does not give keep the caller's value.
    LoadValueArea(Record);
    const char* Rest = Text;
    const int Result = ScanTextRest(Text, Format, ValueArea, Rest);
    ValueValid = TextAccepted(Result, Rest);
  } else {
    ValueValid = true;
  }
  std::memcpy(Record, ValueArea, ValueSize);
  Modified = false;
}

bool TValueInput::Valid(uint32_t Command) {
  if (!TView::Valid(Command)) return false;
  if (Command == 0 || Command == cmdCancel) return true;
  return ValueValid;
}
