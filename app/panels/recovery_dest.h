// The question for where recovered files go: a folder path and whether to keep to short
// names. The dialog itself belongs to the recovery; app/panels/recovery_dest_none.cpp stands
// for it in a build without one, where the question is never answered.
#pragma once

class TDialog;

// The destination dialog with the short-names check box when WithCheckBox; its record is
// {the path buffer's address, the check box (4 bytes)}. nullptr when it cannot be made.
TDialog* BuildRecoveryDestDialog(const char* Title, const char* Prompt, bool WithCheckBox);

// Runs Dialog (disposed afterwards) on Path, edited in place, and ShortNames; true on OK.
bool RunRecoveryDestDialog(TDialog* Dialog, char* Path, bool& ShortNames);
// The destination of a recovery, with the short-names choice.
bool AskRecoveryDest(const char* Title, const char* Prompt, char* Path, bool& ShortNames);
