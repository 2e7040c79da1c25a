// Paths and file masks.
#include "platform/dos/paths.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/text/codepage.h"

namespace {

// One scan serves both the const and the writable overloads, so the result keeps the constness of
// the path passed in.
template <typename TChar>
TChar* FindFileNameIn(TChar* Path) {
  if (!Path) return nullptr;
  TChar* AfterSlash = nullptr;
  TChar* AfterColon = nullptr;
  for (TChar* p = Path; *p; p++) {
    if (*p == '\\') AfterSlash = p + 1;
    else if (*p == ':') AfterColon = p + 1;
  }
  // A backslash wins even over a later colon: "a:b\c:d" gives offset 4, while "C:FILE" falls back
  // to the colon and gives 2.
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
  // The loop has left p on the NUL, so "name" and "name." both return the NUL; MatchMaskList tells
  // them apart by the character before it.
  return AfterDot ? AfterDot : p;
}

bool IsWild(char c) { return c == '*' || c == '?'; }

// The casts keep characters from 80h up from becoming negative indexes where char is signed.
bool SameLetter(char a, char b) { return OemUpperTable[uint8_t(a)] == OemUpperTable[uint8_t(b)]; }

// The mask runs as a set of positions reached so far, one step per name character: time grows
// with mask length times name length and never more, however many '*' a typed mask holds.
// Position m stands before Mask[m]; MaskLen is the match. '*' and '?' may also match nothing,
// so reaching one reaches the position after it too.
void PassWildcards(const char* Mask, int MaskLen, uint8_t* Reached) {
  // Going upwards passes a run of wildcards in one sweep: with "*?" position 0 reaches 1, and 1
  // then reaches 2.
  for (int m = 0; m < MaskLen; m++)
    if (Reached[m] && IsWild(Mask[m])) Reached[m + 1] = 1;
}

// Reached needs MaskLen + 1 entries. For "a?c" against "ac", 'a' reaches position 1, the '?' is
// passed to 2, and 'c' reaches 3, the match.
bool RunMask(const char* Mask, int MaskLen, const char* Name, int NameLen, uint8_t* Reached) {
  std::memset(Reached, 0, size_t(MaskLen) + 1);
  Reached[0] = 1;
  PassWildcards(Mask, MaskLen, Reached);
  for (int n = 0; n < NameLen; n++) {
    // From the top down, so that Reached[m - 1] still holds the step before.
    bool Any = false;
    for (int m = MaskLen; m >= 0; m--) {
      const bool Stay = m < MaskLen && Mask[m] == '*' && Reached[m];
      // Leaving a '*' is no advance: Stay keeps its position and PassWildcards then reaches the
      // one behind it.
      const bool Advance =
          m > 0 && Reached[m - 1] && (Mask[m - 1] == '?' || (Mask[m - 1] != '*' && SameLetter(Mask[m - 1], Name[n])));
      Reached[m] = Stay || Advance;
      Any = Any || Reached[m];
    }
    if (!Any) return false;
    PassWildcards(Mask, MaskLen, Reached);
  }
  return Reached[MaskLen];
}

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
  // With 258 characters the backslash goes to index 258 and the NUL to 259, the last byte of a
  // path buffer; 259 characters leave no room.
  if (Len >= size_t(PathMaxChars)) return false;
  Path[Len] = '\\';
  Path[Len + 1] = 0;
  return true;
}

char* TrimBackslash(char* Path) {
  if (!Path) return Path;
  const size_t Len = std::strlen(Path);
  // Len > 1 keeps a lone backslash and also makes Path[Len - 2] a valid read.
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
  // A mask of a path's length fits on the stack; a longer one costs one block.
  uint8_t Local[PathBufferSize + 1];
  // Local holds 261 flags, enough for a mask of 260 characters and its final position.
  uint8_t* Reached = MaskLen < int(sizeof Local) ? Local : new (std::nothrow) uint8_t[size_t(MaskLen) + 1];
  if (!Reached) return false;
  const bool Matches = RunMask(Mask, MaskLen, Name, NameLen, Reached);
  if (Reached != Local) delete[] Reached;
  return Matches;
}

const char* MatchMaskList(const char* List, const char* Name) {
  if (!List || !Name) return nullptr;
  const int NameLen = int(std::strlen(Name));
  const char* Ext = FindFileExt(Name);
  const int ExtLen = int(std::strlen(Ext));
  // For an empty name Ext equals Name, so the first test keeps Ext[-1] from reading before the
  // string.
  const bool HasDot = Ext > FindFileName(Name) && Ext[-1] == '.';
  const int BaseLen = HasDot ? int(Ext - 1 - Name) : NameLen;

  for (const char* Mask = StartOfMask(List); *Mask;) {
    const char* End = Mask;
    const char* Dot = nullptr;
    for (; *End && *End != ',' && *End != ';'; End++)
      if (*End == '.') Dot = End;
    // Mask and name are each split at their last dot: "a*.txt" against "abc.d.txt" compares "a*"
    // with "abc.d" and "txt" with "txt".
    const bool Matches =
        Dot ? MatchWild(Mask, int(Dot - Mask), Name, BaseLen) && MatchWild(Dot + 1, int(End - Dot - 1), Ext, ExtLen)
            : MatchWild(Mask, int(End - Mask), Name, NameLen);
    // The result points into List and runs on to the next separator or the NUL.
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
  // A null Args forces the count to 0, so CopyProgramArg's index test stops it before it reads
  // ProgramArgs. Only the pointer is kept: the array must outlive its readers.
  ProgramArgCount = Args && Count > 0 ? Count : 0;
  ProgramArgs = Args;
}

char* CopyProgramArg(char* Buffer, int Index, int Max) {
  if (!Buffer) return Buffer;
  // Emptied before the checks, so Buffer needs one byte even when Max is 0.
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
  // Stopping at 258 characters leaves AppendBackslash the room it needs.
  for (; i < PathMaxChars - 1 && Value[i]; i++) Buffer[i] = Value[i];
  Buffer[i] = 0;
  AppendBackslash(Buffer);
  return Buffer;
}
