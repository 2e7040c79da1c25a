// The options a recovery walks a volume with: which items its folder walks return (the walks'
// filter flags), the mask the files must match, and what the dialog that edits them may offer.
// One record serves the dialog, the recovery and the volumes' restarted walks.
#pragma once

#include <cstdint>

struct TVolumeIterator;

// Option bits: the folder walks' filter flags.
constexpr int32_t roInUse = 0x02;    // items in use
constexpr int32_t roSystem = 0x04;   // system records (NTFS)
constexpr int32_t roDeleted = 0x08;  // deleted items
constexpr int32_t roFound = 0x10;    // items found outside the folders (or the MFT)
constexpr int32_t roFilterBits = roInUse | roSystem | roDeleted | roFound;

constexpr int32_t FileMaskMax = 259;

struct TRecoveryOptions {
  char FileMask[FileMaskMax + 1];
  const char* MaskFilter;  // FileMask while filtering by mask, else nullptr
  bool ProcessFolders;
  int32_t OptionBits;                // ro bits
  bool MaskAvailable;                // the volume can filter by mask
  uint32_t EnabledItems;             // bit i: item i of the five check boxes can be changed
  TVolumeIterator* CurrentIterator;  // kept by the recovery under way, not owned
};
