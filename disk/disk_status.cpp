#include "disk/disk_status.h"

#include "platform/text/format.h"

namespace {

TDiskReports* Recorder = nullptr;

// The status line holds 131 characters, the progress window 2047.
constexpr int32_t kStatusChars = 131;
constexpr int32_t kProgressChars = 2047;

}  // namespace

TDiskReports* SetDiskReports(TDiskReports* Reports) {
  TDiskReports* Previous = Recorder;
  Recorder = Reports;
  return Previous;
}

void ShowDiskStatus(const char* Format, const TFormatArgs* Args) {
  char Text[kStatusChars + 1];
  if (Args != nullptr) FormatText(Text, Format, *Args, kStatusChars);
  else FormatText(Text, Format, nullptr, kStatusChars);
  if (Recorder != nullptr) Recorder->Status(Text);
}

void ShowDiskProgress(const char* Format, const TFormatArgs* Args) {
  if (Format == nullptr) {
    if (Recorder != nullptr) Recorder->Progress(nullptr);
    return;
  }
  static char Text[kProgressChars + 1];
  if (Args != nullptr) FormatText(Text, Format, *Args, kProgressChars);
  else FormatText(Text, Format, nullptr, kProgressChars);
  if (Recorder != nullptr) Recorder->Progress(Text);
}
