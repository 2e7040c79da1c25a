/*
 * Runs the modal dialog over a disk's partition rows, either in full, with scans, table changes
 * and opening of volumes, or as a plain picker of a sector range. ExecPartitionsDialog ensures the
 * scan, creates the dialog, lets Setup bring the controls in line with the TPartitionInfo and
 * translates the result into First and Second. Meanwhile HandleEvent takes the commands, changes
 * the shared information and has the rows rebuilt; FocusChanged then copies the focused range and
 * sets the buttons. The list must be emptied before a rescan, which replaces the items its rows
 * refer to.
 */
#include "app/dialogs/partitions_dialog.h"

#include <cstdio>
#include <initializer_list>

#include "app/dialogs/partition_list_view.h"
#include "app/main_commands.h"
#include "partitions/partition_edit.h"
#include "partitions/partition_row_text.h"
#include "partitions/partition_rows.h"
#include "partitions/partition_scan.h"
#include "partitions/saved_tables.h"
#include "platform/base_object.h"
#include "platform/text/messages.h"
#include "ui/button.h"
#include "ui/choice_group.h"
#include "ui/combo_box.h"
#include "ui/dialog.h"
#include "ui/dialog_build.h"
#include "ui/menu.h"
#include "ui/menu_run.h"
#include "ui/static_text.h"
#include "ui/view_commands.h"

namespace {

constexpr int MsgFound = 126;
constexpr int MsgPrimary = 130;
constexpr int MsgLogical = 131;
constexpr int MsgTitle = 132;
constexpr int MsgHeader = 133;
constexpr int MsgConfigurations = 135;
constexpr int MsgTables = 136;
constexpr int MsgFoundBox = 137;
constexpr int MsgDetailed = 138;
constexpr int MsgActivate = 139;
constexpr int MsgRemove = 140;
constexpr int MsgScanFat = 141;
constexpr int MsgScanNtfs = 142;
constexpr int MsgOpenVolume = 143;
constexpr int MsgMenu = 144;
constexpr int MsgOpenConfig = 145;
constexpr int MsgSaveConfig = 146;
constexpr int MsgApplyConfig = 147;
constexpr int MsgOk = 226;
constexpr int MsgCancel = 227;
constexpr int MsgClose = 228;

constexpr const char* kLegend = "T - table\rE - entry\rB - boot\rC - bcopy";

constexpr uint32_t kFat32CopyOffset = 6;

bool IsVolumeItem(const TPartitionItem& X) { return X.Kind == pkPrimary || X.Kind == pkLogical || X.Kind == pkFound; }

bool IsFileSystemClass(uint8_t Class) { return Class == pcFat || Class == pcFat32 || Class == pcNtfs; }

bool HasTable(const TPartitionInfo& Info) { return Info.PartitionState == psPresent; }

// Keeps its own copy of the focused row, item and range, because ExecPartitionsDialog reads them
// after the modal run. Controls that the mode or a lacking partition table leaves out stay
// nullptr.
class TPartitionsDialog : public TDialog {
 public:
  TPartitionInfo* Info = nullptr;
  bool FullMode = false;
  TMenu* Menu = nullptr;
  TPartitionListView* List = nullptr;
  int32_t FocusedRow = -1;
  int32_t FocusedItem = -1;
  uint32_t RangeFirst = 0;
  uint32_t RangeLength = 0;
  TComboBox* Configuration = nullptr;
  TButton* ScanFat = nullptr;
  TButton* ScanNtfs = nullptr;
  TButton* ActivateRemove = nullptr;
  TButton* OpenVolume = nullptr;
  TButton* MenuButton = nullptr;
  TChoiceGroup* TablesBox = nullptr;
  TChoiceGroup* FoundBox = nullptr;
  TChoiceGroup* DetailedBox = nullptr;
  uint32_t BootSector = kNoSector;  // handed back with an open-at-boot-sector result

  bool Init(TPartitionInfo* Shown, bool Full, TObjectRef* Pending) {
    if (!TDialog::Init(TCellRect{{0, 0}, {78, 21}}, Msg(MsgTitle))) return false;
    Info = Shown;
    FullMode = Full;
    const bool Table = HasTable(*Info);
    if (Full && Table) {
      MenuButton = InsertButton(this, TCellRect{{2, 2}, {11, 3}}, Msg(MsgMenu), uint16_t(cmdPartMenu), false);
      if (MenuButton != nullptr) MenuButton->ButtonFlags |= bfDeliver;
      Menu = CreateMenu(CreateMenuItem(
          Msg(MsgOpenConfig), nullptr, 0, cmdOpenPartConfig, 0,
          CreateMenuItem(Msg(MsgSaveConfig), nullptr, 0, cmdSavePartConfig, 0,
                         CreateMenuItem(Msg(MsgApplyConfig), nullptr, 0, cmdApplyPartConfig, 0, nullptr))));
    }
    Configuration = InsertComboBox(this, TCellRect{{12, 2}, {40, 3}}, Msg(MsgConfigurations));
    TablesBox = InsertChoiceGroup(this, TCellRect{{41, 2}, {52, 3}}, true, Msg(MsgTables));
    FoundBox = InsertChoiceGroup(this, TCellRect{{53, 2}, {66, 3}}, true, Msg(MsgFoundBox));
    DetailedBox = InsertChoiceGroup(this, TCellRect{{67, 2}, {77, 3}}, true, Msg(MsgDetailed));
    InsertStaticText(this, TCellRect{{1, 3}, {77, 4}}, Msg(MsgHeader));
    InsertStaticText(this, TCellRect{{3, 15}, {20, 19}}, kLegend);
    if (Full) {
      if (Table)
        ActivateRemove =
            InsertButton(this, TCellRect{{22, 16}, {35, 18}}, Msg(MsgActivate), uint16_t(cmdAddPartition), false);
      ScanFat = InsertButton(this, TCellRect{{36, 16}, {51, 18}}, Msg(MsgScanFat), uint16_t(cmdPartScanFat), false);
      ScanNtfs = InsertButton(this, TCellRect{{36, 18}, {51, 20}}, Msg(MsgScanNtfs), uint16_t(cmdPartScanNtfs), false);
      OpenVolume =
          InsertButton(this, TCellRect{{59, 16}, {75, 18}}, Msg(MsgOpenVolume), uint16_t(cmdPartOpenVolume), true);
      TButton* Close = InsertButton(this, TCellRect{{59, 18}, {75, 20}}, Msg(MsgClose), uint16_t(cmdCancel), false);
      for (TButton* B : {ActivateRemove, ScanFat, ScanNtfs, OpenVolume, Close})
        if (B != nullptr) B->ButtonFlags |= bfDeliver;
      EnableControlQuiet(ScanFat, false);
      EnableControlQuiet(ScanNtfs, false);
      EnableControlQuiet(ActivateRemove, false);
    } else {
      OpenVolume = InsertButton(this, TCellRect{{59, 16}, {75, 18}}, Msg(MsgOk), uint16_t(cmdOk), true);
      InsertButton(this, TCellRect{{59, 18}, {75, 20}}, Msg(MsgCancel), uint16_t(cmdCancel), false);
    }
    List = NewObject<TPartitionListView>(TCellRect{{1, 4}, {77, 16}}, Info, Full, Pending);
    InsertControl(List);
    return !ControlMissing;
  }

  // The menu is run as a popup and not inserted as a control, so the dialog frees it itself.
  ~TPartitionsDialog() override { DisposeMenu(Menu); }

  // The controls show the partition information's state.
  void Setup() {
    // PrepareRequestedLevel leaves the level alone for saved tables, so it is raised to 1 here,
    // ahead of the refresh.
    if (Info->RequestedLevel < 1) Info->RequestedLevel = 1;
    RefreshPartitionRows(*Info);
    SetCombo(Info->Source == slSavedTables ? 1 : 0);
    SetBox(TablesBox, Info->ShowTables != 0);
    SetBox(FoundBox, Info->RequestedLevel >= 2);
    SetBox(DetailedBox, Info->DetailedRows != 0);
    EnableControlQuiet(OpenVolume, false);
    UpdateMenu();
    List->SetRange(Info->RowCount);
    List->Select();
  }

  void FocusItemRow(int32_t Item) {
    const int32_t Row = RowOfItem(*Info, Item);
    if (Row >= 0) List->FocusItemNotify(Row, true);
  }

  void HandleEvent(TEventRecord& Event) override {
    TDialog::HandleEvent(Event);
    if (Event.Kind != ekCommand) return;
    const uint32_t Command = Event.Message.Command;
    const uintptr_t From = Event.Message.Info;
    switch (Command) {
      case cmdListFocusChanged:
        if (From == uintptr_t(List)) FocusChanged();
        break;
      case cmdChoiceChanged:
        if (From == uintptr_t(FoundBox)) {
          // Off gives level 1, on gives level 2. Only this box asks Rebuild for a search, since
          // the other two change just how rows are built from the known items.
          Info->RequestedLevel = int32_t(FoundBox->Value & 1) + 1;
          Rebuild(true);
        } else if (From == uintptr_t(DetailedBox)) {
          Info->DetailedRows = int32_t(DetailedBox->Value & 1);
          Rebuild(false);
        } else if (From == uintptr_t(TablesBox)) {
          Info->ShowTables = uint8_t(TablesBox->Value & 1);
          Rebuild(false);
        } else {
          return;
        }
        break;
      case cmdComboChanged:
        if (From != uintptr_t(Configuration)) return;
        ConfigurationChosen();
        break;
      case cmdPartMenu:
        if (Menu != nullptr && MenuButton != nullptr) {
          const uint32_t Chosen = RunPopupMenu(this, TCellPoint{MenuButton->Origin.X, MenuButton->Origin.Y + 1}, Menu);
          // Posted, not handled here, so the choice comes back through this same switch; 0 means
          // that nothing was chosen.
          if (Chosen != 0) PostEvent(ekCommand, Chosen, 0);
        }
        break;
      case cmdAddPartition:
      case cmdRemovePartition: ChangeTables(Command); break;
      case cmdPartOpenVolume: OpenFocusedVolume(); break;
      case cmdPartScanFat:
      case cmdPartScanNtfs:
        // The scan window asks for the range itself, preset to the row's.
        if (FocusedItem >= 0 && RangeLength != 0) EndModal(Command);
        break;
      case cmdOpenPartConfig:
        if (!HasTable(*Info)) break;
        // The list lets go of the items before they can be replaced. It has to be refilled below
        // even when nothing was loaded, as it is empty by now.
        Empty();
        if (OpenSavedTables(*Info) && Info->Source == slSavedTables) {
          SetBox(FoundBox, false);
          SetCombo(1);
          EnableControl(ActivateRemove, false);
          UpdateMenu();
        } else {
          SetCombo(Info->Source == slSavedTables ? 1 : 0);
        }
        Refill(-1);
        break;
      case cmdSavePartConfig:
        if (HasTable(*Info) && Info->Source != slSavedTables) SaveTablesToFile(*Info);
        break;
      case cmdApplyPartConfig:
        if (Info->Source != slSavedTables || !HasTable(*Info)) break;
        Empty();
        // Success counts only when the source has also left slSavedTables; the combo then returns
        // to its first entry and the found box follows the level.
        if (ApplySavedTables(*Info) && Info->Source != slSavedTables) {
          if (Info->RequestedLevel < 1) Info->RequestedLevel = 1;
          SetBox(FoundBox, Info->RequestedLevel >= 2);
          SetCombo(0);
          UpdateMenu();
        }
        Refill(-1);
        break;
      default: return;
    }
    MarkHandled(Event);
  }

 private:
  // Value is set directly, so this sends no cmdChoiceChanged and starts no rebuild of its own.
  static void SetBox(TChoiceGroup* Box, bool On) {
    if (Box == nullptr) return;
    Box->Value = On ? 1 : 0;
    Box->Redraw();
  }
  void SetCombo(int32_t Item) {
    if (Configuration == nullptr) return;
    Configuration->Selected = Item;
    Configuration->Redraw();
  }

  void UpdateMenu() {
    if (Menu == nullptr) return;
    const bool Table = HasTable(*Info), Saved = Info->Source == slSavedTables;
    // Saving needs the disk's own tables and applying needs saved ones, so at most one of the two
    // is enabled.
    EnableMenuCommand(Menu, cmdSavePartConfig, Table && !Saved);
    EnableMenuCommand(Menu, cmdApplyPartConfig, Table && Saved);
  }

  // No row refers to an item while the items are rebuilt.
  void Empty() {
    List->SetRange(0);
    List->FocusItem(-1, false);
  }

  // The rows again, the list over them and the focus on Item's row (-1: none).
  void Refill(int32_t Item) {
    RefreshPartitionRows(*Info);
    UpdateMenu();
    List->SetRange(Info->RowCount);
    if (Item >= 0) FocusItemRow(Item);
    List->Redraw();
    // Called outright so that the copied range and the buttons are right even when no row took the
    // focus.
    FocusChanged();
  }

  // After a display change: the rows (a deeper search runs when it was asked for) and the
  // focus back on the item it was on.
  void Rebuild(bool Search) {
    // Taken before Empty, which may reset FocusedItem by moving the focus to -1.
    const int32_t Item = FocusedItem;
    Empty();
    if (Search) RefreshPartitionRows(*Info);
    else BuildPartitionRows(*Info);
    UpdateMenu();
    List->SetRange(Info->RowCount);
    FocusItemRow(Item);
    List->Redraw();
    FocusChanged();
  }

  void ConfigurationChosen() {
    int32_t Choice = Configuration->Selected;
    // Saved tables can be chosen only in full mode and with a partition table present. When none
    // are loaded yet, the combo goes back to the first entry and the open command is posted; its
    // handler selects entry 1 once the load succeeds.
    if (Choice == 1 && (!FullMode || !HasTable(*Info))) Choice = 0;
    if (Choice == 1 && Info->SavedTableCount <= 0) {
      Choice = 0;
      PostEvent(ekCommand, cmdOpenPartConfig, 0);
    }
    SetCombo(Choice);
    const int32_t Source = Choice == 1 ? slSavedTables : slTablesOnly;
    // Only a change between saved and not saved counts, so picking the entry already in force
    // costs no rescan.
    if ((Info->Source == slSavedTables) == (Source == slSavedTables)) return;
    Empty();
    FocusedItem = -1;
    Info->Source = Source;
    ScanPartitions(*Info);
    // Set again after the scan so that the choice holds whatever the scan leaves there.
    Info->Source = Source;
    Info->RequestedLevel = Source == slSavedTables ? 0 : 1;
    SetBox(FoundBox, false);
    if (Source == slSavedTables) EnableControl(ActivateRemove, false);
    Refill(-1);
  }

  void FocusChanged() {
    FocusedRow = List->Focused;
    FocusedItem = List->FocusedItem;
    RangeLength = FocusedItem >= 0 ? List->FocusedLength : 0;
    RangeFirst = FocusedItem >= 0 ? Info->Items[FocusedItem].Start : 0;
    if (!FullMode) {
      EnableControl(OpenVolume, RangeLength != 0);
      return;
    }
    EnableControl(ScanFat, RangeLength != 0);
    EnableControl(ScanNtfs, RangeLength != 0);
    EnableControl(OpenVolume, CanOpenFocused());
    if (ActivateRemove == nullptr) return;
    const TPartitionItem* X = FocusedItem >= 0 ? &Info->Items[FocusedItem] : nullptr;
    // One button serves both changes, and its text and command are switched together because
    // ChangeTables tells adding from removing by the command. Found items can be added; items with
    // a parent can be removed, except table holders and item 0. With saved tables on show the
    // button stays off.
    if (Info->Source == slSavedTables || X == nullptr) {
      EnableControl(ActivateRemove, false);
    } else if (X->Kind == pkFound) {
      SetButtonText(ActivateRemove, Msg(MsgActivate));
      SetButtonCommand(ActivateRemove, uint16_t(cmdAddPartition));
      EnableControl(ActivateRemove, true);
    } else if (X->Parent != -1 && X->Kind != pkTableHolder && FocusedItem != 0) {
      SetButtonText(ActivateRemove, Msg(MsgRemove));
      SetButtonCommand(ActivateRemove, uint16_t(cmdRemovePartition));
      EnableControl(ActivateRemove, true);
    } else {
      EnableControl(ActivateRemove, false);
    }
  }

  bool CanOpenFocused() const {
    return FocusedItem >= 0 && CanOpenPartitionRow(Info->Items[FocusedItem], List->FocusedRowType());
  }

  void ChangeTables(uint32_t Command) {
    if (FocusedItem < 0) return;
    // The rescan may renumber the items, so the start sector is what identifies the partition
    // afterwards.
    const uint32_t Start = Info->Items[FocusedItem].Start;
    const bool Changed =
        Command == cmdAddPartition ? AddFoundPartition(*Info, FocusedItem) : RemovePartition(*Info, FocusedItem);
    if (!Changed) return;
    Empty();
    Info->Source = slTablesOnly;
    ScanPartitions(*Info);
    // FindItemAtSector is evaluated before Refill runs, so the items of the requested level must
    // already be in place.
    RefreshPartitionRows(*Info);
    Refill(FindItemAtSector(*Info, Start));
  }

  void OpenFocusedVolume() {
    if (!FullMode || FocusedItem < 0) return;
    const TPartitionItem& X = Info->Items[FocusedItem];
    if (!IsVolumeItem(X)) return;
    // An item with Parameters is opened by its index, so this result needs no sector. For others
    // OpenCommandForRow also fills BootSector, which is read after the run.
    if (X.Parameters != nullptr) {
      EndModal(cmdOpenListedVolume);
      return;
    }
    EndModal(OpenCommandForRow(X, List->FocusedRowType(), BootSector));
  }
};

}  // namespace

// An item row passes for any FAT, FAT32 or NTFS volume. A boot copy row needs a FAT32 or NTFS copy
// that is not bsMismatch, a boot row a boot sector that is not, and other rows pass with either.
// Stored Parameters let a volume's row through whatever these states are.
bool CanOpenPartitionRow(const TPartitionItem& X, uint8_t Row) {
  if (!IsVolumeItem(X) || !IsFileSystemClass(X.Class)) return false;
  if (Row == rtItem) return true;
  if (X.BootState != bsMismatch && Row != rtBootCopy) return true;
  if (X.CopyState != bsMismatch && Row != rtBoot && (X.Class == pcFat32 || X.Class == pcNtfs)) return true;
  return X.Parameters != nullptr;
}

uint32_t OpenCommandForRow(const TPartitionItem& X, uint8_t Row, uint32_t& BootSector) {
  // A plain item row turns to the copy only when the copy was found and the boot sector was not.
  const bool Copy = Row == rtBootCopy || (Row == rtItem && X.BootState != bsFound && X.CopyState == bsFound);
  BootSector = X.Start;
  if (X.Class == pcFat || X.Class == pcFat32) {
    if (!Copy || X.Class != pcFat32) return cmdOpenFatVolumeAt;
    BootSector = X.Start + kFat32CopyOffset;
    return cmdOpenFatCopyAt;
  }
  if (X.Class != pcNtfs) return 0;
  // VolumeSize is preferred over SectorCount. With 1000 sectors from 2048 the copy is at 3047;
  // with neither size known its place cannot be computed, and the command for the start sector is
  // used.
  const uint32_t Count = X.VolumeSize != 0 ? X.VolumeSize : X.SectorCount;
  if (!Copy || Count == 0) return cmdOpenNtfsVolumeAt;
  BootSector = X.Start + Count - 1;
  return cmdOpenNtfsCopyAt;
}

void PrepareRequestedLevel(TPartitionInfo& Info, bool Full) {
  if (Info.Source == slSavedTables) return;
  if (Info.RequestedLevel < 1) Info.RequestedLevel = 1;
  // The deep search runs only from the full dialog.
  if (!Full && Info.RequestedLevel > 1 && Info.Source <= 1) Info.RequestedLevel = 1;
}

uint32_t ExecPartitionsDialog(TPartitionInfo* Info, bool Full, TObjectRef* Pending, int32_t FocusItem, uint32_t& First,
                              uint32_t& Second) {
  First = Second = 0;
  if (Info == nullptr) return 0;
  EnsurePartitionScan(*Info);
  PrepareRequestedLevel(*Info, Full);
  auto* Dialog = NewObject<TPartitionsDialog>(Info, Full, Pending);
  if (Dialog == nullptr) return 0;
  Dialog->Setup();
  if (FocusItem != -1) Dialog->FocusItemRow(FocusItem);
  const uint32_t Result = RunDialog(Dialog, nullptr);
  // What First and Second hold depends on the result: a boot sector, an item index for
  // cmdOpenListedVolume, or start and length for the rest, cmdOk and the scan commands among them.
  // Closing or cancelling leaves both at 0.
  switch (Result) {
    case cmdOpenFatVolumeAt:
    case cmdOpenFatCopyAt:
    case cmdOpenNtfsVolumeAt:
    case cmdOpenNtfsCopyAt: First = Dialog->BootSector; break;
    case cmdOpenListedVolume: First = uint32_t(Dialog->FocusedItem); break;
    case cmdClose:
    case cmdCancel: break;
    default:
      First = Dialog->RangeFirst;
      Second = Dialog->RangeLength;
      break;
  }
  DisposeView(Dialog);
  return Result;
}

bool PickPartitionRange(TPartitionInfo* Info, uint32_t& First, uint32_t& Last) {
  if (Info == nullptr) return false;
  EnsurePartitionScan(*Info);
  int32_t Item = FindItemAtSector(*Info, First);
  if (Item >= 0) {
    const TPartitionItem& X = Info->Items[Item];
    const uint32_t Length = Item == 0 ? X.SectorCount : PartitionItemVolumeSize(X, rtItem);
    // The item is preselected only when its end agrees with the caller's range: start 2048 and
    // length 1000 must meet Last 3047. The sum is made in 64 bits so that it cannot wrap.
    if (Length == 0 || uint64_t(X.Start) + Length - 1 != Last) Item = -1;
  }
  uint32_t Start = 0, Length = 0;
  // Cancelling leaves the caller's First and Last untouched.
  if (ExecPartitionsDialog(Info, false, nullptr, Item, Start, Length) != cmdOk || Length == 0) return false;
  First = Start;
  Last = Start + Length - 1;
  return true;
}

void FormatPartitionEntry(const TPartitionItem& Item, char* Text) {
  const char* Kind = Item.Kind == pkPrimary   ? Msg(MsgPrimary)
                     : Item.Kind == pkLogical ? Msg(MsgLogical)
                                              : Msg(MsgFound);
  // Four blanks stand in for a type such as (07), so the entry keeps its width when Type is 0.
  // Text must hold 32 characters, terminator included; a longer entry is cut.
  char Type[8] = "    ";
  if (Item.Type != 0) std::snprintf(Type, sizeof Type, "(%02x)", unsigned(Item.Type));
  std::snprintf(Text, 32, "%s %-7s%s", Kind, PartitionClassName(Item.Class), Type);
}
