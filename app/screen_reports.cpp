#include "app/screen_reports.h"

#include "platform/text/messages.h"
#include "ui/message_box.h"
#include "ui/progress.h"
#include "ui/status_line.h"
#include "ui/view_commands.h"

void TScreenReports::Status(const char* Format, const TFormatArgs* Args) {
  if (Args != nullptr) ShowStatusMessageFmt(Format, *Args);
  else ShowStatusMessage(Format);
}

void TScreenReports::Progress(const char* Format, const TFormatArgs* Args) {
  if (Format != nullptr) ShowProgressNow(Format, Args);
  else ShowProgress(nullptr, nullptr);
}

int TScreenReports::Break() { return CheckUserBreak(); }

TAnswer TScreenReports::Ask(TQuestion Question, const TFormatArgs* Args) {
  const TQuestionEntry& Entry = QuestionEntry(Question);
  uint16_t Flags = Entry.Buttons == qbOkCancel ? mbOkCancel : mbYesNo;
  // The second button is the one Enter presses when the default is the negative answer.
  if (Entry.Default == anNo || Entry.Default == anCancel) Flags = uint16_t(Flags | mbDefaultNo);
  switch (MessageBox(nullptr, Msg(Entry.Message), Args, Flags)) {
    case cmdYes: return anYes;
    case cmdOk: return anOk;
    case cmdNo: return anNo;
    default: return anCancel;
  }
}

TEngineReports& ScreenReports() {
  static TScreenReports Reports;
  return Reports;
}
