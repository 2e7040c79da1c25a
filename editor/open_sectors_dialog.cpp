#include "editor/open_sectors_dialog.h"

#include "disk/disk.h"
#include "platform/base_object.h"
#include "platform/text/format.h"
#include "platform/text/format_args.h"
#include "platform/text/messages.h"
#include "ui/dialog.h"
#include "ui/dialog_build.h"
#include "ui/message_box.h"
#include "ui/value_input.h"
#include "ui/view_commands.h"

namespace {

constexpr int MsgInvalidSectors = 183;
constexpr int MsgTitle = 191;
constexpr int MsgFocusRow = 195;
constexpr int MsgRange = 199;
constexpr int MsgOk = 226;
constexpr int MsgCancel = 227;
constexpr int32_t RangeTextMax = 63;

struct TOpenSectorsRecord {
  uint32_t Focus;
  uint32_t First;
  uint32_t Last;
};

class TOpenSectorsDialog : public TDialog {
 public:
  TDisk* Disk = nullptr;
  TValueInput* Inputs[3] = {};  // focus, first, last
  char RangeText[RangeTextMax + 1] = {};

  bool Init(TDisk* OfDisk) {
    if (!TDialog::Init(TCellRect{{0, 0}, {56, 10}}, Msg(MsgTitle))) return false;
    Disk = OfDisk;
    TFormatArgs Args;
    Args.AddLong(uint32_t(Disk->Geometry.TotalSectors - 1));
    FormatText(RangeText, Msg(MsgRange), Args, RangeTextMax);
    InsertStaticText(this, TCellRect{{3, 1}, {53, 2}}, RangeText);
    for (int32_t Row = 0; Row < 3; ++Row) {
      const int32_t Y = 3 + Row;
      InsertStaticText(this, TCellRect{{3, Y}, {21, Y + 1}}, Msg(MsgFocusRow + Row));
      Inputs[Row] = InsertValueInput(this, TCellRect{{21, Y}, {33, Y + 1}}, 4, 10, "%lu");
    }
    InsertButton(this, TCellRect{{30, 7}, {41, 9}}, Msg(MsgOk), uint16_t(cmdOk), true);
    InsertButton(this, TCellRect{{43, 7}, {54, 9}}, Msg(MsgCancel), uint16_t(cmdCancel), false);
    FocusNext(false);
    return true;
  }

  // Ok needs first and last inside the disk, first not after last.
  bool Valid(uint32_t Command) override {
    if (!TDialog::Valid(Command)) return false;
    if (Command != cmdOk || Inputs[1] == nullptr || Inputs[2] == nullptr) return true;
    uint32_t First = 0, Last = 0;
    Inputs[1]->GetData(&First);
    Inputs[2]->GetData(&Last);
    const uint32_t Total = Disk->Geometry.TotalSectors;
    if (First < Total && Last < Total && First <= Last) return true;
    TFormatArgs Args;
    Args.AddLong(0);
    Args.AddLong(Total - 1);
    MessageBox(this, Msg(MsgInvalidSectors), &Args, mbError);
    return false;
  }
};

}  // namespace

TDialog* BuildOpenSectorsDialog(TDisk& Disk) { return NewObject<TOpenSectorsDialog>(&Disk); }

bool RunOpenSectorsDialog(TDisk& Disk, uint32_t& First, uint32_t& Last, uint32_t& Focus) {
  TOpenSectorsRecord Record{Focus, First, Last};
  if (RunAndDisposeDialog(BuildOpenSectorsDialog(Disk), &Record) != cmdOk) return false;
  First = Record.First;
  Last = Record.Last;
  Focus = Record.Focus >= First && Record.Focus <= Last ? Record.Focus : First;
  return true;
}
