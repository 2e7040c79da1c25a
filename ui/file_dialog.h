// The file dialog: asks for a file to open or a name to save under. It shows the folder, a
// list of drives, folders and the files a file type's masks match, a name input and the file
// types; the user moves through folders and drives inside it, and it ends only with a file
// name, resolved to a full path.
#pragma once

#include <cstdint>

#include "platform/dos/paths.h"
#include "ui/dialog.h"

class TButton;
class TComboBox;
class TDirListBox;
class TStaticText;
class TValueInput;

// Mode bits.
constexpr uint32_t fdSave = 0x01;              // the default button reads "&Save" while it accepts a file
constexpr uint32_t fdMustExist = 0x04;         // the file must exist
constexpr uint32_t fdConfirmOverwrite = 0x08;  // asks before an existing file is overwritten

// The dialog's texts, a multi-string: "File name:", "File type:", "&Open", "&Save", "&Cancel",
// the not-found report and the overwrite question (both with the path through %S). Set at
// start-up from the language's table; nullptr: that table's own.
extern const char* FileDialogTexts;

class TFileDialog : public TDialog {
 public:
  uint32_t Mode = 0;
  char Folder[PathBufferSize] = {};      // shown, ending in a backslash; "" for the drives
  char FolderText[PathBufferSize] = {};  // the folder label's text: at most 48 characters of Folder
  char Name[PathBufferSize] = {};        // the name input's text
  char Mask[PathBufferSize] = {};        // mask list of the chosen file type
  const char* Filters = nullptr;         // pairs of a description and its mask list
  TDirListBox* DirList = nullptr;
  TValueInput* NameInput = nullptr;
  bool NameFromList = false;  // Name was last filled from the list
  TStaticText* FolderLabel = nullptr;
  TComboBox* TypeCombo = nullptr;
  TButton* OpenButton = nullptr;
  char Result[PathBufferSize] = {};  // the full path being resolved; on cmdOk the one accepted
  bool Found = false;                // the name accepted last exists

  // 54 x 21; false when the list, the name input or the file types cannot be made.
  bool Init(const char* FilterPairs, const char* DialogTitle, uint32_t DialogMode);

  // The typed name is resolved on OK; list picks, focus moves and file types are followed.
  void HandleEvent(TEventRecord& Event) override;
  // OK: with fdMustExist a missing file is reported and refused; with fdConfirmOverwrite an
  // existing one is accepted only when the user says Yes.
  bool Valid(uint32_t Command) override;
  // Takes a folder part of Name as the folder (the current folder when there is none),
  // lists it and runs the modal loop.
  uint32_t Execute() override;

 private:
  // cmdOk: the name input's text resolved; true when the event is used up here (an empty
  // name, a folder, a mask, a refused path), false when a file is to be accepted.
  bool ResolveTypedName();
  void TakePattern(const char* Base);
  // A list pick, or the default button while a folder is focused in the list.
  void PickFocusedEntry();
  // Folder := Result (with a trailing backslash), listed and shown.
  void EnterResultFolder();
  // The same for a folder typed into the name input, which is emptied.
  void EnterTypedFolder();
  void ListFolder();
  // The default button accepts a file ("&Save" or "&Open", cmdOk) or opens the focused
  // folder ("&Open", cmdAcceptEntry).
  void SetDefaultAction(bool AcceptsFile);
  void ShowName();
  void TakeName();
  void EndWithFile();
};

// The dialog's not-found report for Path: the path in double quotes, then "File not found.".
// For a file the program was told to open by name, so that it is reported as a chosen one.
void ReportMissingFile(const char* Path);

// Runs the dialog with Name (PathBufferSize bytes) as the preset name, which may hold a folder.
// True when a file was accepted: Name then holds its full path and *Exists (when given) whether
// it exists; on false both are left as they were. Owner is not used.
bool FileDialog(TView* Owner, char* Name, const char* Filters, const char* Title, uint32_t Mode,
                bool* Exists = nullptr);
