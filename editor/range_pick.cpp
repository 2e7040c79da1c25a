#include "editor/range_pick.h"

TRangePicker RangePicker = nullptr;

bool PickSectorRange(TDisk& Disk, uint32_t& First, uint32_t& Last) {
  return RangePicker != nullptr && RangePicker(Disk, First, Last);
}
