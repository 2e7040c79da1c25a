// Code pages and Unicode text.
#include "platform/text/codepage.h"

#include <cstring>

#include "platform/dos/dos_folders.h"
#include "platform/dos/paths.h"
#include "platform/text/cp866.h"

namespace {

// The Unicode units of code page 866 bytes 80h-FFh; FBh is U+2207 in this program's mapping.
consteval TCodePageUnicodeTable BuildUnicodeTable() {
  TCodePageUnicodeTable t{};
  for (int i = 0; i < 128; i++) t.Units[i] = uint16_t(Cp866Unicode[0x80 + i]);
  t.Units[0xFB - 0x80] = 0x2207;
  return t;
}

constexpr TCodePageUnicodeTable OemUnicode = BuildUnicodeTable();

// Windows code page 1251, bytes 80h-FFh; 98h is unassigned (0).
constexpr uint16_t Win1251Unicode[128] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 80h
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90h
    0x0000, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // A0h
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // B0h
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,  // C0h
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,  // D0h
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,  // E0h
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,  // F0h
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
};

struct TByteMapping {
  uint8_t From, To;
};

// Box-drawing characters that have a look-alike in code page 1251; the rest become '_'.
constexpr TByteMapping OemTo1251LookAlikes[] = {
    {0xB3, 0xA6}, {0xBF, 0xAC}, {0xC4, 0x97}, {0xC5, 0x86}, {0xD8, 0x87}, {0xF9, 0x95}, {0xFB, '_'}, {0xFE, '_'},
};

// Code page 1251 characters that code page 866 lacks, by their nearest look-alike.
constexpr TByteMapping Win1251ToOemLookAlikes[] = {
    {0x82, ','}, {0x84, '"'},  {0x93, '"'},  {0x94, '"'},  {0x86, 0xC5}, {0x87, 0xD8}, {0x8B, '<'}, {0xAB, '<'},
    {0x9B, '>'}, {0xBB, '>'},  {0x91, '`'},  {0x92, 0x27}, {0x95, 0xF9}, {0x96, '-'},  {0xAD, '-'}, {0x97, 0xC4},
    {0xA3, 'J'}, {0xA5, 0x83}, {0xA6, 0xB3}, {0xA7, 0x15}, {0xA9, 'c'},  {0xAC, 0xBF}, {0xAE, 'R'}, {0xB1, '+'},
    {0xB2, 'I'}, {0xB3, 'i'},  {0xB4, 0xA3}, {0xB5, 'u'},  {0xB6, 0x14}, {0xBC, 'j'},  {0xBD, 'S'}, {0xBE, 's'},
};

template <size_t N>
constexpr bool FindLookAlike(const TByteMapping (&Table)[N], int From, uint8_t& To) {
  for (const TByteMapping& m : Table)
    if (m.From == From) return To = m.To, true;
  return false;
}

// Index of Unit in a 128-entry table, or -1.
constexpr int FindUnit(const uint16_t* Table, uint16_t Unit) {
  for (int i = 0; i < 128; i++)
    if (Table[i] == Unit) return i;
  return -1;
}

consteval TCodePageByteTables Build1251Tables() {
  TCodePageByteTables t{};
  for (int b = 0x80; b < 0x100; b++) {
    uint8_t To = '_';
    if (!FindLookAlike(OemTo1251LookAlikes, b, To) && !(b >= 0xB0 && b <= 0xDF)) {
      const int i = FindUnit(Win1251Unicode, OemUnicode.Units[b - 0x80]);
      if (i >= 0) To = uint8_t(0x80 + i);
    }
    t.OemToPage[b - 0x80] = To;
  }
  for (int b = 0x80; b < 0x100; b++) {
    uint8_t To = '_';
    if (!FindLookAlike(Win1251ToOemLookAlikes, b, To)) {
      const int i = FindUnit(OemUnicode.Units, Win1251Unicode[b - 0x80]);
      if (i >= 0) To = uint8_t(0x80 + i);
    }
    t.PageToOem[b - 0x80] = To;
  }
  return t;
}

uint16_t LoadUnit(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

void StoreUnit(uint8_t* p, uint16_t Unit) {
  p[0] = uint8_t(Unit);
  p[1] = uint8_t(Unit >> 8);
}

char UnitToPageByte(uint16_t Unit, const uint16_t* Table) {
  if (Unit < 0x100) return char(Unit);
  const int i = FindUnit(Table, Unit);
  return i >= 0 ? char(0x80 + i) : '.';
}

}  // namespace

constinit const TCodePage UnicodeCodePage = {"Unicode (Russian)", cpkUtf16, 0, {.Unicode = OemUnicode}};
constinit const TCodePage Win1251CodePage = {"CP-1251 (Windows russian)", cpk8Bit, 0, {.Bytes = Build1251Tables()}};

void UnicodeToCodePage(const uint16_t* Source, char* Dest, const uint16_t* Table, int Count) {
  for (int i = 0; i < Count; i++) Dest[i] = UnitToPageByte(Source[i], Table);
}

void Utf16ToOem(const uint16_t* Source, char* Dest, int Count) {
  if (Count < 0) Count = 0;
  UnicodeToCodePage(Source, Dest, UnicodeCodePage.Unicode.Units, Count);
  Dest[Count] = 0;
}

void OemToUtf16(const char* Source, uint16_t* Dest, int Count) {
  for (int i = 0; i < Count; i++) {
    const uint8_t b = uint8_t(Source[i]);
    Dest[i] = b < 0x80 ? b : UnicodeCodePage.Unicode.Units[b - 0x80];
  }
}

// The page's kind decides how its tables are read: a flag that disagrees with it must not make
// a byte table be taken for units or the other way round.
void CodePageToOem(const void* Source, char* Dest, int Count, const TCodePage* Page) {
  if (Count <= 0) return;
  const auto* In = static_cast<const uint8_t*>(Source);
  if (!Page) {
    std::memmove(Dest, In, size_t(Count));
  } else if (Page->Kind == cpkUtf16) {
    for (int i = 0; i < Count; i++) Dest[i] = UnitToPageByte(LoadUnit(In + 2 * i), Page->Unicode.Units);
  } else {
    for (int i = 0; i < Count; i++) Dest[i] = char(In[i] < 0x80 ? In[i] : Page->Bytes.PageToOem[In[i] - 0x80]);
  }
}

void OemToCodePage(void* Dest, const char* Source, int Count, const TCodePage* Page, bool ToUtf16) {
  if (Count <= 0) return;
  auto* Out = static_cast<uint8_t*>(Dest);
  if (!Page) {
    std::memmove(Out, Source, size_t(Count));
  } else if (ToUtf16) {
    // An 8-bit page has no Unicode table: its units are then the code page 866 characters.
    const uint16_t* Table = Page->Kind == cpkUtf16 ? Page->Unicode.Units : UnicodeCodePage.Unicode.Units;
    for (int i = 0; i < Count; i++) {
      const uint8_t b = uint8_t(Source[i]);
      StoreUnit(Out + 2 * i, b < 0x80 ? b : Table[b - 0x80]);
    }
  } else if (Page->Kind == cpkUtf16) {
    std::memmove(Out, Source, size_t(Count));  // a UTF-16 page has no 8-bit form
  } else {
    for (int i = 0; i < Count; i++) {
      const uint8_t b = uint8_t(Source[i]);
      Out[i] = b < 0x80 ? b : Page->Bytes.OemToPage[b - 0x80];
    }
  }
}

uint16_t UpCaseUtf16Unit(uint16_t Unit, const uint16_t* VolumeUpcase) {
  if (VolumeUpcase) return VolumeUpcase[Unit];
  if (Unit < 0x100) return Latin1UpperTable[Unit];
  if ((Unit >> 8) == 0x04) return uint16_t(0x0400 | CyrillicUpperTable[Unit & 0xFF]);
  return Unit;
}

int CompareUtf16NoCase(const uint16_t* A, const uint16_t* B, int LenA, int LenB, const uint16_t* VolumeUpcase) {
  if (LenA < 0) LenA = 0;
  if (LenB < 0) LenB = 0;
  const int Common = LenA < LenB ? LenA : LenB;
  for (int i = 0; i < Common; i++) {
    const uint16_t a = UpCaseUtf16Unit(A[i], VolumeUpcase);
    const uint16_t b = UpCaseUtf16Unit(B[i], VolumeUpcase);
    if (a != b) return a < b ? -1 : 1;
  }
  return LenA < LenB ? -1 : LenA > LenB ? 1 : 0;
}

void UpCaseOemBuf(char* Buffer, int Count) {
  for (int i = 0; i < Count; i++) Buffer[i] = char(OemUpperTable[uint8_t(Buffer[i])]);
}

void UpCaseUtf16Buf(uint16_t* Buffer, int Count) {
  char Oem[UpCaseUtf16Chunk + 1];  // Utf16ToOem adds a NUL
  while (Count > 0) {
    const int n = Count < UpCaseUtf16Chunk ? Count : UpCaseUtf16Chunk;
    Utf16ToOem(Buffer, Oem, n);
    UpCaseOemBuf(Oem, n);
    OemToUtf16(Oem, Buffer, n);
    Buffer += n;
    Count -= n;
  }
}

void ShortenFileName(char* Dest, const char* Name, int Max) {
  if (Max < 0) Max = 0;
  const int Len = int(std::strlen(Name));
  if (Len <= Max) {
    std::memmove(Dest, Name, size_t(Len) + 1);
    return;
  }
  const char* Ext = FindFileExt(Name);
  int ExtLen = int(std::strlen(Ext));
  // A long extension, or one that would leave no room for a part of the name and the dots, is
  // cut like the rest of the name.
  if (ExtLen > 5 || Len - ExtLen + 5 <= Max || Max - ExtLen < 3) ExtLen = 0;
  const int Keep = Max - ExtLen;
  char Ext5[6] = {};
  std::memcpy(Ext5, Ext, size_t(ExtLen));  // Dest may be Name itself
  std::memmove(Dest, Name, size_t(Keep));
  const int Dots = Keep < 3 ? Keep : 3;
  std::memset(Dest + Keep - Dots, '.', size_t(Dots));
  std::memcpy(Dest + Keep, Ext5, size_t(ExtLen));
  Dest[Keep + ExtLen] = 0;
}

bool MakeFullPath(const char* Path, char* Dest) {
  char Name[PathBufferSize];  // Dest may be Path itself
  const size_t Len = strnlen(Path, PathMaxChars);
  std::memcpy(Name, Path, Len);
  Name[Len] = 0;
  size_t Used = 0;
  if (FindFileName(Name) == Name) {
    if (GetCurrentFolder(0, Dest)) Used = strnlen(Dest, PathMaxChars);
  }
  const size_t Take = Len < PathMaxChars - Used ? Len : PathMaxChars - Used;
  std::memcpy(Dest + Used, Name, Take);
  Dest[Used + Take] = 0;
  return true;
}
