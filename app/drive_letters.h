// The DOS drive letters of the volumes the partition engine lists: each DOS drive's boot sector
// is read once, and a volume gets the letter of the drive that shows the same boot sector.
#pragma once

#include <cstdint>

#include "partitions/partition_links.h"

class TDriveLetterLinks : public TPartitionLinks {
 public:
  int32_t DosDriveTableState() override;
  char DetectDriveLetter(TDisk& Disk, const uint8_t* Boot, const TPartitionItem& Item) override;

  // Forgets the table, so that the next question builds it again (tests).
  void Reset();

 private:
  struct TEntry {
    char Letter;
    uint8_t Boot[512];
  };
  void BuildDosDriveTable();

  TEntry* Entries = nullptr;  // Count of them, a sized block
  int32_t Count = 0;          // -1: no DOS drive could be read, and none is tried again
};

// The links the program installs for the partition engine.
TDriveLetterLinks& DriveLetterLinks();
