// Code page 866, the program's text encoding, against Unicode.
//
// Bytes 00h-7Fh are ASCII (control bytes included, so CR and the centring byte 03h pass through
// unchanged); 80h-FFh are the Cyrillic letters, box-drawing and sign characters of code page 866.
// Everything here is constexpr so that texts kept as UTF-8 in the sources can be converted while
// compiling (see Cp866Literal).
#pragma once

#include <cstddef>
#include <cstdint>

// Code point of every byte.
inline constexpr char32_t Cp866Unicode[256] = {
    // 00h-7Fh: ASCII
    0x00,
    0x01,
    0x02,
    0x03,
    0x04,
    0x05,
    0x06,
    0x07,
    0x08,
    0x09,
    0x0A,
    0x0B,
    0x0C,
    0x0D,
    0x0E,
    0x0F,
    0x10,
    0x11,
    0x12,
    0x13,
    0x14,
    0x15,
    0x16,
    0x17,
    0x18,
    0x19,
    0x1A,
    0x1B,
    0x1C,
    0x1D,
    0x1E,
    0x1F,
    0x20,
    0x21,
    0x22,
    0x23,
    0x24,
    0x25,
    0x26,
    0x27,
    0x28,
    0x29,
    0x2A,
    0x2B,
    0x2C,
    0x2D,
    0x2E,
    0x2F,
    0x30,
    0x31,
    0x32,
    0x33,
    0x34,
    0x35,
    0x36,
    0x37,
    0x38,
    0x39,
    0x3A,
    0x3B,
    0x3C,
    0x3D,
    0x3E,
    0x3F,
    0x40,
    0x41,
    0x42,
    0x43,
    0x44,
    0x45,
    0x46,
    0x47,
    0x48,
    0x49,
    0x4A,
    0x4B,
    0x4C,
    0x4D,
    0x4E,
    0x4F,
    0x50,
    0x51,
    0x52,
    0x53,
    0x54,
    0x55,
    0x56,
    0x57,
    0x58,
    0x59,
    0x5A,
    0x5B,
    0x5C,
    0x5D,
    0x5E,
    0x5F,
    0x60,
    0x61,
    0x62,
    0x63,
    0x64,
    0x65,
    0x66,
    0x67,
    0x68,
    0x69,
    0x6A,
    0x6B,
    0x6C,
    0x6D,
    0x6E,
    0x6F,
    0x70,
    0x71,
    0x72,
    0x73,
    0x74,
    0x75,
    0x76,
    0x77,
    0x78,
    0x79,
    0x7A,
    0x7B,
    0x7C,
    0x7D,
    0x7E,
    0x7F,
    // 80h-AFh: А-Я, а-п
    0x0410,
    0x0411,
    0x0412,
    0x0413,
    0x0414,
    0x0415,
    0x0416,
    0x0417,
    0x0418,
    0x0419,
    0x041A,
    0x041B,
    0x041C,
    0x041D,
    0x041E,
    0x041F,
    0x0420,
    0x0421,
    0x0422,
    0x0423,
    0x0424,
    0x0425,
    0x0426,
    0x0427,
    0x0428,
    0x0429,
    0x042A,
    0x042B,
    0x042C,
    0x042D,
    0x042E,
    0x042F,
    0x0430,
    0x0431,
    0x0432,
    0x0433,
    0x0434,
    0x0435,
    0x0436,
    0x0437,
    0x0438,
    0x0439,
    0x043A,
    0x043B,
    0x043C,
    0x043D,
    0x043E,
    0x043F,
    // B0h-DFh: shades and box drawing
    0x2591,
    0x2592,
    0x2593,
    0x2502,
    0x2524,
    0x2561,
    0x2562,
    0x2556,
    0x2555,
    0x2563,
    0x2551,
    0x2557,
    0x255D,
    0x255C,
    0x255B,
    0x2510,
    0x2514,
    0x2534,
    0x252C,
    0x251C,
    0x2500,
    0x253C,
    0x255E,
    0x255F,
    0x255A,
    0x2554,
    0x2569,
    0x2566,
    0x2560,
    0x2550,
    0x256C,
    0x2567,
    0x2568,
    0x2564,
    0x2565,
    0x2559,
    0x2558,
    0x2552,
    0x2553,
    0x256B,
    0x256A,
    0x2518,
    0x250C,
    0x2588,
    0x2584,
    0x258C,
    0x2590,
    0x2580,
    // E0h-EFh: р-я
    0x0440,
    0x0441,
    0x0442,
    0x0443,
    0x0444,
    0x0445,
    0x0446,
    0x0447,
    0x0448,
    0x0449,
    0x044A,
    0x044B,
    0x044C,
    0x044D,
    0x044E,
    0x044F,
    // F0h-FFh: Ё ё Є є Ї ї Ў ў ° ∙ · √ № ¤ ■ and the no-break space
    0x0401,
    0x0451,
    0x0404,
    0x0454,
    0x0407,
    0x0457,
    0x040E,
    0x045E,
    0x00B0,
    0x2219,
    0x00B7,
    0x221A,
    0x2116,
    0x00A4,
    0x25A0,
    0x00A0,
};

// What a character that code page 866 lacks (or a malformed UTF-8 byte) becomes.
inline constexpr char Cp866Replacement = '?';

constexpr char32_t Cp866ToUnicode(uint8_t Byte) { return Cp866Unicode[Byte]; }

// The byte of Code; false (Byte untouched) when code page 866 has no such character.
constexpr bool UnicodeToCp866(char32_t Code, uint8_t& Byte) {
  if (Code < 0x80) {
    Byte = static_cast<uint8_t>(Code);
    return true;
  }
  // The letters lie in two runs; only the rest needs a search.
  if (Code >= 0x0410 && Code <= 0x043F) {
    Byte = static_cast<uint8_t>(0x80 + (Code - 0x0410));
    return true;
  }
  if (Code >= 0x0440 && Code <= 0x044F) {
    Byte = static_cast<uint8_t>(0xE0 + (Code - 0x0440));
    return true;
  }
  for (int i = 0xB0; i < 0x100; i++) {
    if (i == 0xE0) i = 0xF0;
    if (Cp866Unicode[i] == Code) {
      Byte = static_cast<uint8_t>(i);
      return true;
    }
  }
  return false;
}

// Decodes the UTF-8 sequence at the start of Text (Len > 0 bytes available) into Code and returns
// its length. A malformed, overlong, surrogate or cut-off sequence gives U+FFFD and length 1, so
// the caller resynchronises on the next byte.
constexpr size_t DecodeUtf8(const char* Text, size_t Len, char32_t& Code) {
  const auto Byte = [Text](size_t i) { return static_cast<uint8_t>(Text[i]); };
  const uint8_t Lead = Byte(0);
  size_t Need = 0;
  char32_t Value = 0, Least = 0;
  if (Lead < 0x80) {
    Code = Lead;
    return 1;
  } else if (Lead >= 0xC2 && Lead <= 0xDF) {
    Need = 1, Value = Lead & 0x1F, Least = 0x80;
  } else if (Lead >= 0xE0 && Lead <= 0xEF) {
    Need = 2, Value = Lead & 0x0F, Least = 0x800;
  } else if (Lead >= 0xF0 && Lead <= 0xF4) {
    Need = 3, Value = Lead & 0x07, Least = 0x10000;
  } else {
    Code = 0xFFFD;
    return 1;
  }
  if (Len <= Need) {
    Code = 0xFFFD;
    return 1;
  }
  for (size_t i = 1; i <= Need; i++) {
    if ((Byte(i) & 0xC0) != 0x80) {
      Code = 0xFFFD;
      return 1;
    }
    Value = (Value << 6) | (Byte(i) & 0x3F);
  }
  if (Value < Least || Value > 0x10FFFF || (Value >= 0xD800 && Value <= 0xDFFF)) {
    Code = 0xFFFD;
    return 1;
  }
  Code = Value;
  return Need + 1;
}

struct TCp866Conversion {
  size_t Length;    // bytes written to Dest
  size_t Replaced;  // characters written as Cp866Replacement because 866 lacks them or they were malformed
};

// Converts Len bytes of UTF-8 into code page 866 at Dest, which holds DestSize bytes; stops when
// Dest is full. NUL bytes are ordinary characters here, so a multi-string converts whole. Dest is
// not NUL-terminated beyond what the source holds.
constexpr TCp866Conversion Utf8ToCp866(const char* Utf8, size_t Len, char* Dest, size_t DestSize) {
  TCp866Conversion Result{0, 0};
  size_t i = 0;
  while (i < Len && Result.Length < DestSize) {
    char32_t Code = 0;
    i += DecodeUtf8(Utf8 + i, Len - i, Code);
    uint8_t Byte = 0;
    if (!UnicodeToCp866(Code, Byte)) {
      Byte = static_cast<uint8_t>(Cp866Replacement);
      Result.Replaced++;
    }
    Dest[Result.Length++] = static_cast<char>(Byte);
  }
  return Result;
}

// Converts Len bytes of code page 866 into UTF-8 at Dest (DestSize bytes); a character that would
// not fit whole is left out and ends the conversion. Returns the bytes written.
size_t Cp866ToUtf8(const char* Text, size_t Len, char* Dest, size_t DestSize);

// Compile-time conversion of a UTF-8 string literal: Cp866Literal<"Текст">.Bytes is the text in
// code page 866, NUL-terminated, with every NUL inside the literal kept (multi-strings). A
// character that 866 lacks makes the program ill-formed instead of turning into a '?'.
template <size_t N>
struct TUtf8Literal {
  char Bytes[N]{};
  consteval TUtf8Literal(const char (&Text)[N]) {
    for (size_t i = 0; i < N; i++) Bytes[i] = Text[i];
  }
};

template <size_t N>
struct TCp866Literal {
  char Bytes[N]{};  // the converted text, padded with NULs (866 never needs more bytes than UTF-8)
};

void Cp866LiteralHasUnmappableCharacter();  // never defined: reaching it stops the compilation

template <size_t N>
consteval TCp866Literal<N> MakeCp866Literal(const TUtf8Literal<N>& Text) {
  TCp866Literal<N> Result;
  const TCp866Conversion Done = Utf8ToCp866(Text.Bytes, N, Result.Bytes, N);
  if (Done.Replaced != 0) Cp866LiteralHasUnmappableCharacter();
  return Result;
}

template <TUtf8Literal Text>
inline constexpr TCp866Literal<sizeof(Text.Bytes)> Cp866Literal = MakeCp866Literal(Text);
