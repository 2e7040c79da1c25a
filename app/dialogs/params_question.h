// What the checks of a volume's parameters (FAT and NTFS alike) share: the question box where
// the user goes back to the dialog, goes on, or asks for the volume to be detected instead, and
// the checks of where the volume lies that come first for every kind.
#pragma once

#include <cstdint>

struct TDisk;
class TFormatArgs;

// What the checks ask of the user; the program's own answers come from the message boxes, a
// test gives scripted ones.
class TParamsQuestions {
 public:
  virtual ~TParamsQuestions() = default;
  // An error box with Message (Args may be nullptr).
  virtual void Report(int Message, const TFormatArgs* Args) = 0;
  // The question box with Message and the choices of ChoicesMessage (0: none): 1 automatic
  // detection chosen, 0 go on, -1 back to the dialog.
  virtual int32_t AskProblem(int Message, bool CanContinue, int ChoicesMessage, bool OfferDetection) = 0;
};

// Without detection offered and without Choices: an error box with Text, Yes and No with
// ContinueText appended when CanContinue (Yes gives 0), else OK alone (-1). Otherwise a choice
// box over Choices (nul-separated; DetectChoices when nullptr), its second item enabled only
// when CanContinue, the first preselected: Ok on the second gives 0, on the first 1 (detect),
// anything else -1.
int32_t AskParamsQuestion(const char* Text, bool CanContinue, const char* Choices, bool OfferDetection,
                          const char* ContinueText, const char* DetectChoices);

// How the checks of the volume's place ended: back to the dialog, no volume, or on to the
// checks of the kind.
enum TPlaceCheck { vpBack, vpNone, vpGo };

// The checks every volume's values begin with: Start must lie on the device (else no volume,
// OfferDetection cleared), Total sectors from Start fit it or the user keeps or cuts them, and
// the sector size must be one the device's sectors can be read in (else it becomes the
// device's).
TPlaceCheck CheckVolumePlace(TDisk& Disk, uint32_t Start, uint32_t& Total, uint16_t& BytesPerSector,
                             bool& OfferDetection, TParamsQuestions& Ui);
