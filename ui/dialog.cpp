#include "ui/dialog.h"

#include <cstring>

#include "platform/input/keys.h"
#include "platform/memblock.h"
#include "ui/button.h"
#include "ui/desktop.h"
#include "ui/dispatch.h"
#include "ui/static_text.h"

namespace {

// Records up to this size are copied on the stack when OK is checked.
constexpr int32_t LocalRecordSize = 256;

// The children with a share, in insertion order (from the back of the list).
template <typename TVisit>
void ForEachShare(TView& Dialog, TVisit Visit) {
  int32_t Offset = 0;
  for (int32_t I = Dialog.ChildCount - 1; I >= 0; --I) {
    TView* Child = Dialog.Children[I];
    const int32_t Share = Child->DataSize();
    if (Share <= 0) continue;
    Visit(*Child, Offset);
    Offset += Share;
  }
}

}  // namespace

bool TDialog::Init(const TCellRect& Bounds, const char* DialogTitle) {
  if (!TWindow::Init(Bounds, DialogTitle, woMovable | woClosable)) return false;
  SelectOptions |= soCentreX | soCentreY;
  DragMode = uint8_t(DragMode & ~dmResize);
  Options = voTitleRow | voShadow;
  return true;
}

int32_t TDialog::RecordSize() {
  int32_t Total = 0;
  ForEachShare(*this, [&](TView& Child, int32_t) { Total += Child.DataSize(); });
  return Total;
}

void TDialog::GetData(void* Record) {
  if (ControlMissing || Record == nullptr) return;
  auto* Bytes = static_cast<uint8_t*>(Record);
  ForEachShare(*this, [&](TView& Child, int32_t Offset) { Child.GetData(Bytes + Offset); });
}

void TDialog::SetData(const void* Record) {
  if (ControlMissing || Record == nullptr) return;
  const auto* Bytes = static_cast<const uint8_t*>(Record);
  ForEachShare(*this, [&](TView& Child, int32_t Offset) { Child.SetData(Bytes + Offset); });
}

void TDialog::SetDataRecord(void* Record) {
  DataRecord = Record;
  if (Record != nullptr) SetData(Record);
}

bool TDialog::Valid(uint32_t Command) {
  if (Command == cmdCancel) return true;
  return TWindow::Valid(Command);
}

void TDialog::EndModal(uint32_t Command) {
  if (Command != cmdOk || DataRecord == nullptr) {
    TWindow::EndModal(Command);
    return;
  }
  const int32_t Bytes = RecordSize();
  uint8_t Local[LocalRecordSize];
  uint8_t* Scratch = Bytes <= LocalRecordSize ? Local : static_cast<uint8_t*>(AllocBlock(Bytes));
  // Without room for the copy the dialog stays open rather than write unchecked values.
  if (Scratch == nullptr) return;
  if (Bytes > 0) std::memcpy(Scratch, DataRecord, size_t(Bytes));
  GetData(Scratch);
  const bool Accepted = Valid(Command);
  if (Accepted && Bytes > 0) std::memcpy(DataRecord, Scratch, size_t(Bytes));
  if (Scratch != Local) FreeBlock(Scratch);
  if (!Accepted) return;
  // Valid has agreed already: the end is put as TView::EndModal would put it.
  TEventRecord Event{};
  Event.Kind = ekEndModal;
  Event.Target = this;
  Event.Message = {Command, reinterpret_cast<uintptr_t>(this)};
  PutEvent(Event);
}

void TDialog::HandleEvent(TEventRecord& Event) {
  // Closing a dialog always cancels it.
  if (Event.Kind == ekCommand && Event.Message.Command == cmdClose) Event.Message.Command = cmdCancel;
  TWindow::HandleEvent(Event);
  if (Event.Kind == ekCommand) {
    const uint32_t Command = Event.Message.Command;
    if (Command < cmdOk || Command > cmdNo) return;
    EndModal(Command);
    MarkHandled(Event);
  } else if (Event.Kind == ekKeyDown && !Event.Pasted()) {
    // A pasted line end is text, never the default button's press.
    const TKeyCode Key = Event.KeyCode();
    if (Key == kcEsc) {
      if ((WindowFlags & woClosable) != 0) QueueMessage(this, ekCommand, cmdCancel, reinterpret_cast<uintptr_t>(this));
      MarkHandled(Event);
    } else if (Key == kcEnter) {
      QueueMessage(this, ekNotify, cmdPressDefault, reinterpret_cast<uintptr_t>(this));
      MarkHandled(Event);
    }
  }
}

TView* TDialog::InsertControl(TView* Control) {
  if (Control != nullptr && Insert(Control) != nullptr) return Control;
  delete Control;
  ControlMissing = true;
  return nullptr;
}

// --- Control routines ---

void TDialog::EnableControl(TView* Control, bool Enable) {
  if (Control != nullptr) Control->SetEnabled(Enable);
}

void TDialog::EnableControlQuiet(TView* Control, bool Enable) {
  if (Control != nullptr) Control->SetState(vsDisabled, !Enable);
}

bool TDialog::SetButtonCommand(TButton* Button, uint16_t Command) {
  if (Button == nullptr) return false;
  Button->Command = Command;
  return true;
}

bool TDialog::SetButtonText(TButton* Button, const char* Text) {
  if (Button == nullptr) return false;
  Button->Text = Text;
  Button->Redraw();
  return true;
}

bool TDialog::SetStaticText(TStaticText* Text, const char* NewText) {
  if (Text == nullptr) return false;
  Text->Text = NewText;
  // The owner paints under a static text: the old lines go with a repaint of that area.
  if (Text->Owner != nullptr) {
    Text->Owner->RedrawAllRect(Text->GetBounds());
  } else {
    Text->Redraw();
  }
  return true;
}

uint32_t RunDialog(TDialog* Dialog, void* Record) {
  if (Dialog == nullptr || Dialog->ControlMissing) return cmdCancel;
  Dialog->SetDataRecord(Record);
  return Desktop.ExecModal(Dialog);
}
