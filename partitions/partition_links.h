// What the partition engine asks of the parts that build on it: the saved tables of a
// configuration file, the DOS drive letters of volumes and the lost-volume scan states. Until
// those parts are in place the answer to every question is "none"; they install their own
// TPartitionLinks (tests install stand-ins).
#pragma once

#include <cstdint>

#include "partitions/partition_info.h"

// Drive-table states of DosDriveTableState.
constexpr int32_t dtNotBuilt = 0;
constexpr int32_t dtHasEntries = 1;
constexpr int32_t dtUnavailable = 2;

class TPartitionLinks {
 public:
  virtual ~TPartitionLinks() = default;
  // The 64 entry bytes of the saved table of Sector (four entries, no signature); false when
  // the configuration holds no record for it.
  virtual bool ReadSavedTable(const TPartitionInfo& Info, uint32_t Sector, uint8_t* Entries);
  // Whether the DOS drive table was built and holds entries.
  virtual int32_t DosDriveTableState() { return dtUnavailable; }
  // The DOS drive letter of the volume of Item whose first 512 bytes are Boot; 0 none.
  virtual char DetectDriveLetter(TDisk&, const uint8_t* /*Boot*/, const TPartitionItem&) { return 0; }
  // Frees the scan states (their blocks included) and clears the pointers.
  virtual void FreeScanStates(TPartitionInfo& Info);
};

// The links in use.
TPartitionLinks& PartitionLinks();
// Installs Links (nullptr: the "none" answers again) and returns the one it replaces.
TPartitionLinks* SetPartitionLinks(TPartitionLinks* Links);
