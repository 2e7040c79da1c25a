// The DOS drive table: the DOS drives C: to Z: that DOS reads with absolute sector calls, each
// with its sector 0, so that the partition list can show the letter DOS gave a partition. It
// is built once, on first use, for the whole program; a table that found no drive is not
// built again.
#pragma once

#include <cstdint>

#include "disk/disk_config.h"
#include "disk/disk_settings.h"
#include "partitions/partition_links.h"

constexpr int32_t kMaxDosDrives = 24;  // C: to Z:

// 0 while not built, -1 when building found nothing, else the number of drives.
int32_t DosDriveTableCount();
// Builds the table when it was not built: every drive GetDriveMap reports, but those of
// Exclude's DOS set, that DescribeDevice gives an absolute-sector method.
void BuildDosDriveTable(const TExcludeSets& Exclude, const TDiskSettings& Settings);
// The letter of the first drive whose sector 0 shows Boot (512 bytes): the same OEM name and
// parameter block (bytes 3-39) and the same bytes 67-89; 0 when none, or when no drive could
// be read (the table is built first when it was not).
char DetectDosDriveLetter(const uint8_t* Boot, const TExcludeSets& Exclude, const TDiskSettings& Settings);
// Whether two boot sectors are those of one volume, by the bytes DetectDosDriveLetter compares.
bool SameVolumeBoot(const uint8_t* A, const uint8_t* B);
// Frees the table; it is built again on the next use.
void ResetDosDriveTable();

// The partition engine's drive-letter questions answered from the DOS drive table, built with
// the drives the program excludes and its disk settings.
class TDosDriveLinks : public TPartitionLinks {
 public:
  TExcludeSets Exclude{};
  TDiskSettings Settings{};

  int32_t DosDriveTableState() override;
  char DetectDriveLetter(TDisk& Disk, const uint8_t* Boot, const TPartitionItem& Item) override;
};
