/*
 * Runs the modal window that steps a disk's FAT scan and lets the user open one of its candidates.
 * RunFatVolumeScan finds or creates the window kept in the scan state, sets a range if one is
 * given or asked for, and runs the dialog. Meanwhile IdleFatScanStep reaches that window through
 * RunningWindow, advances the scan and from time to time refreshes the labels and the list.
 * Candidates, range and buffer live in TFatScanState, which window and scan share; a missing
 * buffer tells the window that the scan has ended. Choosing a row stores its index in Selected and
 * closes with cmdOk.
 */
#include "app/dialogs/fat_scan_dialog.h"

#include <cstdio>
#include <cstring>

#include "app/dialogs/scan_range_dialog.h"
#include "disk/size_text.h"
#include "partitions/scan/fat_scan.h"
#include "platform/base_object.h"
#include "platform/text/format_args.h"
#include "platform/text/format.h"
#include "platform/text/messages.h"
#include "ui/button.h"
#include "ui/dialog.h"
#include "ui/dialog_build.h"
#include "ui/dispatch.h"
#include "ui/list_view.h"
#include "ui/static_text.h"
#include "ui/view_commands.h"

namespace {

constexpr int MsgClose = 228;
constexpr int MsgOpenVolume = 387;
constexpr int MsgRangeLabel = 393;
constexpr int MsgProgressLabel = 394;
constexpr int MsgStartStop = 396;
constexpr int MsgScanRange = 397;
constexpr int MsgTitle = 408;
constexpr int MsgHeader = 409;

constexpr int32_t kLabelSize = 96;
constexpr int32_t kProgressEvery = 4;
// A multiple of kProgressEvery, so setting Steps back to 0 at 64 does not break the rhythm of the
// progress label.
constexpr int32_t kListEvery = 64;

class TFatCandidateList : public TListView {
 public:
  TFatScanState* State = nullptr;

  bool Init(const TCellRect& Bounds, TFatScanState* Shown) {
    if (!TListView::InitSingleColumn(Bounds, hbVertical)) return false;
    State = Shown;
    return true;
  }
  // Text must have room for MaxLength + 1 bytes. An index past the candidates, or a list whose
  // state is gone, gives an empty text.
  void GetText(char* Text, int32_t Index, int32_t MaxLength, uint32_t&) override {
    Text[0] = 0;
    if (State == nullptr || Index < 0 || Index >= State->CandidateCount || MaxLength <= 0) return;
    char Row[kFatCandidateRowSize];
    FormatFatCandidateRow(State->Candidates[Index], Index, State->Disk->Geometry.BytesPerSector, Row);
    // Column 0 of the row is its leading blank, which the list draws itself.
    std::strncpy(Text, Row + 1, size_t(MaxLength));
    // strncpy writes no terminator when the row has MaxLength characters or more.
    Text[MaxLength] = 0;
  }
  bool ItemDoubleClick(bool) override { return Choose(); }
  bool ItemEnter(bool) override { return Choose(); }

 private:
  // A double click or Enter sends the same command as the open button, so the dialog's HandleEvent
  // is the one place that picks the candidate.
  bool Choose() {
    if (Owner != nullptr) DeliverMessage(Owner, ekCommand, cmdScanOpenVolume, uintptr_t(this));
    return true;
  }
};

class TFatScanDialog;
// The window whose scan the idle hook steps: the one running modally.
TFatScanDialog* RunningWindow = nullptr;

class TFatScanDialog : public TDialog, public TFatScanWindow {
 public:
  TFatScanState* State = nullptr;
  TPartitionInfo* Info = nullptr;
  int32_t Steps = 0;
  TFatCandidateList* List = nullptr;
  TStaticText* RangeLabel = nullptr;
  TStaticText* ProgressLabel = nullptr;
  char RangeText[kLabelSize] = {};
  char ProgressText[kLabelSize] = {};
  // May stay true until the next idle call after the scan has dropped its buffer; IdleStep then
  // clears it.
  bool Running = false;

  bool Init(TPartitionInfo* Owner_, TFatScanState* Scan) {
    if (!TDialog::Init(TCellRect{{0, 0}, {78, 16}}, Msg(MsgTitle))) return false;
    Info = Owner_;
    State = Scan;
    // Inside the frame, three columns in; the buttons take the right column.
    const int32_t X0 = 4, Y0 = 1, Width = 78 - 2 * X0;
    InsertStaticText(this, TCellRect{{X0, Y0}, {X0 + Width, Y0 + 1}}, Msg(MsgHeader));
    // Up to the buttons: the rows reach the votes column.
    List = NewObject<TFatCandidateList>(TCellRect{{X0, Y0 + 1}, {X0 + Width - 15, Y0 + 10}}, State);
    InsertControl(List);
    RangeLabel = InsertStaticText(this, TCellRect{{X0, Y0 + 12}, {X0 + Width, Y0 + 13}}, RangeText);
    ProgressLabel = InsertStaticText(this, TCellRect{{X0, Y0 + 13}, {X0 + 64, Y0 + 14}}, ProgressText);
    const int32_t BX = X0 + Width - 15;
    const struct {
      int Message;
      uint32_t Command;
      int32_t Top;
    } Buttons[] = {{MsgOpenVolume, cmdScanOpenVolume, 0},
                   {MsgStartStop, cmdScanStartStop, 4},
                   {MsgScanRange, cmdChooseRange, 6},
                   {MsgClose, cmdCancel, 8}};
    for (const auto& B : Buttons)
      InsertButton(this, TCellRect{{BX, Y0 + B.Top}, {BX + 15, Y0 + B.Top + 2}}, Msg(B.Message), uint16_t(B.Command),
                   false);
    if (ControlMissing) return false;
    List->SetRange(State->CandidateCount);
    return true;
  }

  void SetDataRecord(void* Record) override {
    RefreshRange();
    RefreshProgress();
    TDialog::SetDataRecord(Record);
  }

  void CandidateAdded(int32_t Count) override {
    List->SetRange(Count);
    // The first candidate gets the focus, since the open command is ignored while Focused is
    // negative.
    if (List->Focused < 0) List->FocusItem(0, true);
    List->Redraw();
  }
  // The state goes first: the view may be freed later, and must not reach it then.
  void Dispose() override {
    if (RunningWindow == this) RunningWindow = nullptr;
    State = nullptr;
    List->State = nullptr;
    DisposeView(this);
  }
  // After Dispose the state pointer is null, so this leaves the buffer alone; otherwise it is
  // released here.
  ~TFatScanDialog() override { StopScan(); }

  bool StartScan() {
    if (Running) return true;
    if (!AllocFatScanBuffer(*State)) return false;
    List->Select();
    Running = true;
    return true;
  }
  void StopScan() {
    if (State != nullptr) ReleaseFatScanBuffer(*State);
    Running = false;
  }

  void IdleStep() {
    if (!Running) return;
    if (State->Buffer == nullptr) {
      StopScan();
      RefreshProgress();
      return;
    }
    if (State->RangeChanged != 0) {
      RefreshRange();
      RefreshProgress();
      State->RangeChanged = 0;
    }
    FatScanStep(*State);
    Steps++;
    if (Steps % kProgressEvery == 0 || State->Buffer == nullptr) RefreshProgress();
    if (Steps >= kListEvery) {
      Steps = 0;
      List->SetRange(State->CandidateCount);
      List->Redraw();
    }
  }

  void RefreshRange() {
    const int64_t Count = State->Last + 1 - State->First;
    char SizeText[16];
    FormatSize(SizeText, uint64_t(Count), State->Disk->Geometry.BytesPerSector, 8);
    TFormatArgs Args;
    Args.AddLong(uint32_t(State->First));
    Args.AddLong(uint32_t(State->Last));
    Args.AddLong(uint32_t(Count));
    Args.AddText(SizeText);
    FormatText(RangeText, Msg(MsgRangeLabel), Args, kLabelSize - 1);
    RangeLabel->Redraw();
  }

  // The sectors the passes have covered: half of the positions visited, a block each.
  void RefreshProgress() {
    const int64_t S = State->Last + 1 - State->First;
    // Without a step size or a buffer the whole range counts as covered, which gives 100 percent
    // when the scan has ended.
    int64_t Scanned = S;
    if (State->Step != 0 && State->Buffer != nullptr) {
      const int64_t P = State->PassStart < State->First ? State->First : State->PassStart;
      // Example: First 0, Last 799, PassStart 0, Step 16, BlockSize 8 and Position 320 give 50 - 1
      // + 20 = 69 positions, 69 / 2 = 34 blocks and 272 sectors, shown as 34 percent.
      int64_t N = (State->Last + 1 - P) / State->Step;
      if (N > 0) N--;
      if (State->Position > State->PassStart) N += (State->Position - State->PassStart) / State->Step;
      Scanned = N / 2 * State->BlockSize;
    }
    if (Scanned > S) Scanned = S;
    TFormatArgs Args;
    Args.AddLong(uint32_t(Scanned));
    // The product is taken in 64 bits, since a hundred times a large sector count exceeds 32; an
    // empty range shows 0.
    Args.AddLong(S > 0 ? uint32_t(Scanned * 100 / S) : 0);
    FormatText(ProgressText, Msg(MsgProgressLabel), Args, kLabelSize - 1);
    ProgressLabel->Redraw();
  }

  void ChooseRange() {
    uint32_t First = uint32_t(State->First), Last = uint32_t(State->Last);
    if (!ExecScanRangeDialog(this, Info, First, Last)) return;
    SetFatScanRange(*State, First, Last);
    StartScan();
  }

  void HandleEvent(TEventRecord& Event) override {
    TDialog::HandleEvent(Event);
    if (Event.Kind != ekCommand) return;
    switch (Event.Message.Command) {
      case cmdScanStartStop:
        if (Running) StopScan();
        else StartScan();
        break;
      case cmdChooseRange: ChooseRange(); break;
      case cmdScanOpenVolume:
        // Without a valid focused row the command is still marked handled, but nothing else
        // happens.
        if (List->Focused < 0 || List->Focused >= State->CandidateCount) break;
        StopScan();
        State->Selected = List->Focused;
        EndModal(cmdOk);
        break;
      default: return;
    }
    MarkHandled(Event);
  }
};

}  // namespace

bool RunFatVolumeScan(TPartitionInfo& Info, int64_t First, int64_t Last) {
  // A disk of 0 sectors is refused first, as TotalSectors - 1 below would wrap to 4294967295.
  if (Info.Disk == nullptr || Info.Disk->Geometry.TotalSectors == 0 || !EnsureFatScanState(Info)) return false;
  TFatScanState& State = *Info.FatScan;
  auto* Window = static_cast<TFatScanDialog*>(State.Window);
  if (Window == nullptr) {
    Window = NewObject<TFatScanDialog>(&Info, &State);
    if (Window == nullptr) return false;
    State.Window = Window;
  }
  if (First == -1 && State.Last == 0) {
    uint32_t F = 0, L = Info.Disk->Geometry.TotalSectors - 1;
    if (!ExecScanRangeDialog(Window, &Info, F, L)) return false;
    First = F;
    Last = L;
  }
  if (First != -1) {
    SetFatScanRange(State, First, Last);
    Window->StartScan();
  }
  // Cleared before the run, so a choice from an earlier use cannot pass the test at the end.
  State.Selected = -1;
  // The previous window is put back afterwards, so a scan run from within another scan's window
  // lets the outer one step again.
  TFatScanDialog* Outer = RunningWindow;
  RunningWindow = Window;
  const uint32_t Result = RunDialog(Window, nullptr);
  RunningWindow = Outer;
  // Releases the buffer however the dialog was closed; the candidates and the range stay in the
  // state for the next use.
  Window->StopScan();
  return Result == cmdOk && State.Selected >= 0;
}

void IdleFatScanStep() {
  if (RunningWindow != nullptr) RunningWindow->IdleStep();
}
