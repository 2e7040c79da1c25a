// The open volume as the editor window sees it: the file system its viewers ask for sector
// positions, and the volume's commands on the object shown (Goto directory entry, FAT entry,
// file data). The volume kind's adapter of the main window implements it (app/volumes/); the
// editor lies below that layer and knows only this.
#pragma once

#include <cstdint>

struct TObjectRef;
class TVolume;

class TVolumeLink {
 public:
  virtual ~TVolumeLink() = default;

  // The volume's file system; nullptr none.
  virtual TVolume* LinkedVolume() = 0;
  // Runs an object command for Ref, the reference the viewer shows. What it opens goes into
  // the main window's pending reference, which the editor then shows.
  virtual void HandleObjectCommand(uint32_t Command, TObjectRef& Ref) = 0;
  // The volume's sector range, with its boot sector current, into the main window's pending
  // reference; a volume that has none leaves the reference as it was.
  virtual void SelectBootSector() {}
  // The raw sectors of Cluster into the main window's pending reference; a volume that cannot
  // name them leaves it as it was. The clusters map marks them when nothing owns the cluster.
  virtual void GotoCluster(int32_t) {}
  // The object that owns Cluster, into Ref; false when nothing owns it.
  virtual bool OpenClusterOwner(TObjectRef&, int32_t) { return false; }
};
