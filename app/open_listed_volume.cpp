// The volume of a partition chosen in the Partitions list, opened from its boot sector by its
// kind.
#include "app/main_window.h"
#include "app/open_device.h"
#include "partitions/partition_info.h"

void OpenListedVolume(TMainWindow& Main, uint8_t Kind, uint32_t BootSector, bool Copy) {
  if (Kind == ovNtfs) OpenNtfsVolumeAt(Main, BootSector, Copy);
  else if (Kind == ovFat || Kind == ovFat32) OpenFatVolumeAt(Main, BootSector, Copy);
}
