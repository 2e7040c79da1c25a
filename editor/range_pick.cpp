/*
 * Forwards a range request to the installed picker and spreads its answer over a dialog's three
 * inputs.
 */
#include "editor/range_pick.h"

#include "ui/value_input.h"

TRangePicker RangePicker = nullptr;

bool PickSectorRange(TDisk& Disk, uint32_t& First, uint32_t& Last) {
  return RangePicker != nullptr && RangePicker(Disk, First, Last);
}

bool PickRangeIntoInputs(TDisk& Disk, TValueInput* const Inputs[3]) {
  uint32_t Values[3] = {};
  Inputs[0]->GetData(&Values[0]);
  Inputs[1]->GetData(&Values[1]);
  if (!PickSectorRange(Disk, Values[0], Values[1])) return false;
  // Both ends belong to the range, so sectors 63 to 100 count 38.
  Values[2] = Values[1] - Values[0] + 1;
  for (int32_t I = 0; I < 3; ++I) {
    Inputs[I]->SetData(&Values[I]);
    Inputs[I]->Redraw();
  }
  return true;
}
