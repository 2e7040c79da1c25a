// The engines' reports answered on the screen: status texts on the bottom row, the progress
// window, Esc through CheckUserBreak, and every question as a message box with the buttons and
// default of its row in the question table.
#pragma once

#include "disk/engine_reports.h"

class TScreenReports : public TEngineReports {
 public:
  void Status(const char* Format, const TFormatArgs* Args) override;
  void Progress(const char* Format, const TFormatArgs* Args) override;
  int Break() override;
  TAnswer Ask(TQuestion Question, const TFormatArgs* Args) override;
  int32_t Choose(TQuestion Question, const TFormatArgs* Args, uint32_t Mask, int32_t Preset) override;
  bool ChooseFile(TQuestion Question, char* Path) override;
};

// The one object every disk the program opens reports to.
TEngineReports& ScreenReports();
