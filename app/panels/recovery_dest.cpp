/*
 * Carries the dialog's values through a flat record. The path goes in as an address, so the dialog
 * edits the caller's buffer, while the check box goes by value and reaches ShortNames only after
 * OK.
 */
#include "app/panels/recovery_dest.h"

#include <cstdint>
#include <cstring>

#include "ui/dialog.h"
#include "ui/message_box.h"
#include "ui/view_commands.h"

bool RunRecoveryDestDialog(TDialog* Dialog, char* Path, bool& ShortNames) {
  // Dialog is owned from the call on, so it is freed here too, where no run disposes of it.
  if (Path == nullptr) {
    delete Dialog;
    return false;
  }
  // The controls' shares end to end: the path's address, then the check box's bits.
  uint8_t Record[sizeof(char*) + 4];
  std::memcpy(Record, &Path, sizeof Path);
  const uint32_t Check = ShortNames ? 1 : 0;
  std::memcpy(Record + sizeof(char*), &Check, sizeof Check);
  if (RunAndDisposeDialog(Dialog, Record) != cmdOk) return false;
  uint32_t Checked;
  std::memcpy(&Checked, Record + sizeof(char*), sizeof Checked);
  ShortNames = (Checked & 1) != 0;
  return true;
}

bool AskRecoveryDest(const char* Title, const char* Prompt, char* Path, bool& ShortNames) {
  return RunRecoveryDestDialog(BuildRecoveryDestDialog(Title, Prompt, true), Path, ShortNames);
}
