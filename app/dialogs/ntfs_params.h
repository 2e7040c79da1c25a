// Confirming an NTFS volume's parameters before it is opened: the "Open NTFS volume" dialog over
// a TNtfsBootParams, the checks that repair or refuse its values, and the test of the MFT's
// place by its record 0 (the mirror's when the MFT's is bad).
#pragma once

#include <cstdint>

#include "app/dialogs/params_question.h"
#include "fs/ntfs/ntfs_fs.h"
#include "ui/dialog.h"

struct TDisk;

// The dialog's data record is the parameters' first eight fields (28 bytes): two 16-bit values
// and six 32-bit ones, in the inputs' order.
class TNtfsParamsDialog : public TDialog {
 public:
  bool Init();
};

// What the checks ask of the user; the program's own answers come from the dialogs, a test
// gives scripted ones.
// Report and AskProblem (AskNtfsParamChoice) as TParamsQuestions gives them.
class TNtfsParamsUi : public TParamsQuestions {
 public:
  // The "Open NTFS volume" dialog over Params; false unless the user chose Ok.
  virtual bool EditValues(TNtfsBootParams& Params) = 0;
};

// The checks of the edited values, dialog pass after dialog pass, from Given's values in
// Params. True with Params ready to open; false for no volume: AutoDetect is cleared on Cancel
// and for a start outside the device, and left set when the user chose automatic detection.
// With AutoDetect clear and the values unchanged nothing is read.
bool CheckNtfsParams(TDisk& Disk, const TNtfsBootParams& Given, TNtfsBootParams& Params, bool& AutoDetect,
                     TNtfsParamsUi& Ui);
// The checks and the volume: the new file system, or nullptr (see CheckNtfsParams; a volume
// that does not open leaves AutoDetect as it was).
TNtfsFs* ConfirmNtfsParams(TDisk& Disk, const TNtfsBootParams& Given, bool& AutoDetect, TNtfsParamsUi& Ui);

// The dialog, the checks and the volume (see ConfirmNtfsParams); Params is not changed. A
// nullptr result with AutoDetect still set asks the caller to scan the volume's range for it.
TNtfsFs* EditNtfsParams(TDisk& Disk, const TNtfsBootParams& Params, bool& AutoDetect);

// The question box of the checks: 1 automatic detection chosen, 0 go on, -1 back to the
// dialog. Choices are nul-separated items ending in an empty one; nullptr: the detection's.
int32_t AskNtfsParamChoice(const char* Text, bool CanContinue, const char* Choices, bool AutoDetect);
