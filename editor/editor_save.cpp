// Saving and leaving records: a modified record is written back to its disk sector only
// after the user says so, and is never given up without the question.
#include "editor/editor_save.h"

#include "disk/disk.h"
#include "disk/sector_io.h"
#include "editor/editor_commands.h"
#include "editor/object_editor.h"
#include "platform/input/events.h"
#include "platform/text/format_args.h"
#include "platform/text/messages.h"
#include "ui/message_box.h"

namespace {

constexpr int32_t MsgSectorModified = 412;
constexpr int32_t MsgWriteError = 171;

uint32_t AskSectorModified(TObjectEditor& View, uint32_t Number, bool WithCancel) {
  TFormatArgs Args;
  Args.AddLong(Number);
  return MessageBox(&View, Msg(MsgSectorModified), &Args, uint16_t(mbYesNo | (WithCancel ? mbCancel : 0)));
}

// A record that cannot be written says so instead of seeming saved.
void ReportUnwritable() { MessageBox(nullptr, Msg(MsgWriteError), nullptr, mbError | mbOk); }

}  // namespace

TObjectPos WritableSectorOf(TObjectEditor& View) {
  const TObjectPos None{NoPosition, 0};
  if (View.Ref.Disk == nullptr || !View.RecordValid) return None;
  if (View.LoadedSize != int32_t(View.Ref.Disk->Geometry.BytesPerSector)) return None;
  const TObjectPos At = View.PhysSectorOf(View.CurrentRecord(), 0);
  if (At.Number == NoPosition || At.Offset != 0) return None;
  return At;
}

bool TObjectEditor::Valid(uint32_t Command) {
  if (Command == 0) return TView::Valid(Command);
  if (Command == cmdEditMode && !EditMode) {
    // NTFS structures are edited only as bytes.
    return RecordBuffer != nullptr && (Ref.Kind != okNtfsAttr || Ref.ViewKind == vkHex || Ref.ViewKind == vkText);
  }
  if (FieldEditActive && FieldEdit.Changed) CommitFieldEdit();
  if (RecordValid && Modified && !AskSaveRecord(true)) return false;
  return TView::Valid(Command);
}

int32_t TObjectEditor::SaveRecord(bool Ask) {
  if (FieldEditActive) CommitFieldEdit();
  if (!RecordValid || !Modified) return oeOk;
  const TObjectPos At = WritableSectorOf(*this);
  if (At.Number == NoPosition) {
    // Only a record that is exactly one disk sector is written.
    if (Ask) ReportUnwritable();
    return oeEndOfObject;
  }
  if (Ask && AskSectorModified(*this, At.Number, false) != cmdYes) return oeEndOfObject;
  const bool Written = WriteSector(*Ref.Disk, At.Number, RecordBuffer);
  // Every viewer of the disk reads again, whatever came of the write.
  PostEvent(ekCommand, cmdDiskDataChanged, uintptr_t(Ref.Disk));
  if (!Written) return oeEndOfObject;
  Modified = 0;
  Redraw();
  QueueViewChanged();
  return oeOk;
}

bool TObjectEditor::AskSaveRecord(bool WithCancel) {
  if (FieldEditActive && FieldEdit.Changed) CommitFieldEdit();
  if (!RecordValid || !Modified) return true;
  // A record in no sector is asked about by its number, as its header row shows it.
  const TObjectPos At = PhysSectorOf(CurrentRecord(), 0);
  const uint32_t Number = At.Number != NoPosition ? At.Number : CurrentRecord();
  switch (AskSectorModified(*this, Number, WithCancel)) {
    case cmdYes:
      if (WritableSectorOf(*this).Number == NoPosition) {
        ReportUnwritable();
        return false;
      }
      return SaveRecord(false) == oeOk;
    case cmdNo:
      if (!WithCancel) return false;
      LoadRecord();
      RedrawCursorRows();
      return true;
    default: return false;
  }
}
