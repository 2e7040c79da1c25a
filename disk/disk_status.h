// What the disk layer tells the user while it works: per-sector reports on the status line
// and the progress of device detection. Every such call of the disk layer goes through here,
// so that tests can record them (TDiskReports) instead of reading the screen.
#pragma once

#include "platform/text/format_args.h"

// Formats Format with Args (nullptr: none) and shows it on the status line.
void ShowDiskStatus(const char* Format, const TFormatArgs* Args);
// Shows the progress text at once; ShowDiskProgress(nullptr, nullptr) ends the progress.
void ShowDiskProgress(const char* Format, const TFormatArgs* Args);
// Between units of a long search: nonzero when the user asked to stop it (Esc, or a modal run
// that ended), as CheckUserBreak.
int CheckDiskBreak();

// A recorder for tests: while one is installed, the texts go to it instead of the screen.
class TDiskReports {
 public:
  virtual ~TDiskReports() = default;
  virtual void Status(const char* Text) = 0;
  virtual void Progress(const char* Text) = 0;  // nullptr: the progress ends
  // The answer of CheckDiskBreak; no break unless a test says so.
  virtual int Break() { return 0; }
};
// Installs Reports (nullptr: the screen again) and returns the one it replaces.
TDiskReports* SetDiskReports(TDiskReports* Reports);
