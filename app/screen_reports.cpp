/*
 * Shows the engines' texts and questions through the ui calls and turns what the user did into the
 * engines' own answer values. A question is first looked up as a table row, which supplies the
 * texts and, for Ask, the buttons and default. Every call returns only when the ui call behind it
 * has finished, so an engine can act on the answer at once.
 */
#include "app/screen_reports.h"

#include "platform/dos/paths.h"
#include "platform/text/messages.h"
#include "ui/choose_file.h"
#include "ui/file_dialog.h"
#include "ui/message_box.h"
#include "ui/progress.h"
#include "ui/status_line.h"
#include "ui/view_commands.h"

void TScreenReports::Status(const char* Format, const TFormatArgs* Args) {
  if (Args != nullptr) ShowStatusMessageFmt(Format, *Args);
  else ShowStatusMessage(Format);
}

void TScreenReports::Progress(const char* Format, const TFormatArgs* Args) {
  // A null format takes the progress window down.
  if (Format != nullptr) ShowProgressNow(Format, Args);
  else ShowProgress(nullptr, nullptr);
}

int TScreenReports::Break() { return CheckUserBreak(); }

TAnswer TScreenReports::Ask(TQuestion Question, const TFormatArgs* Args) {
  const TQuestionEntry& Entry = QuestionEntry(Question);
  uint16_t Flags = Entry.Buttons == qbOkCancel ? mbOkCancel : Entry.Buttons == qbOk ? mbOk : mbYesNo;
  // The second button is the one Enter presses when the default is the negative answer.
  if (Entry.Default == anNo || Entry.Default == anCancel) Flags = uint16_t(Flags | mbDefaultNo);
  switch (MessageBox(nullptr, QuestionFormat(Question), Args, Flags)) {
    case cmdYes: return anYes;
    case cmdOk: return anOk;
    case cmdNo: return anNo;
    // Any other way of closing the box, such as Esc, counts as cancel.
    default: return anCancel;
  }
}

int32_t TScreenReports::Choose(TQuestion Question, const TFormatArgs* Args, uint32_t Mask, int32_t Preset) {
  const TQuestionEntry& Entry = QuestionEntry(Question);
  uint32_t Choice = uint32_t(Preset);
  if (ChoiceMessageBox(nullptr, QuestionFormat(Question), Args, Msg(Entry.Extra), Mask, &Choice) != cmdOk) return -1;
  // The range test comes first because shifting a 32-bit mask by 32 or more is undefined. With
  // Mask 5, choices 0 and 2 are accepted and 1 gives -1.
  return Choice < 32 && (Mask >> Choice & 1) != 0 ? int32_t(Choice) : -1;
}

bool TScreenReports::ChooseFile(TQuestion Question, char* Path) {
  static_assert(kQuestionPathSize == PathBufferSize);
  const TQuestionEntry& Entry = QuestionEntry(Question);
  const char* Filters = FixedTexts[fxPartTablesFilter];
  // A name to write to is confirmed with its prompt; one to read must exist.
  if (Entry.Extra != 0)
    return ChooseFileConfirmed(nullptr, Msg(Entry.Message), Msg(Entry.Extra), Path, Filters,
                               fdSave | fdConfirmOverwrite);
  return FileDialog(nullptr, Path, Filters, Msg(Entry.Message), fdMustExist);
}

TEngineReports& ScreenReports() {
  // Built on the first call and kept until the program ends, so the reference stays valid for the
  // disks that hold it.
  static TScreenReports Reports;
  return Reports;
}
