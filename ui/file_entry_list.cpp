/*
 * Builds and orders the entries that the file and folder dialogs list, taken from a folder search
 * or from the drive map. Both sources pass their records to InsertEntry, which places them by
 * CompareKeys, so SortMode has to be set by Init before anything is added. SetSortMode puts
 * records already held into a new order by the same comparison. A failed insertion sets Cut and
 * ends the adding. Adding does not empty the list, so FreeAllItems comes first when it is filled
 * anew.
 */
#include "ui/file_entry_list.h"

#include <cstring>

#include "platform/dos/dos_folders.h"
#include "platform/dos/dos_times.h"
#include "platform/dos/paths.h"
#include "ui/file_dialog_paths.h"

namespace {

// Folding upwards puts '_' (0x5F) after 'Z' (0x5A), so "_lib" follows "Zed"; folding down would
// put it before the letters.
uint8_t FoldLatin(uint8_t Char) { return Char >= 'a' && Char <= 'z' ? uint8_t(Char - 'a' + 'A') : Char; }

int Sign(int Value) { return Value < 0 ? -1 : Value > 0 ? 1 : 0; }

// Without case for A-Z only, every other byte by its value.
int CompareWithoutCase(const char* A, const char* B) {
  for (;; ++A, ++B) {
    // The unsigned casts keep bytes from 0x80 up after ASCII even where char is signed. A name
    // that begins another meets its NUL first and goes before it, as "a" before "a.img".
    const uint8_t CA = FoldLatin(uint8_t(*A)), CB = FoldLatin(uint8_t(*B));
    if (CA != CB) return CA < CB ? -1 : 1;
    if (CA == 0) return 0;
  }
}

// The case-blind order first; names equal in it by their bytes.
int CompareNames(const char* A, const char* B) {
  const int Result = CompareWithoutCase(A, B);
  return Result != 0 ? Result : Sign(std::strcmp(A, B));
}

template <typename T>
int CompareValues(T A, T B) {
  // Compared, not subtracted: 10 - 30 in an unsigned type would wrap to a huge positive number.
  return A < B ? -1 : A > B ? 1 : 0;
}

// SizeHigh is widened first, because a 32-bit value cannot be shifted by 32.
uint64_t EntrySize(const TFindRecord& Entry) { return uint64_t(Entry.SizeHigh) << 32 | Entry.SizeLow; }

uint32_t EntryDosTime(const TFindRecord& Entry) {
  const uint64_t Slot = Entry.WriteTime;  // the record is packed: no reference into it
  return FileTimeToDosTime(&Slot);
}

bool NameIs(const TFindRecord& Entry, const char* Name) {
  // The length limit matters because AddFolderEntries tests records whose names InsertEntry has
  // not terminated yet.
  return strncmp(Entry.LongName, Name, sizeof Entry.LongName) == 0;
}

}  // namespace

bool IsFolderEntry(const TFindRecord& Entry) { return (Entry.Attributes & faFolder) != 0; }

bool IsParentEntry(const TFindRecord& Entry) { return NameIs(Entry, ".."); }

bool TFileEntryList::Init(uint16_t Mode) {
  if (!TOwnedRecordCollection::Init(1, 100, int32_t(sizeof(TFindRecord)))) return false;
  SortMode = Mode;
  return true;
}

void TFileEntryList::FreeAllItems() {
  TOwnedRecordCollection::FreeAllItems();
  Records.SetLimit(1);
}

int TFileEntryList::CompareKeys(const void* Key, void*, const void* ItemKey) const {
  const auto& A = *static_cast<const TFindRecord*>(Key);
  const auto& B = *static_cast<const TFindRecord*>(ItemKey);
  if (IsParentEntry(A)) return -1;
  if (IsParentEntry(B)) return 1;
  const uint16_t SortKey = SortMode & esKeyMask;
  if (SortKey == esInsertion) return 1;
  // This returns before the negation at the end, so folders stay first in a descending list too;
  // the tie-break under esSize is reversed with the rest.
  if ((SortMode & esFoldersFirst) != 0 && SortKey != esSize && IsFolderEntry(A) != IsFolderEntry(B)) {
    return IsFolderEntry(A) ? -1 : 1;
  }
  const bool Short = (SortMode & esShortNames) != 0;
  const char* NameA = Short ? A.ShortName : A.LongName;
  const char* NameB = Short ? B.ShortName : B.LongName;
  int Result = 0;
  switch (SortKey) {
    case esSize:
      Result = CompareValues(EntrySize(A), EntrySize(B));
      if (Result == 0 && IsFolderEntry(A) != IsFolderEntry(B)) Result = IsFolderEntry(A) ? -1 : 1;
      break;
    case esWriteTime: Result = CompareValues(EntryDosTime(A), EntryDosTime(B)); break;
    case esExtension: Result = CompareWithoutCase(FindFileExt(NameA), FindFileExt(NameB)); break;
    default: break;
  }
  if (Result == 0) Result = CompareNames(NameA, NameB);
  return (SortMode & esDescending) != 0 ? -Result : Result;
}

void TFileEntryList::SetSortMode(uint16_t Mode) {
  SortMode = Mode;
  TFindRecord Key;
  void* Item = nullptr;
  Resort(&Key, &Item, int32_t(sizeof Key));
}

int32_t TFileEntryList::FindName(const char* Name, bool FoldersOnly) const {
  for (int32_t I = 0; I < Records.Count; ++I) {
    const TFindRecord* Entry = EntryAt(I);
    if (FoldersOnly && !IsFolderEntry(*Entry)) continue;
    if (NameIs(*Entry, Name)) return I;
  }
  return -1;
}

TFindRecord* TFileEntryList::EntryAt(int32_t Index) const { return static_cast<TFindRecord*>(RecordAt(Index)); }

bool TFileEntryList::InsertEntry(const TFindRecord& Entry) {
  // The caller's record stays untouched, since AddFolderEntries hands the same one to
  // FindNextEntry to go on with the search.
  TFindRecord Copy = Entry;
  // A short search keeps its state in the tail of LongName; the copy needs only the names.
  Copy.LongName[sizeof Copy.LongName - 1] = 0;
  Copy.ShortName[sizeof Copy.ShortName - 1] = 0;
  return InsertSorted(&Copy) >= 0;
}

void TFileEntryList::AddDrives() {
  LastDosError = 0;
  const uint32_t Map = GetDriveMap();
  for (int32_t Drive = 0; Drive < 26; ++Drive) {
    // Bit 0 is drive A:, so a map of 0x0C gives "C:" and "D:".
    if ((Map >> Drive & 1) == 0) continue;
    TFindRecord Entry{};
    Entry.Attributes = faFolder;
    Entry.LongName[0] = char('A' + Drive);
    Entry.LongName[1] = ':';
    // Three bytes are the letter, the colon and the NUL left by the zeroed record.
    std::memcpy(Entry.ShortName, Entry.LongName, 3);
    if (!InsertEntry(Entry)) {
      Cut = true;
      return;
    }
  }
}

bool TFileEntryList::AddFolderEntries(const char* Folder, const char* FileMasks, bool KeepParent) {
  char Pattern[PathBufferSize];
  if (!JoinPath(Pattern, Folder, "*.*", false)) return false;
  TFindRecord Found{};
  const uint16_t Handle = FindFirstEntry(Pattern, EntrySearchAttributes, Found, LongNamesAvailable == 0);
  if (Handle == 0) return false;
  bool SawParent = false;
  do {
    // In a do-while, continue goes to the condition, so a skipped entry still moves the search on.
    if (NameIs(Found, ".")) continue;
    if (IsParentEntry(Found)) {
      // Noted before KeepParent is looked at, so the result is true even when ".." is left out of
      // the list.
      SawParent = true;
      if (!KeepParent) continue;
    } else if (!IsFolderEntry(Found) && (FileMasks == nullptr || MatchMaskList(FileMasks, Found.LongName) == nullptr)) {
      continue;
    }
    // Leaves the loop instead of returning, so that the search handle is still closed.
    if (!InsertEntry(Found)) {
      Cut = true;
      break;
    }
  } while (FindNextEntry(Handle, Found));
  CloseFindEntry(Handle, Found);
  return SawParent;
}
