/*
 * Sends status texts, progress texts and break checks to the installed recorder, or to the user
 * interface when there is none. Formats are expanded here only for the recorder.
 */
#include "disk/disk_status.h"

#include "platform/text/format.h"
#include "ui/progress.h"
#include "ui/status_line.h"

namespace {

TDiskReports* Recorder = nullptr;

}  // namespace

// The returned pointer lets a caller put the earlier recorder back.
TDiskReports* SetDiskReports(TDiskReports* Reports) {
  TDiskReports* Previous = Recorder;
  Recorder = Reports;
  return Previous;
}

void ShowDiskStatus(const char* Format, const TFormatArgs* Args) {
  if (Recorder == nullptr) {
    if (Args != nullptr) ShowStatusMessageFmt(Format, *Args);
    else ShowStatusMessage(Format);
    return;
  }
  // The text is gone when this call returns, so a recorder must copy what it keeps.
  char Text[StatusMessageMax + 1];
  if (Args != nullptr) FormatText(Text, Format, *Args, StatusMessageMax);
  else FormatText(Text, Format, nullptr, StatusMessageMax);
  Recorder->Status(Text);
}

void ShowDiskProgress(const char* Format, const TFormatArgs* Args) {
  if (Recorder == nullptr) {
    if (Format != nullptr) ShowProgressNow(Format, Args);
    else ShowProgress(nullptr, nullptr);
    return;
  }
  // Tested before formatting, since a null Format carries no text.
  if (Format == nullptr) {
    Recorder->Progress(nullptr);
    return;
  }
  static char Text[ProgressTextMax + 1];
  if (Args != nullptr) FormatText(Text, Format, *Args, ProgressTextMax);
  else FormatText(Text, Format, nullptr, ProgressTextMax);
  Recorder->Progress(Text);
}

int CheckDiskBreak() { return Recorder != nullptr ? Recorder->Break() : CheckUserBreak(); }
