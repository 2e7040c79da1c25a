// The file dialog's list: the drives, or the folders and files of one folder, in two item
// columns side by side. It tells its dialog at once which entry got the focus and which one
// was picked (Enter or a double click).
#pragma once

#include <cstdint>

#include "platform/dos/dos_find.h"
#include "platform/screen/screen_rect.h"
#include "ui/file_entry_list.h"
#include "ui/list_box.h"

// A list box over a TFileEntryList, shown by long name.
class TFileListBox : public TListBox {
 public:
  void GetText(char* Text, int32_t Index, int32_t MaxLength, uint32_t& Colour) override;

  TFileEntryList* Entries() const { return static_cast<TFileEntryList*>(Collection); }
  // The record at Index; nullptr outside the list or without one.
  TFindRecord* EntryAt(int32_t Index) const;
  TFindRecord* FocusedEntry() const { return EntryAt(Focused); }
};

class TDirListBox : public TFileListBox {
 public:
  // Two item columns of half the width each, a horizontal scroll bar.
  bool Init(const TCellRect& Bounds);

  // After the list's own keys, Enter on a focused item delivers cmdFileListPick.
  void HandleEvent(TEventRecord& Event) override;
  // No share of the dialog's record.
  int32_t DataSize() override;
  // Delivers cmdFileListFocus with the focused record (0 for none).
  void FocusChanged() override;
  // Delivers cmdFileListPick.
  bool ItemDoubleClick(bool Flag) override;
  // Files in lower case (A-Z), folders as "[name]"; a name longer than the room is cut to
  // three less and "...".
  void GetText(char* Text, int32_t Index, int32_t MaxLength, uint32_t& Colour) override;

  // A new list: the drives for an empty Folder, else the folders of Folder, its files that
  // Masks matches, and ".." (added when the search gave none). No item focused. False when
  // an entry could not be kept (no memory): the list holds the ones read before it.
  bool ReadFolder(const char* Folder, const char* Masks);
};
