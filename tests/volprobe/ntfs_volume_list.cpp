// volprobe's commands on an NTFS volume object: the listing through the folder indexes, the
// listing of the folder tree built from every MFT record, and the text of a sector.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "app/volumes/ntfs_scan_match.h"
#include "app/volumes/ntfs_volume.h"
#include "app/volumes/ntfs_volume_commands.h"
#include "editor/object_ref.h"
#include "disk/disk.h"
#include "fs/fs_errors.h"
#include "fs/ntfs/ntfs_boot.h"
#include "fs/ntfs/ntfs_volume.h"
#include "partitions/scan/ntfs_best_fragment.h"
#include "partitions/scan/ntfs_scan.h"
#include "platform/base_object.h"
#include "tests/volprobe/volprobe.h"

namespace {

int ListIndexes(TNtfsVolume& Volume) {
  const uint32_t Flags = nfLive | nfSystem;
  TFileEntry Entry;
  TVolumeIterator* Iter = Volume.OpenIterator(Flags, nullptr, Entry);
  if (Iter != nullptr) ListFolder(Volume, Iter, Entry, Flags, "", 0);
  std::fflush(stdout);
  return Iter != nullptr || Volume.LastError == 0 ? 0 : VolumeFail(Volume.LastError);
}

// The top level of the tree: the root's items at the volume's top, each lost folder as a
// folder of its own.
int ListTree(TNtfsVolume& Volume) {
  Volume.BuildFolderTree();
  TNtfsFileEntry Top;
  TNtfsFolderIter* Iter = Volume.OpenTreeIterator(-1, nfAll, nullptr, &Top);
  if (Iter != nullptr) {
    do {
      TFileEntry Sub;
      TVolumeIterator* Inner = Volume.OpenSubIterator(AsVolumeIter(Iter), nfAll, nullptr, Sub);
      std::string Path;
      if (Iter->MftNumber != NtfsRootRecord) {
        Path = Utf8(Top.Entry.Name);
        std::printf("%sd\t%ld\t0\t%s\n", (Top.Entry.Attributes & faDeleted) != 0 ? "x" : "", (long)Iter->MftNumber,
                    Path.c_str());
      }
      if (Inner != nullptr) ListFolder(Volume, Inner, Sub, nfAll, Path, 1);
      TFileEntry Next;
      if (!Volume.NextItem(AsVolumeIter(Iter), Next)) break;
      Volume.IterEntry(*Iter, Top);
    } while (true);
    Volume.CloseIterator(AsVolumeIter(Iter));
  }
  std::fflush(stdout);
  return Volume.LastError == 0 ? 0 : VolumeFail(Volume.LastError);
}

// The root's items as a recovery walks them: its index, or with deleted items the root's node
// of the folder tree built from every MFT record (where deleted files are found).
TVolumeIterator* OpenRootWalk(TNtfsVolume& Volume, uint32_t Flags, TFileEntry& Entry) {
  Volume.CurrentMft = NtfsRootRecord;
  if ((Flags & nfDeleted) == 0) return Volume.OpenIterator(Flags, nullptr, Entry);
  if (!Volume.BuildFolderTree()) return nullptr;
  TNtfsFileEntry Top;
  TNtfsFolderIter* Iter = Volume.OpenTreeIterator(-1, nfAll, nullptr, &Top);
  while (Iter != nullptr && Iter->MftNumber != NtfsRootRecord) {
    TFileEntry Next;
    if (!Volume.NextItem(AsVolumeIter(Iter), Next)) break;
  }
  if (Iter == nullptr) return nullptr;
  TVolumeIterator* Root = nullptr;
  if (Iter->MftNumber == NtfsRootRecord) Root = Volume.OpenSubIterator(AsVolumeIter(Iter), Flags, nullptr, Entry);
  Volume.CloseIterator(AsVolumeIter(Iter));
  return Root;
}

}  // namespace

int RunNtfsVolume(TDisk& Disk, const uint8_t* Boot, uint32_t Offset, const char* Command, bool WithDeleted,
                  uint32_t Sector, const std::vector<char*>& RecoverArgs) {
  TNtfsBootParams Params{};
  ParseNtfsBoot(Offset, Boot, true, Params);
  TNtfsFs* Fs = OpenNtfsFs(Disk, Params, false);
  if (Fs == nullptr) return VolumeFail(fseNoMemory);
  std::unique_ptr<TNtfsVolume> Volume(NewObject<TNtfsVolume>(Fs));
  if (Volume == nullptr) {
    CloseNtfsFs(Fs);
    return VolumeFail(fseNoMemory);
  }
  if (std::strcmp(Command, "ls") == 0) {
    if (Fs->Mft == nullptr) return VolumeFail(fseBadStructure);
    Volume->CurrentMft = NtfsRootRecord;
    return WithDeleted ? ListTree(*Volume) : ListIndexes(*Volume);
  }
  if (std::strcmp(Command, "recover") == 0) {
    if (Fs->Mft == nullptr) return VolumeFail(fseBadStructure);
    TObjectRef Ref;  // the adapter's pending reference
    TNtfsVolume* Served = Volume.release();
    TNtfsVolumeCommands* Commands = NewObject<TNtfsVolumeCommands>(Served, &Ref);
    if (Commands == nullptr) {
      delete Served;
      return VolumeFail(fseNoMemory);
    }
    return RecoverVolume(Commands, RecoverArgs,
                         [Served](uint32_t Flags, TFileEntry& Entry) { return OpenRootWalk(*Served, Flags, Entry); });
  }
  return Describe(*Volume, Fs->StartSector, Fs->DeviceSectorSize, Fs->BytesPerSector, Fs->TotalSectors, Sector);
}

// The "scan" volume: the device scanned for NTFS volumes, the first candidate opened with the
// layout the scan gives it and the MFT fragments that fit it.
int RunNtfsScanVolume(TDisk& Disk, bool WithDeleted) {
  TNtfsScanState State{};
  if (!PrepareNtfsScan(State, Disk)) return VolumeFail(fseNoMemory);
  SetNtfsScanRange(State, 0, State.LastSector);
  while (NtfsScanStep(State)) {}
  if (State.CandidateCount == 0) {
    FreeNtfsScanState(State);
    return Fail("the scan found no NTFS volume", 1);
  }
  TNtfsBootParams Params;
  NtfsParamsFromCandidate(State, State.Selected >= 0 ? State.Selected : 0, Params);
  TNtfsFs* Fs = OpenNtfsFs(Disk, Params, false);
  int Code = 0;
  if (Fs == nullptr) {
    Code = VolumeFail(fseNoMemory);
  } else {
    std::unique_ptr<TNtfsVolume> Volume(NewObject<TNtfsVolume>(Fs));
    if (Volume == nullptr) {
      CloseNtfsFs(Fs);
      Code = VolumeFail(fseNoMemory);
    } else {
      MatchScanFragments(*Volume, &State, true);
      Volume->CurrentMft = NtfsRootRecord;
      Code = WithDeleted ? ListTree(*Volume) : Fs->Mft == nullptr ? VolumeFail(fseBadStructure) : ListIndexes(*Volume);
    }
  }
  FreeNtfsScanState(State);
  return Code;
}
