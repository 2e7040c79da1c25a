/*
 * Copies a byte range of an object, or of the open disk, to sectors of a disk the user picks.
 * WriteToDiskSectors asks the installed chooser for the target, checks that the two sector sizes
 * can be combined, runs the range dialog, asks for confirmation and then hands the copy to
 * CopyObjectRange. Its result tells the caller only whether to show its own dialog again, not
 * whether data was written: errors and a declined confirmation give true as well. A target other
 * than the open disk is owned here from the chooser's return to the end.
 */
#include "editor/write_to_disk.h"

#include "disk/disk.h"
#include "editor/editor_commands.h"
#include "editor/object_writer.h"
#include "editor/range_pick.h"
#include "editor/write_object.h"
#include "platform/base_object.h"
#include "platform/input/events.h"
#include "platform/text/format.h"
#include "platform/text/format_args.h"
#include "platform/text/messages.h"
#include "ui/dialog.h"
#include "ui/dialog_build.h"
#include "ui/message_box.h"
#include "ui/value_input.h"
#include "ui/view_commands.h"

// While this is null, WriteToDiskSectors behaves as if the user had cancelled the choice.
TTargetDiskChooser TargetDiskChooser = nullptr;

namespace {

constexpr int MsgFirstSector = 179;
constexpr int MsgDoesNotFit = 184;
constexpr int MsgWriteError = 189;
constexpr int MsgTitle = 214;
constexpr int MsgTargetText = 215;
constexpr int MsgSectorSizes = 216;
constexpr int MsgTargetRange = 218;
constexpr int MsgConfirm = 220;
constexpr int MsgOk = 226;
constexpr int MsgCancel = 227;
constexpr int MsgPartition = 376;
constexpr int32_t TextMax = 80;
constexpr int32_t DescriptionMax = 500;

// Disk is the target here, not the disk the data comes from; the range inputs are checked against
// it.
class TWriteDiskDialog : public TDialog {
 public:
  TDisk* Disk = nullptr;
  // Counted in sectors of the target, in 64 bits, since the source's byte range is 64 bits wide.
  uint64_t Needed = 0;
  TValueInput* Inputs[3] = {};  // first, last, count
  // A member, so that the formatted text lives as long as the dialog showing it.
  char Text[TextMax + 1] = {};

  bool Init(TDisk* Target, uint64_t NeededSectors) {
    if (!TDialog::Init(TCellRect{{0, 0}, {48, 13}}, Msg(MsgTitle))) return false;
    Disk = Target;
    Needed = NeededSectors;
    char Name[kDeviceNameSize];
    DiskDeviceName(Disk->Interface, Disk->Number, Name);
    TFormatArgs Args;
    Args.AddText(Name);
    Args.AddLong(Disk->Geometry.TotalSectors);
    FormatText(Text, Msg(MsgTargetText), Args, TextMax);
    InsertStaticText(this, TCellRect{{3, 1}, {45, 3}}, Text);
    for (int32_t Row = 0; Row < 3; ++Row) {
      const int32_t Y = 4 + Row;
      InsertStaticText(this, TCellRect{{3, Y}, {23, Y + 1}}, Msg(MsgFirstSector + Row));
      Inputs[Row] = InsertValueInput(this, TCellRect{{23, Y}, {35, Y + 1}}, 4, 10, "%lu");
    }
    InsertButton(this, TCellRect{{3, 9}, {18, 11}}, Msg(MsgPartition), uint16_t(cmdChooseRange), false);
    InsertButton(this, TCellRect{{22, 9}, {33, 11}}, Msg(MsgCancel), uint16_t(cmdCancel), false);
    InsertButton(this, TCellRect{{34, 9}, {45, 11}}, Msg(MsgOk), uint16_t(cmdOk), true);
    FocusNext(false);
    return !ControlMissing;
  }

  void HandleEvent(TEventRecord& Event) override {
    TDialog::HandleEvent(Event);
    // Nothing else in this dialog depends on the range, so the result is not needed.
    HandleRangeInputs(*this, Event, *Disk, Inputs);
  }

  // The range must lie on the target; fewer sectors than the data needs only when the user
  // agrees to a partial copy.
  bool Valid(uint32_t Command) override {
    if (!TDialog::Valid(Command)) return false;
    if (Command != cmdOk) return true;
    uint32_t First = 0, Count = 0;
    if (!ReadRangeInputs(this, Inputs, *Disk, First, Count)) return false;
    // For data of 3 sectors, a range of 2 brings up the question. A longer range passes without
    // one, as the end of the copy is set by the data and not by the range.
    if (Count < Needed) return MessageBox(this, Msg(MsgDoesNotFit), nullptr, mbYesNo | mbDefaultNo) == cmdYes;
    return true;
  }
};

}  // namespace

TDialog* BuildWriteDiskDialog(TDisk& Target, uint64_t Needed) { return NewObject<TWriteDiskDialog>(&Target, Needed); }

// From is the first byte and To the one after the last, so To - From is the length.
bool WriteToDiskSectors(TObjectRef& Source, bool Sectors, uint64_t From, uint64_t To, const char* Description) {
  TDisk& Disk = *Source.Disk;
  TDisk* Target = nullptr;
  const TTargetChoice Choice = TargetDiskChooser != nullptr ? TargetDiskChooser(Disk, Target) : tcCancel;
  if (Choice == tcCancel) return false;
  // A failed choice gives true, so the caller does not show its dialog again; only a cancelled one
  // does that.
  if (Choice == tcFailed || Target == nullptr) return true;
  // From here on the function must not return early: a target of its own is freed at the single
  // exit below.
  const bool Own = Target != &Disk;
  const uint32_t TS = Target->Geometry.BytesPerSector, Total = Target->Geometry.TotalSectors;
  bool Back = false;
  if (CopyUnitOf(Disk.Geometry.BytesPerSector, TS) == 0) {
    MessageBox(nullptr, Msg(MsgSectorSizes), nullptr, mbError);
  } else if (Total > 0) {
    // Rounds up to whole target sectors: 1300 bytes at 512 need (1300 + 511) / 512 = 3. If the
    // user then settles for 2 sectors, To moves to From + 1024.
    const uint64_t Needed = (To - From + TS - 1) / TS;
    // The smaller value is taken in 64 bits before the cast, so a need beyond 32 bits becomes the
    // disk's total instead of being cut. The proposal starts at sector 0.
    TWriteDiskParams Range{0, 0, uint32_t(Needed < Total ? Needed : Total)};
    // The last sector is inclusive, so 3 sectors propose 0 to 2; the test keeps a count of 0 from
    // wrapping.
    Range.LastSector = Range.SectorCount > 0 ? Range.SectorCount - 1 : 0;
    if (RunAndDisposeDialog(BuildWriteDiskDialog(*Target, Needed), &Range) != cmdOk) {
      Back = true;
    } else {
      // A smaller range takes the data's first sectors' worth.
      if (Range.SectorCount < Needed) To = From + uint64_t(Range.SectorCount) * TS;
      char Name[kDeviceNameSize];
      DiskDeviceName(Target->Interface, Target->Number, Name);
      char TargetText[DescriptionMax + 1] = {};
      TFormatArgs TargetArgs;
      TargetArgs.AddQWord(Range.FirstSector);
      // Widened before adding so the sum cannot wrap: first sector 100 with 3 sectors shows 102 as
      // the last.
      TargetArgs.AddQWord(uint64_t(Range.FirstSector) + Range.SectorCount - 1);
      TargetArgs.AddText(Name);
      FormatText(TargetText, Msg(MsgTargetRange), TargetArgs, DescriptionMax);
      // The target's description is formatted on its own first, because the question takes it as a
      // single text.
      TFormatArgs Confirm;
      Confirm.AddText(Description);
      Confirm.AddText(TargetText);
      // Answering No writes nothing and leaves Back false, so the caller's dialog does not return.
      if (MessageBox(nullptr, Msg(MsgConfirm), &Confirm, mbYesNo | mbDefaultNo) == cmdYes) {
        uint64_t Copied = 0;
        const TCopyEnd End =
            CopyObjectRange(Source, Sectors, From, To, TCopyTarget{0, Target, Range.FirstSector}, Copied);
        if (End == ceWriteFailed || End == ceNoMemory) MessageBox(nullptr, Msg(MsgWriteError), nullptr, mbError);
        if (End == ceSameSectors)
          MessageBox(nullptr, "\003The target sectors overlap\r\003the data being read.\r\003Nothing was written.",
                     nullptr, mbError);
        // Viewers of the open disk read again what may have been written under them.
        if (!Own && End != ceSameSectors) PostEvent(ekCommand, cmdDiskDataChanged, uintptr_t(&Disk));
      }
    }
  }
  // The open disk belongs to the caller and must stay open, so only a separate target is freed,
  // after the copy is done with it.
  if (Own) FreeDisk(Target);
  return !Back;
}
