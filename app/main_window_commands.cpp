// The main window's enable matrix and its command table.
#include <cstring>
#include <initializer_list>

#include "app/editor_window_link.h"
#include "app/main_commands.h"
#include "app/main_window.h"
#include "app/config.h"
#include "app/open_device.h"
#include "app/recovery/recovery_screen.h"
#include "app/dialogs/select_drive.h"
#include "app/volumes/ntfs_volume.h"
#include "app/volumes/ntfs_write_commands.h"
#include "app/volumes/volume_commands.h"
#include "editor/editor_window.h"
#include "editor/viewer_factory.h"
#include "editor/write_sectors.h"
#include "disk/disk.h"
#include "partitions/partition_info.h"
#include "partitions/partition_tests.h"
#include "ui/desktop.h"
#include "platform/text/messages.h"
#include "platform/input/events.h"
#include "ui/dispatch.h"
#include "ui/file_dialog.h"
#include "ui/menu.h"

namespace {

// Decides which menu items are available and carries out the commands that reach the main window.
// UpdateCommands derives the items from the disk, the volume and the current pane, and
// HandleCommand refuses what the current menu shows disabled before it dispatches. Commands that
// show something fill PendingRef with an object and a view kind, then call ShowObject with a mode.
// Work that changes an NTFS volume closes or rebuilds the files window through posted commands, so
// the order of those events matters.
constexpr int MsgOpenImageTitle = 1;

// The view kind of the boot sector at sector 0 of the disk.
uint8_t BootSectorViewKind(TDisk& Disk) {
  // A sector of no known kind still opens, in the view kind held by LastHexTextKind.
  switch (GetBootSectorKind(Disk, 0)) {
    case 0: return vkFatBoot;
    case 1: return vkFat32Boot;
    case 2: return vkNtfsBoot;
    default: return LastHexTextKind;
  }
}

bool IsNamedI30(const TAttrDesc& Attr) {
  static const char I30[] = "$I30";
  // The name is an array of 16-bit units with a separate length, so it is compared unit by unit,
  // and a longer name that merely begins with $I30 is turned away here.
  if (Attr.Name == nullptr || Attr.NameLength != 4) return false;
  for (int I = 0; I < 4; ++I) {
    if (Attr.Name[I] != uint16_t(uint8_t(I30[I]))) return false;
  }
  return true;
}

// The views queue the pending reference with the mode in the command (cmdOpenPending and its
// two neighbours).
TShowMode PendingShowMode(uint32_t Command) {
  switch (Command) {
    case cmdOpenPendingMode1: return TShowMode::KeepFilesCurrent;
    case cmdOpenPendingMode2: return TShowMode::VolumeStep;
    case cmdOpenPending:
    default: return TShowMode::EditorCurrent;
  }
}

// The open volume when it is an NTFS one.
TNtfsVolume* CurrentNtfsVolume(TVolumeCommands* Commands) {
  // The kind is what makes the cast below valid. Callers get nullptr for a volume of another kind
  // just as for none.
  if (Commands == nullptr || Commands->Volume == nullptr || Commands->Volume->Kind != volNtfs) return nullptr;
  return static_cast<TNtfsVolume*>(Commands->Volume);
}

bool MenuCommandDisabled(const TMenu* Menu, uint32_t Command) {
  const TMenuItem* Item = FindMenuItem(Menu, Command, true);
  // A command without an item in the current menu counts as enabled, which lets the reports from
  // panes and views through.
  return Item != nullptr && (Item->Flags & miDisabled) != 0;
}

}  // namespace

uint8_t ChoosePendingAttrView(TObjectRef& Ref) {
  if (Ref.Kind != okNtfsAttr) return LastHexTextKind;
  const TAttrDesc* Attr = Ref.Ntfs.Attr;
  if (Attr == nullptr) return vkMftRecord;
  // Root and allocation open in the same index view. An index root with another name, such as
  // $SII, drops through to the hex or text kind.
  if ((Attr->Type == atIndexRoot || Attr->Type == atIndexAllocation) && IsNamedI30(*Attr)) {
    Ref.EntryIndex = 0;
    return vkNtfsIndex;
  }
  if (Attr->Type == atAttributeList && Attr->NameLength == 0) return vkAttrList;
  return LastHexTextKind;
}

void TMainWindow::EnableStep(uint32_t Command, bool Enable) { EnableMenuCommandRange(Menu, Command, Command, Enable); }

// Works in passes over the current menu, where a later pass overrides an earlier one. The editor's
// own rules come first, the general rules and the volume's follow, and what this build cannot do
// is switched off at the end. Moving a pass can bring back an item that should stay dimmed.
void TMainWindow::UpdateCommands() {
  UpdateStatusLine();
  if (Menu == nullptr) return;
  const bool HaveDisk = Disk != nullptr;
  // A disk without a partition record is treated like one without a table.
  const int32_t TableState = Partitions != nullptr ? Partitions->PartitionState : psNone;
  const bool HaveVolume = VolumeCommands != nullptr;
  if (IsCurrentPane(EditorWindow)) EnableEditorCommands(EditorWindow, Menu);
  for (uint32_t Command : {cmdScanFat, cmdScanNtfs, cmdPartitions, cmdEditorWindow}) EnableStep(Command, HaveDisk);
  // The range runs over command numbers, so it takes in whatever lies between its two ends.
  EnableMenuCommandRange(Menu, cmdCopySectors, cmdWriteToSectors, HaveDisk);
  // With a disk the item is left as it is, since a disk alone is not enough to enable recovery.
  if (!HaveDisk) EnableStep(cmdRecover, false);
  EnableStep(cmdPhysicalSectors, HaveDisk);
  EnableStep(cmdPartitionTable, HaveDisk && TableState != psNone && ViewKindBuilt(vkPartTable));
  // A partitioned disk has the item just while a volume is open; a floppy or an undecided image
  // has it without one.
  EnableStep(cmdBootSector, ((HaveDisk && TableState != psPresent) || HaveVolume) && ViewKindBuilt(vkFatBoot));
  EnableStep(cmdFilesWindow, HaveVolume);
  // Cleared first, because the volume then enables those of the range that it supports.
  EnableMenuCommandRange(Menu, cmdBootSectorCopy, cmdClustersMap, false);
  if (HaveVolume) {
    VolumeCommands->EnableObjectCommands(Menu, true);
    VolumeCommands->EnableCommands(Menu, true);
  } else {
    EnableMenuCommandRange(Menu, cmdGotoDirEntry, cmdGotoFileData, false);
    EnableMenuCommandRange(Menu, cmdGatherAllocation, cmdUpdateNtfsTree, false);
  }
  CheckMenuCommand(Menu, cmdFilesWindow, FilesWindow != nullptr);
  // Recovery belongs to the current pane: a files panel enables it for its selection, the
  // editor for a file it shows of the open volume.
  if (!IsCurrentPane(EditorWindow) || !HaveVolume) EnableStep(cmdRecover, false);
  if (IsCurrentPane(FilesWindow)) {
    EnableFilesWindowCommands(FilesWindow, Menu);
  } else {
    EnableMenuCommandRange(Menu, cmdNtfsCopyIn, cmdNtfsRemove, false);
  }
  CheckMenuCommand(Menu, cmdEditorWindow, EditorWindow != nullptr);
  if (!DeviceOpeningAvailable()) {
    EnableStep(cmdOpenDrive, false);
    EnableStep(cmdOpenImage, false);
  }
  if (!DriveDialogAvailable()) EnableStep(cmdOpenDrive, false);
  // Runs last, so that no earlier pass leaves an editor command enabled that is not built.
  if (IsCurrentPane(EditorWindow)) DisableEditorCommandsNotBuilt(Menu);
}

// True means the command belonged to this window, even when a precondition failed and nothing was
// done. An unknown command gives false and is left to the caller.
bool TMainWindow::HandleCommand(TEventRecord& Event) {
  const uint32_t Command = Event.Message.Command;
  // A hot key reaches a dimmed item too; what the menu shows disabled does nothing.
  if (MenuCommandDisabled(Menu, Command)) return true;
  switch (Command) {
    case cmdExit: EndModal(cmdExit); return true;
    case cmdPaneActivated: SelectMenu(); return true;
    case cmdOpenDrive: OpenDevice(*this, TDeviceSource::SelectDrive); return true;
    case cmdOpenImage:
      // The dialog starts at the image chosen last, the configured one before any.
      if (ImagePath[0] == 0) std::memcpy(ImagePath, cfgStartupImage, sizeof ImagePath);
      // The dialog works on ImagePath itself, which is how the choice becomes the start of the
      // next one.
      if (FileDialog(this, ImagePath, FixedTexts[fxImageFilter], Msg(MsgOpenImageTitle), fdMustExist)) {
        OpenDevice(*this, TDeviceSource::ImageFile, ImagePath);
      }
      return true;
    case cmdPhysicalSectors:
      if (Disk != nullptr) AskPhysicalSectors(*this);
      return true;
    case cmdPartitionTable:
      if (Disk == nullptr || Partitions == nullptr || Partitions->PartitionState != psPresent) return true;
      // ResetObjectRef returns the reference it has reset to Disk, so the view kind is all that
      // remains to be set before ShowObject.
      ResetObjectRef(PendingRef, Disk).ViewKind = vkPartTable;
      ShowObject(*this, TShowMode::EditorCurrent);
      return true;
    case cmdBootSector:
      if (VolumeCommands != nullptr) {
        VolumeCommands->SelectBootSector();
      } else if (Disk != nullptr && Partitions != nullptr && Partitions->PartitionState != psPresent) {
        ResetObjectRef(PendingRef, Disk).ViewKind = BootSectorViewKind(*Disk);
      } else {
        return true;
      }
      ShowObject(*this, TShowMode::EditorCurrent);
      return true;
    case cmdRootFolder:
    case cmdFatOrMft:
    case cmdFatCopyOrMftMirror:
    case cmdGotoMftRecord:
    case cmdOpenMftNumber:
    case cmdUpdateNtfsTree:
      if (VolumeCommands == nullptr) return true;
      VolumeCommands->HandleCommand(Command, uint32_t(Event.Message.Info));
      // The volume answers by filling PendingRef; a view kind of vkNone means there is nothing to
      // show.
      if (PendingRef.ViewKind != vkNone) ShowObject(*this, TShowMode::VolumeStep);
      return true;
    case cmdSearchFatFolders:
      // The found folders show in the files window, opened again over the new table.
      if (VolumeCommands == nullptr) return true;
      VolumeCommands->HandleCommand(Command, 0);
      if (FilesWindow != nullptr) {
        CloseFilesWindow();
        OpenFilesWindow(*this);
      }
      // Needed for the case where no files window was open and the block above did nothing.
      UpdateCommands();
      return true;
    case cmdGotoCluster: AskGotoCluster(*this); return true;
    case cmdGotoVolumeSector: AskGotoVolumeSector(*this); return true;
    // Here -1 stands for no particular cluster; the next command passes the one it carries.
    case cmdClustersMap: ShowClustersMap(*this, -1); return true;
    case cmdShowClusterInMap: ShowClustersMap(*this, int32_t(Event.Message.Info)); return true;
    case cmdFilesWindow:
      // Closes the window just when it is the current pane; one that is open behind the editor
      // goes to OpenFilesWindow instead.
      if (IsCurrentPane(FilesWindow)) {
        CloseFilesWindow();
      } else {
        OpenFilesWindow(*this);
      }
      return true;
    case cmdEditorWindow:
      if (Disk == nullptr) return true;
      // Three outcomes: the current editor closes, one in the background is selected, and with
      // none open the disk is shown in a new one.
      if (IsCurrentPane(EditorWindow)) {
        CloseEditor();
      } else if (EditorWindow != nullptr) {
        EditorWindow->Select();
      } else {
        ResetObjectRef(PendingRef, Disk).ViewKind = LastHexTextKind;
        ShowObject(*this, TShowMode::EditorCurrent);
      }
      return true;
    case cmdPartitions: RunPartitionsDialog(*this); return true;
    case cmdScanNtfs: ScanForNtfsVolumes(*this, -1, -1, false); return true;
    case cmdScanFat: ScanForFatVolumes(*this, -1, -1); return true;
    case cmdGatherAllocation:
      if (VolumeCommands == nullptr) return true;
      VolumeCommands->Volume->BuildExtentMap();
      RedrawAll();
      return true;
    case cmdToggleSplit: ToggleSplit(); return true;
    case cmdCopySectors: CopySectorsTo(*this); return true;
    case cmdWriteToSectors:
      if (Disk != nullptr) WriteSectorsFrom(*Disk, -1);
      return true;
    case cmdAbout: ShowAboutBox(); return true;
    case cmdHelp: ShowHelpNote(); return true;
    case cmdViewChanged: UpdateCommands(); return true;
    case cmdOpenFatVolumeAt:
    case cmdOpenFatCopyAt:
      OpenFatVolumeAt(*this, uint32_t(Event.Message.Info), Command == cmdOpenFatCopyAt);
      return true;
    case cmdOpenNtfsVolumeAt:
    case cmdOpenNtfsCopyAt:
      OpenNtfsVolumeAt(*this, uint32_t(Event.Message.Info), Command == cmdOpenNtfsCopyAt);
      return true;
    case cmdOpenPendingAttr:
      PendingRef.ViewKind = ChoosePendingAttrView(PendingRef);
      ShowObject(*this, TShowMode::VolumeStep);
      return true;
    case cmdEncodingChanged:
    case cmdDiskDataChanged:
      // Passed on whether or not the editor is the current pane, as its contents may be affected
      // either way.
      if (EditorWindow != nullptr) EditorWindow->HandleEvent(Event);
      return true;
    case cmdOpenPending:
    case cmdOpenPendingMode1:
    case cmdOpenPendingMode2:
      ShowObject(*this, PendingShowMode(Command));
      UpdateCommands();
      return true;
    case cmdNtfsCreateFolder: AskCreateFolder(CurrentNtfsVolume(VolumeCommands)); return true;
    case cmdNtfsRemove:
      // The files window is built anew over what the volume holds after the change.
      if (DeleteNtfsEntry(CurrentNtfsVolume(VolumeCommands))) {
        // Posted twice because the command toggles: the first closes the files window and the
        // second opens it. This relies on the files window being current, which the enable matrix
        // demands for removal.
        PostEvent(ekCommand, cmdFilesWindow, 0);
        PostEvent(ekCommand, cmdFilesWindow, 0);
      }
      return true;
    // The Run command is numbered one above its Ready command, 300Bh and 300Ch here. Posting it
    // starts the work from a later event, not from within the one that reported readiness.
    case cmdCreateFolderReady: PostEvent(ekCommand, Command + 1, 0); return true;
    case cmdCreateFolderRun:
    case cmdCopyInRun:
    case cmdRepairIndexRun:
      // The files window is built anew over what the volume holds after the change.
      if (FilesWindow != nullptr) CloseFilesWindow();
      if (Command == cmdCreateFolderRun) RunCreateFolder(CurrentNtfsVolume(VolumeCommands));
      else if (Command == cmdCopyInRun) RunCopyFileIn(CurrentNtfsVolume(VolumeCommands));
      else RunRepairFolder(CurrentNtfsVolume(VolumeCommands));
      // One post is enough here: FilesWindow is already nullptr, so the toggle opens the window.
      // It does so even if none was open before.
      PostEvent(ekCommand, cmdFilesWindow, 0);
      return true;
    case cmdNtfsCopyIn: AskCopyFileIn(CurrentNtfsVolume(VolumeCommands)); return true;
    case cmdNtfsRepairIndex: AskRepairFolder(CurrentNtfsVolume(VolumeCommands)); return true;
    case cmdCopyInReady:
    case cmdRepairIndexReady: AdvanceNtfsTool(Command); return true;
    case cmdRecoverSelection:
      if (VolumeCommands != nullptr) RecoverSelectionOnScreen(*VolumeCommands);
      return true;
    case cmdRecoverObject:
      // The view copied its object into the reference it posts.
      if (Event.Message.Info != 0) {
        // Info carries the address of the reference, which must therefore still exist when the
        // event is handled.
        auto& Ref = *reinterpret_cast<TObjectRef*>(Event.Message.Info);
        if (VolumeCommands != nullptr) RecoverObjectOnScreen(*VolumeCommands, Ref);
        else FreeObjectRef(Ref);
      }
      return true;
    default: break;
  }
  return false;
}
