// The status scene: status messages on the bottom row beside a stand-in for the free-memory
// indicator, and jobs that show their progress and can be broken off with Esc. A job lasts a
// given number of BIOS ticks; in a headless run the script's "tick" steps make them pass.
#include <string>

#include "platform/input/events.h"
#include "platform/input/keys.h"
#include "platform/text/format_args.h"
#include "platform/text/messages.h"
#include "tests/ui_demo/demo_scenes.h"
#include "tests/ui_demo/demo_views.h"
#include "ui/progress.h"
#include "ui/small_dialogs.h"
#include "ui/status_line.h"

namespace {

TCellRect Rect(int32_t AX, int32_t AY, int32_t BX, int32_t BY) { return {{AX, AY}, {BX, BY}}; }

// The program's idle work lets a message go when its time is up.
void ExpireOnIdle() { ExpireStatusMessage(); }

// Copies "sectors" for Ticks ticks, 100 a tick; with ReportAt >= 0 the sector reached at that
// tick is reported unreadable.
void RunJob(uint32_t Ticks, int32_t ReportAt) {
  const uint32_t Start = GetBiosTicks();
  bool Reported = false;
  for (;;) {
    const uint32_t Done = GetBiosTicks() - Start;
    if (Done >= Ticks) break;
    TFormatArgs Args;
    Args.AddLong(Done * 100);
    Args.AddLong(Ticks * 100);
    ShowProgress("\003Copying sector %lu of %lu\r\003to DISK.IMG", &Args);
    if (!Reported && ReportAt >= 0 && Done >= uint32_t(ReportAt)) {
      TFormatArgs Sector;
      Sector.AddLong(Done * 100);
      ShowStatusMessageFmt("Sector %lu unreadable", Sector);
      Reported = true;
    }
    const int Break = ConfirmBreak(nullptr);
    if (Break != 0) {
      ShowProgress(nullptr, nullptr);
      TFormatArgs Sector;
      Sector.AddLong(Done * 100);
      ShowStatusMessageFmt(Break > 0 ? "Copy broken off at sector %lu" : "Copy ended from outside at %lu", Sector);
      return;
    }
  }
  ShowProgress(nullptr, nullptr);
  ShowStatusMessage("Copy done");
}

bool StatusKeys(TDemoWindow&, TKeyCode Key) {
  switch (Key) {
    case kcF2:
      ShowStatusMessage(
          "Sector 1234567 of drive 80h could not be read after three tries: the message goes on beyond "
          "the columns of the indicator");
      return true;
    case kcF3: ShowStatusMessage("Sector 5 unreadable"); return true;
    case kcF5: RunJob(1, -1); return true;
    case kcF7: RunJob(40, -1); return true;
    case kcF8: RunJob(40, 0); return true;
    default: return false;
  }
}

}  // namespace

bool BuildStatusScene(TView& Main) {
  Messages = MessagesEnglish;
  IdleHook = ExpireOnIdle;
  // The free-memory indicator's place: the last 10 columns of the bottom row.
  ShowStatus(std::string(69, ' ') + "\xB3" + "612K free");
  TDemoWindow* Window = NewObject<TDemoWindow>(Rect(4, 2, 64, 10), "Status and progress");
  if (Window == nullptr) return false;
  Window->Lines = {"F2 a long status message", "F3 a short one (again: it stays longer)",
                   "F5 a job of 1 tick: no window", "F7 a job of 40 ticks, Esc asks to break",
                   "F8 the same, reporting a sector at once"};
  Window->Keys = StatusKeys;
  return InsertInto(Main, Window) != nullptr;
}
