/*
 * Fills a range of a disk's sectors with a repeated run of hex bytes or with the contents of a
 * file. WriteSectorsFrom holds the parameters, the pattern buffer and the open source file, and
 * loops over the dialog and the overwrite question until the user cancels or a fill has been
 * tried. The dialog reads and changes that same file object: Browse opens it, Valid and
 * ApplyOptions measure it, and the fill reads it through the handle opened then. ApplyOptions must
 * run after each change of source, range or options, because which options may be chosen depends
 * on all three.
 */
#include "editor/write_sectors.h"

#include <cstdio>
#include <cstring>

#include "disk/disk.h"
#include "editor/editor_commands.h"
#include "editor/range_pick.h"
#include "editor/sector_fill.h"
#include "editor/write_object.h"
#include "platform/base_object.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/paths.h"
#include "platform/input/events.h"
#include "platform/text/format_args.h"
#include "platform/text/messages.h"
#include "ui/choice_group.h"
#include "ui/dialog.h"
#include "ui/dialog_build.h"
#include "ui/file_dialog.h"
#include "ui/hex_bytes_input.h"
#include "ui/message_box.h"
#include "ui/static_text.h"
#include "ui/value_input.h"
#include "ui/view_commands.h"

namespace {

// The labels of the three range inputs are taken as MsgFirstSector + Row, so messages 179, 180 and
// 181 must stay consecutive and in the order first, last, count.
constexpr int MsgFirstSector = 179;
constexpr int MsgInvalidInput = 182;
constexpr int MsgTitle = 185;
constexpr int MsgWrite = 186;
constexpr int MsgSources = 187;
constexpr int MsgOptions = 188;
constexpr int MsgDoesNotFit = 184;
constexpr int MsgWriteError = 189;
constexpr int MsgReadError = 190;
constexpr int MsgBrowse = 230;
constexpr int MsgOpenTitle = 231;
constexpr int MsgCouldNotOpen = 311;
constexpr int MsgOk = 226;
constexpr int MsgCancel = 227;
constexpr int MsgPartition = 376;
constexpr int MsgOverwrite = 523;
// Bits, not numbers: they are combined in FillOptions, in the value of the Options group and in
// its enable mask.
constexpr uint32_t foEntireArea = 1;
constexpr uint32_t foAlignment = 2;
constexpr uint32_t cmdBrowse = 0x5018;
constexpr uint32_t skHex = 0;
constexpr uint32_t skFile = 1;
constexpr int32_t FileNameShown = 36;

#pragma pack(push, 1)
// The dialog's data record. Its members stand in the order in which Init inserts the controls that
// carry data (source, hex bytes, three range inputs, options), packed without gaps, so a change to
// one side needs the same change on the other.
struct TWriteSectorsParams {
  uint32_t SourceKind;  // skHex or skFile
  int32_t PatternLength;
  uint8_t* Pattern;
  uint32_t FirstSector;
  uint32_t LastSector;
  uint32_t SectorCount;
  uint32_t FillOptions;
};
#pragma pack(pop)

// The chosen source file, kept open from Browse until the fill is done, so that what was
// measured is what is written.
class TSourceFile : public TFillFile {
 public:
  // 0 means that no file is open; Length is then 0 too.
  uint16_t Handle = 0;
  char Name[PathBufferSize] = {};

  ~TSourceFile() override { Close(); }
  // The new file is opened before the old one is let go, so a path that cannot be opened leaves
  // the earlier choice usable. Length is set only after Close, which clears it.
  bool Open(const char* Path) {
    const uint16_t New = OpenExistingFile(Path, 0);
    if (New == 0) return false;
    Close();
    Handle = New;
    Length = GetFileHandleSize(New);
    // Name starts zeroed and its last byte is never written, so a path cut to fit still ends in a
    // zero.
    std::strncpy(Name, Path, PathBufferSize - 1);
    return true;
  }
  // May be called repeatedly. Name is kept, so that the next Browse starts from the file chosen
  // last.
  void Close() {
    if (Handle != 0) CloseFileHandle(Handle);
    Handle = 0;
    Length = 0;
  }
  // All or nothing: a short read counts as a failure. The seek takes 32 bits, so an offset above
  // UINT32_MAX is refused first; cast down, 4294967296 would become 0 and the start of the file
  // would be read instead.
  bool ReadAt(uint64_t Offset, uint8_t* Into, uint32_t Count) override {
    uint32_t Got = 0;
    return Handle != 0 && Offset <= UINT32_MAX && SeekFileHandle(Handle, uint32_t(Offset), 0) == Offset &&
           ReadFileHandle(Handle, Into, Count, Got) && Got == Count;
  }
};

// Disk and File are borrowed from WriteSectorsFrom and outlive the dialog.
class TWriteSectorsDialog : public TDialog {
 public:
  TDisk* Disk = nullptr;
  TChoiceGroup* Sources = nullptr;
  THexBytesInput* Hex = nullptr;
  TValueInput* Inputs[3] = {};
  TChoiceGroup* Options = nullptr;
  TSourceFile* File = nullptr;
  TStaticText* FileText = nullptr;
  char FileShown[FileNameShown + 1] = {};

  bool Init(TDisk* OfDisk, TSourceFile* Source) {
    if (!TDialog::Init(TCellRect{{0, 0}, {54, 17}}, Msg(MsgTitle))) return false;
    Disk = OfDisk;
    File = Source;
    InsertStaticText(this, TCellRect{{3, 1}, {20, 2}}, Msg(MsgWrite));
    Sources = InsertChoiceGroup(this, TCellRect{{3, 2}, {19, 4}}, false, Msg(MsgSources));
    Hex = InsertHexBytesInput(this, TCellRect{{19, 2}, {45, 3}}, kMaxFillPattern);
    FileText = InsertStaticText(this, TCellRect{{5, 4}, {5 + FileNameShown, 5}}, FileShown);
    for (int32_t Row = 0; Row < 3; ++Row) {
      const int32_t Y = 6 + Row;
      InsertStaticText(this, TCellRect{{3, Y}, {23, Y + 1}}, Msg(MsgFirstSector + Row));
      Inputs[Row] = InsertValueInput(this, TCellRect{{23, Y}, {35, Y + 1}}, 4, 10, "%lu");
    }
    Options = InsertChoiceGroup(this, TCellRect{{3, 10}, {30, 12}}, true, Msg(MsgOptions));
    InsertButton(this, TCellRect{{37, 6}, {52, 8}}, Msg(MsgPartition), uint16_t(cmdChooseRange), false);
    InsertButton(this, TCellRect{{41, 3}, {52, 5}}, Msg(MsgBrowse), uint16_t(cmdBrowse), false);
    InsertButton(this, TCellRect{{28, 13}, {39, 15}}, Msg(MsgCancel), uint16_t(cmdCancel), false);
    InsertButton(this, TCellRect{{40, 13}, {51, 15}}, Msg(MsgOk), uint16_t(cmdOk), true);
    FocusNext(false);
    return !ControlMissing;
  }

  // Loading the record changes the source, the count and the options at once, so what may be
  // chosen is worked out again.
  void SetData(const void* Record) override {
    TDialog::SetData(Record);
    ApplyOptions();
  }

  // The base class goes first, so the controls have taken their new values before the options are
  // derived from them.
  void HandleEvent(TEventRecord& Event) override {
    TDialog::HandleEvent(Event);
    if (Event.Kind != ekCommand) return;
    // A new sector count can decide whether the file still covers the range, which is what the
    // repeat option depends on.
    if (HandleRangeInputs(*this, Event, *Disk, Inputs)) return ApplyOptions();
    const uintptr_t From = Event.Message.Info;
    switch (Event.Message.Command) {
      case cmdBrowse: Browse(); break;
      case cmdChoiceChanged:
        // Hex values again: the file is let go.
        if (From == uintptr_t(Sources) && Sources->Value == skHex) File->Close();
        if (From != uintptr_t(Sources) && From != uintptr_t(Options)) return;
        break;
      default: return;
    }
    ApplyOptions();
    MarkHandled(Event);
  }

  // Only OK is checked; Cancel closes with whatever the inputs hold. The source is checked before
  // the range, so one error box is shown at a time.
  bool Valid(uint32_t Command) override {
    if (!TDialog::Valid(Command)) return false;
    if (Command != cmdOk) return true;
    const uint32_t S = Disk->Geometry.BytesPerSector;
    // A file needs at least one whole sector; hex values at least one byte.
    const bool FromFile = Sources->Value == skFile;
    // With 512-byte sectors a file of 511 bytes is refused and one of 512 is accepted.
    if (FromFile ? File->Handle == 0 || File->Length < S : Hex->Count <= 0) {
      MessageBox(this, Msg(MsgInvalidInput), nullptr, mbError);
      return false;
    }
    uint32_t First = 0, Count = 0;
    // ReadRangeInputs shows its own error box, so none is added here.
    if (!ReadRangeInputs(this, Inputs, *Disk, First, Count)) return false;
    // What does not fit in the range is left out only when the user agrees.
    if (FromFile && File->Length > uint64_t(Count) * S)
      return MessageBox(this, Msg(MsgDoesNotFit), nullptr, mbYesNo | mbDefaultNo) == cmdYes;
    return true;
  }

 private:
  // Works on a copy of the name, so cancelling the file dialog or failing to open leaves the
  // chosen file and the source as they were.
  void Browse() {
    char Name[PathBufferSize] = {};
    std::strncpy(Name, File->Name, PathBufferSize - 1);
    if (!FileDialog(nullptr, Name, FixedTexts[fxImageFilter], Msg(MsgOpenTitle), fdMustExist)) return;
    if (!File->Open(Name)) {
      TFormatArgs Args;
      Args.AddText(Name);
      MessageBox(this, Msg(MsgCouldNotOpen), &Args, mbError);
      return;
    }
    // The source switches to the file only once it is open.
    Sources->Value = skFile;
    Sources->Redraw();
  }

  // The options follow the source: hex values, or a source without its file, always fill the
  // whole range; a file that covers the range cannot repeat; alignment means something only
  // when the unit's length and the sector's do not divide one another.
  void ApplyOptions() {
    const uint32_t S = Disk->Geometry.BytesPerSector;
    const bool FromFile = Sources->Value == skFile;
    const bool HaveFile = FromFile && File->Handle != 0;
    // The 36 in the format repeats FileNameShown, so the two must change together.
    std::snprintf(FileShown, sizeof FileShown, "%.36s", HaveFile ? File->Name : "");
    if (FromFile) Hex->Hide();
    else Hex->Show();
    FileText->Redraw();
    uint32_t Mask = 0;
    uint64_t Length = FromFile ? File->Length : uint64_t(Hex->Count > 0 ? Hex->Count : 0);
    if (!HaveFile) {
      // The bit is set but left out of Mask, so the user sees the option on and cannot clear it.
      Options->Value |= foEntireArea;
    } else {
      uint32_t Count = 0;
      Inputs[2]->GetData(&Count);
      // A file of 2048 bytes covers 4 sectors of 512, so repeating is switched off and disabled;
      // with 5 sectors, or a count that does not parse, it can be chosen. The product is taken in
      // 64 bits because 8388608 sectors of 512 bytes would wrap to 0 in 32.
      if (Inputs[2]->ValueValid && Length >= uint64_t(Count) * S) Options->Value &= ~foEntireArea;
      else Mask |= foEntireArea;
    }
    if (FromFile && !HaveFile) Length = 0;
    // With 512-byte sectors a unit of 3 bytes allows alignment (512 % 3 is 2), while units of 4 or
    // 1024 bytes do not. Length > 0 must be tested before S % Length, which would otherwise divide
    // by zero.
    const bool Aligns = (Options->Value & foEntireArea) != 0 && Length > 0 && Length % S != 0 && S % Length != 0;
    if (Aligns) Mask |= foAlignment;
    else Options->Value &= ~foAlignment;
    Options->SetEnableMask(Mask);
    Options->Redraw();
  }
};

}  // namespace

static TDialog* BuildWriteSectorsDialog(TDisk& Disk, TSourceFile& File) {
  return NewObject<TWriteSectorsDialog>(&Disk, &File);
}

void WriteSectorsFrom(TDisk& Disk, int64_t Sector) {
  uint8_t Pattern[kMaxFillPattern] = {0};
  const uint32_t First = Sector >= 0 ? uint32_t(Sector) : 0;
  const uint32_t S = Disk.Geometry.BytesPerSector;
  // The first proposal is one zero byte over the single sector under the cursor, or sector 0 when
  // there is none.
  TWriteSectorsParams Params{skHex, 1, Pattern, First, First, 1, foEntireArea};
  TSourceFile File;
  // Declining the overwrite question shows the dialog again with the same choices. Every other way
  // out, Cancel included, reaches the notice to the viewers below, since even a failed fill may
  // have changed sectors.
  for (;;) {
    // Each pass builds a new dialog and disposes of it, so what has to survive lies outside it:
    // Params, Pattern and File.
    if (RunAndDisposeDialog(BuildWriteSectorsDialog(Disk, File), &Params) != cmdOk) break;
    const bool FromFile = Params.SourceKind == skFile;
    const bool Repeat = (Params.FillOptions & foEntireArea) != 0;
    const bool Aligned = (Params.FillOptions & foAlignment) != 0;
    if (FromFile ? File.Handle == 0 || File.Length < S : Params.PatternLength <= 0) break;
    // A file written once takes no more sectors than it has, its partial last one included.
    const uint32_t Count = FromFile ? FileFillCount(Params.SectorCount, File.Length, S, Repeat) : Params.SectorCount;
    if (Count == 0) break;
    TFormatArgs Args;
    // The question names the number of sectors that will be written, which for a file written once
    // can be smaller than the range entered.
    Args.AddLong(Count);
    Args.AddLong(Params.FirstSector);
    if (MessageBox(nullptr, Msg(MsgOverwrite), &Args, mbOkCancel | mbDefaultNo) != cmdOk) continue;
    const TCopyEnd End = FromFile
                             ? FillSectorsFromFile(Disk, Params.FirstSector, Count, File, Repeat, Aligned)
                             : FillSectors(Disk, Params.FirstSector, Count, Pattern, Params.PatternLength, Aligned);
    if (End == ceWriteFailed || End == ceNoMemory) MessageBox(nullptr, Msg(MsgWriteError), nullptr, mbError);
    if (End == ceReadFailed) MessageBox(nullptr, Msg(MsgReadError), nullptr, mbError);
    break;
  }
  // Viewers of the disk read their sectors again.
  PostEvent(ekCommand, cmdDiskDataChanged, uintptr_t(&Disk));
}
