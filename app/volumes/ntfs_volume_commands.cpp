/*
 * Carries out the menu commands of an open NTFS volume by pointing one shared object reference at
 * the boot sector, a cluster, a record or a folder, and opens a volume into the main window. A
 * handler frees ObjectRef and fills it anew; OpenNtfsVolume passes the window's PendingRef for it.
 * Commands on an object turn its position into a device sector, then a cluster, then the record
 * owning it, unless it names its record already. Opening matches the scan's fragments before the
 * files window is asked for, since a volume without $MFT gets that window only through them.
 */
#include "app/volumes/ntfs_volume_commands.h"

#include <cstring>
#include <initializer_list>

#include "app/main_commands.h"
#include "app/main_window.h"
#include "app/open_device.h"
#include "app/panels/ntfs_files_window.h"
#include "app/volumes/ntfs_scan_match.h"
#include "editor/editor_commands.h"
#include "editor/object_open.h"
#include "editor/object_pos.h"
#include "editor/object_ref.h"
#include "editor/viewer_factory.h"
#include "fs/ntfs/ntfs_bytes.h"
#include "fs/ntfs/ntfs_cluster_owner.h"
#include "fs/ntfs/ntfs_file.h"
#include "fs/ntfs/ntfs_runlist.h"
#include "fs/ntfs/ntfs_volume.h"
#include "partitions/opened_volumes.h"
#include "partitions/partition_info.h"
#include "platform/input/events.h"
#include "platform/text/format.h"
#include "platform/text/messages.h"
#include "ui/menu.h"
#include "ui/small_dialogs.h"

namespace {

constexpr int MsgGotoMftPrompt = 517;
constexpr int MsgGotoMftTitle = 518;
constexpr int32_t MftMirrorRecord = 1;

}  // namespace

bool TNtfsVolumeCommands::Init(TNtfsVolume* Served, TObjectRef* Ref) { return TVolumeCommands::Init(Served, Ref); }

void TNtfsVolumeCommands::SelectBootSector() {
  TNtfsFs& Fs = *Ntfs().Fs;
  FreeObjectRef(*ObjectRef);
  InitNtfsVolumeRef(*ObjectRef, Fs.Disk, &Fs, okSectors);
  ObjectRef->ViewKind = vkNtfsBoot;
}

void TNtfsVolumeCommands::GotoCluster(int32_t Cluster) {
  TNtfsFs& Fs = *Ntfs().Fs;
  if (Cluster < 0 || Cluster >= NtfsClusterCount(Fs)) return;
  SelectBootSector();
  // The reference counts in volume sectors: cluster 100 at 8 sectors gives unit 800. The boot view
  // set by SelectBootSector would not suit that place, so the kind is replaced.
  ObjectRef->UnitPos = uint32_t(Cluster) * Fs.SectorsPerCluster;
  ObjectRef->ViewKind = LastHexTextKind;
}

bool TNtfsVolumeCommands::OpenClusterOwner(TObjectRef& Ref, int32_t Cluster) {
  TNtfsFs& Fs = *Ntfs().Fs;
  int32_t Record = -1, Instance = -1;
  // The last argument lets the search go through every record, beyond the $MFT's own runs. Owner 0
  // is special: Record then names the record stored in the cluster, not the one holding the
  // attribute.
  const int32_t Owner = MftClusterToRecord(&Fs, Cluster, 0, Record, Instance, true);
  if (Owner < 0) return false;
  TNtfsFile File;
  if (OpenNtfsFile(File, Fs, Owner) != 0) return false;
  // The owner's attribute holding the cluster; $MFT's own data is held by record 0.
  const int32_t Holding = Owner == 0 ? 0 : Record;
  if (!OpenNtfsAttrByInstance(File, -1, Holding, uint16_t(Instance), false, Ref)) {
    FreeNtfsFile(File);
    return false;
  }
  Ref.ViewKind = LastHexTextKind;
  Ref.EntryIndex = -1;
  if (Ref.Ntfs.Attr != nullptr) {
    const int32_t Vcn = LcnToVcn(Ref.Ntfs.Attr, Cluster);
    const uint32_t Unit = Ref.Ntfs.UnitSize > 0 ? uint32_t(Ref.Ntfs.UnitSize) : Fs.BytesPerSector;
    // Clusters become view units: Vcn 5 with 4096-byte clusters and 512-byte units is unit 40. The
    // product is taken in 64 bits because the byte position passes 32 bits at 4 GB.
    if (Vcn >= 0 && Unit != 0) Ref.UnitPos = uint32_t(uint64_t(Vcn) * Fs.BytesPerCluster / Unit);
  }
  return true;
}

void TNtfsVolumeCommands::HandleCommand(uint32_t Command, uint32_t Number) {
  TNtfsVolume& V = Ntfs();
  TNtfsFs& Fs = *V.Fs;
  switch (Command) {
    case cmdBootSector: SelectBootSector(); break;
    case cmdRootFolder:
      FreeObjectRef(*ObjectRef);
      OpenNtfsFolderOrRecord(&Fs, Fs.Disk, -1, NtfsRootRecord, -1, *ObjectRef);
      break;
    case cmdFatOrMft:
      FreeObjectRef(*ObjectRef);
      OpenMftRecord(&Fs, Fs.Disk, 0, -1, *ObjectRef);
      break;
    case cmdFatCopyOrMftMirror:
      FreeObjectRef(*ObjectRef);
      if (OpenNtfsData(Fs, -1, MftMirrorRecord, *ObjectRef)) ObjectRef->ViewKind = vkMftRecord;
      break;
    case cmdGotoMftRecord: {
      // With no records the limit in the prompt, MftRecordCount - 1, would wrap round to
      // 4294967295.
      if (Fs.MftRecordCount == 0) break;
      char Prompt[64];
      TFormatArgs Args;
      Args.AddLong(Fs.MftRecordCount - 1);
      FormatText(Prompt, Msg(MsgGotoMftPrompt), Args, int32_t(sizeof Prompt) - 1);
      uint32_t Value = LastMftRecord;
      if (!InputValueDialog(Msg(MsgGotoMftTitle), Prompt, "%lu", 10, 4, &Value)) break;
      LastMftRecord = Value;
      FreeObjectRef(*ObjectRef);
      OpenMftRecord(&Fs, Fs.Disk, int32_t(Value), -1, *ObjectRef);
      break;
    }
    case cmdOpenMftNumber:
      FreeObjectRef(*ObjectRef);
      OpenMftRecord(&Fs, Fs.Disk, int32_t(Number), -1, *ObjectRef);
      break;
    case cmdUpdateNtfsTree:
      // The tree is read again from the records when the panel lists it next.
      V.ReleaseBuffers();
      // The window is set up again only after the release, as its rows may still name nodes of the
      // freed tree.
      if (FilesWindow != nullptr) static_cast<TFilesWindow*>(FilesWindow)->Setup();
      return;
    default: return;
  }
  // Until the record and index viewers come, their sectors show as the sector view does.
  if (ObjectRef->ViewKind != vkNone && !ViewKindBuilt(ObjectRef->ViewKind)) ObjectRef->ViewKind = LastHexTextKind;
}

void TNtfsVolumeCommands::HandleObjectCommand(uint32_t Command, TObjectRef& Ref) {
  if (Command != cmdGotoDirEntry && Command != cmdGotoFatEntry && Command != cmdGotoFileData) return;
  TNtfsFs& Fs = *Ntfs().Fs;
  if (Ref.Kind == okNtfsAttr && Ref.Ntfs.File.RecordBuffer != nullptr) {
    const int32_t n = Ref.Ntfs.File.RecordNumber;
    const bool InUse = (NtLoad16(Ref.Ntfs.File.RecordBuffer + 0x16) & 1) != 0;
    // Record 0 is left to the position lookup below, because a place in $MFT's data stands for the
    // record stored there. Other records in use are reached by number, and cmdGotoFileData leaves
    // the object as it is.
    if (InUse && n != 0 && n != -1) {
      // Parent and n are copied out first: if Ref is *ObjectRef itself, FreeObjectRef would take
      // them away.
      const int32_t Parent = Ref.Ntfs.ParentRecord;
      if (Command == cmdGotoFatEntry) {
        FreeObjectRef(*ObjectRef);
        OpenMftRecord(&Fs, Fs.Disk, n, -1, *ObjectRef);
      } else if (Command == cmdGotoDirEntry && Parent != -1) {
        FreeObjectRef(*ObjectRef);
        OpenNtfsParentAt(Fs, Parent, n, *ObjectRef);
      }
      return;
    }
  }
  // Anything else: the record that holds the cluster under the object's position.
  TObjectPos SectorPos, DiskPos;
  ObjectPosToSectorPos(Ref, Ref.UnitPos, Ref.ByteOffset, SectorPos);
  if (SectorPos.Number == NoPosition) return;
  ObjectToDiskSector(Ref, SectorPos, DiskPos);
  if (DiskPos.Number == NoPosition) return;
  uint32_t InCluster = 0;
  const int32_t Cluster = NtfsPosToCluster(Fs, uint32_t(DiskPos.Number), uint32_t(DiskPos.Offset), InCluster);
  if (Cluster < 0) return;
  if (Command == cmdGotoFileData) {
    // The owner is opened into a separate reference, so the current object survives when the
    // search fails.
    TObjectRef Owner;
    if (OpenClusterOwner(Owner, Cluster)) {
      FreeObjectRef(*ObjectRef);
      *ObjectRef = Owner;
    }
    return;
  }
  int32_t Record = -1, Instance = -1;
  const int32_t r = MftClusterToRecord(&Fs, Cluster, InCluster, Record, Instance, true);
  if (r < 0) return;
  FreeObjectRef(*ObjectRef);
  if (Command == cmdGotoFatEntry) {
    // For r 0 the target is the record stored at the position: r 0 with Record 37 opens 37, while
    // r 52 opens 52, the file owning the cluster.
    OpenMftRecord(&Fs, Fs.Disk, r == 0 ? Record : r, -1, *ObjectRef);
    return;
  }
  // The folder that holds the record, positioned on it.
  const int32_t Held = r == 0 ? Record : r;
  TNtfsFile File;
  // Room enough for a $FILE_NAME value, at most 66 + 255 * 2 = 576 bytes.
  uint8_t Value[1024];
  if (OpenNtfsFile(File, Fs, Held) != 0) return;
  const bool Named = ChooseFileName(File, Value) != nullptr;
  FreeNtfsFile(File);
  // A $FILE_NAME value begins with the parent's file reference, whose low 32 bits are read as the
  // record number. Value is a separate buffer and outlives File.
  if (Named) OpenNtfsParentAt(Fs, int32_t(NtLoad32(Value)), Held, *ObjectRef);
}

void TNtfsVolumeCommands::EnableObjectCommands(TMenu* Menu, bool Enable) {
  EnableMenuCommandRange(Menu, cmdGotoDirEntry, cmdGotoFileData, Enable);
}

void TNtfsVolumeCommands::EnableCommands(TMenu* Menu, bool Enable) {
  const bool Mft = Enable && Ntfs().HasMft();
  for (uint32_t Command :
       {cmdBootSector, cmdBootSectorCopy, cmdGotoCluster, cmdGotoVolumeSector, cmdFilesWindow, cmdUpdateNtfsTree})
    EnableMenuCommandRange(Menu, Command, Command, Enable);
  for (uint32_t Command :
       {cmdRootFolder, cmdFatOrMft, cmdFatCopyOrMftMirror, cmdGotoMftRecord, cmdClustersMap, cmdGatherAllocation})
    EnableMenuCommandRange(Menu, Command, Command, Mft);
}

bool TNtfsVolumeCommands::GetObjectEntry(const TObjectRef& Ref, TFileEntry& Entry) {
  if (Ref.Kind != okNtfsAttr || Ref.Ntfs.File.RecordBuffer == nullptr) return false;
  TNtfsFileEntry Built;
  TNtfsFile& File = const_cast<TNtfsFile&>(Ref.Ntfs.File);
  if (!FileEntryFromMftRecord(File, Ref.Ntfs.Attr, Ref.Ntfs.ParentRecord, Built)) return false;
  Entry = Built.Entry;
  return true;
}

int32_t TNtfsVolumeCommands::GetObjectNumber(const TObjectRef& Ref) {
  return Ref.Kind == okNtfsAttr ? Ref.Ntfs.File.RecordNumber : -1;
}

TWindow* TNtfsVolumeCommands::GetFilesWindow(const TCellRect& Bounds) {
  TNtfsVolume& V = Ntfs();
  // The window is made once, at first demand. Matched fragments alone are enough to list files
  // without $MFT; with neither, no window is made.
  if (FilesWindow == nullptr && (V.HasMft() || V.MatchedCount > 0))
    FilesWindow = NewObject<TNtfsFilesWindow>(Bounds, &V, ObjectRef);
  return FilesWindow;
}

TVolumeIterator* TNtfsVolumeCommands::OpenPanelIterator(bool& SeveralItems, TRecoveryOptions*, TFileEntry& Entry) {
  TNtfsVolume& V = Ntfs();
  SeveralItems = false;
  if (V.Rows == nullptr) return nullptr;
  const int32_t Row = V.Rows->FocusedRow();
  if (Row < 0) return nullptr;
  SeveralItems = Row == 0;
  TNtfsFileEntry Built;
  // Row 0 stands for everything listed. At Depth 0 that is the tree's top-level list; deeper it is
  // the window's own rows.
  TNtfsFolderIter* Iter = Row == 0 && V.Depth == 0 ? V.OpenTreeIterator(-1, nfAll, nullptr, &Built)
                                                   : V.OpenRowsIterator(nfAll, nullptr, Row, &Built);
  // A walk over all rows is returned unread, so Built holds nothing yet and Entry must stay
  // untouched.
  if (Iter != nullptr && !(Row == 0 && V.Depth != 0)) Entry = Built.Entry;
  return AsVolumeIter(Iter);
}

bool TNtfsVolumeCommands::SelectItem(TVolumeIterator* Iterator) {
  if (Iterator == nullptr) return false;
  TNtfsFs& Fs = *Ntfs().Fs;
  const TNtfsFolderIter& Iter = *AsNtfsIter(Iterator);
  FreeObjectRef(*ObjectRef);
  if (Iter.Kind == nikIndex) {
    const int32_t Folder = Iter.File != nullptr ? Iter.File->RecordNumber : -1;
    if (Iter.IsFolder) return OpenNtfsFolderIndex(Fs, Folder, Iter.MftNumber, *ObjectRef);
    return OpenNtfsDataOrRecord(&Fs, Fs.Disk, Folder, Iter.MftNumber, -1, *ObjectRef, true);
  }
  if (Iter.IsFolder) return false;
  // Number and sector exclude each other: a record read through $MFT passes its number with sector
  // -1, a raw one passes -1 with its sector, so the record found outside $MFT is what opens.
  return OpenNtfsDataOrRecord(&Fs, Fs.Disk, Iter.FolderMft, Iter.RecordSector == -1 ? Iter.MftNumber : -1,
                              Iter.RecordSector, *ObjectRef, true);
}

// Takes Fs over: the early exits close it, and once Volume exists its destructor does.
void OpenNtfsVolume(TMainWindow& Main, TNtfsFs* Fs, bool FromScan) {
  if (Fs == nullptr) return;
  if (Main.Disk == nullptr) {
    CloseNtfsFs(Fs);
    return;
  }
  CloseVolume(Main, false);
  TNtfsVolume* Volume = NewObject<TNtfsVolume>(Fs);
  if (Volume == nullptr) {
    CloseNtfsFs(Fs);
    return;
  }
  auto* Commands = NewObject<TNtfsVolumeCommands>(Volume, &Main.PendingRef);
  if (Commands == nullptr) {
    delete Volume;
    return;
  }
  // The panel starts at the root, listed through its index.
  Volume->CurrentMft = NtfsRootRecord;
  Volume->CurrentSequence = NtfsRootRecord;
  Volume->CurrentKeyKind = nkMftRecord;
  Volume->CurrentKeyNumber = NtfsRootRecord;
  // Level 0 is the top-level list above the root, which has no record, hence -1; Depth 1 puts the
  // panel in the root.
  Volume->Levels[0] = TNtfsPanelLevel{-1, 0, 0, 0, 0};
  std::strcpy(Volume->Path, "\\\\");
  Volume->Depth = 1;
  Volume->TreeMode = 0;
  Main.VolumeCommands = Commands;
  // The Partitions list shows the volumes opened on the disk, with their parameters.
  if (Main.Partitions != nullptr) {
    MatchScanFragments(*Volume, Main.Partitions->NtfsScan, FromScan);
    const TNtfsBootParams& b = Fs->Boot;
    RegisterOpenedVolume(*Main.Disk, *Main.Partitions, ovNtfs, b.Primary != 0, b.Backup != 0, b.StartSector,
                         b.TotalSectors, &b, int32_t(sizeof b));
  }
  FreeObjectRef(Main.PendingRef);
  if (!OpenMftRecord(Fs, Fs->Disk, 0, -1, Main.PendingRef)) Commands->SelectBootSector();
  // Until the record and boot-sector viewers come, their sectors show as the sector view does.
  if (Main.PendingRef.ViewKind != vkNone && !ViewKindBuilt(Main.PendingRef.ViewKind))
    Main.PendingRef.ViewKind = LastHexTextKind;
  if (Main.PendingRef.ViewKind != vkNone) ShowObject(Main, TShowMode::EditorCurrent);
  OpenFilesWindow(Main);
  Main.UpdateCommands();
}
