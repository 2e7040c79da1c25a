/*
 * Lets the user pick a position in an object by sector and offset or by a single byte offset, and
 * hands it back in the object's own units. GotoOffsetDialog turns the caller's position into a
 * sector position, runs the dialog on a packed parameter record and converts the result back after
 * Ok. While the dialog is open, HandleEvent recomputes one form of the position from the other as
 * the user types, and Valid checks the numbers on Ok. The number base lives in the global
 * DecimalSectorNumbers, so changing it here reaches every other user of that flag.
 */
#include "editor/goto_offset_dialog.h"

#include "disk/disk.h"
#include "editor/number_base.h"
#include "editor/object_pos.h"
#include "platform/base_object.h"
#include "platform/text/format.h"
#include "platform/text/format_args.h"
#include "platform/text/messages.h"
#include "ui/choice_group.h"
#include "ui/dialog.h"
#include "ui/dialog_build.h"
#include "ui/message_box.h"
#include "ui/static_text.h"
#include "ui/value_input.h"
#include "ui/view_commands.h"

namespace {

constexpr int MsgInvalidInput = 182;
constexpr int MsgBases = 198;
constexpr int MsgTitle = 204;
constexpr int MsgSectorRange = 205;
constexpr int MsgOffsetRange = 206;
constexpr int MsgByteRange = 207;
constexpr int MsgOk = 226;
constexpr int MsgCancel = 227;
constexpr int32_t RangeTextMax = 64;

#pragma pack(push, 1)
// The fields follow the inputs that Init inserts, in the same order and with the same widths of 4,
// 4 and 8 bytes, then the base choice. A change to one of these has to be made in the other.
// Packing keeps the record at 20 bytes, without padding at its end.
struct TGotoOffsetParams {
  uint32_t Sector;
  int32_t Offset;
  uint64_t ByteOffset;
  uint32_t NumberBase;
};
#pragma pack(pop)

class TGotoOffsetDialog : public TDialog {
 public:
  uint32_t Sectors = 0, SectorSize = 512;
  uint64_t LastByte = 0;  // the largest byte offset, Sectors x SectorSize - 1
  TValueInput* SectorInput = nullptr;
  TValueInput* OffsetInput = nullptr;
  TValueInput* ByteInput = nullptr;
  TChoiceGroup* Base = nullptr;
  TStaticText* Texts[3] = {};
  char TextBuffers[3][RangeTextMax + 1] = {};

  bool Init(uint32_t N, uint32_t S) {
    if (!TDialog::Init(TCellRect{{0, 0}, {52, 10}}, Msg(MsgTitle))) return false;
    Sectors = N;
    SectorSize = S;
    // Widened before multiplying, as 8388608 sectors of 512 bytes already make 2^32. Both factors
    // must be above zero or the subtraction wraps; GotoOffsetDialog returns before building the
    // dialog when either is 0.
    LastByte = uint64_t(N) * S - 1;
    Texts[0] = InsertStaticText(this, TCellRect{{3, 1}, {27, 2}}, TextBuffers[0]);
    SectorInput = InsertValueInput(this, TCellRect{{27, 1}, {39, 2}}, 4, 10, "%lu");
    Texts[1] = InsertStaticText(this, TCellRect{{3, 2}, {27, 3}}, TextBuffers[1]);
    OffsetInput = InsertValueInput(this, TCellRect{{27, 2}, {39, 3}}, 4, 10, "%lu");
    Texts[2] = InsertStaticText(this, TCellRect{{3, 4}, {27, 5}}, TextBuffers[2]);
    ByteInput = InsertValueInput(this, TCellRect{{27, 4}, {49, 5}}, 8, 20, "%Iu");
    Base = InsertChoiceGroup(this, TCellRect{{3, 6}, {14, 8}}, false, Msg(MsgBases));
    InsertButton(this, TCellRect{{26, 7}, {37, 9}}, Msg(MsgCancel), uint16_t(cmdCancel), false);
    InsertButton(this, TCellRect{{38, 7}, {49, 9}}, Msg(MsgOk), uint16_t(cmdOk), true);
    FocusNext(false);
    // A range text that could not be made does not fail the dialog, since ApplyNumberBase skips a
    // null one.
    return SectorInput != nullptr && OffsetInput != nullptr && ByteInput != nullptr && Base != nullptr;
  }

  // Init gives the inputs decimal formats, so the numbers arrive in decimal and are then shown
  // again in the current base. This call also fills the range texts for the first time.
  void SetData(const void* Record) override {
    TDialog::SetData(Record);
    ApplyNumberBase();
  }

  void HandleEvent(TEventRecord& Event) override {
    TDialog::HandleEvent(Event);
    if (Event.Kind != ekCommand) return;
    const uintptr_t From = Event.Message.Info;
    if (Event.Message.Command == cmdChoiceChanged && From == uintptr_t(Base)) {
      // Takes effect at once and is not undone by Cancel. Choice 0 is decimal, matching the
      // NumberBase that GotoOffsetDialog puts into the record.
      DecimalSectorNumbers = Base->Value == 0;
      ApplyNumberBase();
    } else if (Event.Message.Command == cmdInputChanged && From == uintptr_t(ByteInput)) {
      uint64_t Byte = 0;
      ByteInput->GetData(&Byte);
      // An offset past the object feeds nothing: its quotient would wrap to another sector.
      if (!ByteInput->ValueValid || Byte > LastByte) return;
      // With 512-byte sectors, byte 1000 gives sector 1 and offset 488.
      uint32_t Sector = uint32_t(Byte / SectorSize), Offset = uint32_t(Byte % SectorSize);
      SectorInput->SetData(&Sector);
      OffsetInput->SetData(&Offset);
      SectorInput->Redraw();
      OffsetInput->Redraw();
    } else if (Event.Message.Command == cmdInputChanged &&
               (From == uintptr_t(SectorInput) || From == uintptr_t(OffsetInput))) {
      uint32_t Sector = 0, Offset = 0;
      SectorInput->GetData(&Sector);
      OffsetInput->GetData(&Offset);
      if (!SectorInput->ValueValid || !OffsetInput->ValueValid) return;
      // The offset is not held to the sector size here: sector 1 and offset 600 show byte 1112,
      // and Valid then refuses Ok.
      uint64_t Byte = uint64_t(Sector) * SectorSize + Offset;
      ByteInput->SetData(&Byte);
      ByteInput->Redraw();
    }
  }

  bool Valid(uint32_t Command) override {
    if (!TDialog::Valid(Command)) return false;
    if (Command != cmdOk) return true;
    uint32_t Sector = 0, Offset = 0;
    uint64_t Byte = 0;
    SectorInput->GetData(&Sector);
    OffsetInput->GetData(&Offset);
    ByteInput->GetData(&Byte);
    // The result is taken from sector and offset, so a byte text that does not parse is no
    // obstacle. A byte offset above LastByte is refused because HandleEvent never passed it on,
    // and the other two inputs still show an earlier position.
    if (SectorInput->ValueValid && OffsetInput->ValueValid && Sector < Sectors && Offset < SectorSize &&
        (!ByteInput->ValueValid || Byte <= LastByte)) {
      return true;
    }
    MessageBox(this, Msg(MsgInvalidInput), nullptr, mbError);
    return false;
  }

 private:
  void ApplyNumberBase() {
    TValueInput* Inputs[3] = {SectorInput, OffsetInput, ByteInput};
    for (TValueInput* Input : Inputs) ApplyBaseToInput(*Input);
    const int Messages[3] = {MsgSectorRange, MsgOffsetRange, MsgByteRange};
    for (int32_t I = 0; I < 3; ++I) {
      char Format[BaseFormatMax + 1];
      BaseFormat(Format, Msg(Messages[I]));
      TFormatArgs Args;
      if (I == 0) Args.AddLong(Sectors - 1);
      // Each argument's width has to match the conversion in its message. For 512-byte sectors
      // this is 511, or 1FF in hexadecimal.
      if (I == 1) Args.AddWord(uint16_t(SectorSize - 1));
      if (I == 2) Args.AddQWord(LastByte);
      FormatText(TextBuffers[I], Format, Args, RangeTextMax);
      if (Texts[I] != nullptr) Texts[I]->Redraw();
    }
  }
};

}  // namespace

TDialog* BuildGotoOffsetDialog(uint32_t Sectors, uint32_t SectorSize) {
  return NewObject<TGotoOffsetDialog>(Sectors, SectorSize);
}

bool GotoOffsetDialog(TView*, TObjectRef& Ref, uint32_t& Unit, uint32_t& Offset) {
  if (Ref.Disk == nullptr) return false;
  const uint32_t N = ObjectSizeInSectors(Ref, true), S = Ref.Disk->Geometry.BytesPerSector;
  if (N == 0 || S == 0) return false;
  TObjectPos At{};
  ObjectPosToSectorPos(Ref, Unit, Offset, At);
  // A position that has no sector in the object starts the dialog at its beginning.
  if (At.Number == NoPosition) At = TObjectPos{0, 0};
  TGotoOffsetParams Params{At.Number, int32_t(At.Offset), uint64_t(At.Number) * S + At.Offset,
                           DecimalSectorNumbers ? 0u : 1u};
  // Unit and Offset are written only after Ok, so the caller's position survives a cancelled
  // dialog.
  if (RunAndDisposeDialog(BuildGotoOffsetDialog(N, S), &Params) != cmdOk) return false;
  SectorPosToObjectPos(Ref, TObjectPos{Params.Sector, uint32_t(Params.Offset)}, Unit, Offset);
  return true;
}
