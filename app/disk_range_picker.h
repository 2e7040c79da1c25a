// The editor's "&Partition..." buttons answered from the partition list: the open disk's own
// record, or for another disk (a copy target) a record made for the one pick.
#pragma once

// Installs the picker the editor's range dialogs call.
void InstallDiskRangePicker();
