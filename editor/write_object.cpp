/*
 * Lets the user write a sector range, an object or a marked block of it to an image file or to
 * disk sectors. WriteObjectTo fills one parameter record, runs the dialog on it, turns the chosen
 * mode into a byte range of a source reference and passes that to the file copy or the disk
 * writer. The record outlives each dialog, so going back shows the earlier answers. While the
 * dialog runs, its events reach KeepRangeInStep through HandleRangeInputs, which keeps first, last
 * and count consistent. Sector ranges include their last sector; byte ranges stop before To.
 */
#include "editor/write_object.h"

#include <cstring>

#include "disk/disk.h"
#include "editor/object_describe.h"
#include "editor/object_pos.h"
#include "editor/object_writer.h"
#include "editor/range_pick.h"
#include "editor/write_to_disk.h"
#include "platform/base_object.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/dos_services.h"
#include "platform/dos/paths.h"
#include "platform/text/format.h"
#include "platform/text/format_args.h"
#include "platform/text/messages.h"
#include "ui/choice_group.h"
#include "ui/dialog.h"
#include "ui/dialog_build.h"
#include "ui/button.h"
#include "ui/file_dialog.h"
#include "ui/message_box.h"
#include "ui/static_text.h"
#include "ui/value_input.h"
#include "ui/view_commands.h"

char OpenImagePath[260];

namespace {

// The dialog fetches its range labels as MsgFirstSector + Row, so messages 179, 180 and 181 must
// stay consecutive, in the order first, last, count.
constexpr int MsgFirstSector = 179;
constexpr int MsgInvalidSectors = 183;
constexpr int MsgTitle = 208;
constexpr int MsgWrite = 209;
constexpr int MsgTo = 210;
constexpr int MsgModes = 211;
constexpr int MsgTargets = 213;
constexpr int MsgFileTitle = 217;
constexpr int MsgBlock = 219;
constexpr int MsgConfirmFile = 221;
constexpr int MsgCancel = 227;
constexpr int MsgCouldNotCreate = 280;
constexpr int MsgNext = 284;
constexpr int MsgNoSpace = 295;
constexpr int MsgPartition = 376;
constexpr int MsgSectors = 413;
constexpr int32_t DescriptionMax = 500;

class TWriteObjDialog : public TDialog {
 public:
  TDisk* Disk = nullptr;
  TChoiceGroup* Modes = nullptr;
  TChoiceGroup* Targets = nullptr;
  TView* RangeViews[7] = {};    // the range labels and inputs, and its Partition button
  TValueInput* Inputs[3] = {};  // first, last, count

  // The data controls are inserted in the order mode, first, last, count, target, which is also
  // the order of the record's fields. Nothing here maps fields to controls, so keep the two in
  // step.
  bool Init(TDisk* OfDisk, uint32_t ModeMask) {
    if (!TDialog::Init(TCellRect{{0, 0}, {48, 16}}, Msg(MsgTitle))) return false;
    Disk = OfDisk;
    InsertStaticText(this, TCellRect{{3, 1}, {20, 2}}, Msg(MsgWrite));
    Modes = InsertChoiceGroup(this, TCellRect{{3, 2}, {26, 5}}, false, Msg(MsgModes));
    if (Modes != nullptr) Modes->SetEnableMask(ModeMask);
    for (int32_t Row = 0; Row < 3; ++Row) {
      const int32_t Y = 6 + Row;
      // Each row fills two slots, label then input: row 2 takes slots 4 and 5, which leaves slot 6
      // for the button.
      RangeViews[2 * Row] = InsertStaticText(this, TCellRect{{3, Y}, {23, Y + 1}}, Msg(MsgFirstSector + Row));
      Inputs[Row] = InsertValueInput(this, TCellRect{{23, Y}, {35, Y + 1}}, 4, 10, "%lu");
      RangeViews[2 * Row + 1] = Inputs[Row];
    }
    RangeViews[6] =
        InsertButton(this, TCellRect{{23, 9}, {38, 11}}, Msg(MsgPartition), uint16_t(cmdChooseRange), false);
    InsertStaticText(this, TCellRect{{28, 1}, {45, 2}}, Msg(MsgTo));
    // Choice 0 is a file and choice 1 disk sectors, as WriteObjectTo tests it; mask 3 therefore
    // enables both and mask 1 only the file.
    Targets = InsertChoiceGroup(this, TCellRect{{28, 2}, {46, 4}}, false, Msg(MsgTargets));
    // A target disk comes from the main window's drive list: without it, only a file.
    if (Targets != nullptr) Targets->SetEnableMask(TargetDiskChooser != nullptr ? 3 : 1);
    InsertButton(this, TCellRect{{22, 12}, {33, 14}}, Msg(MsgCancel), uint16_t(cmdCancel), false);
    InsertButton(this, TCellRect{{35, 12}, {46, 14}}, Msg(MsgNext), uint16_t(cmdOk), true);
    FocusNext(false);
    // Only controls that are later used without a null check decide the result; ShowRange skips a
    // missing label or button.
    return Modes != nullptr && Targets != nullptr && Inputs[0] != nullptr && Inputs[1] != nullptr &&
           Inputs[2] != nullptr;
  }

  void SetData(const void* Record) override {
    // The base loads the record first, because ShowRange reads the mode from Modes->Value.
    TDialog::SetData(Record);
    ShowRange();
  }

  void HandleEvent(TEventRecord& Event) override {
    TDialog::HandleEvent(Event);
    if (Event.Kind != ekCommand) return;
    const uintptr_t From = Event.Message.Info;
    if (Event.Message.Command == cmdChoiceChanged && From == uintptr_t(Modes)) ShowRange();
    HandleRangeInputs(*this, Event, *Disk, Inputs);
  }

  bool Valid(uint32_t Command) override {
    if (!TDialog::Valid(Command)) return false;
    // Cancel must work with a bad range on screen, and the other modes don't use the range, so
    // only Ok in sector mode is checked.
    if (Command != cmdOk || Modes->Value != uint32_t(wmSectors)) return true;
    uint32_t Values[3] = {};
    bool Parsed = true;
    for (int32_t I = 0; I < 3; ++I) {
      Inputs[I]->GetData(&Values[I]);
      Parsed = Parsed && Inputs[I]->ValueValid;
    }
    const uint32_t Total = Disk->Geometry.TotalSectors;
    // A count so large that the last sector wraps is caught by the order test: first 10 with count
    // 4294967295 gives last 8, which lies below first.
    if (Parsed && Values[0] < Total && Values[1] < Total && Values[0] <= Values[1] && Values[2] > 0) return true;
    TFormatArgs Args;
    Args.AddLong(0);
    Args.AddLong(Total - 1);
    MessageBox(this, Msg(MsgInvalidSectors), &Args, mbError);
    return false;
  }

 private:
  void ShowRange() {
    const bool Sectors = Modes->Value == uint32_t(wmSectors);
    for (TView* View : RangeViews) {
      if (View == nullptr) continue;
      if (Sectors) View->Show();
      else View->Hide();
    }
  }
};

// The object's own length in bytes: a file's data, else its sectors.
uint64_t ObjectBytes(const TObjectRef& Ref, uint32_t SectorSize) {
  // Bit 10h of the attribute byte marks a directory, whose size field is zero in FAT, so its
  // length comes from its sectors below. A file's size is little-endian at bytes 28-31: 00 02 00
  // 00 is 512.
  if (Ref.Kind == okFatFile && (Ref.Fat.Entry[11] & 0x10) == 0) {
    const uint8_t* E = Ref.Fat.Entry;
    return uint32_t(E[28]) | uint32_t(E[29]) << 8 | uint32_t(E[30]) << 16 | uint32_t(E[31]) << 24;
  }
  // Raw sectors and folder indexes are measured in sectors instead. A negative DataSize counts as
  // 0, since the unsigned result would otherwise be enormous.
  if (Ref.Kind == okNtfsAttr && Ref.Ntfs.Attr != nullptr && Ref.Ntfs.RawSectors == 0 && Ref.Ntfs.IsFolderIndex == 0)
    return Ref.Ntfs.Attr->DataSize < 0 ? 0 : uint64_t(Ref.Ntfs.Attr->DataSize);
  // Widened before multiplying: 8388608 sectors of 512 bytes are 2^32 bytes, which would become 0
  // in 32 bits.
  return uint64_t(ObjectSizeInSectors(Ref, false)) * SectorSize;
}

// Whether Path names the image being read: writing it would empty it before it is read.
bool IsSourceImage(const char* Path, const char* SourceImage) {
  if (SourceImage == nullptr || SourceImage[0] == 0) return false;
  char A[PathBufferSize] = {}, B[PathBufferSize] = {};
  // Both names are resolved first, so that different spellings of one path can compare equal. The
  // loop then ignores the case of a-z only and ends at the shared terminator.
  if (!GetTrueName(Path, A) || !GetTrueName(SourceImage, B)) return false;
  for (int32_t I = 0; I < PathBufferSize; ++I) {
    char X = A[I], Y = B[I];
    if (X >= 'a' && X <= 'z') X = char(X - 32);
    if (Y >= 'a' && Y <= 'z') Y = char(Y - 32);
    if (X != Y) return false;
    if (X == 0) return true;
  }
  return true;
}

}  // namespace

bool HandleRangeInputs(TView& Owner, TEventRecord& Event, TDisk& Disk, TValueInput* const Inputs[3]) {
  if (Event.Kind != ekCommand) return false;
  if (Event.Message.Command == cmdChooseRange) {
    PickRangeIntoInputs(Disk, Inputs);
    // A picked range consumes the event, whereas an input change below is left unhandled although
    // the result is true as well.
    Owner.MarkHandled(Event);
    return true;
  }
  if (Event.Message.Command != cmdInputChanged) return false;
  for (int32_t I = 0; I < 3; ++I) {
    if (Event.Message.Info == uintptr_t(Inputs[I])) KeepRangeInStep(Inputs, I);
  }
  return true;
}

bool ReadRangeInputs(TView* Owner, TValueInput* const Inputs[3], const TDisk& Disk, uint32_t& First, uint32_t& Count) {
  First = 0, Count = 0;
  Inputs[0]->GetData(&First);
  Inputs[2]->GetData(&Count);
  const uint32_t Total = Disk.Geometry.TotalSectors;
  // First < Total is tested before Total - First, so the subtraction can't wrap, and no sum is
  // formed that could overflow. On a disk of 10080 sectors, first 10070 allows a count of up to
  // 10. On refusal First and Count still hold what was read.
  if (Inputs[0]->ValueValid && Inputs[2]->ValueValid && First < Total && Count != 0 && Count <= Total - First)
    return true;
  TFormatArgs Args;
  Args.AddLong(0);
  Args.AddLong(Total - 1);
  MessageBox(Owner, Msg(MsgInvalidSectors), &Args, mbError);
  return false;
}

// Changed is the index of the edited input: 0 first, 1 last, 2 count. That input is never
// rewritten here, only one or both of the others.
void KeepRangeInStep(TValueInput* const Inputs[3], int32_t Changed) {
  uint32_t Values[3] = {};
  bool Parsed[3] = {};
  for (int32_t I = 0; I < 3; ++I) {
    Inputs[I]->GetData(&Values[I]);
    Parsed[I] = Inputs[I]->ValueValid;
  }
  uint32_t& First = Values[0];
  uint32_t& Last = Values[1];
  uint32_t& Count = Values[2];
  // First 63 and count 1953 give last 2015. If either is unreadable or the count is 0, last
  // becomes 0.
  if (Changed == 2) {
    // A count sets the last sector.
    Last = Parsed[0] && Parsed[2] && Count != 0 ? First + Count - 1 : 0;
    Inputs[1]->SetData(&Last);
    Inputs[1]->Redraw();
    return;
  }
  if (!Parsed[0] || !Parsed[1]) {
    Count = 0;
  } else if (First <= Last) {
    Count = Last - First + 1;
  } else if (Changed == 0) {
    // A first sector moved beyond the last pulls it along: first 100 with last 50 becomes 100 to
    // 100, count 1.
    Last = First;
    Count = 1;
    Inputs[1]->SetData(&Last);
    Inputs[1]->Redraw();
  } else {
    // A last sector below the first leaves the first alone and shows count 0, which the dialog
    // refuses on Ok.
    Count = 0;
  }
  Inputs[2]->SetData(&Count);
  Inputs[2]->Redraw();
}

TDialog* BuildWriteObjDialog(TDisk& Disk, uint32_t ModeMask) { return NewObject<TWriteObjDialog>(&Disk, ModeMask); }

// Without Ref the block positions are disk sectors; with Ref they are positions in the object. The
// block's end is exclusive, and a negative Sector means no current sector, so the range starts at
// 0.
void WriteObjectTo(TObjectRef* Ref, TDisk& Disk, TObjectPos BlockStart, TObjectPos BlockEnd, int64_t Sector,
                   const char* SourceImage) {
  const uint32_t S = Disk.Geometry.BytesPerSector;
  const bool BlockSet = BlockEnd.Number > BlockStart.Number ||
                        (BlockEnd.Number == BlockStart.Number && BlockEnd.Offset > BlockStart.Offset);
  TWriteObjParams Params{};
  const uint32_t Here = Sector >= 0 ? uint32_t(Sector) : 0;
  Params.FirstSector = Params.LastSector = Here;
  if (Ref == nullptr) {
    Params.WriteMode = wmSectors;
    if (BlockSet) {
      Params.FirstSector = BlockStart.Number;
      // An end at offset 0 takes nothing from its own sector: a block ending at sector 20, offset
      // 0, has 19 as its last sector, but at offset 1 it has 20.
      Params.LastSector = BlockEnd.Offset == 0 && BlockEnd.Number > 0 ? BlockEnd.Number - 1 : BlockEnd.Number;
    }
  } else {
    Params.WriteMode = BlockSet ? wmBlock : wmObject;
  }
  Params.SectorCount = Params.LastSector >= Params.FirstSector ? Params.LastSector - Params.FirstSector + 1 : 0;
  // Sector mode is offered in every case. The other two need Ref, which keeps the dereference of
  // Ref below valid.
  Params.ModeMask =
      1u << wmSectors | (Ref != nullptr ? 1u << wmObject : 0) | (Ref != nullptr && BlockSet ? 1u << wmBlock : 0);

  char Name[PathBufferSize] = {};
  std::strncpy(Name, FixedTexts[fxSectorsImage], PathBufferSize - 1);
  // Backing out of the target step, or naming the source image, returns to the dialog; declining
  // the final question or failing to create the file ends the command.
  for (;;) {
    if (RunAndDisposeDialog(BuildWriteObjDialog(Disk, Params.ModeMask), &Params) != cmdOk) return;
    // The source as bytes of a byte stream: the object's, or the disk's.
    TObjectRef DiskRange;
    InitDiskRangeRef(DiskRange, &Disk);
    TObjectRef& Source = Params.WriteMode == wmSectors ? DiskRange : *Ref;
    uint64_t From = 0, To = 0;
    char Description[DescriptionMax + 1] = {};
    TFormatArgs DescribeArgs;
    if (Params.WriteMode == wmSectors) {
      From = uint64_t(Params.FirstSector) * S;
      // The inclusive last sector becomes an exclusive end: sectors 63 to 2015 of 512 bytes are
      // bytes 32256 up to 1032192. The cast comes before the addition and product to keep them in
      // 64 bits.
      To = (uint64_t(Params.LastSector) + 1) * S;
      DescribeArgs.AddLong(Params.FirstSector);
      DescribeArgs.AddLong(Params.LastSector);
      FormatText(Description, Msg(MsgSectors), DescribeArgs, DescriptionMax);
    } else if (Params.WriteMode == wmBlock) {
      TObjectPos A{}, B{};
      // Object positions are converted to sector positions first, so that number times sector size
      // plus offset gives a byte position in the source.
      ObjectPosToSectorPos(*Ref, BlockStart.Number, BlockStart.Offset, A);
      ObjectPosToSectorPos(*Ref, BlockEnd.Number, BlockEnd.Offset, B);
      From = uint64_t(A.Number) * S + A.Offset;
      To = uint64_t(B.Number) * S + B.Offset;
      DescribeArgs.AddQWord(To > From ? To - From : 0);
      FormatText(Description, Msg(MsgBlock), DescribeArgs, DescriptionMax);
    } else {
      To = ObjectBytes(*Ref, S);
      DescribeObject(*Ref, Description, DescriptionMax);
    }
    if (Params.Target == 1) {
      if (WriteToDiskSectors(Source, Params.WriteMode == wmSectors, From, To, Description)) return;
      continue;
    }
    // A file target, asked for an existing file before it is overwritten.
    if (!FileDialog(nullptr, Name, FixedTexts[fxImageFilter], Msg(MsgFileTitle), fdSave | fdConfirmOverwrite)) continue;
    // This has to come before CreateOrTruncateFile, which would already have emptied the source.
    if (IsSourceImage(Name, SourceImage)) {
      TFormatArgs Args;
      Args.AddText(Name);
      MessageBox(nullptr, "\003\"%S\"\r\003is the image being read.", &Args, mbError);
      continue;
    }
    // The two extra bytes hold the quotes around a name of at most PathBufferSize - 1 characters
    // plus its terminator.
    char Target[PathBufferSize + 2] = {};
    Target[0] = '"';
    std::strncat(Target, Name, PathBufferSize - 1);
    std::strcat(Target, "\"");
    TFormatArgs Confirm;
    Confirm.AddText(Description);
    Confirm.AddText(Target);
    if (MessageBox(nullptr, Msg(MsgConfirmFile), &Confirm, mbYesNo) != cmdYes) return;
    const uint16_t Handle = CreateOrTruncateFile(Name, TDosAttr(0), 0);
    if (Handle == 0) {
      TFormatArgs Args;
      Args.AddText(Name);
      MessageBox(nullptr, Msg(MsgCouldNotCreate), &Args, mbError);
      return;
    }
    uint64_t Copied = 0;
    const TCopyEnd End =
        CopyObjectRange(Source, Params.WriteMode == wmSectors, From, To, TCopyTarget{Handle, nullptr, 0}, Copied);
    // The handle is closed however the copy ended, and before any message waits for the user.
    CloseFileHandle(Handle);
    if (End == ceShortWrite) MessageBox(nullptr, Msg(MsgNoSpace), nullptr, mbError);
    return;
  }
}
