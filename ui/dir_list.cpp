/*
 * Shows file entries as list items and reports focus and picks to the owner as commands.
 * ReadFolder builds a new entry list and hands it to the box; the text routines then look entries
 * up by index and shorten their names to fit.
 */
#include "ui/dir_list.h"

#include <algorithm>
#include <cstring>

#include "platform/input/keys.h"

namespace {

constexpr char Ellipsis[] = "...";
constexpr int32_t EllipsisLength = 3;

// Name into Text with room for Room characters (and a NUL): cut to Room - 3 and "..." when
// it is longer.
void PutShortened(char* Text, const char* Name, int32_t Room) {
  Room = std::max(Room, 0);
  // Looks at one character beyond Room at most, enough to tell that the name is too long.
  int32_t Length = int32_t(strnlen(Name, size_t(Room) + 1));
  if (Length <= Room) {
    std::memcpy(Text, Name, size_t(Length));
  } else {
    // With Room 8 a longer name keeps 5 characters before the dots; with Room 2 it keeps none and
    // becomes "..".
    const int32_t Kept = std::max(Room - EllipsisLength, 0);
    std::memcpy(Text, Name, size_t(Kept));
    Length = std::min(Room, Kept + EllipsisLength);
    std::memcpy(Text + Kept, Ellipsis, size_t(Length - Kept));
  }
  Text[Length] = 0;
}

}  // namespace

// --- TFileListBox ---

TFindRecord* TFileListBox::EntryAt(int32_t Index) const {
  return Entries() != nullptr ? Entries()->EntryAt(Index) : nullptr;
}

void TFileListBox::GetText(char* Text, int32_t Index, int32_t MaxLength, uint32_t&) {
  const TFindRecord* Entry = EntryAt(Index);
  PutShortened(Text, Entry != nullptr ? Entry->LongName : "", std::min(MaxLength, MaxItemText));
}

// --- TDirListBox ---

bool TDirListBox::Init(const TCellRect& Bounds) {
  return TFileListBox::Init(Bounds, (Bounds.B.X - Bounds.A.X) / 2, hbHorizontal);
}

// A share of 0 keeps the box out of a dialog's record.
int32_t TDirListBox::DataSize() { return 0; }

void TDirListBox::FocusChanged() { DeliverToOwner(ekCommand, cmdFileListFocus, uintptr_t(FocusedEntry())); }

// The parameter is the box itself, whereas cmdFileListFocus carries the entry.
bool TDirListBox::ItemDoubleClick(bool) {
  DeliverToOwner(ekCommand, cmdFileListPick, uintptr_t(this));
  return true;
}

void TDirListBox::HandleEvent(TEventRecord& Event) {
  TFileListBox::HandleEvent(Event);
  // Without a focused entry Enter stays unhandled, so a dialog can still press its default button.
  if (Event.Kind != ekKeyDown || Event.KeyCode() != kcEnter || FocusedEntry() == nullptr) return;
  DeliverToOwner(ekCommand, cmdFileListPick, uintptr_t(this));
  MarkHandled(Event);
}

void TDirListBox::GetText(char* Text, int32_t Index, int32_t MaxLength, uint32_t&) {
  Text[0] = 0;
  const TFindRecord* Entry = EntryAt(Index);
  if (Entry == nullptr) return;
  MaxLength = std::min(MaxLength, MaxItemText);
  if (!IsFolderEntry(*Entry)) {
    PutShortened(Text, Entry->LongName, MaxLength);
    // Only ASCII capitals change; folder names keep their case.
    for (char* C = Text; *C != 0; ++C) {
      if (*C >= 'A' && *C <= 'Z') *C = char(*C - 'A' + 'a');
    }
    return;
  }
  if (MaxLength < 2) return;
  Text[0] = '[';
  // Two places are kept for the brackets: with MaxLength 10, "Documents" becomes "[Docum...]".
  PutShortened(Text + 1, Entry->LongName, MaxLength - 2);
  const size_t Length = std::strlen(Text);
  Text[Length] = ']';
  Text[Length + 1] = 0;
}

bool TDirListBox::ReadFolder(const char* Folder, const char* Masks) {
  // The old list goes first, so a failed allocation leaves the box empty.
  NewList(nullptr);
  auto* List = NewObject<TFileEntryList>(esDialogOrder);
  if (List == nullptr) return false;
  if (Folder[0] == 0) {
    List->AddDrives();
  } else if (!List->AddFolderEntries(Folder, Masks, true)) {
    // A root gives no "..", nor does a folder that cannot be searched: the way up is added.
    TFindRecord Parent{};
    Parent.Attributes = faFolder;
    std::memcpy(Parent.LongName, "..", 3);
    std::memcpy(Parent.ShortName, "..", 3);
    if (!List->InsertEntry(Parent)) List->Cut = true;
  }
  // A cut list is shown too; the result only tells that entries are missing.
  NewList(List);
  return !List->Cut;
}
