#include "ui/progress.h"

#include <cstring>

#include "platform/input/events.h"
#include "platform/input/keys.h"
#include "platform/screen/screen.h"
#include "platform/text/format.h"
#include "platform/text/messages.h"
#include "ui/desktop.h"
#include "ui/dialog.h"
#include "ui/dialog_build.h"
#include "ui/static_text.h"
#include "ui/status_line.h"

char ProgressText[ProgressTextMax + 1] = {};
bool ProgressActive = false;
bool ProgressWindowOpen = false;
uint32_t ProgressStamp = 0;
TDialog* ProgressDialog = nullptr;
TStaticText* ProgressTextView = nullptr;

namespace {

constexpr int32_t PleaseWaitMessage = 32;

// The time has come: ProgressTicks since the stamp, or the counter went back.
bool ProgressDue(uint32_t Now) { return Now < ProgressStamp || Now - ProgressStamp >= ProgressTicks; }

void OpenProgressWindow() {
  ProgressWindowOpen = true;
  TDialog* Dialog = NewObject<TDialog>(TCellRect{{0, 0}, {ScreenWidth - 2, 5}}, Msg(PleaseWaitMessage));
  if (Dialog == nullptr) return;
  // The dialog's area less a cell on each side, one row lower.
  ProgressTextView = InsertStaticText(Dialog, TCellRect{{1, 2}, {ScreenWidth - 3, 4}}, ProgressText);
  if (Desktop.Insert(Dialog) == nullptr) {
    delete Dialog;
    ProgressTextView = nullptr;
    return;
  }
  ProgressDialog = Dialog;
}

// The owner paints under a static text: a repaint of the text alone would leave the lines
// of a longer text behind a shorter one.
void RepaintProgressText() {
  if (ProgressTextView != nullptr) TDialog::SetStaticText(ProgressTextView, ProgressText);
}

void CloseProgressWindow() {
  ExpireStatusMessage();
  ProgressTextView = nullptr;
  if (ProgressDialog != nullptr) DisposeView(ProgressDialog);
  ProgressDialog = nullptr;
  ProgressWindowOpen = false;
}

}  // namespace

void ShowProgress(const char* Format, const TFormatArgs* Args) {
  ExpireStatusMessage();
  if (Format == nullptr) {
    if (!ProgressActive) return;
    ProgressActive = false;
    if (ProgressWindowOpen) CloseProgressWindow();
    return;
  }
  if (Args != nullptr) {
    FormatText(ProgressText, Format, *Args, ProgressTextMax);
  } else if (Format != ProgressText) {
    const size_t Length = strnlen(Format, ProgressTextMax);
    std::memmove(ProgressText, Format, Length);
    ProgressText[Length] = 0;
  }
  const uint32_t Now = GetBiosTicks();
  if (!ProgressActive) {
    ProgressActive = true;
    ProgressStamp = Now;
    return;
  }
  if (!ProgressDue(Now)) return;
  ProgressStamp = Now;
  if (!ProgressWindowOpen) OpenProgressWindow();
  RepaintProgressText();
}

void ShowProgressNow(const char* Format, const TFormatArgs* Args) {
  ShowProgress(Format, Args);
  if (!ProgressActive) return;
  if (!ProgressWindowOpen) OpenProgressWindow();
  RepaintProgressText();
}

void RefreshProgress(bool OpenNow) {
  ExpireStatusMessage();
  if (!ProgressActive) return;
  const uint32_t Now = GetBiosTicks();
  if (!(OpenNow && !ProgressWindowOpen) && !ProgressDue(Now)) return;
  ProgressStamp = Now;
  if (ProgressWindowOpen) {
    RepaintProgressText();
  } else if (OpenNow) {
    OpenProgressWindow();
    RepaintProgressText();
  }
}

int CheckUserBreak() {
  // The timer event comes whatever the mask: it waits aside meanwhile, so that a command
  // armed for later is not lost either.
  const TEventRecord Timer = TimerEvent;
  TimerEvent.Kind = 0;
  int Result = 0;
  for (int32_t I = 0; I < UserBreakEvents; ++I) {
    TEventRecord Event{};
    if (!FetchEvent(Event, UserBreakMask, false)) break;
    if (Event.Kind == ekEndModal) {
      Result = -1;
    } else if (Event.Kind == ekKeyDown && Event.KeyCode() == kcEsc) {
      Result = 1;
    } else {
      continue;
    }
    ShowProgress(nullptr, nullptr);
    break;
  }
  if (TimerEvent.Kind == 0) TimerEvent = Timer;
  return Result;
}
