// What a recovery walks and how it picks its items: the options the user sets before a
// recovery, and the dialog that edits them.
#pragma once

#include <cstdint>

struct TVolumeIterator;
class TDialog;

// Option bits: the folder iterators' filters.
constexpr int32_t roInUse = 0x02;    // items in use
constexpr int32_t roSystem = 0x04;   // system records (NTFS)
constexpr int32_t roDeleted = 0x08;  // deleted items
constexpr int32_t roFound = 0x10;    // items found outside the folders (or the MFT)
constexpr int32_t roFilterBits = roInUse | roSystem | roDeleted | roFound;

constexpr int32_t FileMaskMax = 259;
// Items of the dialog's five check boxes: process folders, then the four filters.
constexpr int32_t RecoveryChoiceCount = 5;
constexpr uint32_t RecoveryChoiceFolders = 0x01;

struct TRecoveryOptions {
  char FileMask[FileMaskMax + 1];
  const char* MaskFilter;  // FileMask while filtering by mask, else nullptr
  bool ProcessFolders;
  int32_t OptionBits;                // ro bits
  bool MaskAvailable;                // the volume can filter by mask
  uint32_t EnabledItems;             // bit i: item i of the five check boxes can be changed
  TVolumeIterator* CurrentIterator;  // kept by the recovery under way, not owned
};

// The options recovery uses.
extern TRecoveryOptions RecoveryOptions;

// The dialog's data record: the controls' shares end to end (mask box, the mask text's
// address, the check bits), then the options the dialog was built for.
constexpr int32_t RecoveryRecordMaskBox = 0;
constexpr int32_t RecoveryRecordMaskText = 4;
constexpr int32_t RecoveryRecordChecks = RecoveryRecordMaskText + int32_t(sizeof(char*));
constexpr int32_t RecoveryRecordOptions = RecoveryRecordChecks + 4;
constexpr int32_t RecoveryRecordSize = RecoveryRecordOptions + int32_t(sizeof(void*));

void LoadRecoveryRecord(TRecoveryOptions& Options, uint8_t* Record);
// What an accepted dialog gives back: the mask filter, the folders flag and the filter bits.
void StoreRecoveryRecord(const uint8_t* Record, TRecoveryOptions& Options);

// The dialog under Title, not run; nullptr when it cannot be made.
TDialog* BuildRecoveryOptionsDialog(const char* Title);
// Edits Options; true when the user accepted them.
bool AskRecoveryOptions(const char* Title, TRecoveryOptions& Options);
