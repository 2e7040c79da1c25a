// Code pages and Unicode text: conversions between code page 866 (every text on screen) and
// UTF-16 or another 8-bit page, case folding for names, and shortening names for narrow columns.
#pragma once

#include <cstdint>
#include <initializer_list>

// TCodePage::Kind
constexpr uint8_t cpk8Bit = 0;   // an 8-bit page: two byte tables
constexpr uint8_t cpkUtf16 = 1;  // UTF-16: the Unicode character of each code page 866 byte 80h-FFh

struct TCodePageByteTables {
  uint8_t OemToPage[128];  // code page 866 bytes 80h-FFh to the page
  uint8_t PageToOem[128];  // the page's bytes 80h-FFh to code page 866
};

struct TCodePageUnicodeTable {
  uint16_t Units[128];
};

// An encoding other than code page 866 itself (which is a nil page: a plain copy). Bytes below
// 80h are the same in every page and never looked up.
struct TCodePage {
  const char* Name;
  uint8_t Kind;
  uint8_t Zero;
  union {
    TCodePageByteTables Bytes;      // Kind cpk8Bit
    TCodePageUnicodeTable Unicode;  // Kind cpkUtf16
  };
};

// "Unicode (Russian)": code page 866 in UTF-16, with FBh as U+2207 (not the usual U+221A).
extern const TCodePage UnicodeCodePage;
// "CP-1251 (Windows russian)".
extern const TCodePage Win1251CodePage;

namespace codepage_detail {
// The tables are plain functions of their rules, so they are built while compiling.
struct TTable256 {
  uint8_t Map[256];
};

consteval TTable256 BuildOemUpper() {
  TTable256 t{};
  for (int i = 0; i < 256; i++) t.Map[i] = uint8_t(i);
  for (int i = 0x61; i <= 0x7A; i++) t.Map[i] = uint8_t(i - 0x20);
  for (int i = 0xA0; i <= 0xAF; i++) t.Map[i] = uint8_t(i - 0x20);
  for (int i = 0xE0; i <= 0xEF; i++) t.Map[i] = uint8_t(i - 0x50);
  t.Map[0xF0] = 0x85;  // Ё and ё both fold to Е, as DOS names do
  t.Map[0xF1] = 0x85;
  return t;
}

consteval TTable256 BuildLatin1Upper() {
  TTable256 t{};
  for (int i = 0; i < 256; i++) t.Map[i] = uint8_t(i);
  for (int i = 0x61; i <= 0x7A; i++) t.Map[i] = uint8_t(i - 0x20);
  for (int i = 0xE0; i <= 0xFE; i++)
    if (i != 0xF7) t.Map[i] = uint8_t(i - 0x20);
  return t;
}

// Indexed by the low byte of a unit U+04xx; gives the low byte of its upper case.
consteval TTable256 BuildCyrillicUpper() {
  TTable256 t{};
  for (int i = 0; i < 256; i++) t.Map[i] = uint8_t(i);
  for (int i = 0x30; i <= 0x4F; i++) t.Map[i] = uint8_t(i - 0x20);
  for (int i = 0x51; i <= 0x5C; i++) t.Map[i] = uint8_t(i - 0x50);
  for (int i = 0x5E; i <= 0x5F; i++) t.Map[i] = uint8_t(i - 0x50);
  for (int i = 0x61; i <= 0x81; i += 2) t.Map[i] = uint8_t(i - 1);
  for (int i = 0x91; i <= 0xBF; i += 2) t.Map[i] = uint8_t(i - 1);
  for (int i : {0xC2, 0xC4, 0xC8, 0xCC}) t.Map[i] = uint8_t(i - 1);
  for (int i = 0xD1; i <= 0xEB; i += 2) t.Map[i] = uint8_t(i - 1);
  for (int i : {0xEF, 0xF1, 0xF3, 0xF5, 0xF9}) t.Map[i] = uint8_t(i - 1);
  return t;
}

inline constexpr TTable256 OemUpper = BuildOemUpper();
inline constexpr TTable256 Latin1Upper = BuildLatin1Upper();
inline constexpr TTable256 CyrillicUpper = BuildCyrillicUpper();
}  // namespace codepage_detail

// Code page 866 to upper case, as DOS folds names: Latin and Cyrillic letters, Ё and ё to Е.
inline constexpr const uint8_t (&OemUpperTable)[256] = codepage_detail::OemUpper.Map;
// U+0000-U+00FF to upper case (a-z and the Latin-1 letters except ÷).
inline constexpr const uint8_t (&Latin1UpperTable)[256] = codepage_detail::Latin1Upper.Map;
// U+0400-U+04FF by low byte.
inline constexpr const uint8_t (&CyrillicUpperTable)[256] = codepage_detail::CyrillicUpper.Map;

// Number of entries of a volume's own upper-case table (as NTFS keeps in $UpCase).
constexpr int VolumeUpcaseUnits = 65536;

// Count units of UTF-16 to code page 866 through UnicodeCodePage, then a NUL: Dest needs Count + 1
// bytes. A unit below U+0100 is taken as its low byte; one that 866 lacks becomes '.'.
void Utf16ToOem(const uint16_t* Source, char* Dest, int Count);
// Count bytes of code page 866 to UTF-16 (no terminator).
void OemToUtf16(const char* Source, uint16_t* Dest, int Count);
// Count units to an 8-bit page described by its 128-entry Unicode table (no terminator).
void UnicodeToCodePage(const uint16_t* Source, char* Dest, const uint16_t* Table, int Count);
// Count bytes of Page's encoding (count units of little-endian UTF-16 for a UTF-16 page, which
// may lie at any address) to code page 866. A nil page copies.
void CodePageToOem(const void* Source, char* Dest, int Count, const TCodePage* Page);
// Count code page 866 bytes to Page's 8-bit encoding, or, with ToUtf16, to little-endian UTF-16
// units (2 x Count bytes at Dest) through the page's Unicode table. A nil page copies.
void OemToCodePage(void* Dest, const char* Source, int Count, const TCodePage* Page, bool ToUtf16);

// The upper case of one unit: through VolumeUpcase (VolumeUpcaseUnits entries) when given,
// else the Latin-1 and Cyrillic tables; every other unit is its own upper case.
uint16_t UpCaseUtf16Unit(uint16_t Unit, const uint16_t* VolumeUpcase = nullptr);
// -1, 0 or 1 by the upper-cased units, the first difference deciding; with an equal common part
// the shorter sorts first. VolumeUpcase as for UpCaseUtf16Unit: a volume's index order needs the
// volume's own table.
int CompareUtf16NoCase(const uint16_t* A, const uint16_t* B, int LenA, int LenB,
                       const uint16_t* VolumeUpcase = nullptr);

void UpCaseOemBuf(char* Buffer, int Count);
// Upper-cases through code page 866 in chunks of UpCaseUtf16Chunk units: what 866 lacks comes
// back as '.', and ё becomes Е.
constexpr int UpCaseUtf16Chunk = 1024;
void UpCaseUtf16Buf(uint16_t* Buffer, int Count);

// A copy of Name in at most Max characters (Dest holds Max + 1 bytes): a long name loses its
// middle to "...", keeping an extension of up to 5 characters.
void ShortenFileName(char* Dest, const char* Name, int Max);
// Path as a full path into Dest (260 bytes): a path with a folder or drive part is copied; a bare
// name gets the current folder in front. Always true.
bool MakeFullPath(const char* Path, char* Dest);
