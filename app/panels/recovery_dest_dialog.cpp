// The destination dialog of a recovery: the prompt, the path, the short-names check box when
// asked for, and Browse, which picks the folder in the folder dialog.
#include <algorithm>
#include <cstring>

#include "app/panels/recovery_dest.h"
#include "platform/text/messages.h"
#include "ui/dialog.h"
#include "ui/dialog_build.h"
#include "ui/folder_dialog.h"
#include "ui/value_input.h"
#include "ui/view_commands.h"

namespace {

constexpr int MsgBrowseTitle = 30;
constexpr int MsgBrowseHint = 31;
constexpr int MsgOk = 226;
constexpr int MsgCancel = 227;
constexpr int MsgBrowse = 230;
constexpr int MsgShortNames = 285;

class TRecoveryDestDialog : public TDialog {
 public:
  TValueInput* PathInput = nullptr;

  bool Init(const char* DialogTitle, const char* Prompt, bool WithCheckBox) {
    const int32_t Rows = WithCheckBox ? 9 : 8;
    if (!TDialog::Init(TCellRect{{0, 0}, {64, Rows}}, DialogTitle)) return false;
    InsertStaticText(this, TCellRect{{3, 1}, {61, 3}}, Prompt);
    // The insertion order is the record's order: the path's address first, then the check box's 4
    // bytes. RunRecoveryDestDialog packs its record the same way, so neither side can change
    // alone.
    PathInput = InsertValueInput(this, TCellRect{{3, 3}, {61, 4}}, uint8_t(sizeof(char*)), RecoveryDestMax, "%S");
    if (WithCheckBox) InsertChoiceGroup(this, TCellRect{{3, 5}, {55, 6}}, true, Msg(MsgShortNames));
    // With the check box, 9 - 3 puts the buttons at row 6, under the box in row 5; without it, 8 -
    // 3 moves them up to row 5.
    const int32_t Row = Rows - 3;
    InsertButton(this, TCellRect{{26, Row}, {37, Row + 2}}, Msg(MsgOk), uint16_t(cmdOk), true);
    InsertButton(this, TCellRect{{38, Row}, {49, Row + 2}}, Msg(MsgCancel), uint16_t(cmdCancel), false);
    InsertButton(this, TCellRect{{50, Row}, {61, Row + 2}}, Msg(MsgBrowse), uint16_t(cmdBrowse), false);
    if (PathInput != nullptr) PathInput->Select();
    return true;
  }

  void HandleEvent(TEventRecord& Event) override {
    // The base class sees the event first, and only a Browse command it leaves standing is acted
    // on below.
    TDialog::HandleEvent(Event);
    if (Event.Kind != ekCommand || Event.Message.Command != cmdBrowse || PathInput == nullptr) return;
    // Marked as handled before the folder dialog opens, so the command goes no further even when
    // no folder is chosen.
    Event.Kind = ekNone;
    // One zeroed byte more than the copy may fill keeps the text terminated when it is cut at 259
    // bytes.
    char Path[RecoveryDestMax + 1] = {};
    std::memcpy(Path, PathInput->Text, std::min<size_t>(std::strlen(PathInput->Text), RecoveryDestMax));
    if (!FolderDialog(this, Path, 0, Msg(MsgBrowseTitle), Msg(MsgBrowseHint))) return;
    const char* Chosen = Path;
    PathInput->SetData(&Chosen);
    PathInput->Redraw();
    PathInput->Select();
  }
};

}  // namespace

TDialog* BuildRecoveryDestDialog(const char* Title, const char* Prompt, bool WithCheckBox) {
  return NewObject<TRecoveryDestDialog>(Title, Prompt, WithCheckBox);
}

bool AskDestFolder(const char* Title, const char* Prompt, char* Path) {
  // The shared runner needs a check box value; with no box in the dialog it is simply dropped.
  bool Unused = false;
  return RunRecoveryDestDialog(BuildRecoveryDestDialog(Title, Prompt, false), Path, Unused);
}
