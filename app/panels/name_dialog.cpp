/*
 * Asks for one name in a dialog of prompt, input line, note and two buttons, then reports whether
 * a non-empty name was confirmed. AskNameDialog builds the dialog, runs it over the caller's
 * buffer and has it disposed of.
 */
#include "app/panels/name_dialog.h"

#include "platform/text/messages.h"
#include "ui/dialog.h"
#include "ui/dialog_build.h"
#include "ui/message_box.h"
#include "ui/value_input.h"
#include "ui/view_commands.h"

namespace {

constexpr int MsgOk = 226;
constexpr int MsgCancel = 227;

}  // namespace

TDialog* BuildNameDialog(const char* Title, const char* Prompt, const char* Note) {
  TDialog* Dialog = NewObject<TDialog>(TCellRect{{0, 0}, {73, 9}}, Title);
  if (Dialog == nullptr) return nullptr;
  InsertStaticText(Dialog, TCellRect{{3, 2}, {70, 4}}, Prompt);
  // The input's data is a pointer to the text, not the text itself, hence the size of a char*.
  TValueInput* Input = InsertValueInput(Dialog, TCellRect{{3, 4}, {70, 5}}, uint8_t(sizeof(char*)), AskedNameMax, "%S");
  InsertStaticText(Dialog, TCellRect{{3, 5}, {70, 6}}, Note);
  InsertButton(Dialog, TCellRect{{24, 7}, {35, 9}}, Msg(MsgOk), uint16_t(cmdOk), true);
  InsertButton(Dialog, TCellRect{{39, 7}, {50, 9}}, Msg(MsgCancel), uint16_t(cmdCancel), false);
  if (Input != nullptr) Input->Select();
  return Dialog;
}

bool AskNameDialog(const char* Title, const char* Prompt, const char* Note, char* Name) {
  if (Name == nullptr) return false;
  // The dialog's data record is this one pointer, so its address is passed.
  char* Shared = Name;
  if (RunAndDisposeDialog(BuildNameDialog(Title, Prompt, Note != nullptr ? Note : ""), &Shared) != cmdOk) return false;
  return Name[0] != 0;
}
