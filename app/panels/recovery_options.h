// What a recovery walks and how it picks its items: the options the user sets before a
// recovery, and the dialog that edits them.
#pragma once

#include <cstdint>

#include "fs/walk_options.h"

class TDialog;

// Items of the dialog's five check boxes: process folders, then the four filters.
constexpr int32_t RecoveryChoiceCount = 5;
constexpr uint32_t RecoveryChoiceFolders = 0x01;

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
