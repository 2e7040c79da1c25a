// Paths and file masks.
#include "platform/dos/paths.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/text/codepage.h"

namespace {

template <typename TChar>
TChar* FindFileNameIn(TChar* Path) {
  if (!Path) return nullptr;
  TChar* AfterSlash = nullptr;
  TChar* AfterColon = nullptr;
  for (TChar* p = Path; *p; p++) {
    if (*p == '\\') AfterSlash = p + 1;
    else if (*p == ':') AfterColon = p + 1;
  }
  if (AfterSlash) return AfterSlash;
  return AfterColon ? AfterColon : Path;
}

template <typename TChar>
TChar* FindFileExtIn(TChar* Path) {
  TChar* p = FindFileNameIn(Path);
  if (!p) return nullptr;
  TChar* AfterDot = nullptr;
  for (; *p; p++)
    if (*p == '.') AfterDot = p + 1;
  return AfterDot ? AfterDot : p;
}

bool IsWild(char c) { return c == '*' || c == '?'; }

bool SameLetter(char a, char b) {
  return OemUpperTable[uint8_t(a)] == OemUpperTable[uint8_t(b)];
}

// Positions (mask, name) from which the rest is known not to match. Without it a mask with many
// '*' runs backtracks exponentially and a typed mask could hang the file list.
constexpr int WildMemoSide = PathBufferSize + 1;

struct TWildMatch {
  const char* Mask;
  int MaskLen;
  const char* Name;
  int NameLen;
  uint8_t* Failed;  // (MaskLen + 1) x (NameLen + 1) bits, or nil for texts longer than a path

  size_t Bit(int m, int n) const { return size_t(m) * size_t(NameLen + 1) + size_t(n); }
  bool KnownToFail(int m, int n) const {
    return Failed && (Failed[Bit(m, n) / 8] >> (Bit(m, n) % 8) & 1);
  }
  void NoteFailure(int m, int n) {
    if (Failed) Failed[Bit(m, n) / 8] |= uint8_t(1u << (Bit(m, n) % 8));
  }

  bool From(int m, int n) {
    while (m < MaskLen && !IsWild(Mask[m]) && n < NameLen) {
      if (!SameLetter(Mask[m], Name[n])) return false;
      m++, n++;
    }
    if (m == MaskLen) return n == NameLen;
    if (!IsWild(Mask[m])) return false;  // the name ended before a plain mask character
    if (KnownToFail(m, n)) return false;
    // The wildcard run: k question marks allow k more name characters, a '*' any number.
    int Rest = m, Questions = 0;
    bool Star = false;
    for (; Rest < MaskLen && IsWild(Mask[Rest]); Rest++) {
      if (Mask[Rest] == '*') Star = true;
      else Questions++;
    }
    for (int Taken = 0;; Taken++) {
      if (From(Rest, n + Taken)) return true;
      if ((!Star && Taken >= Questions) || n + Taken >= NameLen) break;
    }
    NoteFailure(m, n);
    return false;
  }
};

const char* StartOfMask(const char* p) {
  while (*p == ',' || *p == ';') p++;
  return p;
}

}  // namespace

const char* FindFileName(const char* Path) { return FindFileNameIn(Path); }
char* FindFileName(char* Path) { return FindFileNameIn(Path); }
const char* FindFileExt(const char* Path) { return FindFileExtIn(Path); }
char* FindFileExt(char* Path) { return FindFileExtIn(Path); }

bool AppendBackslash(char* Path) {
  if (!Path) return false;
  const size_t Len = std::strlen(Path);
  if (Len == 0 || Path[Len - 1] == '\\') return true;
  if (Len >= size_t(PathMaxChars)) return false;
  Path[Len] = '\\';
  Path[Len + 1] = 0;
  return true;
}

char* TrimBackslash(char* Path) {
  if (!Path) return Path;
  const size_t Len = std::strlen(Path);
  if (Len > 1 && Path[Len - 1] == '\\' && Path[Len - 2] != ':') Path[Len - 1] = 0;
  return Path;
}

char* CutFileName(char* Path) {
  if (Path) *FindFileName(Path) = 0;
  return Path;
}

bool MatchWild(const char* Mask, int MaskLen, const char* Name, int NameLen) {
  if (MaskLen < 0) MaskLen = 0;
  if (NameLen < 0) NameLen = 0;
  uint8_t Memo[(WildMemoSide * WildMemoSide + 7) / 8];
  TWildMatch Match{Mask, MaskLen, Name, NameLen, nullptr};
  if (MaskLen < WildMemoSide && NameLen < WildMemoSide) {
    std::memset(Memo, 0, (size_t(MaskLen + 1) * size_t(NameLen + 1) + 7) / 8);
    Match.Failed = Memo;
  }
  return Match.From(0, 0);
}

const char* MatchMaskList(const char* List, const char* Name) {
  if (!List || !Name) return nullptr;
  const int NameLen = int(std::strlen(Name));
  const char* Ext = FindFileExt(Name);
  const int ExtLen = int(std::strlen(Ext));
  const bool HasDot = Ext > FindFileName(Name) && Ext[-1] == '.';
  const int BaseLen = HasDot ? int(Ext - 1 - Name) : NameLen;

  for (const char* Mask = StartOfMask(List); *Mask;) {
    const char* End = Mask;
    const char* Dot = nullptr;
    for (; *End && *End != ',' && *End != ';'; End++)
      if (*End == '.') Dot = End;
    const bool Matches =
        Dot ? MatchWild(Mask, int(Dot - Mask), Name, BaseLen) &&
                  MatchWild(Dot + 1, int(End - Dot - 1), Ext, ExtLen)
            : MatchWild(Mask, int(End - Mask), Name, NameLen);
    if (Matches) return Mask;
    Mask = StartOfMask(End);
  }
  return nullptr;
}

namespace {
int ProgramArgCount = 0;
char* const* ProgramArgs = nullptr;
}  // namespace

int GetProgramArgCount() { return ProgramArgCount; }

void SetProgramArgs(int Count, char* const* Args) {
  ProgramArgCount = Args && Count > 0 ? Count : 0;
  ProgramArgs = Args;
}

char* CopyProgramArg(char* Buffer, int Index, int Max) {
  if (!Buffer) return Buffer;
  Buffer[0] = 0;
  if (Index < 0 || Index >= ProgramArgCount || Max <= 0 || !ProgramArgs[Index]) return Buffer;
  const char* Arg = ProgramArgs[Index];
  int i = 0;
  for (; i < Max && Arg[i]; i++) Buffer[i] = Arg[i];
  Buffer[i] = 0;
  return Buffer;
}

char* GetTempFolder(char* Buffer) {
  if (!Buffer) return Buffer;
  Buffer[0] = 0;
  const char* Value = std::getenv("TEMP");
  if (!Value) return Buffer;
  int i = 0;
  for (; i < PathMaxChars - 1 && Value[i]; i++) Buffer[i] = Value[i];
  Buffer[i] = 0;
  AppendBackslash(Buffer);
  return Buffer;
}
