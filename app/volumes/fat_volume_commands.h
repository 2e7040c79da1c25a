// The FAT volume's adapter: what opens in the editor from a FAT volume (boot sector, clusters,
// root folder, the tables, the owners of clusters), its menu commands and the object commands
// on what the editor shows, and its files window.
#pragma once

#include <cstdint>

#include "app/volumes/fat_volume.h"
#include "app/volumes/volume_commands.h"

class TMainWindow;

class TFatVolumeCommands : public TVolumeCommands {
 public:
  bool Init(TFatVolume* Served, TObjectRef* Ref);

  TFatVolume& Fat() const { return *static_cast<TFatVolume*>(Volume); }

  void SelectBootSector() override;
  void GotoCluster(int32_t Cluster) override;
  bool OpenClusterOwner(TObjectRef& Ref, int32_t Cluster) override;
  void HandleCommand(uint32_t Command, uint32_t Number) override;
  void HandleObjectCommand(uint32_t Command, TObjectRef& Ref) override;
  void EnableObjectCommands(TMenu* Menu, bool Enable) override;
  void EnableCommands(TMenu* Menu, bool Enable) override;
  bool GetObjectEntry(const TObjectRef& Ref, TFileEntry& Entry) override;
  // The FAT files window over Bounds, made on first use.
  TWindow* GetFilesWindow(const TCellRect& Bounds) override;
  // Points the pending reference at the current item of a walk of this volume: a deleted
  // entry where its data is taken to start, a found folder at its first cluster. False when
  // its start is not known or it cannot be opened.
  bool SelectItem(TVolumeIterator* Iterator) override;
  int32_t GetObjectNumber(const TObjectRef& Ref) override;
  // The volume's walk over the files window's selection; Options, when given, are set for a
  // single row's kind (found folder, deleted item).
  TVolumeIterator* OpenPanelIterator(bool& SeveralItems, TRecoveryOptions* Options, TFileEntry& Entry) override;
};

// Makes Fs (taken over; freed when this fails) the open volume of Main: the volume before
// closed without a question, the new one's panel at its root, the root folder shown (its boot
// sector when the root cannot be opened), and a search of lost folders queued when the volume
// asks for one.
void OpenFatVolume(TMainWindow& Main, TFatFs* Fs);
