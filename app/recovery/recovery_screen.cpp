/*
 * Answers the recovery's questions with dialogs, message boxes and the progress window. The two
 * entry functions put a prompts object on the stack and pass it to the recovery, which calls back
 * through the TRecoveryPrompts interface. The object has no fields: answers travel back through
 * return values and the arguments edited in place.
 */
#include "app/recovery/recovery_screen.h"

#include "app/panels/recovery_dest.h"
#include "app/panels/recovery_options.h"
#include "app/recovery/recovery.h"
#include "app/recovery/recovery_prompts.h"
#include "ui/message_box.h"
#include "ui/progress.h"
#include "ui/small_dialogs.h"

namespace {

class TScreenRecoveryPrompts : public TRecoveryPrompts {
 public:
  bool AskOptions(const char* Title, TRecoveryOptions& Options) override { return AskRecoveryOptions(Title, Options); }
  bool AskDestination(const char* Title, const char* Prompt, char* Path, bool& ShortNames) override {
    return AskRecoveryDest(Title, Prompt, Path, ShortNames);
  }
  bool AskFolder(const char* Title, const char* Prompt, char* Path) override {
    return AskDestFolder(Title, Prompt, Path);
  }
  bool AskName(const char* Title, const char* Prompt, char* Path) override {
    // The dialog is given the address and size of a pointer to the text, not the text itself, so
    // the pointer needs a variable of its own.
    char* Shared = Path;
    return InputValueDialog(Title, Prompt, "%S", RecoveryDestMax, uint8_t(sizeof(char*)), &Shared);
  }
  uint32_t Message(const char* Format, const TFormatArgs* Args, uint16_t Flags) override {
    // A box over the progress window would be covered at its next repaint.
    ShowProgress(nullptr, nullptr);
    return MessageBox(nullptr, Format, Args, Flags);
  }
  // Any result of ConfirmBreak other than 1 means going on.
  int32_t CheckBreak() override { return ConfirmBreak(nullptr) == 1 ? 1 : 0; }
  void Progress(const char* Format, const TFormatArgs* Args) override { ShowProgress(Format, Args); }
  void Summary(const char* Text) override { MessageBox(nullptr, Text, nullptr, mbOk); }
};

}  // namespace

void RecoverSelectionOnScreen(TVolumeCommands& Commands) {
  TScreenRecoveryPrompts Prompts;
  RecoverSelection(Commands, Prompts);
}

void RecoverObjectOnScreen(TVolumeCommands& Commands, TObjectRef& Ref) {
  // May live on the stack because RecoverObject deletes the context set up with it before
  // returning.
  TScreenRecoveryPrompts Prompts;
  RecoverObject(Commands, Ref, Prompts);
}
