/*
 * Lets the user set an inclusive sector range through two rows, each with a number field, a scroll
 * bar and a size label. The fields hold the range; UpdatePositions derives bars and labels from
 * them after typing, scrolling or a partition pick. ScanRangeScale first turns the device size
 * into sectors per scroll step, so a bar is coarser than its field on all but small devices.
 * ExecScanRangeDialog passes the range in and out through a two-number record and settles it
 * against the disk's size.
 */
#include "app/dialogs/scan_range_dialog.h"

#include <cstdio>
#include <cstring>

#include "app/dialogs/partitions_dialog.h"
#include "disk/size_text.h"
#include "platform/base_object.h"
#include "platform/text/format_args.h"
#include "platform/text/messages.h"
#include "platform/text/numtext.h"
#include "ui/button.h"
#include "ui/dialog.h"
#include "ui/dialog_build.h"
#include "ui/message_box.h"
#include "ui/scroll_bar.h"
#include "ui/static_text.h"
#include "ui/value_input.h"
#include "ui/view_commands.h"

namespace {

constexpr int MsgStarting = 179;
constexpr int MsgEnding = 180;
constexpr int MsgInvalid = 183;
constexpr int MsgCancel = 227;
constexpr int MsgTitle = 375;
constexpr int MsgPartition = 376;
constexpr int MsgScan = 379;

constexpr uint32_t cmdChooseRangeFirst = 0x5008;
constexpr uint32_t cmdChooseRangeEnd = 0x5009;

constexpr uint32_t kCylinderUnit = 16065;  // 255 x 63
constexpr uint32_t kTrackUnit = 63;
constexpr int32_t kLabelSize = 64;

// Controls sit inside the frame, three columns in.
constexpr int32_t X0 = 4;
constexpr int32_t Y0 = 1;

TCellRect At(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom) {
  return TCellRect{{X0 + Left, Y0 + Top}, {X0 + Right, Y0 + Bottom}};
}

// The sum is made in 64 bits so that a large Value cannot wrap before the division. 9999 in units
// of 63 gives 10061 / 63 = 159 units, or 10017.
uint32_t RoundUpTo(uint32_t Value, uint32_t Unit) { return uint32_t((uint64_t{Value} + Unit - 1) / Unit * Unit); }

class TScanRangeDialog : public TDialog {
 public:
  TPartitionInfo* Info = nullptr;
  uint32_t Total = 0;
  TScanRangeScale Scale{};
  TValueInput* Inputs[2] = {};
  TScrollBar* Bars[2] = {};
  TStaticText* Labels[2] = {};
  char LabelTexts[2][kLabelSize] = {};

  bool Init(TPartitionInfo* Shown) {
    if (!TDialog::Init(TCellRect{{0, 0}, {70, 10}}, Msg(MsgTitle))) return false;
    Info = Shown;
    Total = Info->Disk->Geometry.TotalSectors;
    Scale = ScanRangeScale(Total);
    const int Captions[2] = {MsgStarting, MsgEnding};
    const uint32_t Commands[2] = {cmdChooseRangeFirst, cmdChooseRangeEnd};
    const int32_t ButtonWidth = int32_t(std::strlen(Msg(MsgPartition))) - 1 + 3;
    for (int i = 0; i < 2; i++) {
      const int32_t Y = 1 + 3 * i;
      InsertStaticText(this, At(0, Y, 19, Y + 1), Msg(Captions[i]));
      // Ten digits hold the largest 32-bit sector number, 4294967295.
      Inputs[i] = InsertValueInput(this, At(19, Y, 30, Y + 1), 4, 10, "%lu");
      Labels[i] = InsertStaticText(this, At(31, Y, 49, Y + 1), LabelTexts[i]);
      InsertButton(this, At(50, Y, 50 + ButtonWidth, Y + 2), Msg(MsgPartition), uint16_t(Commands[i]), false);
      // Each bar sits under its own field, not at the dialog's edge.
      Bars[i] = NewObject<TScrollBar>(At(0, Y + 1, 49, Y + 2), sbHorizontal);
      if (Bars[i] != nullptr) Bars[i]->Align = laNone;
      InsertControl(Bars[i]);
    }
    InsertButton(this, At(20, 7, 31, 9), Msg(MsgCancel), uint16_t(cmdCancel), false);
    InsertButton(this, At(34, 7, 45, 9), Msg(MsgScan), uint16_t(cmdOk), true);
    return !ControlMissing;
  }

  // The base call fills the fields from the record first, and the bars get their range next;
  // UpdatePositions needs both to place the bars.
  void SetDataRecord(void* Record) override {
    TDialog::SetDataRecord(Record);
    for (TScrollBar* Bar : Bars) Bar->SetParams(0, Scale.Range, 1);
    UpdatePositions(true);
  }

  // The field's value, 0 when it holds no valid number.
  uint32_t FieldValue(int i) {
    uint32_t Value = 0;
    Inputs[i]->GetData(&Value);
    return Inputs[i]->ValueValid ? Value : 0;
  }
  void SetField(int i, uint32_t Value) { Inputs[i]->SetData(&Value); }

  // MoveBars is false while a thumb is dragged, so that the bar is not set back under the pointer;
  // the labels are renewed in either case.
  void UpdatePositions(bool MoveBars) {
    const uint32_t Last = Total - 1;
    for (int i = 0; i < 2; i++) {
      const uint32_t V = FieldValue(i);
      if (MoveBars) {
        int32_t Position = 0;
        // The two ends are exact: position 0 means sector 0 and the full range means the last
        // sector. With a unit of 10017, sector 500 would round down to 0 and is shown at 1, while
        // 25000 is shown at 2.
        if (V >= Last && V != 0) Position = Scale.Range;
        else if (V != 0) Position = int32_t(V / Scale.Unit) > 0 ? int32_t(V / Scale.Unit) : 1;
        Bars[i]->SetValue(Position);
      }
      char SizeText[16];
      FormatSize(SizeText, V, Info->Disk->Geometry.BytesPerSector, 9);
      std::snprintf(LabelTexts[i], kLabelSize, "%s %lu%%", SizeText,
                    (unsigned long)(Last == 0 ? 0 : PercentOf(V, Last)));
      Labels[i]->Redraw();
    }
  }

  void Scrolled(int i, const TScrollReport& Report) {
    const uint32_t Last = Total - 1;
    const uint32_t U = Scale.Unit;
    uint32_t V = FieldValue(i);
    switch (Report.Action) {
      case saToEnd: V = Last; break;
      case saToStart: V = 0; break;
      case saLineForward:
      // A step forward adds a unit to the value as it stands, a step back lands on a multiple of
      // the unit. With a unit of 10017, 25000 goes forward to 35017 and back to 10017.
      case saPageForward: V = uint64_t{V} + U >= Total ? Last : V + U; break;
      case saLineBack:
      case saPageBack: V = V <= U ? 0 : (V - U) / U * U; break;
      case saThumbReleased:
      case saThumbDragged: {
        // The end position can lie past the disk: 100 steps of 10017 make 1001700 on a disk of
        // 1000000 sectors, which is cut to 999999 below.
        uint64_t W = uint64_t(uint32_t(Report.Amount)) * U;
        if (Report.Amount > 0 && W == 0) W = 1;
        V = W > Last ? Last : uint32_t(W);
        break;
      }
      default: return;
    }
    SetField(i, V);
    // The other field follows, except while a thumb is being dragged.
    if (Report.Action != saThumbDragged) {
      // A start moved past the end pushes the end one unit beyond it, at most to the last sector;
      // an end moved below the start pulls the start one unit under it, or to 0.
      if (i == 0 && V > FieldValue(1)) SetField(1, uint64_t{V} + U > Last ? Last : V + U);
      if (i == 1 && V < FieldValue(0)) SetField(0, V <= U ? 0 : V - U);
    }
    UpdatePositions(Report.Action != saThumbDragged);
  }

  // The button of the ending row passes Both as false and takes only the picked last sector, so
  // the typed start stays. The range may then be reversed, which Valid refuses on Scan.
  void ChooseRange(bool Both) {
    uint32_t First = FieldValue(0), Last = FieldValue(1);
    if (!PickPartitionRange(Info, First, Last)) return;
    if (Both) SetField(0, First);
    SetField(1, Last);
    UpdatePositions(true);
  }

  void HandleEvent(TEventRecord& Event) override {
    TDialog::HandleEvent(Event);
    if (Event.Kind != ekCommand) return;
    switch (Event.Message.Command) {
      case cmdHScrollBar: {
        const auto* Report = reinterpret_cast<const TScrollReport*>(Event.Message.Info);
        if (Report == nullptr) return;
        for (int i = 0; i < 2; i++)
          if (Report->Bar == Bars[i]) Scrolled(i, *Report);
        break;
      }
      case cmdInputChanged: UpdatePositions(true); break;
      case cmdChooseRangeFirst: ChooseRange(true); break;
      case cmdChooseRangeEnd: ChooseRange(false); break;
      default: return;
    }
    MarkHandled(Event);
  }

  bool Valid(uint32_t Command) override {
    if (!TDialog::Valid(Command)) return false;
    if (Command != cmdOk) return true;
    // Reads the fields directly instead of through FieldValue, whose 0 for an invalid number would
    // pass here as sector 0.
    uint32_t First = 0, Last = 0;
    Inputs[0]->GetData(&First);
    const bool FirstValid = Inputs[0]->ValueValid;
    Inputs[1]->GetData(&Last);
    if (FirstValid && Inputs[1]->ValueValid && First < Total && Last < Total && First <= Last) return true;
    TFormatArgs Args;
    Args.AddLong(0);
    Args.AddLong(Total - 1);
    MessageBox(this, Msg(MsgInvalid), &Args, mbError | mbOk);
    return false;
  }
};

}  // namespace

// Aims at 100 to 200 steps over the device. The starting unit stays if it gives that many;
// otherwise the unit is a hundredth or a two-hundredth of the last sector, rounded up to whole
// cylinders or tracks. For 500000000 sectors, 2499999 becomes 156 x 16065 = 2506140 and the range
// 200.
TScanRangeScale ScanRangeScale(uint32_t Total) {
  const uint32_t Last = Total > 0 ? Total - 1 : 0;
  uint32_t U = 1012095;  // 63 x 16065
  if (Last / U < 100) U = Last / 100;
  else if (Last / U > 200) U = Last / 200;
  if (U > kCylinderUnit) U = RoundUpTo(U, kCylinderUnit);
  else if (U > kTrackUnit) U = RoundUpTo(U, kTrackUnit);
  else U = 1;
  if (U > Last) U = Last;
  // A device of one sector would leave no unit at all.
  if (U < 1) U = 1;
  return {U, int32_t((uint64_t{Total} + U - 1) / U)};
}

bool ExecScanRangeDialog(TView* /*Owner*/, TPartitionInfo* Info, uint32_t& First, uint32_t& Last) {
  // A total of 0 has to be refused here, because the dialog computes its last sector as Total - 1.
  if (Info == nullptr || Info->Disk == nullptr || Info->Disk->Geometry.TotalSectors == 0) return false;
  auto* Dialog = NewObject<TScanRangeDialog>(Info);
  if (Dialog == nullptr) return false;
  uint32_t Record[2] = {First, Last};
  const uint32_t Result = RunDialog(Dialog, Record);
  DisposeView(Dialog);
  if (Result != cmdOk) return false;
  const uint32_t Total = Info->Disk->Geometry.TotalSectors;
  // First is settled before Last, which is compared with the new First and not with the one in the
  // record.
  First = Record[0] >= Total ? 0 : Record[0];
  Last = Record[1] < First || Record[1] >= Total ? Total - 1 : Record[1];
  return true;
}
