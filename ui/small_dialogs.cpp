/*
 * Builds and runs a dialog for one typed value, and asks whether a long operation is to stop. The
 * children are laid out downwards from the client area, and their order of insertion also decides
 * how the focus walks. ConfirmBreak polls first and opens a box only for a pending break.
 */
#include "ui/small_dialogs.h"

#include "platform/text/messages.h"
#include "ui/dialog.h"
#include "ui/dialog_build.h"
#include "ui/message_box.h"
#include "ui/progress.h"

namespace {

constexpr int32_t OkMessage = 226;
constexpr int32_t CancelMessage = 227;
constexpr int32_t BreakProcessMessage = 520;

}  // namespace

TDialog* BuildInputValueDialog(const char* Title, const char* Prompt, const char* Format, int32_t MaxLength,
                               uint8_t ValueSize) {
  TDialog* Dialog = NewObject<TDialog>(TCellRect{{0, 0}, {60, 7}}, Title);
  if (Dialog == nullptr) return nullptr;
  TCellRect Row;
  Dialog->GetClientRect(Row);
  // Leaves a margin of three columns and one row; the prompt lands on row 2, the input on row 3
  // and the buttons on row 5.
  Row.Grow(-3, -1);
  Row.B.Y = Row.A.Y + 1;
  InsertStaticText(Dialog, Row, Prompt);
  Row.Move(0, 1);
  InsertValueInput(Dialog, Row, ValueSize, MaxLength, Format);
  const int32_t Top = Row.A.Y + 2;
  InsertButton(Dialog, TCellRect{{34, Top}, {45, Top + 2}}, Msg(OkMessage), uint16_t(cmdOk), true);
  InsertButton(Dialog, TCellRect{{47, Top}, {58, Top + 2}}, Msg(CancelMessage), uint16_t(cmdCancel), false);
  // From Cancel the walk wraps past the prompt, which takes no focus, to the input.
  Dialog->FocusNext(false);
  return Dialog;
}

bool InputValueDialog(const char* Title, const char* Prompt, const char* Format, int32_t MaxLength, uint8_t ValueSize,
                      void* Value) {
  return RunAndDisposeDialog(BuildInputValueDialog(Title, Prompt, Format, MaxLength, ValueSize), Value) == cmdOk;
}

int ConfirmBreak(const char* Question) {
  const int Break = CheckUserBreak();
  if (Break != 1) return Break;
  // The progress is ended before the question, so it stays ended even when the answer is No.
  ShowProgress(nullptr, nullptr);
  const char* Text = Question != nullptr ? Question : Msg(BreakProcessMessage);
  return MessageBox(nullptr, Text, nullptr, mbYesNo | mbDefaultNo) == cmdYes ? 1 : 0;
}
