#include "app/dialogs/params_question.h"

#include <cstring>

#include "ui/message_box.h"
#include "ui/view_commands.h"

int32_t AskParamsQuestion(const char* Text, bool CanContinue, const char* Choices, bool OfferDetection,
                          const char* ContinueText, const char* DetectChoices) {
  char Buffer[MessageTextMax + 1];
  PrepareMessageText(Buffer, Text, nullptr);
  if (!OfferDetection && Choices == nullptr) {
    if (CanContinue) std::strncat(Buffer, ContinueText, MessageTextMax - std::strlen(Buffer));
    const uint16_t Flags = mbError | (CanContinue ? mbYesNo : mbOk);
    return MessageBox(nullptr, Buffer, nullptr, Flags) == cmdYes && CanContinue ? 0 : -1;
  }
  uint32_t Choice = 0;
  if (ChoiceMessageBox(nullptr, Buffer, nullptr, Choices != nullptr ? Choices : DetectChoices, CanContinue ? 3 : 1,
                       &Choice) != cmdOk)
    return -1;
  return Choice == 1 ? 0 : 1;
}
