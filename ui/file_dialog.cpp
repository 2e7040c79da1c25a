/*
 * Lets the user walk through drives and folders until one file name is resolved to a full path.
 * Execute splits the preset into Folder and Name, ListFolder fills the list from Folder and Mask,
 * and events then either change these or produce Result. The default button switches between two
 * commands: cmdOk resolves the typed text, cmdAcceptEntry takes the entry focused in the list.
 * Result and Found are set before a file is accepted, Valid judges them, and FileDialog copies
 * them out. Result also serves as a work buffer on the way, so its content counts only after
 * cmdOk.
 */
#include "ui/file_dialog.h"

#include <cstring>

#include "platform/dos/dos_find.h"
#include "platform/dos/dos_folders.h"
#include "platform/text/format.h"
#include "platform/text/format_args.h"
#include "platform/text/messages.h"
#include "ui/button.h"
#include "ui/combo_box.h"
#include "ui/dialog_build.h"
#include "ui/dir_list.h"
#include "ui/file_dialog_paths.h"
#include "ui/message_box.h"
#include "ui/multi_string.h"
#include "ui/static_text.h"
#include "ui/value_input.h"

const char* FileDialogTexts = nullptr;

namespace {

constexpr int FileDialogTextsMessage = 28;

// Items of the dialog's texts.
enum TFileDialogText : int32_t {
  ftFileName = 0,
  ftFileType = 1,
  ftOpen = 2,
  ftSave = 3,
  ftCancel = 4,
  ftNotFound = 5,
  ftOverwrite = 6,
};

// The folder label shows at most this much of the folder.
constexpr const char* FolderTextFormat = "%.48S";

TCellRect Rect(int32_t AX, int32_t AY, int32_t BX, int32_t BY) { return {{AX, AY}, {BX, BY}}; }

const char* DialogText(TFileDialogText Item) {
  const char* Texts = FileDialogTexts != nullptr ? FileDialogTexts : Msg(FileDialogTextsMessage);
  const char* Text = GetMultiStringItem(Texts, Item);
  // An item missing from the table becomes an empty text, so callers never have to test for null.
  return Text != nullptr ? Text : "";
}

// Text (a program's text, not a typed one) into a path buffer; what does not fit is left out.
void CopyPathText(char* Dest, const char* Text) {
  const size_t Length = strnlen(Text, PathMaxChars);
  std::memmove(Dest, Text, Length);
  Dest[Length] = 0;
}

// A letter, a colon and a backslash.
bool IsDriveRoot(const char* Path) { return std::strlen(Path) == 3 && Path[1] == ':' && Path[2] == '\\'; }

// The parent of Folder, the drive list ("") from a drive root or a bare drive.
void ParentFolder(const char* Folder, char* Parent) {
  std::memcpy(Parent, Folder, std::strlen(Folder) + 1);
  // An empty text, "C:" and "C:\" have no parent folder, so the way up from them is the drive
  // list.
  if (std::strlen(Parent) <= 2 || IsDriveRoot(Parent)) {
    Parent[0] = 0;
    return;
  }
  // "C:\DIR\SUB\" loses its backslash first, since otherwise no name would stand at the end to be
  // cut; then SUB goes, and "C:\DIR" remains. EnterResultFolder puts the backslash back.
  TrimBackslash(Parent);
  CutFileName(Parent);
  TrimBackslash(Parent);
}

// "SUB\" and "D:" are folders by their form alone, so ResolveTypedName enters them without asking
// the disk whether they exist.
bool EndsFolderName(const char* Name) {
  const size_t Length = std::strlen(Name);
  return Length > 0 && (Name[Length - 1] == '\\' || Name[Length - 1] == ':');
}

// Memory ran out while the folder was read: the user is told that the list is not all of it.
void ReportListCut(int32_t Shown) {
  TFormatArgs Args;
  Args.AddLong(uint32_t(Shown));
  MessageBox(nullptr, "\003The folder has more entries than memory holds:\r\003only the first %lu are listed.", &Args,
             mbError | mbOk);
}

uint32_t AskAboutPath(const char* Format, const char* Path, uint16_t Flags) {
  TFormatArgs Args;
  // The path goes in as an argument, not as part of the format, so a percent sign in a file name
  // stays plain text.
  Args.AddText(Path);
  return MessageBox(nullptr, Format, &Args, Flags);
}

}  // namespace

bool TFileDialog::Init(const char* FilterPairs, const char* DialogTitle, uint32_t DialogMode) {
  if (!TDialog::Init(Rect(0, 0, 54, 21), DialogTitle)) return false;
  Mode = DialogMode;
  NameFromList = false;
  Filters = FilterPairs;
  // Filters alternate description and mask list, so item 1 is the mask list of the first type.
  const char* FirstMask = GetMultiStringItem(Filters, 1);
  CopyPathText(Mask, FirstMask != nullptr ? FirstMask : "*.*");
  Folder[0] = 0;
  FolderLabel = InsertStaticText(this, Rect(3, 2, 51, 4), FolderText);
  DirList = static_cast<TDirListBox*>(InsertControl(NewObject<TDirListBox>(Rect(3, 4, 51, 16))));
  InsertStaticText(this, Rect(3, 17, 13, 18), DialogText(ftFileName));
  // The input exchanges a pointer to its text, not the text itself, hence the size of a char*.
  // ShowName and TakeName pass the address of such a pointer, aimed at Name.
  NameInput = InsertValueInput(this, Rect(13, 17, 39, 18), uint8_t(sizeof(char*)), PathMaxChars, "%S");
  InsertStaticText(this, Rect(3, 19, 13, 20), DialogText(ftFileType));
  TypeCombo = static_cast<TComboBox*>(InsertControl(NewObject<TComboBox>(Rect(13, 19, 39, 20), Filters, true)));
  OpenButton = InsertButton(this, Rect(41, 17, 52, 19), DialogText(ftOpen), uint16_t(cmdAcceptEntry), true);
  InsertButton(this, Rect(41, 19, 52, 21), DialogText(ftCancel), uint16_t(cmdCancel), false);
  if (DirList == nullptr || NameInput == nullptr || TypeCombo == nullptr) return false;
  NameInput->Select();
  return true;
}

// --- Showing ---

void TFileDialog::ShowName() {
  char* Text = Name;
  NameInput->SetData(&Text);
}

void TFileDialog::TakeName() {
  char* Text = Name;
  NameInput->GetData(&Text);
}

void TFileDialog::ListFolder() {
  // The label first: a large folder takes a while to read, and meanwhile the screen shows
  // which one is being read, not the one left.
  TFormatArgs Args;
  Args.AddText(Folder);
  FormatText(FolderText, FolderTextFormat, Args, PathMaxChars);
  SetStaticText(FolderLabel, FolderText);
  const bool Whole = DirList->ReadFolder(Folder, Mask);
  if (DirList->ItemCount > 0) DirList->FocusItemNotify(0, true);
  // Reported after the partial list is in place, so the user finds the entries the message counts
  // behind it.
  if (!Whole) ReportListCut(DirList->ItemCount);
}

void TFileDialog::EnterResultFolder() {
  // "C:\DIR" becomes "C:\DIR\", while an empty Result stays empty and leads to the drive list. On
  // a refusal Folder is unchanged, so it still agrees with the list and the label.
  if (!JoinPath(Folder, Result, "", true)) {
    ReportPathTooLong();
    return;
  }
  ListFolder();
}

// A folder typed into the name input is entered and leaves the input: a name typed next is
// looked for in that folder, not in the folder named twice.
void TFileDialog::EnterTypedFolder() {
  Name[0] = 0;
  ShowName();
  EnterResultFolder();
}

void TFileDialog::SetDefaultAction(bool AcceptsFile) {
  const char* Caption = DialogText(AcceptsFile && (Mode & fdSave) != 0 ? ftSave : ftOpen);
  // Compares addresses, not letters: the same item of the same table normally gives the same
  // pointer, and a different one merely sets the caption again.
  if (OpenButton->Text != Caption) SetButtonText(OpenButton, Caption);
  SetButtonCommand(OpenButton, uint16_t(AcceptsFile ? cmdOk : cmdAcceptEntry));
}

uint32_t TFileDialog::Execute() {
  char* NamePart = FindFileName(Name);
  // "C:\DIR\SUB\x.img" is split after 11 characters: Folder gets "C:\DIR\SUB\" and Name keeps
  // "x.img". memmove is needed because the two ranges overlap inside Name.
  if (NamePart != Name) {
    const size_t Length = size_t(NamePart - Name);
    std::memcpy(Folder, Name, Length);
    Folder[Length] = 0;
    std::memmove(Name, NamePart, std::strlen(NamePart) + 1);
  } else if (Folder[0] == 0) {
    // When the current folder cannot be had or its backslash does not fit, the dialog starts at
    // the drive list.
    if (!GetCurrentFolder(0, Folder) || !AppendBackslash(Folder)) Folder[0] = 0;
  }
  ShowName();
  ListFolder();
  return TDialog::Execute();
}

// --- Events ---

// A pattern is never a file to open or to overwrite: it becomes the mask, and a folder in
// front of it (Base first, as for any typed name) the folder shown.
void TFileDialog::TakePattern(const char* Base) {
  char* Pattern = FindFileName(Name);
  char FolderPart[PathBufferSize];
  const size_t FolderLength = size_t(Pattern - Name);
  std::memcpy(FolderPart, Name, FolderLength);
  FolderPart[FolderLength] = 0;
  // Joined before anything is changed, so a path that is too long leaves Mask, Name and Folder as
  // they were. With Base "C:\DIR\", the text "SUB\?.img" gives Result "C:\DIR\SUB\", and "?.img"
  // becomes both mask and name.
  if (FolderLength > 0 && !JoinPath(Result, Base, FolderPart, false)) {
    ReportPathTooLong();
    return;
  }
  // A wildcard in the folder part alone leaves nothing after the last backslash; the old mask then
  // stays.
  if (*Pattern != 0) CopyPathText(Mask, Pattern);
  std::memmove(Name, Pattern, std::strlen(Pattern) + 1);
  ShowName();
  if (FolderLength > 0) EnterResultFolder();
  else ListFolder();
}

bool TFileDialog::ResolveTypedName() {
  TakeName();
  if (Name[0] == 0) {
    DirList->Select();
    return true;
  }
  // A text starting with a backslash or a drive is used as typed, without Folder in front. Name is
  // not empty here, so Name[1] is at worst its terminator.
  const char* Base = Name[0] == '\\' || Name[1] == ':' ? "" : Folder;
  // Must come before the search: a find call accepts wildcards and would report some matching file
  // as if the pattern named it.
  if (HasWildcards(Name)) {
    TakePattern(Base);
    return true;
  }
  if (!JoinPath(Result, Base, Name, false)) {
    ReportPathTooLong();
    return true;
  }
  if (EndsFolderName(Name)) {
    EnterTypedFolder();
    return true;
  }
  TFindRecord Entry{};
  const uint16_t Search = FindFirstEntry(Result, EntrySearchAttributes, Entry, LongNamesAvailable == 0);
  Found = Search != 0;
  // False lets cmdOk go on to the base class. Result already holds the full path and Found is
  // false, so Valid can refuse a missing file or let a new name pass.
  if (!Found) return false;
  CloseFindEntry(Search, Entry);
  if (!IsFolderEntry(Entry)) return false;
  EnterTypedFolder();
  return true;
}

void TFileDialog::PickFocusedEntry() {
  // The caller has made sure that an entry is focused. EnterResultFolder reads the list anew, so
  // Entry must not be used after it.
  const TFindRecord& Entry = *DirList->FocusedEntry();
  if (IsParentEntry(Entry)) {
    ParentFolder(Folder, Result);
    EnterResultFolder();
    return;
  }
  // A folder must fit with its backslash.
  if (!JoinPath(Result, Folder, Entry.LongName, IsFolderEntry(Entry))) {
    ReportPathTooLong();
    return;
  }
  if (IsFolderEntry(Entry)) {
    EnterResultFolder();
    return;
  }
  // The entry came from the folder listing, so no search is made; the text in the name input is
  // not consulted.
  Found = true;
  EndModal(cmdOk);
}

void TFileDialog::HandleEvent(TEventRecord& Event) {
  // Has to run before the base class sees cmdOk, because a folder, a pattern or an empty name must
  // not end the dialog.
  if (Event.Kind == ekCommand && Event.Message.Command == cmdOk && ResolveTypedName()) {
    MarkHandled(Event);
    return;
  }
  TDialog::HandleEvent(Event);
  if (Event.Kind != ekCommand) return;
  switch (Event.Message.Command) {
    case cmdFileListFocus: {
      // ListFolder focuses entry 0 while the name input may be the selected view; without this
      // test that notice could disturb a preset or typed name.
      if (!DirList->HasState(vsSelected)) return;
      const auto* Entry = reinterpret_cast<const TFindRecord*>(Event.Message.Info);
      if (Entry == nullptr) break;
      if (!IsFolderEntry(*Entry)) {
        CopyPathText(Name, Entry->LongName);
        ShowName();
        NameFromList = true;
        SetDefaultAction(true);
      } else {
        // Until the list has filled Name, moving over folders leaves the text in the input alone.
        if (NameFromList) {
          Name[0] = 0;
          ShowName();
        }
        SetDefaultAction(false);
      }
      break;
    }
    case cmdFocusGained: {
      const TFindRecord* Entry = DirList->HasState(vsSelected) ? DirList->FocusedEntry() : nullptr;
      // The button follows the focus: it opens a folder only while the list is the selected view
      // and stands on one; in other cases it accepts a file.
      SetDefaultAction(Entry == nullptr || !IsFolderEntry(*Entry));
      return;  // the other views may want it too
    }
    case cmdComboChanged: {
      if (Event.Message.Info != uintptr_t(TypeCombo)) return;
      // The mask lists are the odd items: type 0 uses item 1, type 1 uses item 3.
      const char* Chosen = GetMultiStringItem(Filters, 2 * TypeCombo->Selected + 1);
      if (Chosen != nullptr) {
        CopyPathText(Mask, Chosen);
        // ListFolder is not needed, as the folder and its label stay the same.
        if (!DirList->ReadFolder(Folder, Mask)) ReportListCut(DirList->ItemCount);
      }
      break;
    }
    case cmdFileListPick:
    case cmdAcceptEntry:
      if (DirList->FocusedEntry() == nullptr) return;
      PickFocusedEntry();
      break;
    default: return;
  }
  MarkHandled(Event);
}

bool TFileDialog::Valid(uint32_t Command) {
  // Leaving without a file must work whatever Found and Result hold from earlier tries.
  if (Command == 0 || Command == cmdCancel) return true;
  if (!TDialog::Valid(Command)) return false;
  if ((Mode & fdMustExist) != 0 && !Found) {
    ReportMissingFile(Result);
    return false;
  }
  if ((Mode & fdConfirmOverwrite) != 0 && Found) {
    // An answer other than Yes keeps the dialog open with the name still there.
    return AskAboutPath(DialogText(ftOverwrite), Result, mbYesNo | mbDefaultNo) == cmdYes;
  }
  return true;
}

void ReportMissingFile(const char* Path) { AskAboutPath(DialogText(ftNotFound), Path, mbOk); }

bool FileDialog(TView*, char* Name, const char* Filters, const char* Title, uint32_t Mode, bool* Exists) {
  TFileDialog* Dialog = NewObject<TFileDialog>(Filters, Title, Mode);
  if (Dialog == nullptr) return false;
  // Must be in place before RunDialog, because Execute splits this text into folder and name.
  CopyPathText(Dialog->Name, Name);
  const bool Accepted = RunDialog(Dialog, nullptr) == cmdOk;
  if (Accepted) {
    // Result lives in the dialog, so it is copied out before DisposeView.
    std::memcpy(Name, Dialog->Result, std::strlen(Dialog->Result) + 1);
    if (Exists != nullptr) *Exists = Dialog->Found;
  }
  DisposeView(Dialog);
  return Accepted;
}
