// The NTFS volume's adapter: what opens in the editor from an NTFS volume (boot sector,
// clusters, the root folder, $MFT and its mirror, MFT records, the owners of clusters), its
// menu commands and the object commands on what the editor shows, and its files window.
#pragma once

#include <cstdint>

#include "app/volumes/ntfs_volume.h"
#include "app/volumes/volume_commands.h"

class TMainWindow;

class TNtfsVolumeCommands : public TVolumeCommands {
 public:
  uint32_t LastMftRecord = 0;  // the last record asked for in "Go to MFT record"

  bool Init(TNtfsVolume* Served, TObjectRef* Ref);

  TNtfsVolume& Ntfs() const { return *static_cast<TNtfsVolume*>(Volume); }

  void SelectBootSector() override;
  void GotoCluster(int32_t Cluster) override;
  bool OpenClusterOwner(TObjectRef& Ref, int32_t Cluster) override;
  void HandleCommand(uint32_t Command, uint32_t Number) override;
  void HandleObjectCommand(uint32_t Command, TObjectRef& Ref) override;
  void EnableObjectCommands(TMenu* Menu, bool Enable) override;
  void EnableCommands(TMenu* Menu, bool Enable) override;
  bool GetObjectEntry(const TObjectRef& Ref, TFileEntry& Entry) override;
  int32_t GetObjectNumber(const TObjectRef& Ref) override;
  // The NTFS files window over Bounds, made on first use when the volume has records to show.
  TWindow* GetFilesWindow(const TCellRect& Bounds) override;
  TVolumeIterator* OpenPanelIterator(bool& SeveralItems, TRecoveryOptions* Options, TFileEntry& Entry) override;
  // Points the pending reference at the current item of a walk of this volume: a file's data
  // (its record when it has none), a folder of an index walk its index. False for folders of
  // the tree and rows walks, and when the item cannot be opened.
  bool SelectItem(TVolumeIterator* Iterator) override;
};

// Makes Fs (taken over; closed when this fails) the open volume of Main: the volume before
// closed without a question, the new one's panel at its root, MFT record 0 shown. On a disk with
// partition information the volume takes the MFT fragments of the disk's NTFS scan that fit it
// (FromScan: chosen afresh, the volume becoming the scan's chosen candidate).
void OpenNtfsVolume(TMainWindow& Main, TNtfsFs* Fs, bool FromScan = false);
