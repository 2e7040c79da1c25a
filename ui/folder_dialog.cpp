/*
 * Lets the user pick a folder on a tree and hands the choice back in the caller's text. The data
 * record is only a pointer to that text: SetData passes the text to the tree, Execute turns to the
 * current folder when the tree's path is still empty, and GetData writes through the pointer.
 * EndModal checks an OK before it writes, so a refused OK leaves the caller's text as it was.
 */
#include "ui/folder_dialog.h"

#include <cstring>

#include "platform/dos/dos_find.h"
#include "platform/dos/dos_folders.h"
#include "platform/dos/paths.h"
#include "platform/input/keys.h"
#include "ui/dialog_build.h"
#include "ui/file_dialog_paths.h"
#include "ui/folder_tree.h"
#include "ui/message_box.h"
#include "ui/scroll_view.h"

namespace {

constexpr int32_t CaptionOk = 0;
constexpr int32_t CaptionCancel = 1;

TCellRect Rect(int32_t AX, int32_t AY, int32_t BX, int32_t BY) { return {{AX, AY}, {BX, BY}}; }

// The record holds the pointer, not the text; memcpy reads it whatever the record's alignment.
char* SharedPath(const void* Record) {
  char* Path = nullptr;
  std::memcpy(&Path, Record, sizeof Path);
  return Path;
}

}  // namespace

bool TFolderDialog::Init(const char* DialogTitle, const char* Prompt) {
  if (!TDialog::Init(Rect(0, 0, 48, 16), DialogTitle)) return false;
  if (Prompt != nullptr) InsertStaticText(this, Rect(3, 2, 45, 15), Prompt);
  Tree = static_cast<TFolderTree*>(InsertControl(NewObject<TFolderTree>(Rect(3, 3, 45, 13), hbVertical)));
  InsertButton(this, Rect(20, 14, 31, 16), ButtonCaption(CaptionOk), uint16_t(cmdOk), true);
  InsertButton(this, Rect(34, 14, 45, 16), ButtonCaption(CaptionCancel), uint16_t(cmdCancel), false);
  if (Tree == nullptr) return false;
  FocusNext(false);
  return true;
}

int32_t TFolderDialog::DataSize() { return int32_t(sizeof(char*)); }

// For the "Drives" row the result is true and Folder is empty, so callers must go by the result,
// not by an empty text.
bool TFolderDialog::FocusedFolder(char* Folder) {
  void* Node = Tree->FocusedNode();
  if (Node == nullptr) return false;
  Folder[0] = 0;
  if (Tree->IsRoot(Node)) return true;
  const int32_t Offset = Tree->ComponentOffset(Node);
  if (Offset < 0) return JoinPath(Folder, Tree->Path, static_cast<const TFindRecord*>(Node)->LongName, true);
  int32_t End = Tree->ComponentEnd(Offset);
  if (Tree->Path[End] == '\\') ++End;
  std::memcpy(Folder, Tree->Path, size_t(End));
  Folder[End] = 0;
  return true;
}

void TFolderDialog::GetData(void* Record) {
  char* Path = SharedPath(Record);
  char Folder[PathBufferSize];
  if (Path != nullptr && FocusedFolder(Folder)) std::memcpy(Path, Folder, std::strlen(Folder) + 1);
}

void TFolderDialog::SetData(const void* Record) {
  const char* Path = SharedPath(Record);
  Tree->SetPath(Path != nullptr ? Path : "");
}

bool TFolderDialog::Valid(uint32_t Command) {
  if (Command == cmdOk) {
    char Folder[PathBufferSize];
    if (!FocusedFolder(Folder)) {
      // With no focused row the refusal is silent; the message is only for a path that is too
      // long.
      if (Tree->FocusedNode() != nullptr) ReportPathTooLong();
      return false;
    }
  }
  return TDialog::Valid(Command);
}

void TFolderDialog::EndModal(uint32_t Command) {
  if (Command == cmdOk && DataRecord != nullptr) {
    // Returning here skips TWindow::EndModal, so the dialog goes on.
    if (!Valid(Command)) return;
    GetData(DataRecord);
  }
  TWindow::EndModal(Command);
}

void TFolderDialog::HandleEvent(TEventRecord& Event) {
  TDialog::HandleEvent(Event);
  // The base class has seen the key first; one that a control has used is no longer ekKeyDown.
  if (Event.Kind != ekKeyDown || Event.KeyCode() != kcCtrlEnter) return;
  MarkHandled(Event);
  EndModal(cmdOk);
}

uint32_t TFolderDialog::Execute() {
  if (Tree->Path[0] == 0) {
    char Start[PathBufferSize];
    if (GetCurrentFolder(0, Start)) Tree->SetPath(Start);
  }
  return TDialog::Execute();
}

bool FolderDialog(TView*, char* Path, uint32_t, const char* Title, const char* Prompt) {
  TFolderDialog* Dialog = NewObject<TFolderDialog>(Title, Prompt);
  if (Dialog == nullptr) return false;
  // The record is this local pointer, which lives until the modal loop has returned.
  char* Shared = Path;
  return RunAndDisposeDialog(Dialog, &Shared) == cmdOk;
}
