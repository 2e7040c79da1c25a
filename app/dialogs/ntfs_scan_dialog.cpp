/*
 * Runs the window of an NTFS volume scan: two lists over one shared scan state, the progress texts
 * and the commands of the buttons. The idle hook reaches the modal window through RunningWindow
 * and steps the scan while the run state is ssRunning; when a step brings news, the candidates are
 * rebuilt and both lists redrawn. The lists report the user's choices as queued commands, which
 * HandleEvent turns into selecting, fitting and opening. Handlers that put up a box or sub-dialog
 * pause the scan first, then resume, restart or stop it.
 */
#include "app/dialogs/ntfs_scan_dialog.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>

#include "app/dialogs/fat_scan_dialog.h"
#include "app/dialogs/ntfs_scan_window.h"
#include "app/dialogs/scan_range_dialog.h"
#include "disk/size_text.h"
#include "partitions/scan/ntfs_scan_device.h"
#include "partitions/scan/ntfs_scan_log.h"
#include "partitions/scan/ntfs_scan_rows.h"
#include "partitions/scan/ntfs_scan_seed.h"
#include "platform/base_object.h"
#include "platform/dos/dos_errors.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/paths.h"
#include "platform/input/keys.h"
#include "platform/text/format.h"
#include "platform/text/format_args.h"
#include "platform/text/messages.h"
#include "ui/button.h"
#include "ui/dialog_build.h"
#include "ui/dispatch.h"
#include "ui/file_dialog.h"
#include "ui/message_box.h"
#include "ui/static_text.h"
#include "ui/view_commands.h"

namespace {

constexpr int MsgClose = 228;
constexpr int MsgTitle = 380;
constexpr int MsgHeader = 381;
constexpr int MsgCandidateInfo = 383;
constexpr int MsgFragmentInfo = 384;
constexpr int MsgFragmentHeader = 385;
constexpr int MsgOpenVolume = 387;
constexpr int MsgSave = 388;
constexpr int MsgLoad = 389;
constexpr int MsgSaveTitle = 390;
constexpr int MsgLoadTitle = 391;
constexpr int MsgRange = 393;
constexpr int MsgScanned = 394;
constexpr int MsgIndxCount = 395;
constexpr int MsgStartStop = 396;
constexpr int MsgScanRange = 397;
constexpr int MsgNoVolumes = 405;
constexpr int MsgSelectFirst = 406;
constexpr int MsgNotDetected = 407;

// Hint 180h: every sector of the range was scanned.
constexpr uint16_t HintScanned = 0x180;
// Blocks between refreshes of the progress texts.
constexpr int32_t RefreshEvery = 16;

// Minus, equals, Space and Ins: the scan code in the high byte, no character in the low one. The
// list compares the whole code.
constexpr TKeyCode ToggleKeys[] = {0x0C00, 0x0D00, 0x3900, 0x5200};
constexpr TKeyCode InsKey = 0x5200;

// The window whose scan the idle hook steps: the one running modally.
TNtfsScanDialog* RunningWindow = nullptr;

// The last log file name of Save and Load, for every disk.
char NtfsScanLogName[PathBufferSize] = {};

}  // namespace

// --- The lists ---

bool TNtfsCandidateList::Init(const TCellRect& Bounds, TNtfsScanState* Shown) {
  if (!TListView::InitSingleColumn(Bounds, hbVertical)) return false;
  // The list keeps no rows of its own. GetText formats them from this state on demand, so the
  // pointer has to be cleared before the state goes, as the window's Dispose does.
  State = Shown;
  return true;
}

// Text needs room for MaxLength + 1 bytes, as the terminator may land at Text[MaxLength]. An index
// outside the candidates, a missing state or a MaxLength below 1 gives an empty string.
void TNtfsCandidateList::GetText(char* Text, int32_t Index, int32_t MaxLength, uint32_t&) {
  Text[0] = 0;
  if (State == nullptr || Index < 0 || Index >= State->CandidateCount || MaxLength <= 0) return;
  char Row[NtfsCandidateRowSize];
  FormatNtfsCandidateRow(State->Candidates[Index], Index, State->Disk->Geometry.BytesPerSector, Row);
  // Column 0 of the row is its leading blank, which the list draws itself.
  std::strncpy(Text, Row + 1, size_t(MaxLength));
  // strncpy writes no terminator when the row has MaxLength characters or more.
  Text[MaxLength] = 0;
}

bool TNtfsCandidateList::ItemDoubleClick(bool Flag) { return Choose(Flag); }
bool TNtfsCandidateList::ItemEnter(bool Flag) { return Choose(Flag); }

// Posts the open command to the queue instead of opening here, so the list is done with its own
// event before the window checks the candidate and perhaps closes. With Flag false nothing is
// posted.
bool TNtfsCandidateList::Choose(bool Flag) {
  if (Flag) QueueMessage(this, ekCommand, cmdScanOpenVolume, uintptr_t(this));
  return Flag;
}

bool TMftFragmentList::Init(const TCellRect& Bounds, TNtfsScanState* Shown) {
  if (!TListView::InitSingleColumn(Bounds, hbVertical)) return false;
  State = Shown;
  return true;
}

// Turns a row of the list into a fragment. Rows follow Order, not the slots of Items: with Order
// {2, 1, 0}, row 0 is Items[2]. The row and the slot number read from Order are both checked
// against Count; a bad one gives nullptr, which callers must expect.
TMftFragment* TMftFragmentList::FragmentAt(int32_t Index) {
  if (State == nullptr || State->Fragments == nullptr || Index < 0 || Index >= NtfsMaxFragments ||
      Index >= State->Fragments->Count)
    return nullptr;
  const int32_t Item = State->Fragments->Order[Index];
  return Item >= 0 && Item < State->Fragments->Count ? &State->Fragments->Items[Item] : nullptr;
}

void TMftFragmentList::GetText(char* Text, int32_t Index, int32_t MaxLength, uint32_t&) {
  Text[0] = 0;
  const TMftFragment* F = FragmentAt(Index);
  if (F == nullptr || MaxLength <= 0) return;
  char Row[NtfsFragmentRowSize];
  FormatNtfsFragmentRow(*F, State->Disk->Geometry.BytesPerSector, Row);
  // The row is copied from its first column, unlike a candidate's, because that column holds the
  // check mark of a selected fragment.
  std::strncpy(Text, Row, size_t(MaxLength));
  Text[MaxLength] = 0;
}

// The base list sees the event first; only what it leaves as a key press is compared with the
// toggle keys. A toggle flips the fragment's mark at once, and the window fits the selection to
// the candidate later, when the queued command arrives.
void TMftFragmentList::HandleEvent(TEventRecord& Event) {
  TListView::HandleEvent(Event);
  if (Event.Kind != ekKeyDown) return;
  const TKeyCode Key = Event.KeyCode();
  if (std::find(std::begin(ToggleKeys), std::end(ToggleKeys), Key) == std::end(ToggleKeys)) return;
  // Taken even when no fragment has the focus, so a toggle key in an empty list goes no further.
  MarkHandled(Event);
  TMftFragment* F = FragmentAt(Focused);
  if (F == nullptr) return;
  F->Selected = F->Selected ? 0 : 1;
  // Queued before the focus moves, so the command carries the row that was toggled and not the one
  // Ins goes on to.
  QueueMessage(this, ekCommand, cmdFragmentToggled, uintptr_t(Focused));
  // Ins steps down to mark several rows in turn. With 3 rows, Ins on row 2 finds 2 + 1 < 3 false
  // and only redraws that row.
  if (Key == InsKey && Focused + 1 < ItemCount) FocusItemNotify(Focused + 1, true);
  else DrawItem(Focused);
}

// --- The window ---

bool TNtfsScanDialog::Init(TPartitionInfo* Disk, TNtfsScanState* Scan) {
  if (!TDialog::Init(TCellRect{{0, 0}, {78, 21}}, Msg(MsgTitle))) return false;
  Info = Disk;
  State = Scan;
  BytesPerSector = Scan->Disk->Geometry.BytesPerSector;
  auto Text = [&](int32_t L, int32_t T, int32_t R, int32_t B, const char* Shown) {
    return InsertStaticText(this, TCellRect{{L, T}, {R, B}}, Shown);
  };
  auto Button = [&](int32_t L, int32_t T, int32_t R, int32_t B, int Message, uint32_t Command) {
    InsertButton(this, TCellRect{{L, T}, {R, B}}, Msg(Message), uint16_t(Command), false);
  };
  Text(3, 1, 75, 2, Msg(MsgHeader));
  Candidates = NewObject<TNtfsCandidateList>(TCellRect{{3, 2}, {56, 7}}, State);
  InsertControl(Candidates);
  // The labels are made over the window's own text buffers. The Show methods rewrite a buffer and
  // then redraw its label, with no other call to hand over the text.
  CandidateLabel = Text(3, 7, 56, 8, CandidateText);
  FragmentLabel = Text(3, 8, 75, 9, FragmentText);
  Button(59, 2, 75, 4, MsgOpenVolume, cmdScanOpenVolume);
  Button(59, 4, 75, 6, MsgSave, cmdScanSaveLog);
  Button(59, 6, 75, 8, MsgLoad, cmdScanLoadLog);
  Text(3, 10, 75, 11, Msg(MsgFragmentHeader));
  Fragments = NewObject<TMftFragmentList>(TCellRect{{3, 11}, {75, 17}}, State);
  InsertControl(Fragments);
  RangeLabel = Text(3, 17, 75, 18, RangeText);
  ScannedLabel = Text(3, 18, 75, 19, ScannedText);
  IndxLabel = Text(3, 19, 32, 20, IndxText);
  Button(35, 19, 48, 21, MsgStartStop, cmdScanStartStop);
  Button(49, 19, 62, 21, MsgScanRange, cmdChooseRange);
  Button(63, 19, 76, 21, MsgClose, cmdCancel);
  // One check after all the controls stands for a check after each of them.
  if (ControlMissing) return false;
  // From Close back to Start/Stop.
  FocusNext(true);
  FocusNext(true);
  return true;
}

// Detaches before it destroys: the idle hook loses the window, the scan stops, and the lists lose
// their state, so that a list asked for a row during the disposal answers with an empty text. The
// scan state itself is not freed here.
void TNtfsScanDialog::Dispose() {
  if (RunningWindow == this) RunningWindow = nullptr;
  StopScan();
  State = nullptr;
  Candidates->State = nullptr;
  Fragments->State = nullptr;
  DisposeView(this);
}

TNtfsScanDialog::~TNtfsScanDialog() { StopScan(); }

// Starts or continues the scan; the work itself is done by IdleStep. A running scan is left alone
// and a paused one only changes its run state, since its buffer is still set up. From ssStopped
// the buffer is sized first; without a state or its buffer the answer is false and the run state
// stays.
bool TNtfsScanDialog::StartScan() {
  if (RunState == ssRunning) return true;
  if (RunState == ssPaused) {
    RunState = ssRunning;
    return true;
  }
  if (State == nullptr || State->Buffer == nullptr) return false;
  Refreshes = 0;
  if (!HasBuffer) {
    // The block buffer is the engine's, made with the state; the step itself keeps every read
    // inside it.
    BufferSectors = NtfsScanBufferSectors(BytesPerSector);
    // With 512-byte sectors the buffer holds 128 sectors, which makes 65536 bytes. A size of 0
    // sectors refuses the start.
    BufferBytes = BufferSectors * BytesPerSector;
    HasBuffer = BufferSectors != 0;
    if (!HasBuffer) return false;
  }
  // The block is only ever lowered here: 1000 sectors become 128 with a buffer of 128, while a
  // smaller block stays as it is.
  if (State->Block > BufferSectors) State->Block = BufferSectors;
  Candidates->Select();
  RunState = ssRunning;
  return true;
}

// Changes only the window's own fields. Ranges, fragments and candidates stay in State, so a later
// StartScan goes on with them after sizing the buffer again.
void TNtfsScanDialog::StopScan() {
  HasBuffer = false;
  RunState = ssStopped;
}

// Returns the run state to hand to Resume. Only a running scan becomes paused. A second Pause
// inside the first returns ssPaused, so its Resume leaves the scan held for the outer caller.
int32_t TNtfsScanDialog::Pause() {
  const int32_t Saved = RunState;
  if (RunState == ssRunning) RunState = ssPaused;
  return Saved;
}

// Puts the saved run state back without setting up the buffer. After a StopScan in between, a scan
// that was running must go through StartScan instead, or the next IdleStep finds no buffer and
// stops it.
void TNtfsScanDialog::Resume(int32_t Saved) {
  if (Saved == ssStopped) StopScan();
  else RunState = Saved;
}

void TNtfsScanDialog::SetDataRecord(void* Record) {
  if (!HasTables()) {
    TDialog::SetDataRecord(Record);
    return;
  }
  ShowLists();
  ShowScanRange();
  ShowScannedCount();
  ShowIndxCount();
  TDialog::SetDataRecord(Record);
}

// A hint of the base dialog wins; the scan's own hint is given only when there is none and the
// range is complete.
uint16_t TNtfsScanDialog::GetHintContext() {
  const uint16_t Hint = TDialog::GetHintContext();
  if (Hint == 0 && State != nullptr && IsNtfsScanComplete(*State)) return HintScanned;
  return Hint;
}

// LoadLog can leave the state without its tables, so the entry points from outside (idle step,
// events, data record) ask this first. The Show methods rely on it and do not check again.
bool TNtfsScanDialog::HasTables() const {
  return State != nullptr && State->Disk != nullptr && State->Fragments != nullptr;
}

void TNtfsScanDialog::ShowLists() {
  // The item counts are set before the focus, so that the selected candidate lies inside the
  // list's range when it is focused.
  Fragments->SetRange(State->Fragments->Count);
  Candidates->SetRange(State->CandidateCount);
  if (State->Selected >= 0 && State->Selected < State->CandidateCount && Candidates->Focused != State->Selected)
    Candidates->FocusItem(State->Selected, true);
  if (State->Selected >= 0 && State->Selected < State->CandidateCount) ShowCandidateInfo();
  Candidates->Redraw();
  Fragments->Redraw();
}

void TNtfsScanDialog::ShowScanRange() {
  // Both ends belong to the range: sectors 100 to 199 are 199 + 1 - 100 = 100 sectors.
  const uint32_t Count = State->RangeLast + 1 - State->RangeFirst;
  char SizeText[16];
  FormatSize(SizeText, Count, BytesPerSector, 8);
  TFormatArgs Args;
  Args.AddLong(State->RangeFirst);
  Args.AddLong(State->RangeLast);
  Args.AddLong(Count);
  Args.AddText(SizeText);
  FormatText(RangeText, Msg(MsgRange), Args, TextSize - 1);
  RangeLabel->Redraw();
}

void TNtfsScanDialog::ShowScannedCount() {
  const uint32_t Sectors = State->RangeLast + 1 - State->RangeFirst;
  const uint32_t Scanned = CountNtfsScannedSectors(*State);
  TFormatArgs Args;
  Args.AddLong(Scanned);
  // The product needs 64 bits: 50,000,000 scanned sectors times 100 is past the 32-bit limit. Of
  // 80,000,000 sectors they give 62, the fraction being dropped. An empty range shows 0 instead of
  // dividing by zero.
  Args.AddLong(Sectors != 0 ? uint32_t(uint64_t(Scanned) * 100 / Sectors) : 0);
  FormatText(ScannedText, Msg(MsgScanned), Args, TextSize - 1);
  ScannedLabel->Redraw();
}

void TNtfsScanDialog::ShowIndxCount() {
  uint32_t Groups = 0, Entries = 0;
  CountIndxFolders(*State, Groups, Entries);
  TFormatArgs Args;
  Args.AddLong(Groups);
  Args.AddLong(Entries);
  FormatText(IndxText, Msg(MsgIndxCount), Args, TextSize - 1);
  IndxLabel->Redraw();
}

// Renews two texts: what the fragments of the table add up to, then the size and start of the
// selected candidate. The first is shown even when no candidate is selected.
void TNtfsScanDialog::ShowCandidateInfo() {
  Fragments->Redraw();
  auto List = std::unique_ptr<TMatchedFragments>(new (std::nothrow) TMatchedFragments());
  // When memory runs out both labels keep their previous text; nothing else depends on the list.
  if (List == nullptr) return;
  int32_t Records = 0;
  BuildVolumeFromFragments(*List, *State->Fragments, Records);
  TFormatArgs Files;
  Files.AddLong(uint32_t(List->Covered));
  Files.AddLong(uint32_t(Records));
  Files.AddLong(uint32_t(List->HighestEnd));
  Files.AddLong(uint32_t(List->Count));
  FormatText(FragmentText, Msg(MsgFragmentInfo), Files, TextSize - 1);
  FragmentLabel->Redraw();
  if (State->Selected < 0 || State->Selected >= State->CandidateCount) return;
  const TNtfsCandidate& C = State->Candidates[State->Selected];
  char SizeText[16], StartText[16];
  FormatSize(SizeText, C.SectorCount, BytesPerSector, 8);
  // -1 marks a start that is not known. Cast to 32 bits it would show as the size of 4294967295
  // sectors.
  if (C.StartSector == -1) std::strcpy(StartText, "?");
  else FormatSize(StartText, uint32_t(C.StartSector), BytesPerSector, 8);
  TFormatArgs Volume;
  Volume.AddText(SizeText);
  Volume.AddText(StartText);
  FormatText(CandidateText, Msg(MsgCandidateInfo), Volume, TextSize - 1);
  CandidateLabel->Redraw();
}

// The progress texts are renewed on every call. With Rebuild the candidates are also made anew
// from the state and both lists follow.
void TNtfsScanDialog::RefreshScanWindow(bool Rebuild) {
  ShowIndxCount();
  ShowScannedCount();
  if (!Rebuild) return;
  BuildNtfsCandidates(*State);
  Candidates->SetRange(State->CandidateCount);
  Fragments->SetRange(State->Fragments->Count);
  // The first candidate found is selected for the user, with its fragments marked. This happens
  // only while Selected is -1, so a choice already made is not replaced by later finds.
  if (State->Selected == -1 && State->CandidateCount > 0) {
    Candidates->FocusItem(0, true);
    State->Selected = 0;
    MarkMatchingFragments(State->Candidates[0], *State->Fragments);
  } else if (State->Selected >= 0 && Candidates->Focused != State->Selected) {
    Candidates->FocusItem(State->Selected, true);
  }
  if (State->Selected >= 0) ShowCandidateInfo();
  Candidates->Redraw();
  Fragments->Redraw();
}

// Does at most one step of the scan and then decides how much of the window to redraw. It returns
// at once unless the scan runs and has its tables, so the idle hook may call it at any time, also
// while a sub-dialog holds the scan paused.
void TNtfsScanDialog::IdleStep() {
  if (RunState != ssRunning || !HasTables()) return;
  if (!HasBuffer) {
    StopScan();
    return;
  }
  // Read before the step, so the range text and the lists are renewed afterwards whatever the step
  // does to the flag.
  const uint8_t RangeChanged = State->RangeChanged;
  // A new range looks first where the partition table says volumes begin.
  if (RangeChanged && Info != nullptr) SeedNtfsStartSectors(*State, *Info);
  // The counts before the step; a difference in one of them afterwards means the step met
  // something new and the candidates must be rebuilt.
  const int32_t Before = State->CandidateCount, Found = State->Fragments->Count, Met = State->IndxCount;
  const bool Stepped = NtfsScanStep(*State);
  if (RangeChanged) ShowScanRange();
  const bool Changed =
      RangeChanged || State->CandidateCount != Before || State->Fragments->Count != Found || State->IndxCount != Met;
  // A step that returns false ends the scan. The last rebuild shows what was found up to there,
  // whatever the refresh counter says.
  if (!Stepped) {
    StopScan();
    RefreshScanWindow(true);
    return;
  }
  // News is shown at once. Steps without news are counted, and the 16th renews the progress texts
  // alone, which spares a rebuild and a redraw of the lists for each block.
  if (Changed) RefreshScanWindow(true);
  else if (++Refreshes >= RefreshEvery) {
    Refreshes = 0;
    RefreshScanWindow(false);
  }
}

// Makes the focused candidate the selected one. All fragments are marked first, so those left out
// for the previous candidate get their chance again, and FitSelection then settles which belong to
// this one.
void TNtfsScanDialog::SelectCandidate() {
  State->Selected = Candidates->Focused;
  if (State->Selected < 0 || State->Selected >= State->CandidateCount) return;
  for (int32_t i = 0; i < State->Fragments->Count; i++) State->Fragments->Items[i].Selected = 1;
  FitSelection();
}

// Brings marks, size and texts in line after a change of candidate or a toggled fragment. Selected
// must be a valid index; both callers check it.
void TNtfsScanDialog::FitSelection() {
  TNtfsCandidate& C = State->Candidates[State->Selected];
  // A fragment that does not fit the candidate cannot be selected by hand.
  MarkMatchingFragments(C, *State->Fragments);
  // Cleared so that the size comes from the fragments selected now and not from an earlier
  // selection.
  C.SectorCount = 0;
  CandidateSizeFromFragments(C, *State->Fragments);
  ShowCandidateInfo();
  Candidates->DrawItem(State->Selected);
}

// True when the selected candidate may be opened. An empty list and a missing selection are each
// explained in a box.
bool TNtfsScanDialog::CheckOpenVolume() {
  if (State->CandidateCount == 0) {
    MessageBox(this, Msg(MsgNoVolumes), nullptr, mbError | mbOk);
    return false;
  }
  if (State->Selected < 0 || State->Selected >= State->CandidateCount) {
    MessageBox(this, Msg(MsgSelectFirst), nullptr, mbError | mbOk);
    return false;
  }
  const TNtfsCandidate& C = State->Candidates[State->Selected];
  // A candidate that is only a start sector, with no record size known, is refused without a box.
  if (C.RecordSectors == 0) return false;
  // "Continue scanning?": No opens the volume as far as it is known.
  if (C.StartSector == -1) return MessageBox(this, Msg(MsgNotDetected), nullptr, mbYesNo) == cmdNo;
  return true;
}

// The scan is held so that no idle step changes the candidates while a box of the check is open.
// On success the dialog ends with cmdOk, the result RunNtfsVolumeScan looks for; otherwise the
// scan goes on as before.
void TNtfsScanDialog::OpenVolume() {
  const int32_t Saved = Pause();
  if (CheckOpenVolume()) {
    StopScan();
    EndModal(cmdOk);
    return;
  }
  Resume(Saved);
}

void TNtfsScanDialog::SaveLog() {
  const int32_t Saved = Pause();
  char Name[PathBufferSize];
  // Works on a copy, so a cancelled or failed save leaves the remembered name alone. The fixed
  // default name is offered until a log has been saved or loaded.
  std::strcpy(Name, NtfsScanLogName[0] != 0 ? NtfsScanLogName : FixedTexts[fxScanLogName]);
  if (FileDialog(this, Name, FixedTexts[fxScanLogFilter], Msg(MsgSaveTitle), fdSave | fdConfirmOverwrite)) {
    // A log that did not go out whole is no log to continue from: say so, and keep no name.
    if (SaveNtfsScanLogFile(*State, Name)) {
      std::strcpy(NtfsScanLogName, Name);
    } else {
      TFormatArgs Args;
      Args.AddText(DosErrorText(LastDosError));
      MessageBox(this, "\003%S", &Args, mbError | mbOk);
    }
  }
  Resume(Saved);
}

void TNtfsScanDialog::LoadLog() {
  const int32_t Saved = Pause();
  char Name[PathBufferSize];
  std::strcpy(Name, NtfsScanLogName);
  bool Loaded = false;
  if (FileDialog(this, Name, FixedTexts[fxScanLogFilter], Msg(MsgLoadTitle), fdMustExist)) {
    // Opened and closed at once, only to see that the file can be read. If it cannot, the scan has
    // not been stopped and its state is untouched.
    const uint16_t Handle = OpenExistingFile(Name, omRead);
    if (Handle != kNoDosHandle) {
      CloseFileHandle(Handle);
      StopScan();
      // The log replaces the state; the window stays the state's.
      TNtfsScanWindow* Window = State->Window;
      TDisk& Disk = *State->Disk;
      Loaded = LoadNtfsScanLogFile(*State, Disk, Name);
      // Out of memory half way the old state is gone: an empty one stands in, or none.
      if (!Loaded && State->Fragments == nullptr) PrepareNtfsScan(*State, Disk);
      State->Window = Window;
      // Without tables the window has nothing to show and its other methods would read through
      // null pointers, so it closes as cancelled.
      if (!HasTables()) {
        EndModal(cmdCancel);
        return;
      }
      if (Loaded) std::strcpy(NtfsScanLogName, Name);
      ShowLists();
      ShowScanRange();
      ShowScannedCount();
      ShowIndxCount();
    }
  }
  // After a successful load the scan stays stopped, showing the log's results, until the user
  // starts it.
  if (Loaded) return;
  // StartScan covers both ways to get here: after a cancelled file dialog the scan is only paused
  // and continues; after a failed load it was stopped and needs its buffer set up again.
  if (Saved == ssRunning) StartScan();
  else Resume(Saved);
}

// The dialog edits copies of the two ends, so Cancel leaves the range as it was and the scan in
// its earlier run state. An accepted range starts the scan, even one that was stopped before.
void TNtfsScanDialog::ChangeScanRange() {
  const int32_t Saved = Pause();
  uint32_t First = State->RangeFirst, Last = State->RangeLast;
  if (!ExecScanRangeDialog(this, Info, First, Last)) {
    Resume(Saved);
    return;
  }
  // From ssPaused, StartScan would only flip the run state; stopping first makes it go through the
  // whole start, with the block limited to the buffer again.
  StopScan();
  SetNtfsScanRange(*State, First, Last);
  ShowScanRange();
  StartScan();
}

void TNtfsScanDialog::HandleEvent(TEventRecord& Event) {
  TDialog::HandleEvent(Event);
  if (Event.Kind != ekCommand || !HasTables()) return;
  switch (Event.Message.Command) {
    case cmdScanStartStop:
      if (RunState != ssStopped) StopScan();
      else StartScan();
      // Where it stopped, not where the last refresh saw it.
      ShowScannedCount();
      break;
    case cmdScanOpenVolume: OpenVolume(); break;
    case cmdScanSaveLog: SaveLog(); break;
    case cmdScanLoadLog: LoadLog(); break;
    case cmdChooseRange: ChangeScanRange(); break;
    case cmdFragmentToggled:
      if (State->Selected >= 0 && State->Selected < State->CandidateCount) FitSelection();
      break;
    case cmdListFocusChanged:
      // Focus changes of other lists, such as the fragments, come with the same command. They are
      // left unhandled.
      if (Event.Message.Info != uintptr_t(Candidates)) return;
      SelectCandidate();
      break;
    default: return;
  }
  // Reached only by the commands handled above; the others return earlier and stay open to other
  // views.
  MarkHandled(Event);
}

void TNtfsScanDialog::AddStart(uint32_t Start) {
  const int32_t Index = AddStartCandidate(*State, Start, HasBuffer);
  if (Index < 0) return;
  // The list must know of the new row before it can be focused.
  Candidates->SetRange(State->CandidateCount);
  Candidates->FocusItemNotify(Index, true);
}

// --- Running the scan ---

bool OpenNtfsVolumeScan(TPartitionInfo& Info, int64_t First, int64_t Last, bool AddStart) {
  if (Info.Disk == nullptr || !EnsureNtfsScanState(Info)) return false;
  TNtfsScanState& State = *Info.NtfsScan;
  auto* Window = static_cast<TNtfsScanDialog*>(State.Window);
  // The window is made once for each scan state and found again there on later calls, with its
  // lists and texts.
  if (Window == nullptr) {
    Window = NewObject<TNtfsScanDialog>(&Info, &State);
    if (Window == nullptr) return false;
    State.Window = Window;
  }
  if (First != -1) {
    if (AddStart) Window->AddStart(uint32_t(First));
    SetNtfsScanRange(State, uint32_t(First), uint32_t(Last));
    return Window->StartScan();
  }
  // A RangeLast of 0 stands for no range yet. A scan that has one is left as it is, and is not
  // started here.
  if (State.RangeLast != 0) return true;
  // The dialog proposes the whole disk: with 100000 sectors, 0 to 99999.
  uint32_t F = 0, L = Info.Disk->Geometry.TotalSectors - 1;
  if (!ExecScanRangeDialog(nullptr, &Info, F, L)) return false;
  SetNtfsScanRange(State, F, L);
  return Window->StartScan();
}

bool RunNtfsVolumeScan(TPartitionInfo& Info, int64_t First, int64_t Last, bool AddStart) {
  if (!OpenNtfsVolumeScan(Info, First, Last, AddStart)) return false;
  TNtfsScanState& State = *Info.NtfsScan;
  auto* Window = static_cast<TNtfsScanDialog*>(State.Window);
  // The window that ran before is put back afterwards, so a scan run from inside another returns
  // the idle hook to the outer one.
  TNtfsScanDialog* Outer = RunningWindow;
  RunningWindow = Window;
  const uint32_t Result = RunDialog(Window, nullptr);
  RunningWindow = Outer;
  Window->StopScan();
  // The index is checked as well as the result, so a caller that gets true can use Selected
  // directly.
  return Result == cmdOk && State.Selected >= 0 && State.Selected < State.CandidateCount;
}

void IdleNtfsScanStep() {
  if (RunningWindow != nullptr) RunningWindow->IdleStep();
}
