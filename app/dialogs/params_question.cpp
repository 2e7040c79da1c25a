/*
 * Asks about and corrects where a volume lies and how large its sectors are. CheckVolumePlace
 * takes start, length and sector size in that order, changes the caller's Total and BytesPerSector
 * in place, and reaches the user through Ui alone. AskParamsQuestion turns message box results
 * into answers of -1, 0 or 1.
 */
#include "app/dialogs/params_question.h"

#include <cstring>

#include "disk/disk.h"
#include "platform/text/format_args.h"
#include "ui/message_box.h"
#include "ui/view_commands.h"

namespace {

constexpr int MsgNotFit = 238;
constexpr int MsgNotFitChoices = 239;
constexpr int MsgBadBps = 240;
constexpr int MsgStartOutside = 247;

}  // namespace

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

TPlaceCheck CheckVolumePlace(TDisk& Disk, uint32_t Start, uint32_t& Total, uint16_t& BytesPerSector,
                             bool& OfferDetection, TParamsQuestions& Ui) {
  const uint32_t D = Disk.Geometry.BytesPerSector;
  const uint32_t T = Disk.Geometry.TotalSectors;
  if (Start >= T) {
    TFormatArgs Args;
    Args.AddLong(T - 1);
    Ui.Report(MsgStartOutside, &Args);
    OfferDetection = false;
    return vpNone;
  }
  // Start is below T here, so T - Start cannot wrap. With T 1000, Start 900 and Total 200, answer
  // 0 cuts Total to 100, while 1 goes on with 200.
  if (T - Start < Total) {
    const int32_t Answer = Ui.AskProblem(MsgNotFit, true, MsgNotFitChoices, OfferDetection);
    if (Answer < 0) return vpBack;
    if (Answer == 0) Total = T - Start;
  }
  const uint32_t B = BytesPerSector;
  // A B of zero is caught before it can divide. On 512-byte sectors 1024 passes, but 520 becomes
  // 512.
  if (B == 0 || (B != D && B % D != 0 && D % B != 0)) {
    Ui.Report(MsgBadBps, nullptr);
    BytesPerSector = uint16_t(D);
  }
  return vpGo;
}
