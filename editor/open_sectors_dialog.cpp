/*
 * Lets the user choose a first, last and focus sector, each shown both as a sector number and as
 * cylinder, head and sector. An edit to one form arrives in HandleEvent as a command, and the
 * handler for that row rewrites the other form. RunOpenSectorsDialog passes the values in through
 * a TSectorRangeParams record and takes only the sector numbers back on Ok. The number base is
 * kept in DecimalSectorNumbers, outside the dialog, and changes as soon as the choice does.
 */
#include "editor/open_sectors_dialog.h"

#include "disk/chs.h"
#include "disk/disk.h"
#include "editor/number_base.h"
#include "editor/range_pick.h"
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

constexpr int MsgInvalidSectors = 183;
constexpr int MsgTitle = 191;
// First of three consecutive messages, one per column heading: 192, 193 and 194.
constexpr int MsgCylinderHead = 192;
// First of three consecutive messages, one per row in the order of the enum below.
constexpr int MsgFocusRow = 195;
constexpr int MsgBases = 198;
constexpr int MsgRange = 199;
constexpr int MsgOk = 226;
constexpr int MsgCancel = 227;
constexpr int MsgPartition = 376;
constexpr int32_t RangeTextMax = 63;

// Row numbers index Sectors and Chs and are added to MsgFocusRow; MakeSectorRangeParams uses the
// same order, so a change here affects them all.
enum : int32_t { rowFocus, rowFirst, rowLast };

class TOpenSectorsDialog : public TDialog {
 public:
  TDisk* Disk = nullptr;
  TValueInput* Sectors[3] = {};  // focus, first, last
  TValueInput* Chs[3][3] = {};   // per row: cylinder, head, sector
  TChoiceGroup* Base = nullptr;
  TStaticText* Range = nullptr;
  // Written by ApplyNumberBase, which then redraws Range. The extra byte is for the terminator.
  char RangeText[RangeTextMax + 1] = {};

  bool Init(TDisk* OfDisk) {
    if (!TDialog::Init(TCellRect{{0, 0}, {56, 12}}, Msg(MsgTitle))) return false;
    Disk = OfDisk;
    Range = InsertStaticText(this, TCellRect{{3, 1}, {53, 2}}, RangeText);
    const int32_t HeadX[3] = {34, 46, 51}, HeadWidth[3] = {10, 4, 3};
    for (int32_t I = 0; I < 3; ++I)
      InsertStaticText(this, TCellRect{{HeadX[I], 3}, {HeadX[I] + HeadWidth[I], 4}}, Msg(MsgCylinderHead + I));
    for (int32_t Row = 0; Row < 3; ++Row) {
      const int32_t Y = 4 + Row;
      InsertStaticText(this, TCellRect{{3, Y}, {21, Y + 1}}, Msg(MsgFocusRow + Row));
      Sectors[Row] = InsertValueInput(this, TCellRect{{21, Y}, {33, Y + 1}}, 4, 10, "");
    }
    // Widths of the cylinder, head and sector inputs, their value sizes and columns.
    const int32_t Lengths[3] = {10, 3, 2};
    const uint8_t Sizes[3] = {4, 2, 2};
    const int32_t Left[3] = {33, 45, 50};
    // A separate loop, so that all sector numbers are inserted before the first cylinder. This
    // runs parallel to TSectorRangeParams, where Focus, First and Last come before Chs and the
    // base comes last; keep the two in step.
    for (int32_t Row = 0; Row < 3; ++Row) {
      const int32_t Y = 4 + Row;
      for (int32_t Part = 0; Part < 3; ++Part) {
        const TCellRect At{{Left[Part], Y}, {Left[Part] + Lengths[Part] + 2, Y + 1}};
        Chs[Row][Part] = InsertValueInput(this, At, Sizes[Part], Lengths[Part], "");
      }
    }
    Base = InsertChoiceGroup(this, TCellRect{{3, 8}, {14, 10}}, false, Msg(MsgBases));
    InsertButton(this, TCellRect{{16, 8}, {31, 10}}, Msg(MsgPartition), uint16_t(cmdChooseRange), false);
    InsertButton(this, TCellRect{{32, 8}, {43, 10}}, Msg(MsgCancel), uint16_t(cmdCancel), false);
    InsertButton(this, TCellRect{{44, 8}, {54, 10}}, Msg(MsgOk), uint16_t(cmdOk), true);
    FocusNext(false);
    return !ControlMissing;
  }

  void SetData(const void* Record) override {
    TDialog::SetData(Record);
    // Applied after the values are in place, so they appear in the current base. This is also what
    // first fills the range text.
    ApplyNumberBase();
  }

  void HandleEvent(TEventRecord& Event) override {
    TDialog::HandleEvent(Event);
    // The base class goes first and may change the event, so its kind is tested only afterwards.
    if (Event.Kind != ekCommand) return;
    // Holds the address of the control that sent the command, which is how the row is found.
    const uintptr_t From = Event.Message.Info;
    switch (Event.Message.Command) {
      case cmdChoiceChanged:
        if (From != uintptr_t(Base)) return;
        // Choice 0 is decimal, matching the 0 that MakeSectorRangeParams stores for it.
        DecimalSectorNumbers = Base->Value == 0;
        ApplyNumberBase();
        break;
      case cmdInputChanged:
        for (int32_t Row = 0; Row < 3; ++Row) {
          if (From == uintptr_t(Sectors[Row])) SectorEdited(Row);
          for (TValueInput* Part : Chs[Row])
            if (From == uintptr_t(Part)) ChsEdited(Row);
        }
        break;
      case cmdChooseRange: ChoosePartition(); break;
      default: return;
    }
    MarkHandled(Event);
  }

  // Ok needs first and last inside the disk, first not after last.
  bool Valid(uint32_t Command) override {
    if (!TDialog::Valid(Command)) return false;
    // Other commands pass unchecked, so bad input does not block Cancel. The focus is not tested
    // for Ok either: RunOpenSectorsDialog moves it to First when it lies outside the range.
    if (Command != cmdOk) return true;
    uint32_t First = 0, Last = 0;
    const bool Parsed = Read(Sectors[rowFirst], First) && Read(Sectors[rowLast], Last);
    const uint32_t Total = Disk->Geometry.TotalSectors;
    // Last is inclusive, so on a disk of 1000 sectors the highest value accepted is 999, and a
    // range of one sector has First equal to Last.
    if (Parsed && First < Total && Last < Total && First <= Last) return true;
    TFormatArgs Args;
    Args.AddLong(0);
    Args.AddLong(Total - 1);
    MessageBox(this, Msg(MsgInvalidSectors), &Args, mbError);
    return false;
  }

 private:
  static bool Read(TValueInput* Input, uint32_t& Value) {
    // Cleared first because the head and sector inputs hold two-byte values, which may fill only
    // part of these four bytes.
    Value = 0;
    Input->GetData(&Value);
    return Input->ValueValid;
  }
  static void Write(TValueInput* Input, uint32_t Value) {
    Input->SetData(&Value);
    Input->Redraw();
  }

  void ApplyNumberBase() {
    char Format[BaseFormatMax + 1];
    BaseFormat(Format, Msg(MsgRange));
    TFormatArgs Args;
    Args.AddLong(Disk->Geometry.TotalSectors - 1);
    FormatText(RangeText, Format, Args, RangeTextMax);
    Range->Redraw();
    for (TValueInput* Input : Sectors) ApplyBaseToInput(*Input);
    for (auto& Row : Chs)
      for (TValueInput* Input : Row) ApplyBaseToInput(*Input);
  }

  void ShowChs(int32_t Row, uint32_t Sector) {
    uint32_t Cylinder = 0;
    uint8_t Head = 0, InTrack = 0;
    LbaToChs(Disk->Geometry, Sector, Cylinder, Head, InTrack);
    Write(Chs[Row][0], Cylinder);
    Write(Chs[Row][1], Head);
    Write(Chs[Row][2], InTrack);
  }

  void SectorEdited(int32_t Row) {
    uint32_t Sector = 0;
    // A number that does not parse leaves the row's cylinder, head and sector as they were.
    if (Read(Sectors[Row], Sector)) ShowChs(Row, Sector);
  }

  // Outside the geometry, or unparsed, the sector number stays as it was.
  void ChsEdited(int32_t Row) {
    uint32_t Values[3] = {};
    for (int32_t Part = 0; Part < 3; ++Part)
      if (!Read(Chs[Row][Part], Values[Part])) return;
    uint32_t Sector = 0;
    if (ChsToSector(Disk->Geometry, Values[0], Values[1], Values[2], Sector)) Write(Sectors[Row], Sector);
  }

  void ChoosePartition() {
    uint32_t First = 0, Last = 0;
    // The parse results are ignored because these values only go into the picker; the inputs
    // change only if it returns true.
    Read(Sectors[rowFirst], First);
    Read(Sectors[rowLast], Last);
    if (!PickSectorRange(*Disk, First, Last)) return;
    // Covers the focus and first rows: the focus moves to the start of the new range, since the
    // old one may lie outside it.
    for (int32_t Row = rowFocus; Row <= rowFirst; ++Row) {
      Write(Sectors[Row], First);
      ShowChs(Row, First);
    }
    Write(Sectors[rowLast], Last);
    ShowChs(rowLast, Last);
  }
};

}  // namespace

// Sectors count from 1, cylinders and heads from 0. With 16 heads and 63 sectors per track,
// cylinder 2, head 3, sector 4 is (2 * 16 + 3) * 63 + 4 - 1 = 2208. Lba is written only on
// success.
bool ChsToSector(const TDiskGeometry& Geometry, uint32_t Cylinder, uint32_t Head, uint32_t Sector, uint32_t& Lba) {
  if (Cylinder > Geometry.Cylinders || Head >= Geometry.Heads || Sector < 1 || Sector > Geometry.SectorsPerTrack)
    return false;
  // A disk of 2^32 sectors or more has addresses no sector number reaches.
  const uint64_t Number = (uint64_t(Cylinder) * Geometry.Heads + Head) * Geometry.SectorsPerTrack + Sector - 1;
  if (Number > UINT32_MAX) return false;
  Lba = uint32_t(Number);
  return true;
}

// Works out cylinder, head and sector for all three rows, so both forms agree when the dialog
// opens.
TSectorRangeParams MakeSectorRangeParams(const TDiskGeometry& Geometry, uint32_t Focus, uint32_t First, uint32_t Last) {
  TSectorRangeParams Params{Focus, First, Last, {}, DecimalSectorNumbers ? 0u : 1u};
  const uint32_t Rows[3] = {Focus, First, Last};
  for (int32_t Row = 0; Row < 3; ++Row) {
    uint8_t Head = 0, InTrack = 0;
    LbaToChs(Geometry, Rows[Row], Params.Chs[Row].Cylinder, Head, InTrack);
    Params.Chs[Row].Head = Head;
    Params.Chs[Row].Sector = InTrack;
  }
  return Params;
}

TDialog* BuildOpenSectorsDialog(TDisk& Disk) { return NewObject<TOpenSectorsDialog>(&Disk); }

bool RunOpenSectorsDialog(TDisk& Disk, uint32_t& First, uint32_t& Last, uint32_t& Focus) {
  TSectorRangeParams Record = MakeSectorRangeParams(Disk.Geometry, Focus, First, Last);
  // Any end other than Ok leaves the caller's three values untouched.
  if (RunAndDisposeDialog(BuildOpenSectorsDialog(Disk), &Record) != cmdOk) return false;
  First = Record.First;
  Last = Record.Last;
  // Compares with the First and Last just taken over: for the range 100 to 200, a focus of 50
  // becomes 100.
  Focus = Record.Focus >= First && Record.Focus <= Last ? Record.Focus : First;
  return true;
}
