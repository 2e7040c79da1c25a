/*
 * Ties an open FAT volume to the editor and the main window. Commands that open something free the
 * pending reference and fill it with a boot sector, cluster, folder or table; showing it is left
 * to the caller. Object commands work backwards, from a position in a shown object to its disk
 * cluster and on to the file that owns it or its FAT entry, and the owner lookup needs the extent
 * map built first. OpenFatVolume creates the volume and this adapter, hands them to the main
 * window and shows the first object itself.
 */
#include "app/volumes/fat_volume_commands.h"

#include <cstring>
#include <initializer_list>

#include "app/main_window.h"
#include "app/panels/fat_files_window.h"
#include "app/open_device.h"
#include "editor/editor_commands.h"
#include "editor/object_open.h"
#include "editor/object_pos.h"
#include "editor/object_ref.h"
#include "editor/viewer_factory.h"
#include "fs/fat/fat_dir_entry.h"
#include "fs/fat/fat_folder_map.h"
#include "fs/file_entry.h"
#include "partitions/opened_volumes.h"
#include "partitions/scan/fat_fragments.h"
#include "platform/input/events.h"
#include "platform/text/messages.h"
#include "ui/menu.h"
#include "ui/message_box.h"

namespace {

constexpr int MsgGatherAllocation = 223;

}  // namespace

bool TFatVolumeCommands::Init(TFatVolume* Served, TObjectRef* Ref) { return TVolumeCommands::Init(Served, Ref); }

void TFatVolumeCommands::SelectBootSector() {
  TFatFs& Fs = *Fat().Fs;
  FreeObjectRef(*ObjectRef);
  InitFatVolumeRef(*ObjectRef, Fs.Disk, &Fs, okSectors);
  ObjectRef->ViewKind = Fs.FatType == ftFat32 ? vkFat32Boot : vkFatBoot;
}

// The reference is freed before the open is tried, so a cluster that cannot be opened leaves it
// empty instead of at the old object.
void TFatVolumeCommands::GotoCluster(int32_t Cluster) {
  FreeObjectRef(*ObjectRef);
  if (OpenFatCluster(*Fat().Fs, Cluster, *ObjectRef)) ObjectRef->ViewKind = LastHexTextKind;
}

bool TFatVolumeCommands::OpenClusterOwner(TObjectRef& Ref, int32_t Cluster) {
  return OpenFatClusterOwner(*Fat().Fs, Cluster, Ref);
}

void TFatVolumeCommands::HandleCommand(uint32_t Command, uint32_t) {
  TFatFs& Fs = *Fat().Fs;
  switch (Command) {
    case cmdRootFolder:
      FreeObjectRef(*ObjectRef);
      OpenFatRoot(Fs, *ObjectRef);
      break;
    case cmdFatOrMft:
    case cmdFatCopyOrMftMirror:
      FreeObjectRef(*ObjectRef);
      // The second argument picks the table, 0 the first and 1 its copy; the third is the cluster
      // to stand at, here the start.
      OpenFatTable(Fs, Command == cmdFatOrMft ? 0 : 1, 0, *ObjectRef);
      break;
    case cmdSearchFatFolders: {
      TFragmentTable Found;
      SearchFolderFragments(Fs, Found);
      // The volume takes the found table over, so it is not freed here, and later folder walks
      // list from it.
      Fat().SetFragments(Found.Items, Found.Count);
      break;
    }
    default: break;
  }
}

void TFatVolumeCommands::HandleObjectCommand(uint32_t Command, TObjectRef& Ref) {
  if (Command != cmdGotoDirEntry && Command != cmdGotoFatEntry && Command != cmdGotoFileData) return;
  TFatFs& Fs = *Fat().Fs;
  const bool EntryCommand = Command != cmdGotoFatEntry;
  // A live file with a known parent: its own entry, and its data is what is shown already.
  if (EntryCommand && Ref.Kind == okFatFile && Ref.Fat.ParentCluster != -1 && !IsDeletedEntry(Ref.Fat.Entry)) {
    if (Command == cmdGotoDirEntry) {
      // Both clusters are read out before the free, so they stay good even when Ref is the pending
      // reference itself.
      const int32_t Parent = Ref.Fat.ParentCluster;
      const int32_t Self = int32_t(Ref.Fat.FirstCluster);
      FreeObjectRef(*ObjectRef);
      OpenFatFolderAt(Fs, Parent, Self, *ObjectRef);
    }
    return;
  }
  // The position is translated in steps: object to sector, sector to disk, disk to cluster. A step
  // without an answer ends the command while the pending reference is still untouched.
  TObjectPos SectorPos, DiskPos;
  ObjectPosToSectorPos(Ref, Ref.UnitPos, Ref.ByteOffset, SectorPos);
  if (SectorPos.Number == NoPosition) return;
  ObjectToDiskSector(Ref, SectorPos, DiskPos);
  if (DiskPos.Number == NoPosition) return;
  const int32_t Cluster = FatPosToCluster(Fs, int32_t(DiskPos.Number), int32_t(DiskPos.Offset));
  if (Cluster == -1) return;
  // Finding an owner needs the cluster-owner map, while a FAT entry is found from the cluster
  // number alone. Accepting the question only queues the gathering; the command itself is not
  // repeated afterwards.
  if (EntryCommand && !Fat().HasExtentMap()) {
    if (MessageBox(nullptr, Msg(MsgGatherAllocation), nullptr, mbOkCancel) == cmdOk)
      PostEvent(ekCommand, cmdGatherAllocation, 0);
    return;
  }
  // From here on the old reference is gone, so a lookup that fails below leaves it empty.
  FreeObjectRef(*ObjectRef);
  if (Command == cmdGotoFileData) {
    if (OpenFatClusterOwner(Fs, Cluster, *ObjectRef)) ObjectRef->EntryIndex = -1;
  } else if (Command == cmdGotoDirEntry) {
    int32_t Position = -1, OwnerFolder = -1;
    // Head is the first cluster of the owning chain and serves as the key of the entry to find in
    // OwnerFolder. With a file in clusters 20, 21 and 30, cluster 30 gives head 20.
    const int32_t Head = FatOwnerOfCluster(Fs, Cluster, Position, OwnerFolder);
    // The root of FAT32 has no entry: its own first cluster is the head of a chain no folder
    // holds, and nothing opens.
    if (Head == -1 || OwnerFolder == -1) return;
    OpenFatFolderAt(Fs, OwnerFolder, Head, *ObjectRef);
  } else {
    OpenFatTable(Fs, 0, Cluster, *ObjectRef);
  }
}

void TFatVolumeCommands::EnableObjectCommands(TMenu* Menu, bool Enable) {
  // The whole number range between the two commands is switched, so the object commands must keep
  // adjacent numbers.
  EnableMenuCommandRange(Menu, cmdGotoDirEntry, cmdGotoFileData, Enable);
}

void TFatVolumeCommands::EnableCommands(TMenu* Menu, bool Enable) {
  for (uint32_t Command :
       {cmdBootSector, cmdRootFolder, cmdFatOrMft, cmdFatCopyOrMftMirror, cmdGotoCluster, cmdGotoVolumeSector,
        cmdClustersMap, cmdFilesWindow, cmdGatherAllocation, cmdSearchFatFolders})
    EnableMenuCommandRange(Menu, Command, Command, Enable);
  // Only FAT32 keeps a backup of its boot sector, so the command stays off for FAT12 and FAT16
  // even when the others are enabled.
  EnableMenuCommandRange(Menu, cmdBootSectorCopy, cmdBootSectorCopy, Enable && Fat().Fs->FatType == ftFat32);
}

bool TFatVolumeCommands::SelectItem(TVolumeIterator* Iterator) {
  TFatVolume& V = Fat();
  V.LastError = 0;
  const TFatFolderIter& Iter = *AsFatIter(Iterator);
  // A walk of a folder knows where its items start, a walk of the rows where each row's does.
  if (Iter.Kind != fikFolder && Iter.Kind != fikRows) return false;
  // The start is asked for before the pending reference is freed, so an item with an unknown start
  // leaves that reference as it was.
  const int32_t Start = V.GetItemNumber(Iterator);
  if (Start == -1) return false;
  // A long name counts only for an entry read from a folder or a row that brought one; a found
  // folder has just its made-up short name.
  const bool Real = Iter.Kind == fikRows ? Iter.Cursor.LongLength > 0 : Iter.RealFolder != 0;
  FreeObjectRef(*ObjectRef);
  return OpenFatEntry(*V.Fs, Iter.FolderCluster, Start, Iter.Cursor.Entry, Real ? Iter.Cursor.LongName : nullptr,
                      Real ? Iter.Cursor.LongLength : 0, false, *ObjectRef);
}

bool TFatVolumeCommands::GetObjectEntry(const TObjectRef& Ref, TFileEntry& Entry) {
  if (Ref.Kind != okFatFile) return false;
  FileEntryFromFatEntry(Ref.Fat.Entry, Ref.Fat.LongName, Ref.Fat.LongNameLength, Entry);
  return true;
}

TWindow* TFatVolumeCommands::GetFilesWindow(const TCellRect& Bounds) {
  // Bounds matters only for the call that creates the window; later calls return the same window
  // whatever they pass.
  if (FilesWindow == nullptr) FilesWindow = NewObject<TFatFilesWindow>(Bounds, &Fat(), ObjectRef);
  return FilesWindow;
}

int32_t TFatVolumeCommands::GetObjectNumber(const TObjectRef& Ref) {
  if (Ref.Kind != okFatFile) return -1;
  const int32_t First = ExtentsToAbs(Ref.Fat.Extents, 0);
  const TFatFs* Fs = Ref.Fat.FatFs;
  // Folder number 0 stands for the root throughout the volume code, so the real first cluster of a
  // FAT32 root is mapped to it.
  if (Fs != nullptr && Fs->FatType == ftFat32 && First == int32_t(Fs->RootCluster)) return 0;
  return First;
}

TVolumeIterator* TFatVolumeCommands::OpenPanelIterator(bool& SeveralItems, TRecoveryOptions* Options,
                                                       TFileEntry& Entry) {
  return AsVolumeIter(Fat().OpenPanelIterator(SeveralItems, &Entry, Options));
}

void OpenFatVolume(TMainWindow& Main, TFatFs* Fs) {
  if (Fs == nullptr) return;
  if (Main.Disk == nullptr) {
    FreeFatFs(Fs);
    return;
  }
  CloseVolume(Main, false);
  TFatVolume* Volume = NewObject<TFatVolume>(Fs);
  if (Volume == nullptr) {
    FreeFatFs(Fs);
    return;
  }
  auto* Commands = NewObject<TFatVolumeCommands>(Volume, &Main.PendingRef);
  if (Commands == nullptr) {
    // The volume owns Fs by now, so deleting the volume is enough and Fs must not be freed
    // separately.
    delete Volume;
    return;
  }
  // The panel starts at the root.
  Volume->Depth = 1;
  Volume->CurrentFolder = 0;
  Volume->CurrentKeyKind = 1;
  Volume->CurrentKeyNumber = 0;
  Volume->EnteredFragment = 0;
  // Depth 1 means that only level 0, the root, is in use; the panel walk relies on this to know
  // that the folder has no parent.
  Volume->Levels[0] = TFatPanelLevel{0, 0, 0, 0};
  std::strcpy(Volume->Path, "\\\\");
  Main.VolumeCommands = Commands;
  // The Partitions list shows the volumes opened on the disk, with their parameters.
  if (Main.Partitions != nullptr) {
    const TFatGeometry& g = Fs->Geometry;
    RegisterOpenedVolume(*Main.Disk, *Main.Partitions, g.FatType == ftFat32 ? ovFat32 : ovFat, g.Primary != 0,
                         g.Backup != 0, g.StartSector, g.TotalSectors, &g, int32_t(sizeof g));
  }
  FreeObjectRef(Main.PendingRef);
  if (!OpenFatRoot(*Fs, Main.PendingRef)) Commands->SelectBootSector();
  // Until the folder and boot-sector viewers come, their sectors show as the sector view does.
  if (Main.PendingRef.ViewKind != vkNone && !ViewKindBuilt(Main.PendingRef.ViewKind))
    Main.PendingRef.ViewKind = LastHexTextKind;
  if (Main.PendingRef.ViewKind != vkNone) ShowObject(Main, TShowMode::EditorCurrent);
  OpenFilesWindow(Main);
  // The search is queued instead of run here, so it starts only after the volume is in place and
  // its window is open.
  if (Fs->SearchAllFolders) PostEvent(ekCommand, cmdSearchFatFolders, 0);
  Main.UpdateCommands();
}
