#include "editor/write_sectors.h"

#include "disk/disk.h"
#include "editor/editor_commands.h"
#include "editor/range_pick.h"
#include "editor/sector_fill.h"
#include "editor/write_object.h"
#include "platform/base_object.h"
#include "platform/input/events.h"
#include "platform/text/format_args.h"
#include "platform/text/messages.h"
#include "ui/choice_group.h"
#include "ui/dialog.h"
#include "ui/dialog_build.h"
#include "ui/hex_bytes_input.h"
#include "ui/message_box.h"
#include "ui/value_input.h"
#include "ui/view_commands.h"

namespace {

constexpr int MsgFirstSector = 179;
constexpr int MsgInvalidInput = 182;
constexpr int MsgInvalidSectors = 183;
constexpr int MsgTitle = 185;
constexpr int MsgWrite = 186;
constexpr int MsgSources = 187;
constexpr int MsgOptions = 188;
constexpr int MsgWriteError = 189;
constexpr int MsgOk = 226;
constexpr int MsgCancel = 227;
constexpr int MsgPartition = 376;
constexpr int MsgOverwrite = 523;
constexpr uint32_t foEntireArea = 1;
constexpr uint32_t foAlignment = 2;

#pragma pack(push, 1)
struct TWriteSectorsParams {
  uint32_t SourceKind;  // 0 hex bytes (a file source is not offered here)
  int32_t PatternLength;
  uint8_t* Pattern;
  uint32_t FirstSector;
  uint32_t LastSector;
  uint32_t SectorCount;
  uint32_t FillOptions;
};
#pragma pack(pop)

class TWriteSectorsDialog : public TDialog {
 public:
  TDisk* Disk = nullptr;
  TChoiceGroup* Sources = nullptr;
  THexBytesInput* Hex = nullptr;
  TValueInput* Inputs[3] = {};
  TChoiceGroup* Options = nullptr;

  bool Init(TDisk* OfDisk) {
    if (!TDialog::Init(TCellRect{{0, 0}, {54, 17}}, Msg(MsgTitle))) return false;
    Disk = OfDisk;
    InsertStaticText(this, TCellRect{{3, 1}, {20, 2}}, Msg(MsgWrite));
    Sources = InsertChoiceGroup(this, TCellRect{{3, 2}, {19, 4}}, false, Msg(MsgSources));
    // A file source needs the file dialog's Browse, which this dialog does not offer.
    if (Sources != nullptr) Sources->SetEnableMask(1);
    Hex = InsertHexBytesInput(this, TCellRect{{19, 2}, {45, 3}}, kMaxFillPattern);
    for (int32_t Row = 0; Row < 3; ++Row) {
      const int32_t Y = 6 + Row;
      InsertStaticText(this, TCellRect{{3, Y}, {23, Y + 1}}, Msg(MsgFirstSector + Row));
      Inputs[Row] = InsertValueInput(this, TCellRect{{23, Y}, {35, Y + 1}}, 4, 10, "%lu");
    }
    Options = InsertChoiceGroup(this, TCellRect{{3, 10}, {30, 12}}, true, Msg(MsgOptions));
    InsertButton(this, TCellRect{{37, 6}, {52, 8}}, Msg(MsgPartition), uint16_t(cmdChooseRange), false);
    InsertButton(this, TCellRect{{28, 13}, {39, 15}}, Msg(MsgCancel), uint16_t(cmdCancel), false);
    InsertButton(this, TCellRect{{40, 13}, {51, 15}}, Msg(MsgOk), uint16_t(cmdOk), true);
    FocusNext(false);
    return Sources != nullptr && Hex != nullptr && Options != nullptr && Inputs[0] != nullptr && Inputs[1] != nullptr &&
           Inputs[2] != nullptr;
  }

  void SetData(const void* Record) override {
    TDialog::SetData(Record);
    ApplyOptions();
  }

  void HandleEvent(TEventRecord& Event) override {
    TDialog::HandleEvent(Event);
    if (Event.Kind != ekCommand) return;
    const uintptr_t From = Event.Message.Info;
    if (Event.Message.Command == cmdInputChanged && From == uintptr_t(Hex)) ApplyOptions();
    if (Event.Message.Command == cmdChooseRange) {
      PickRangeIntoInputs(*Disk, Inputs);
      MarkHandled(Event);
      return;
    }
    if (Event.Message.Command != cmdInputChanged) return;
    for (int32_t I = 0; I < 3; ++I) {
      if (From == uintptr_t(Inputs[I])) KeepRangeInStep(Inputs, I);
    }
  }

  bool Valid(uint32_t Command) override {
    if (!TDialog::Valid(Command)) return false;
    if (Command != cmdOk) return true;
    if (Hex->Count <= 0) {
      MessageBox(this, Msg(MsgInvalidInput), nullptr, mbError);
      return false;
    }
    uint32_t First = 0, Count = 0;
    Inputs[0]->GetData(&First);
    Inputs[2]->GetData(&Count);
    const uint32_t Total = Disk->Geometry.TotalSectors;
    if (Inputs[0]->ValueValid && Inputs[2]->ValueValid && First < Total && Count > 0 && Count <= Total - First)
      return true;
    TFormatArgs Args;
    Args.AddLong(0);
    Args.AddLong(Total - 1);
    MessageBox(this, Msg(MsgInvalidSectors), &Args, mbError);
    return false;
  }

 private:
  // A hex pattern always fills the whole range; alignment means something only for a
  // pattern whose length does not divide the sector.
  void ApplyOptions() {
    const int32_t L = Hex->Count;
    const bool Divides = L > 0 && Disk->Geometry.BytesPerSector % uint32_t(L) == 0;
    uint32_t Mask = L > 0 && !Divides ? foAlignment : 0;
    Options->Value |= foEntireArea;
    if (Mask == 0) Options->Value &= ~foAlignment;
    Options->SetEnableMask(Mask);
    Options->Redraw();
  }
};

}  // namespace

TDialog* BuildWriteSectorsDialog(TDisk& Disk) { return NewObject<TWriteSectorsDialog>(&Disk); }

void WriteSectorsFrom(TDisk& Disk, int64_t Sector) {
  uint8_t Pattern[kMaxFillPattern] = {0};
  const uint32_t First = Sector >= 0 ? uint32_t(Sector) : 0;
  TWriteSectorsParams Params{0, 1, Pattern, First, First, 1, foEntireArea};
  for (;;) {
    if (RunAndDisposeDialog(BuildWriteSectorsDialog(Disk), &Params) != cmdOk) break;
    if (Params.PatternLength <= 0 || Params.SectorCount == 0) break;
    TFormatArgs Args;
    Args.AddLong(Params.SectorCount);
    Args.AddLong(Params.FirstSector);
    if (MessageBox(nullptr, Msg(MsgOverwrite), &Args, mbOkCancel | mbDefaultNo) != cmdOk) continue;
    const TCopyEnd End = FillSectors(Disk, Params.FirstSector, Params.SectorCount, Pattern, Params.PatternLength,
                                     (Params.FillOptions & foAlignment) != 0);
    if (End == ceWriteFailed || End == ceNoMemory) MessageBox(nullptr, Msg(MsgWriteError), nullptr, mbError);
    break;
  }
  // Viewers of the disk read their sectors again.
  PostEvent(ekCommand, cmdDiskDataChanged, uintptr_t(&Disk));
}
