// The question for where recovered files go: a folder path and whether to keep to short
// names, and the folder to go on in when a destination is full.
#pragma once

#include <cstdint>

class TDialog;

constexpr uint32_t cmdBrowse = 0x5018;
constexpr int32_t RecoveryDestMax = 259;

// The destination dialog with the short-names check box when WithCheckBox; its record is
// {the path buffer's address, the check box (4 bytes)}. nullptr when it cannot be made.
TDialog* BuildRecoveryDestDialog(const char* Title, const char* Prompt, bool WithCheckBox);

// Runs Dialog (disposed afterwards) on Path, edited in place, and ShortNames; true on OK.
bool RunRecoveryDestDialog(TDialog* Dialog, char* Path, bool& ShortNames);
// The destination of a recovery, with the short-names choice.
bool AskRecoveryDest(const char* Title, const char* Prompt, char* Path, bool& ShortNames);
// The dialog without the check box on Path (RecoveryDestMax + 1 bytes); true on OK.
bool AskDestFolder(const char* Title, const char* Prompt, char* Path);
