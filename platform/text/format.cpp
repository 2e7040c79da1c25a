// FormatText and its number fields.
#include "platform/text/format.h"

#include <cstdint>
#include <cstring>

#include "platform/text/numtext.h"

namespace {

// What follows a '%'.
enum TConversionKind { ckConversion, ckPercent, ckPlainLetter };

bool IsDigit(char C) { return C >= '0' && C <= '9'; }

const char* ReadNumber(const char* P, int32_t& Value) {
  Value = 0;
  for (; IsDigit(*P); P++) {
    // Saturate: a width can never usefully exceed the room anyway.
    if (Value < 100000000) Value = Value * 10 + (*P - '0');
  }
  return P;
}

// The one reader of a conversion, shared by FormatText and ListFormatConversions. P points
// behind the '%'. For ckPlainLetter the result points at the letter (maybe the NUL), which the
// caller copies as plain text; otherwise behind what the conversion used.
const char* ReadConversion(const char* P, TFormatConversion& C, TConversionKind& Kind) {
  C = TFormatConversion{};
  C.Width = -1;
  C.Precision = -1;
  if (*P == '%') {
    Kind = ckPercent;
    return P + 1;
  }
  if (*P == ' ' || *P == '\'' || *P == ',') C.Separator = *P++;
  if (*P == '-') C.LeftAlign = true, P++;
  if (*P == '0') C.ZeroPad = true, P++;
  if (*P == '*') C.Width = -2, P++;
  else if (IsDigit(*P)) P = ReadNumber(P, C.Width);
  if (*P == '+') C.Plus = true, P++;
  if (*P == '.') {
    P++;
    if (*P == '*') C.Precision = -2, P++;
    else P = ReadNumber(P, C.Precision);
  }
  Kind = ckConversion;
  if (*P == 'h' || *P == 'l' || *P == 'I') {
    C.Size = *P++;
    // A size letter makes a number of that size; before a letter that is no number conversion
    // it stands for 'd' and that letter stays in the format as plain text.
    if (*P != 0 && std::strchr("bdioux", *P) != nullptr) C.Letter = *P++;
    else C.Letter = 'd';
    return P;
  }
  if (*P != 0 && std::strchr("diuxbcsS#", *P) != nullptr) {
    C.Letter = *P++;
    return P;
  }
  Kind = ckPlainLetter;
  return P;
}

size_t NumberSize(char Size) { return Size == 'h' ? 2 : Size == 'I' ? 8 : 4; }

// Digits of Value in base 2 or 16 (no leading zeros) appended at Text.
int AppendDigits(uint32_t Value, unsigned Shift, char* Text) {
  static const char Digits[] = "0123456789ABCDEF";
  char Reversed[32];
  int N = 0;
  do {
    Reversed[N++] = Digits[Value & ((1u << Shift) - 1)];
    Value >>= Shift;
  } while (Value != 0);
  for (int I = 0; I < N; I++) Text[I] = Reversed[N - 1 - I];
  return N;
}

// Base 2 or 16 as the formatter writes it: with a high half, its digits and then the low half
// in full width (8 hexadecimal or 32 binary digits).
int BuildPowerOfTwoDigits(uint64_t Value, unsigned Shift, char* Text) {
  uint32_t High = static_cast<uint32_t>(Value >> 32), Low = static_cast<uint32_t>(Value);
  if (High == 0) return AppendDigits(Low, Shift, Text);
  int N = AppendDigits(High, Shift, Text);
  int LowDigits = 32 / static_cast<int>(Shift);
  if (Shift == 4) {
    TCountedText Hex;
    LongToHexStr(Low, 8, Hex);
    std::memcpy(Text + N, Hex + 1, 8);
  } else {
    for (int I = 0; I < LowDigits; I++) Text[N + I] = static_cast<char>('0' + ((Low >> (31 - I)) & 1));
  }
  return N + LowDigits;
}

// The formatter's output position: never passes its room.
struct TOutput {
  char* Out;
  int32_t Room;
  void Put(char C) {
    if (Room > 0) *Out++ = C, Room--;
  }
};

void WriteTextConversion(TOutput& O, const char* Text, const TFormatConversion& C, int32_t Width, int32_t Precision) {
  size_t Length = std::strlen(Text);
  if (Precision > 0 && Length > static_cast<size_t>(Precision)) {
    // Too long: keep the end (the file name of a path) or, with '-', the start, and show the
    // cut with three dots.
    size_t Keep = static_cast<size_t>(Precision);
    const char* From = C.LeftAlign ? Text : Text + Length - Keep;
    for (size_t I = 0; I < Keep; I++) {
      bool Dot = Keep >= 3 && (C.LeftAlign ? I >= Keep - 3 : I < 3);
      O.Put(Dot ? '.' : From[I]);
    }
    return;
  }
  int32_t Pad = Width > 0 && Length < static_cast<size_t>(Width) ? Width - static_cast<int32_t>(Length) : 0;
  if (!C.LeftAlign)
    for (int32_t I = 0; I < Pad && O.Room > 0; I++) O.Put(' ');
  for (size_t I = 0; I < Length && O.Room > 0; I++) O.Put(Text[I]);
  if (C.LeftAlign)
    for (int32_t I = 0; I < Pad && O.Room > 0; I++) O.Put(' ');
}

char* FormatTextIn(char* Dest, const char* Format, const uint8_t* Base, size_t Size, int32_t Max) {
  TOutput O{Dest, Max < 0 ? 0 : Max};
  const char* F = Format != nullptr ? Format : "";
  size_t Arg = 0;
  bool Ended = false;
  while (!Ended && O.Room > 0 && *F != 0) {
    while (*F != 0 && *F != '%' && O.Room > 0) O.Put(*F++);
    if (O.Room == 0 || *F == 0) break;
    TFormatConversion C;
    TConversionKind Kind;
    F = ReadConversion(F + 1, C, Kind);
    if (Kind == ckPercent) {
      O.Put('%');
      continue;
    }
    if (Kind == ckPlainLetter) {
      if (*F != 0) O.Put(*F++);
      continue;
    }

    // The slot of the value, then a '*' width, then a '*' precision.
    size_t ValueSize;
    if (C.Letter == 'c') {
      // A '*' width cannot size a field that its own slot lies behind; it counts as none.
      ValueSize = C.Width > 0 ? ((static_cast<size_t>(C.Width) + 3) & ~size_t{3}) : 4;
    } else if (C.Letter == 's' || C.Letter == 'S') {
      ValueSize = faPointerSlot;
    } else if (C.Letter == '#') {
      ValueSize = 0;
    } else {
      ValueSize = NumberSize(C.Size);
    }
    size_t Behind = Arg + ValueSize;
    int32_t Width = C.Width, Precision = C.Precision;
    if (Width == -2) {
      Width = static_cast<int32_t>(static_cast<uint32_t>(LoadAreaValue(Base, Size, Behind, 4)));
      Behind += 4;
    }
    if (Precision == -2) {
      Precision = static_cast<int32_t>(static_cast<uint32_t>(LoadAreaValue(Base, Size, Behind, 4)));
      Behind += 4;
    }
    // A negative width or precision from the area means none.
    if (Width < 0) Width = -1;
    if (Precision < 0) Precision = -1;

    switch (C.Letter) {
      case '#': Arg = Width > 0 ? static_cast<size_t>(Width) : 0; continue;
      case 'c':
        if (C.Width > 0) {
          // A fixed field is shown whole or not at all: a cut one would look like a shorter value.
          if (C.Width > O.Room) {
            Ended = true;
            break;
          }
          for (int32_t I = 0; I < C.Width; I++)
            O.Put(static_cast<char>(LoadAreaValue(Base, Size, Arg + static_cast<size_t>(I), 1)));
        } else {
          O.Put(static_cast<char>(LoadAreaValue(Base, Size, Arg, 1)));
        }
        break;
      case 's': {
        auto Text = static_cast<const uint8_t*>(LoadAreaPointer(Base, Size, Arg));
        if (Text == nullptr) break;
        if (Text[0] > O.Room) {
          Ended = true;
          break;
        }
        for (int I = 1; I <= Text[0]; I++) O.Put(static_cast<char>(Text[I]));
        break;
      }
      case 'S': {
        auto Text = static_cast<const char*>(LoadAreaPointer(Base, Size, Arg));
        if (Text == nullptr) {
          Ended = true;
          break;
        }
        WriteTextConversion(O, Text, C, Width, Precision);
        break;
      }
      default: {
        uint64_t Value = LoadAreaValue(Base, Size, Arg, NumberSize(C.Size));
        char* End = FormatNumberField(C.Letter, O.Out, O.Room, Width, &Value, C.Size == 'I', C.ZeroPad, C.LeftAlign,
                                      C.Plus, C.Separator);
        O.Room -= static_cast<int32_t>(End - O.Out);
        O.Out = End;
        break;
      }
    }
    Arg = Behind;
  }
  *O.Out = 0;
  return O.Out;
}

}  // namespace

char* FormatNumberField(char Letter, char* Out, int32_t Room, int32_t Width, const uint64_t* Value, bool Is64,
                        bool ZeroPad, bool LeftAlign, bool Plus, char Separator) {
  uint64_t V = Value != nullptr ? *Value : 0;
  if (!Is64) V &= 0xFFFFFFFFu;
  char Plain[72];  // sign and up to 64 binary digits
  int Length = 0;
  switch (Letter) {
    case 'd':
    case 'i': {
      int64_t Signed = Is64 ? static_cast<int64_t>(V) : static_cast<int64_t>(static_cast<int32_t>(V));
      uint64_t Magnitude = Signed < 0 ? 0 - static_cast<uint64_t>(Signed) : static_cast<uint64_t>(Signed);
      if (Signed < 0) Plain[Length++] = '-';
      else if (Plus) Plain[Length++] = '+';
      TCountedText Digits;
      QWordToDecStr(Magnitude, Digits);
      std::memcpy(Plain + Length, Digits + 1, Digits[0]);
      Length += Digits[0];
      break;
    }
    case 'u': {
      TCountedText Digits;
      QWordToDecStr(V, Digits);
      std::memcpy(Plain, Digits + 1, Digits[0]);
      Length = Digits[0];
      break;
    }
    case 'x': Length = BuildPowerOfTwoDigits(V, 4, Plain); break;
    case 'b': Length = BuildPowerOfTwoDigits(V, 1, Plain); break;
    default: return Out;  // 'o' and anything else build no text
  }

  // Grouping counts from the right, sign included; a separator goes in wherever at least
  // one character stands to its left ("- 123 456").
  char Text[96];
  int TextLength = 0;
  for (int I = 0; I < Length; I++) {
    Text[TextLength++] = Plain[I];
    int Right = Length - 1 - I;
    if (Separator != 0 && Right > 0 && Right % 3 == 0) Text[TextLength++] = Separator;
  }

  if (Room < 0) Room = 0;
  if (Width < 0) Width = 0;
  if (TextLength > Room || (Width > Room && ZeroPad)) return Out;
  // A width beyond the room shrinks to the room: the number itself is never cut.
  if (Width > Room) Width = Room;
  int Pad = Width > TextLength ? Width - TextLength : 0;
  if (!LeftAlign)
    for (int I = 0; I < Pad; I++) *Out++ = ZeroPad ? '0' : ' ';
  std::memcpy(Out, Text, static_cast<size_t>(TextLength));
  Out += TextLength;
  if (LeftAlign)
    for (int I = 0; I < Pad; I++) *Out++ = ' ';
  return Out;
}

char* FormatText(char* Dest, const char* Format, const void* Args, int32_t Max) {
  return FormatTextIn(Dest, Format, static_cast<const uint8_t*>(Args), Args != nullptr ? SIZE_MAX : 0, Max);
}

char* FormatText(char* Dest, const char* Format, const TFormatArgs& Args, int32_t Max) {
  return FormatTextIn(Dest, Format, Args.Data(), faCapacity, Max);
}

int ListFormatConversions(const char* Format, TFormatConversion* Out, int MaxOut) {
  int Count = 0;
  const char* F = Format != nullptr ? Format : "";
  while (*F != 0) {
    if (*F++ != '%') continue;
    TFormatConversion C;
    TConversionKind Kind;
    F = ReadConversion(F, C, Kind);
    if (Kind == ckPlainLetter) {
      if (*F != 0) F++;
      continue;
    }
    if (Kind != ckConversion) continue;
    if (Count < MaxOut && Out != nullptr) Out[Count] = C;
    Count++;
  }
  return Count;
}
