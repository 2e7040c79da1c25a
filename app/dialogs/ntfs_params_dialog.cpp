// The "Open NTFS volume" dialog and its question boxes: the program's answers to the checks.
#include "app/dialogs/ntfs_params.h"
#include "app/dialogs/params_question.h"
#include "disk/disk.h"
#include "fs/ntfs/ntfs_volume.h"
#include "platform/base_object.h"
#include "platform/text/format_args.h"
#include "platform/text/messages.h"
#include "ui/button.h"
#include "ui/dialog_build.h"
#include "ui/message_box.h"
#include "ui/value_input.h"
#include "ui/view_commands.h"

namespace {

constexpr int MsgTitle = 225;
constexpr int MsgOk = 226;
constexpr int MsgCancel = 227;
constexpr int MsgContinueAnyway = 269;
constexpr int MsgDetectChoices = 270;

// Each \r starts a new line, so the labels fall on rows 2 to 9 beside the inputs that Init places.
constexpr const char* FieldLabels =
    "Bytes per Sector:\rSectors per Cluster:\rBytes per MFT Record:\rBytes per Index Record:\r"
    "Total Sectors Number:\rMFT Cluster (or 0):\rMFTMirr Cluster (or 0):\rStart Sector:";
constexpr int32_t FieldCount = 8;

// The dialog edits the parameters' leading fields in place.
static_assert(offsetof(TNtfsBootParams, StartSector) + sizeof(uint32_t) == 28);

class TScreenNtfsParamsUi : public TNtfsParamsUi {
 public:
  // Created and disposed of by EditNtfsParams; the same dialog is run again for each pass of the
  // checks.
  TDialog* Dialog = nullptr;

  // Params itself is the data record, so values refused by the checks are still there on the next
  // pass.
  bool EditValues(TNtfsBootParams& Params) override { return RunDialog(Dialog, &Params) == cmdOk; }
  void Report(int Message, const TFormatArgs* Args) override { MessageBox(nullptr, Msg(Message), Args, mbError); }
  int32_t AskProblem(int Message, bool CanContinue, int ChoicesMessage, bool AutoDetect) override {
    return AskNtfsParamChoice(Msg(Message), CanContinue, ChoicesMessage != 0 ? Msg(ChoicesMessage) : nullptr,
                              AutoDetect);
  }
};

}  // namespace

bool TNtfsParamsDialog::Init() {
  if (!TDialog::Init(TCellRect{{0, 0}, {42, 13}}, Msg(MsgTitle))) return false;
  InsertStaticText(this, TCellRect{{3, 2}, {27, 10}}, FieldLabels);
  for (int32_t I = 0; I < FieldCount; I++) {
    // Two 16-bit fields and six 32-bit ones give 2 * 2 + 6 * 4 = 28 bytes. The inputs must be
    // inserted in the order of the structure's fields, or values would land in the wrong ones.
    const bool Word = I < 2;
    InsertValueInput(this, TCellRect{{27, 2 + I}, {38, 3 + I}}, Word ? 2 : 4, 0, Word ? "%hu" : "%lu");
  }
  InsertButton(this, TCellRect{{8, 11}, {19, 13}}, Msg(MsgCancel), uint16_t(cmdCancel), false);
  InsertButton(this, TCellRect{{23, 11}, {34, 13}}, Msg(MsgOk), uint16_t(cmdOk), true);
  FocusNext(false);
  return true;
}

int32_t AskNtfsParamChoice(const char* Text, bool CanContinue, const char* Choices, bool AutoDetect) {
  return AskParamsQuestion(Text, CanContinue, Choices, AutoDetect, Msg(MsgContinueAnyway), Msg(MsgDetectChoices));
}

TNtfsFs* EditNtfsParams(TDisk& Disk, const TNtfsBootParams& Params, bool& AutoDetect) {
  TScreenNtfsParamsUi Ui;
  Ui.Dialog = NewObject<TNtfsParamsDialog>();
  if (Ui.Dialog == nullptr) {
    // Cleared because nullptr with AutoDetect set would ask the caller to scan for the volume.
    AutoDetect = false;
    return nullptr;
  }
  TNtfsFs* Fs = ConfirmNtfsParams(Disk, Params, AutoDetect, Ui);
  // The dialog has to outlive the checks, which may run it several times, and is disposed of
  // whether or not a volume opened.
  DisposeView(Ui.Dialog);
  return Fs;
}
