// ScanText, the parser of configuration values, scan-log lines and typed-in values; and
// CompareBytes.
#include <cstdint>
#include <cstring>

#include "platform/text/format.h"

namespace {

bool IsDigit(char C) { return C >= '0' && C <= '9'; }

int HexDigitValue(char C) {
  if (C >= '0' && C <= '9') return C - '0';
  if (C >= 'A' && C <= 'F') return C - 'A' + 10;
  if (C >= 'a' && C <= 'f') return C - 'a' + 10;
  return -1;
}

// Arg is the byte offset in the area for the next value, Count the number stored so far; T and F
// only move forward.
struct TScan {
  const char* T;  // text position
  const char* F;  // format position
  uint8_t* Base;
  size_t Size;
  size_t Arg = 0;
  int Count = 0;

  // 0 is kept for a format used to its end, so a stop before the first value has to give -1.
  int Stopped() const { return Count == 0 ? -1 : Count; }
  bool Conversion();
  bool Number(char Letter, char Separator, uint32_t Width, size_t NumSize);
  bool Chars(bool Left, uint32_t Width);
  bool Text(char Separator, bool Left, uint32_t Width);
};

// Decimal (d, i, u) or hexadecimal (x) digits; false stops the parse.
bool TScan::Number(char Letter, char Separator, uint32_t Width, size_t NumSize) {
  bool Hex = Letter == 'x';
  // Width counts digits, not skipped separators. The defaults are the most digits a 64-bit value
  // can have: 16 hexadecimal or 20 decimal.
  uint32_t MaxDigits = Width != 0 ? Width : Hex ? 16 : 20;
  while (*T == ' ') T++;
  auto DigitOf = [Hex](char C) { return Hex ? HexDigitValue(C) : IsDigit(C) ? C - '0' : -1; };
  if (DigitOf(*T) < 0) return false;
  uint64_t Value = 0;
  uint32_t Used = 0;
  while (Used < MaxDigits && *T != 0) {
    int Digit = DigitOf(*T);
    if (Digit < 0) {
      // '?' as separator skips whatever is not a digit.
      if (Separator != 0 && (Separator == '?' || *T == Separator)) {
        T++;
        continue;
      }
      break;
    }
    if (Hex) {
      // Hexadecimal digits have no range test; only the low NumSize bytes are kept, so 12345 under
      // %hx stores 2345h.
      Value = (Value << 4) | static_cast<unsigned>(Digit);
    } else {
      // The 8-byte test is coarse on purpose: it can never let the product wrap.
      if (NumSize == 8 && (Value >> 32) >= 0x0CCCCCCCu) return false;
      // Here an 8-byte Value is below 0CCCCCCC00000000h, so the product stays below 2^63.
      Value = Value * 10 + static_cast<unsigned>(Digit);
      if ((NumSize == 2 && Value > 0xFFFFu) || (NumSize == 4 && Value > 0xFFFFFFFFu)) return false;
    }
    T++;
    Used++;
  }
  // Trailing blanks use up the remaining width: %4lu takes both blanks of "12  |7", %3lu only one,
  // and the '|' then fails to match.
  for (; Used < MaxDigits && *T == ' '; Used++) T++;
  if (!StoreAreaValue(Base, Size, Arg, NumSize, Value)) return false;
  Count++;
  Arg += NumSize;
  return true;
}

bool TScan::Chars(bool Left, uint32_t Width) {
  if (Width == 0) {
    if (*T == 0 || !StoreAreaValue(Base, Size, Arg, 1, static_cast<uint8_t>(*T))) return false;
    T++;
    Count++;
    Arg += 4;
    return true;
  }
  if (Base == nullptr || !AreaHolds(Size, Arg, Width)) return false;
  size_t Taken = 0;
  while (Taken < Width && T[Taken] != 0) Taken++;
  uint8_t* Field = Base + Arg;
  std::memset(Field, ' ', Width);
  std::memcpy(Left ? Field : Field + (Width - Taken), T, Taken);
  T += Taken;
  Count++;
  Arg += (size_t{Width} + 3) & ~size_t{3};
  return true;
}

bool TScan::Text(char Separator, bool Left, uint32_t Width) {
  // The area holds a pointer and a 4-byte capacity here; the text goes to that buffer, not into
  // the area.
  auto Dest = static_cast<char*>(const_cast<void*>(LoadAreaPointer(Base, Size, Arg)));
  auto Capacity = static_cast<size_t>(LoadAreaValue(Base, Size, Arg + faPointerSlot, 4));
  if (Dest == nullptr || Capacity == 0) return false;
  size_t WordLength = Separator == ' ' ? std::strcspn(T, " ") : std::strlen(T);
  const char* From = T;
  // Taken characters are copied, Consumed ones skipped: abcdef under a final %3S stores def and
  // uses all six, under %-3S it stores abc and uses three.
  size_t Taken = WordLength, Consumed = WordLength;
  if (Width != 0 && WordLength > Width) {
    Taken = Width;
    // As the last element, or before a blank, the word is used up and its end kept.
    if (!Left && (*F == 0 || *F == ' ')) From = T + (WordLength - Width);
    else Consumed = Width;
  }
  // A word longer than the destination is refused rather than cut: a cut name or path would
  // silently name something else.
  if (Taken >= Capacity) return false;
  std::memcpy(Dest, From, Taken);
  Dest[Taken] = 0;
  T += Consumed;
  Count++;
  Arg += faTextBufferSlot;
  return true;
}

bool TScan::Conversion() {
  if (*F == '.') F++;
  char Separator = 0;
  if (*F == ' ' || *F == '\'' || *F == ',' || *F == '?') Separator = *F++;
  bool Left = false;
  if (*F == '-') Left = true, F++;
  uint32_t Width = 0;
  // Further digits are dropped once Width reaches 100000000, so it stays below 1000000000 and
  // cannot wrap.
  for (; IsDigit(*F); F++)
    if (Width < 100000000) Width = Width * 10 + static_cast<uint32_t>(*F - '0');
  if (*F == '+') F++;
  size_t NumSize = 4;
  if (*F == 'h' || *F == 'l' || *F == 'I') {
    NumSize = *F == 'h' ? 2 : *F == 'I' ? 8 : 4;
    F++;
    // A size letter before any other letter is a fault in the format: the parse stops.
    if (*F == 0 || std::strchr("bdioux", *F) == nullptr) return false;
  }
  char Letter = *F;
  if (Letter == 0) return false;
  // F must stand behind the letter before the call, as Text looks at the next format character.
  F++;
  switch (Letter) {
    case 'd':
    case 'i':
    case 'u':
    case 'x': return Number(Letter, Separator, Width, NumSize);
    case 'c': return Chars(Left, Width);
    case 'S': return Text(Separator, Left, Width);
    // Moves to an absolute byte position without counting a value, so %4#%lu,%0#%lu stores the
    // first number behind the second.
    case '#': Arg = Width; return true;
    default: return false;
  }
}

int ScanFormatted(TScan& S) {
  // A blank element would skip the first word of a text that has no leading blank, so it is
  // dropped here.
  if (*S.F == ' ' && *S.T != ' ')
    while (*S.F == ' ') S.F++;
  while (*S.F != 0) {
    char C = *S.F;
    if (C == ' ') {
      while (*S.F == ' ') S.F++;
      while (*S.T != 0 && *S.T != '\t' && *S.T != ' ') S.T++;
      while (*S.T == '\t' || *S.T == ' ') S.T++;
    } else if (C == '?') {
      S.F++;
      if (*S.T != 0) S.T++;
    } else if (C == '*') {
      while (*S.F == '*') S.F++;
      // One character is passed untested before the search, and a '*' at the end of the format
      // takes all remaining text.
      char Until = *S.F;
      if (*S.T != 0) S.T++;
      while (*S.T != 0 && *S.T != Until) S.T++;
      if (Until == 0) break;
      if (*S.T != Until) return S.Stopped();
      S.T++;
      S.F++;
    } else if (C == '%') {
      S.F++;
      if (!S.Conversion()) return S.Stopped();
    } else {
      if (*S.T != C) return S.Stopped();
      S.T++;
      S.F++;
    }
  }
  return 0;
}

int ScanTextIn(const char* Text, const char* Format, uint8_t* Base, size_t Size, const char** Rest = nullptr) {
  TScan S{Text != nullptr ? Text : "", Format != nullptr ? Format : "", Base, Size};
  const int Result = ScanFormatted(S);
  // Set after a failed parse too, at the place where it stopped.
  if (Rest != nullptr) *Rest = S.T;
  return Result;
}

}  // namespace

// The size of a raw area is unknown, so the caller must provide room for whatever the format
// stores.
int ScanText(const char* Text, const char* Format, void* Args) {
  return ScanTextIn(Text, Format, static_cast<uint8_t*>(Args), Args != nullptr ? SIZE_MAX : 0);
}

int ScanTextRest(const char* Text, const char* Format, void* Args, const char*& Rest) {
  return ScanTextIn(Text, Format, static_cast<uint8_t*>(Args), Args != nullptr ? SIZE_MAX : 0, &Rest);
}

int ScanText(const char* Text, const char* Format, TFormatArgs& Args) {
  return ScanTextIn(Text, Format, Args.Data(), faCapacity);
}

// Bytes are compared unsigned and the result is the first difference, -255..255, or 0 when N is 0.
int CompareBytes(const void* A, const void* B, size_t N) {
  auto PA = static_cast<const uint8_t*>(A), PB = static_cast<const uint8_t*>(B);
  for (size_t I = 0; I < N; I++)
    if (PA[I] != PB[I]) return PA[I] - PB[I];
  return 0;
}
