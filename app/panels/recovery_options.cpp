/*
 * Edits a set of recovery options through a dialog that works on a flat byte record.
 * LoadRecoveryRecord packs the options, the dialog runs on the record, and StoreRecoveryRecord
 * unpacks the flags only after OK. The mask text travels as the address of Options.FileMask, so it
 * needs no copying back. The record ends with a pointer to the options themselves, from which the
 * dialog learns which controls to disable.
 */
#include "app/panels/recovery_options.h"

#include <cstring>

#include "platform/text/messages.h"
#include "ui/button.h"
#include "ui/choice_group.h"
#include "ui/dialog.h"
#include "ui/dialog_build.h"
#include "ui/message_box.h"
#include "ui/value_input.h"
#include "ui/view_commands.h"

// Live items of every name, folders off, each choice open to change.
TRecoveryOptions RecoveryOptions = {"*.*;", nullptr, false, roInUse, true, 0x1F, nullptr};

namespace {

constexpr int MsgMaskOnly = 282;
constexpr int MsgChoices = 283;
constexpr int MsgNext = 284;
constexpr int MsgCancel = 227;

// Fields are copied as bytes because the record is packed: with 8-byte pointers the mask address
// sits at offset 4, where a direct pointer access would be misaligned.
template <typename T>
void Put(uint8_t* Record, int32_t At, T Value) {
  std::memcpy(Record + At, &Value, sizeof Value);
}

template <typename T>
T Take(const uint8_t* Record, int32_t At) {
  T Value;
  std::memcpy(&Value, Record + At, sizeof Value);
  return Value;
}

class TRecoveryOptionsDialog : public TDialog {
 public:
  TChoiceGroup* MaskGroup = nullptr;
  TValueInput* MaskInput = nullptr;
  TChoiceGroup* Choices = nullptr;

  bool Init(const char* DialogTitle) {
    if (!TDialog::Init(TCellRect{{0, 0}, {54, 12}}, DialogTitle)) return false;
    // The three data controls go in by record order: mask box, mask text, check bits.
    MaskGroup = InsertChoiceGroup(this, TCellRect{{3, 2}, {51, 3}}, true, Msg(MsgMaskOnly));
    MaskInput = InsertValueInput(this, TCellRect{{7, 3}, {51, 4}}, uint8_t(sizeof(char*)), FileMaskMax, "%S");
    // Five items fill rows 4 to 8, right above the buttons at row 9; a sixth would run into them.
    Choices = InsertChoiceGroup(this, TCellRect{{3, 4}, {51, 4 + RecoveryChoiceCount}}, true, Msg(MsgChoices));
    InsertButton(this, TCellRect{{27, 9}, {38, 11}}, Msg(MsgCancel), uint16_t(cmdCancel), false);
    InsertButton(this, TCellRect{{40, 9}, {51, 11}}, Msg(MsgNext), uint16_t(cmdOk), true);
    FocusNext(false);  // from the last button round to the mask box
    return true;
  }

  void SetDataRecord(void* Record) override {
    TDialog::SetDataRecord(Record);
    // Past this test the control pointers are used without checks of their own.
    if (Record == nullptr || ControlMissing) return;
    const auto* Bytes = static_cast<const uint8_t*>(Record);
    const auto* Edited = Take<const TRecoveryOptions*>(Bytes, RecoveryRecordOptions);
    if (Edited == nullptr) return;
    if (!Edited->MaskAvailable) MaskGroup->SetEnableMask(0);
    EnableControlQuiet(MaskInput, Edited->MaskFilter != nullptr);
    Choices->SetEnableMask(Edited->EnabledItems);
    // Disabling may have hit the focused control, so the focus moves on to one that can take it.
    if (Current != nullptr && !Current->CanBeSelected()) FocusNext(false);
  }

  void HandleEvent(TEventRecord& Event) override {
    // Judged before the base class runs, since that may clear the event, but acted on afterwards,
    // when the group's value is read.
    const bool MaskChanged = Event.Kind == ekCommand && Event.Message.Command == cmdChoiceChanged &&
                             Event.Message.Info == uintptr_t(MaskGroup);
    TDialog::HandleEvent(Event);
    if (MaskChanged) EnableControl(MaskInput, (MaskGroup->Value & 1) != 0);
  }
};

}  // namespace

void LoadRecoveryRecord(TRecoveryOptions& Options, uint8_t* Record) {
  // The filter is on when MaskFilter points at the options' own FileMask; the addresses are
  // compared, not the texts.
  Put<uint32_t>(Record, RecoveryRecordMaskBox, Options.MaskFilter == Options.FileMask ? 1 : 0);
  Put<char*>(Record, RecoveryRecordMaskText, Options.FileMask);
  // Folders take bit 0 and the filters keep their own positions, which works only while
  // roFilterBits leaves bit 0 free.
  const uint32_t Checks =
      (Options.ProcessFolders ? RecoveryChoiceFolders : 0) | uint32_t(Options.OptionBits & roFilterBits);
  Put<uint32_t>(Record, RecoveryRecordChecks, Checks);
  Put<TRecoveryOptions*>(Record, RecoveryRecordOptions, &Options);
}

void StoreRecoveryRecord(const uint8_t* Record, TRecoveryOptions& Options) {
  const uint32_t Checks = Take<uint32_t>(Record, RecoveryRecordChecks);
  Options.MaskFilter = (Take<uint32_t>(Record, RecoveryRecordMaskBox) & 1) != 0 ? Options.FileMask : nullptr;
  Options.ProcessFolders = (Checks & RecoveryChoiceFolders) != 0;
  // The mask takes the folders bit out again; OptionBits is replaced whole and holds filter bits
  // alone afterwards.
  Options.OptionBits = int32_t(Checks) & roFilterBits;
}

TDialog* BuildRecoveryOptionsDialog(const char* Title) { return NewObject<TRecoveryOptionsDialog>(Title); }

bool AskRecoveryOptions(const char* Title, TRecoveryOptions& Options) {
  uint8_t Record[RecoveryRecordSize];
  LoadRecoveryRecord(Options, Record);
  if (RunAndDisposeDialog(BuildRecoveryOptionsDialog(Title), Record) != cmdOk) return false;
  StoreRecoveryRecord(Record, Options);
  return true;
}
