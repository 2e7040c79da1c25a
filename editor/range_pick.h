// A partition's sector range for the editor's range dialogs ("&Partition..."). The partition
// list and its dialog belong to the main window, above the editor, which installs the picker.
#pragma once

#include <cstdint>

struct TDisk;
class TValueInput;

// The command of the range dialogs' "&Partition..." button.
constexpr uint32_t cmdChooseRange = 0x5008;

// Picks a partition of Disk into First..Last (the one spanning them preselected); false when
// none was chosen, the values then stay.
using TRangePicker = bool (*)(TDisk& Disk, uint32_t& First, uint32_t& Last);
extern TRangePicker RangePicker;

// The installed picker's answer; false without one.
bool PickSectorRange(TDisk& Disk, uint32_t& First, uint32_t& Last);
// "&Partition..." of a dialog with first, last and count inputs: the picked range into all
// three; false (inputs unchanged) when none was picked.
bool PickRangeIntoInputs(TDisk& Disk, TValueInput* const Inputs[3]);
