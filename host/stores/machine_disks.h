#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "host/machine_description.h"
#include "host/stores/store.h"

namespace host {

// The hard disks of a virtual PC: one store per disk of its description, in their order,
// each behind its fault plan when it has one. The set owns the stores.
class TDiskSet {
 public:
  size_t Count() const { return Disks.size(); }
  // nullptr past the end.
  TStore* Disk(size_t index) const { return index < Disks.size() ? Disks[index].Store.get() : nullptr; }
  const std::string& Path(size_t index) const { return Disks[index].Path; }

  // The host file of Path is taken as it is now: a file renamed or replaced later is no longer
  // the store's.
  void Add(const std::string& path, std::unique_ptr<TStore> store);
  void Clear() { Disks.clear(); }

  // The store of the disk whose host file Info describes (stat of the same file or device
  // node, or of a link to it), nullptr when it is none of them. So a host file opened another
  // way (a DOS file) is served through the store, with its faults and its read-only setting.
  TStore* StoreOfFile(const struct stat& info) const;

 private:
  struct TEntry {
    std::string Path;
    std::unique_ptr<TStore> Store;
    bool Known = false;  // the host file could be taken
    struct stat Info = {};
  };
  std::vector<TEntry> Disks;
};

// The store for the disk at Path, by what the path is: an image file, or a block device
// (written only when Writable). ReadOnly makes either refuse writes. nullptr with Error
// set, one line, when Path is missing, a folder, something else, cannot be opened, or is
// an empty image.
std::unique_ptr<TStore> OpenDiskStore(const std::string& path, bool writable, bool readOnly, std::string& error);

// Opens every disk of Storage into Disks (emptied first), with its options. False with
// Error set, and Disks empty, when one cannot be opened.
bool OpenDisks(const TStorageDescription& storage, TDiskSet& disks, std::string& error);

// The disks of the machine built last, which the BIOS, ATA and DOS-drive services serve
// from; BuildMachine fills them (OpenDisks).
TDiskSet& MachineDisks();
// Its diskette drives (diskette=), image files only, in the same way.
TDiskSet& MachineDiskettes();
// Its CD drives (--cdrom=): ISO images or CD devices, never written.
TDiskSet& MachineCdRoms();

}  // namespace host
