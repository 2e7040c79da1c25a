// The folder dialog: picks a folder on the folder tree of one path. Enter and Space toggle the
// focused row, Ctrl+Enter ends with OK.
#pragma once

#include <cstdint>

#include "ui/dialog.h"

class TFolderTree;

class TFolderDialog : public TDialog {
 public:
  TFolderTree* Tree = nullptr;

  // 48 x 16: the prompt's first line (Prompt may be nullptr), the tree, OK and Cancel.
  bool Init(const char* DialogTitle, const char* Prompt);

  // Ctrl+Enter ends the dialog with OK.
  void HandleEvent(TEventRecord& Event) override;
  // The share: a pointer to the caller's path text (PathBufferSize bytes).
  int32_t DataSize() override;
  // The focused row's folder with a trailing backslash ("" for "Drives") into the caller's
  // text; nothing when it would not fit.
  void GetData(void* Record) override;
  // The tree's path from the caller's text; its subfolders are read only when toggled.
  void SetData(const void* Record) override;
  // OK needs a focused folder whose path fits a path buffer; else it is refused with a message.
  bool Valid(uint32_t Command) override;
  // The caller's text is written only once OK is valid: GetData writes through the share's
  // pointer, so no copy of the record could keep a refused OK away from it.
  void EndModal(uint32_t Command) override;
  // An empty path starts at the current folder; then the modal loop.
  uint32_t Execute() override;

 private:
  // The focused row's folder into Folder; false when it would not fit or nothing is focused.
  bool FocusedFolder(char* Folder);
};

// Lets the user pick a folder, starting at Path (PathBufferSize bytes, may be empty). True
// when ended with OK: Path then holds the folder with a trailing backslash, or is empty when
// "Drives" was focused. Owner and Reserved are not used.
bool FolderDialog(TView* Owner, char* Path, uint32_t Reserved, const char* Title, const char* Prompt);
