// The question box of the checks of a volume's parameters (FAT and NTFS alike), where the user
// goes back to the dialog, goes on, or asks for the volume to be detected instead.
#pragma once

#include <cstdint>

// Without detection offered and without Choices: an error box with Text, Yes and No with
// ContinueText appended when CanContinue (Yes gives 0), else OK alone (-1). Otherwise a choice
// box over Choices (nul-separated; DetectChoices when nullptr), its second item enabled only
// when CanContinue, the first preselected: Ok on the second gives 0, on the first 1 (detect),
// anything else -1.
int32_t AskParamsQuestion(const char* Text, bool CanContinue, const char* Choices, bool OfferDetection,
                          const char* ContinueText, const char* DetectChoices);
