// The base of the volume kinds' adapters: what a kind of volume does in the program beyond
// its file-system operations (fs/volume.h). It opens the volume's objects into the main
// window's pending reference, handles and enables the volume's menu commands, makes the
// volume's files window and serves the panels' selections. The main window holds one adapter
// for the open volume; the base answers each operation harmlessly, as TVolume does.
#pragma once

#include <cstdint>

#include "editor/volume_link.h"
#include "fs/volume.h"
#include "platform/base_object.h"
#include "platform/screen/screen_rect.h"

struct TMenu;
class TWindow;

class TVolumeCommands : public TBaseObject, public TVolumeLink {
 public:
  TVolume* Volume = nullptr;        // owned
  TObjectRef* ObjectRef = nullptr;  // the main window's pending reference; what opens fills it
  TWindow* FilesWindow = nullptr;   // owned; nullptr until GetFilesWindow makes it

  // Takes Volume over, bound to the pending reference Ref. Refuses only a nullptr volume, so
  // a caller whose NewObject failed on a volume it gave still holds that volume.
  bool Init(TVolume* Served, TObjectRef* Ref);
  // The files window, then the volume: the window may still refer to it.
  ~TVolumeCommands() override;

  // --- Opening the volume's objects into the pending reference ---
  // The volume's boot sector in its sector range.
  void SelectBootSector() override;
  // The raw sectors of Cluster.
  void GotoCluster(int32_t Cluster) override;
  // The object that owns Cluster, into Ref; false when nothing owns it.
  bool OpenClusterOwner(TObjectRef& Ref, int32_t Cluster) override;

  // --- Menu commands ---
  // The volume's menu commands of the main window (Root folder, FAT or MFT, ...); Number is
  // the command's value where it carries one (the record of cmdOpenMftNumber).
  virtual void HandleCommand(uint32_t Command, uint32_t Number);
  // The object commands (Goto directory entry, FAT entry, file data) on Ref.
  void HandleObjectCommand(uint32_t Command, TObjectRef& Ref) override;
  // Enable or disable in Menu the object commands and the volume's other commands it supports.
  virtual void EnableObjectCommands(TMenu* Menu, bool Enable);
  virtual void EnableCommands(TMenu* Menu, bool Enable);

  // --- Files window and panels ---
  // The volume's files window over Bounds, made on first use; nullptr when the kind has none.
  virtual TWindow* GetFilesWindow(const TCellRect& Bounds);
  void DisposeFilesWindow();
  // The file entry and the number (first cluster or MFT record; -1 none) of the object Ref
  // names, as far as this volume describes it.
  virtual bool GetObjectEntry(const TObjectRef& Ref, TFileEntry& Entry);
  virtual int32_t GetObjectNumber(const TObjectRef& Ref);
  // An iterator over the files window's selection, with its first entry; SeveralItems tells
  // whether the parent row was chosen (all rows). Options, when given, are set for the walk.
  virtual TVolumeIterator* OpenPanelIterator(bool& SeveralItems, TRecoveryOptions* Options, TFileEntry& Entry);
  // Points the pending reference at the data of the current item of a walk of this volume;
  // false when it cannot be opened.
  virtual bool SelectItem(TVolumeIterator* Iterator);

  TVolume* LinkedVolume() override;
};
