// Field editing of template lines: a field's value as text, typed over in place; every
// keystroke whose text parses is stored into the record at once.
#include "editor/field_edit.h"

#include <algorithm>
#include <cstring>

#include "editor/object_editor.h"
#include "platform/input/keys.h"
#include "platform/text/format.h"
#include "platform/text/messages.h"
#include "ui/status_line.h"

void ReduceFieldFormat(const char* Format, char* Reduced, int32_t Room) {
  if (Room <= 0) return;
  Reduced[0] = 0;
  if (Format == nullptr) return;
  const char* p = std::strchr(Format, '%');
  if (p == nullptr || Room < 4) return;
  int32_t n = 0;
  const auto Put = [&](char c) {
    if (n < Room - 1) Reduced[n++] = c;
  };
  Put(*p++);
  if (*p == '-') {
    // A left-justified conversion keeps its width: it pads the text it edits.
    Put(*p++);
    while (*p >= '0' && *p <= '9') Put(*p++);
  } else {
    while (*p >= '0' && *p <= '9') ++p;
  }
  const auto IsLetter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if ((*p == 'I' || *p == 'b' || *p == 'h' || *p == 'l') && IsLetter(p[1])) Put(*p++);
  if (IsLetter(*p)) Put(*p);
  Reduced[n] = 0;
}

bool TObjectEditor::BeginFieldEdit() {
  const TFieldDesc* Field = GetFieldDesc(CurrentRecord(), CursorLine, CursorColumn);
  if (Field == nullptr) return false;
  FieldEdit.Offset = Field->Offset;
  FieldEdit.Size = Field->Size;
  FieldEdit.Column = Field->Column;
  // The edit text holds at most 63 characters.
  FieldEdit.Width = std::clamp(Field->Width, 1, int32_t(sizeof FieldEdit.Text) - 1);
  // A field the value buffer cannot hold is shown, never edited.
  if (FieldEdit.Size < 0 || FieldEdit.Size > int32_t(sizeof FieldEdit.Value) || FieldEdit.Offset < 0) {
    FieldEdit.Size = 0;
  }
  ReduceFieldFormat(Field->Format, FieldEdit.Format, int32_t(sizeof FieldEdit.Format));
  return true;
}

bool TObjectEditor::LoadField() {
  if (!RecordValid) return false;
  const uint8_t* Line = GetLineData(RecordBuffer, CurrentRecord(), CursorLine, nullptr);
  if (Line == nullptr) return false;
  if (FieldEdit.Size != 0) {
    std::memset(FieldEdit.Value, 0, sizeof FieldEdit.Value);
    std::memcpy(FieldEdit.Value, Line + FieldEdit.Offset, size_t(FieldEdit.Size));
  }
  FieldEdit.Changed = 0;
  QueueViewChanged();
  return true;
}

bool TObjectEditor::FormatField() {
  if (FieldEdit.Size == 0) return false;
  // The value area is read through the bounded form: a format that asks for more than the
  // value holds reads zeros.
  TFormatArgs Args;
  Args.AddChars(FieldEdit.Value, sizeof FieldEdit.Value);
  FormatText(FieldEdit.Text, FieldEdit.Format, Args, int32_t(sizeof FieldEdit.Text) - 1);
  FieldEdit.TextLength = int32_t(std::strlen(FieldEdit.Text));
  return true;
}

bool TObjectEditor::StartFieldEdit() {
  if (!BeginFieldEdit() || !LoadField() || !FormatField()) return false;
  SetCursor(FieldEdit.Column, ScreenRowOf(CurrentRecord(), CursorLine), nullptr);
  return true;
}

namespace {

// Whether the number Text gives under Format (one conversion) fits Size bytes: the text is
// read again as an 8-byte value, and nothing may follow it. Formats of another kind pass.
bool NumberFitsField(const char* Text, const char* Format, int32_t Size) {
  const char* p = std::strchr(Format, '%');
  if (p == nullptr || std::strchr(p + 1, '%') != nullptr) return true;
  char Wide[40];
  int32_t n = 0;
  for (++p; *p == '-' || (*p >= '0' && *p <= '9'); ++p) {
    if (n < 30) Wide[n++] = *p;
  }
  if (*p == 'h' || *p == 'l' || *p == 'I') ++p;
  if (*p != 'd' && *p != 'i' && *p != 'u' && *p != 'x') return true;
  char Conversion[44] = "%";
  std::memcpy(Conversion + 1, Wide, size_t(n));
  Conversion[n + 1] = 'I';
  Conversion[n + 2] = *p;
  Conversion[n + 3] = 0;
  uint8_t Value[16] = {};
  const char* Rest = nullptr;
  if (ScanTextRest(Text, Conversion, Value, Rest) != 0 || Rest == nullptr) return false;
  while (*Rest == ' ') ++Rest;
  if (*Rest != 0) return false;
  for (int32_t i = std::max(Size, 0); i < 8; ++i) {
    if (Value[i] != 0) return false;
  }
  return true;
}

}  // namespace

bool TObjectEditor::ParseField() {
  if (!FieldEditActive || !FieldEdit.Changed || FieldEdit.Size == 0) return false;
  TFormatArgs Args;
  Args.AddChars(FieldEdit.Value, sizeof FieldEdit.Value);
  if (ScanText(FieldEdit.Text, FieldEdit.Format, Args) != 0) return false;
  // A value the field cannot hold is refused, never cut to its low bytes.
  if (!NumberFitsField(FieldEdit.Text, FieldEdit.Format, FieldEdit.Size)) return false;
  std::memcpy(FieldEdit.Value, Args.Data(), sizeof FieldEdit.Value);
  return true;
}

bool TObjectEditor::StoreField() {
  if (!RecordValid || !FieldEditActive || !FieldEdit.Changed || FieldEdit.Size == 0) return false;
  uint8_t* Line = GetLineData(RecordBuffer, CurrentRecord(), CursorLine, nullptr);
  if (Line == nullptr) return false;
  std::memcpy(Line + FieldEdit.Offset, FieldEdit.Value, size_t(FieldEdit.Size));
  PutLineData(Line, RecordBuffer);
  FieldEdit.Changed = 0;
  QueueViewChanged();
  return true;
}

bool TObjectEditor::CommitFieldEdit() {
  if (!ParseField()) {
    // The text goes back to the value last stored, and the user is told why.
    if (FieldEditActive && FieldEdit.Changed && FieldEdit.Size != 0) ShowStatusMessage(Msg(182));
    FormatField();
  }
  if (!StoreField()) return false;
  RedrawCursorRows();
  return true;
}

bool TObjectEditor::HandleFieldKey(TEventRecord& Event) {
  if (Event.Kind != ekKeyDown) return false;
  char* Text = FieldEdit.Text;
  int32_t& Length = FieldEdit.TextLength;
  Length = std::clamp(Length, 0, int32_t(sizeof FieldEdit.Text) - 1);
  int32_t p = std::clamp(Cursor.X - FieldEdit.Column, 0, Length);
  bool Changed = false;
  const uint8_t Shift = Event.Key.ShiftState;
  const uint8_t Char = Event.Key.Char;
  if (Char >= 0x20 && (Shift & (ksCtrl | ksAlt)) == 0) {
    if (Length < FieldEdit.Width) {
      std::memmove(Text + p + 1, Text + p, size_t(Length - p + 1));
      ++Length;
    }
    // A full field is typed over.
    p = std::min(p, FieldEdit.Width - 1);
    Text[p] = char(Char);
    if (p + 1 < FieldEdit.Width) ++p;
    Changed = true;
  } else {
    // Shifted keys extend the block; the view's own keys take them.
    if ((Shift & (ksShift | ksCtrl | ksAlt)) != 0) return false;
    switch (Event.Key.ScanCode) {
      case scBackspace:
        if (p > 0) {
          std::memmove(Text + p - 1, Text + p, size_t(Length - p + 1));
          --Length;
          --p;
          Changed = true;
        }
        break;
      case scDel:
        if (p < Length) {
          std::memmove(Text + p, Text + p + 1, size_t(Length - p));
          --Length;
          Changed = true;
        }
        break;
      case scLeft:
        // At the field's start the key moves on to the field before.
        if (p == 0) return false;
        --p;
        break;
      case scRight:
        if (p >= Length || p + 1 >= FieldEdit.Width) return false;
        ++p;
        break;
      default: return false;
    }
  }
  if (Length == 0) {
    Text[0] = ' ';
    Length = 1;
  }
  Text[Length] = 0;
  if (Changed) {
    FieldEdit.Changed = 1;
    QueueViewChanged();
    // The field keeps its changed colour after the store.
    if (ParseField() && StoreField()) FieldEdit.Changed = 1;
  }
  MarkHandled(Event);
  SetCursor(FieldEdit.Column + p, ScreenRowOf(CurrentRecord(), CursorLine), nullptr);
  RedrawCursorRows();
  return true;
}
