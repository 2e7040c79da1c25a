/*
 * Edits a search pattern in two linked inputs, one of text and one of hex bytes, and hands it back
 * with its options. SearchStringDialog packs Params and PatternText into a record, runs the dialog
 * over it and, after Ok, copies the scalar fields back. While the dialog runs, a change in one
 * input is converted and written into the other. With the Unicode box set the hex input is
 * disabled and follows the text.
 */
#include "editor/search_string_dialog.h"

#include <cstring>

#include "platform/base_object.h"
#include "platform/text/codepage.h"
#include "platform/text/messages.h"
#include "ui/choice_group.h"
#include "ui/dialog.h"
#include "ui/dialog_build.h"
#include "ui/hex_bytes_input.h"
#include "ui/message_box.h"
#include "ui/value_input.h"
#include "ui/view_commands.h"

// Zeroed at program start and kept between dialogs, since the record only points at it.
char PatternText[kMaxPatternLength + 1];

namespace {

constexpr int MsgTitle = 232;
constexpr int MsgCaseSensitive = 234;
constexpr int MsgFixedOffset = 235;
constexpr int MsgOk = 226;
constexpr int MsgCancel = 227;
constexpr int MsgInvalidInput = 182;
const char UnicodeItem[] = "&Unicode\0";

// The data record in the order the controls are inserted; each share packed behind the last.
#pragma pack(push, 1)
struct TSearchStringRecord {
  char* Text;
  int32_t PatternLength;
  uint8_t* Pattern;
  uint32_t CaseSensitive;
  uint32_t FixedOffset;
  uint32_t SectorOffset;
  uint32_t Utf16Text;
};
#pragma pack(pop)

// Init sets the control pointers, and the other methods use them unchecked, so none of those may
// run before Init has succeeded.
class TSearchStringDialog : public TDialog {
 public:
  int32_t MaxLength = 0;
  uint32_t SectorSize = 512;
  TValueInput* TextInput = nullptr;
  THexBytesInput* HexInput = nullptr;
  TChoiceGroup* FixedBox = nullptr;
  TValueInput* OffsetInput = nullptr;
  TChoiceGroup* UnicodeBox = nullptr;

  bool Init(int32_t Length, uint32_t Sector) {
    if (!TDialog::Init(TCellRect{{0, 0}, {64, 11}}, Msg(MsgTitle))) return false;
    MaxLength = Length;
    SectorSize = Sector;
    InsertStaticText(this, TCellRect{{3, 1}, {10, 2}}, "ASCII:");
    // The data size is that of a pointer: the record holds the text's address, not its characters.
    TextInput = InsertValueInput(this, TCellRect{{10, 1}, {61, 2}}, uint8_t(sizeof(char*)), Length, "%S");
    InsertStaticText(this, TCellRect{{3, 3}, {10, 4}}, "Hex:");
    HexInput = InsertHexBytesInput(this, TCellRect{{10, 3}, {61, 4}}, Length);
    // No pointer is kept to this box, as its value travels only through the record.
    InsertChoiceGroup(this, TCellRect{{3, 5}, {30, 6}}, true, Msg(MsgCaseSensitive));
    FixedBox = InsertChoiceGroup(this, TCellRect{{3, 6}, {36, 7}}, true, Msg(MsgFixedOffset));
    OffsetInput = InsertValueInput(this, TCellRect{{36, 6}, {44, 7}}, 4, 6, "%lu");
    UnicodeBox = InsertChoiceGroup(this, TCellRect{{3, 7}, {30, 8}}, true, UnicodeItem);
    InsertButton(this, TCellRect{{38, 8}, {49, 10}}, Msg(MsgCancel), uint16_t(cmdCancel), false);
    InsertButton(this, TCellRect{{50, 8}, {61, 10}}, Msg(MsgOk), uint16_t(cmdOk), true);
    FocusNext(false);
    return TextInput != nullptr && HexInput != nullptr && FixedBox != nullptr && OffsetInput != nullptr &&
           UnicodeBox != nullptr;
  }

  void SetData(const void* Record) override {
    TDialog::SetData(Record);
    // The record may have changed both boxes, so the enabled states are worked out again after
    // loading.
    ApplyEnables();
  }

  void HandleEvent(TEventRecord& Event) override {
    TDialog::HandleEvent(Event);
    if (Event.Kind != ekCommand) return;
    // The command's Info is compared with the controls' addresses to tell which one sent it.
    const uintptr_t From = Event.Message.Info;
    if (Event.Message.Command == cmdChoiceChanged && From == uintptr_t(FixedBox)) {
      ApplyEnables();
    } else if (Event.Message.Command == cmdChoiceChanged && From == uintptr_t(UnicodeBox)) {
      ApplyEnables();
      // The text is the source when the box changes: "AB" turns from 41 42 into 41 00 42 00.
      HexFromText();
    } else if (Event.Message.Command == cmdInputChanged && From == uintptr_t(TextInput)) {
      HexFromText();
    } else if (Event.Message.Command == cmdInputChanged && From == uintptr_t(HexInput)) {
      TextFromHex();
    }
  }

  // Ok needs a fixed offset that leaves the whole pattern inside a sector: any other would
  // compare bytes beyond it.
  bool Valid(uint32_t Command) override {
    if (!TDialog::Valid(Command)) return false;
    if (Command != cmdOk || FixedBox->Value == 0) return true;
    uint32_t Offset = 0;
    OffsetInput->GetData(&Offset);
    // The 64-bit sum cannot wrap for a huge offset. With 512-byte sectors and a 4-byte pattern,
    // offset 508 passes and 509 is refused.
    if (uint64_t(Offset) + uint32_t(HexInput->Count) <= SectorSize) return true;
    MessageBox(this, Msg(MsgInvalidInput), nullptr, mbError);
    return false;
  }

 private:
  bool Unicode() const { return UnicodeBox->Value != 0; }

  void ApplyEnables() {
    OffsetInput->SetEnabled(FixedBox->Value != 0);
    OffsetInput->Redraw();
    HexInput->SetEnabled(!Unicode());
    HexInput->Redraw();
  }

  // The text's characters as bytes, or as UTF-16 units (two bytes each), into the hex input.
  void HexFromText() {
    char Text[kMaxPatternLength + 1] = {};
    char* Into = Text;
    TextInput->GetData(&Into);
    const int32_t N = int32_t(std::strlen(Text));
    // Room for two bytes a character, so the conversion is finished before the length is cut.
    uint8_t Bytes[2 * kMaxPatternLength] = {};
    int32_t Count = N;
    if (Unicode()) {
      uint16_t Units[kMaxPatternLength];
      OemToUtf16(Text, Units, N);
      for (int32_t I = 0; I < N; ++I) {
        // Low byte first, so unit 0041h becomes 41 00.
        Bytes[2 * I] = uint8_t(Units[I]);
        Bytes[2 * I + 1] = uint8_t(Units[I] >> 8);
      }
      Count = 2 * N;
    } else {
      std::memcpy(Bytes, Text, size_t(N));
    }
    // With a MaxLength of 16, ten characters in Unicode make 20 bytes, of which the first 16 stay.
    if (Count > MaxLength) Count = MaxLength;
    SetHex(Bytes, Count);
  }

  // The hex bytes as text (16-bit units with the box set); a zero ends the text early.
  void TextFromHex() {
    // The zero fill ends the text, as memcpy adds no terminator.
    char Text[kMaxPatternLength + 1] = {};
    const int32_t Count = HexInput->Count;
    if (Unicode()) {
      uint16_t Units[kMaxPatternLength];
      // An odd last byte makes no unit and is left out: 5 bytes give 2 units.
      for (int32_t I = 0; I < Count / 2; ++I)
        Units[I] = uint16_t(HexInput->Bytes[2 * I] | HexInput->Bytes[2 * I + 1] << 8);
      Utf16ToOem(Units, Text, Count / 2);
    } else {
      std::memcpy(Text, HexInput->Bytes, size_t(Count));
    }
    const char* Shown = Text;
    TextInput->SetData(&Shown);
    TextInput->Redraw();
  }

  // Builds the hex input's share of the record by hand: the count, then the pointer directly
  // behind it. The copies go through memcpy because the pointer may lie unaligned there.
  void SetHex(const uint8_t* Bytes, int32_t Count) {
    uint8_t Share[HexBytesDataSize];
    const uint8_t* Pointer = Bytes;
    std::memcpy(Share, &Count, sizeof Count);
    std::memcpy(Share + sizeof Count, &Pointer, sizeof Pointer);
    HexInput->SetData(Share);
    HexInput->Redraw();
  }
};

}  // namespace

TDialog* BuildSearchStringDialog(int32_t MaxLength, uint32_t SectorSize) {
  return NewObject<TSearchStringDialog>(MaxLength, SectorSize);
}

bool SearchStringDialog(TView*, int32_t MaxLength, uint32_t SectorSize, TSearchParams& Params) {
  TDialog* Dialog = BuildSearchStringDialog(MaxLength, SectorSize);
  if (Dialog == nullptr) return false;
  TSearchStringRecord Record{PatternText,
                             Params.PatternLength,
                             Params.Pattern,
                             uint32_t(Params.CaseSensitive != 0),
                             uint32_t(Params.FixedOffset != 0),
                             uint32_t(Params.SectorOffset),
                             uint32_t(Params.Utf16Text != 0)};
  const uint32_t Result = RunAndDisposeDialog(Dialog, &Record);
  if (Result != cmdOk) return false;
  // Text and pattern bytes are held by pointer, so just the length and the options are copied
  // back.
  Params.PatternLength = Record.PatternLength;
  Params.CaseSensitive = int32_t(Record.CaseSensitive & 1);
  Params.FixedOffset = int32_t(Record.FixedOffset & 1);
  Params.SectorOffset = int32_t(Record.SectorOffset);
  Params.Utf16Text = int32_t(Record.Utf16Text & 1);
  // Params already has the new values here, even when the answer is false because they cannot be
  // searched for.
  return SearchParamsUsable(Params, SectorSize);
}
