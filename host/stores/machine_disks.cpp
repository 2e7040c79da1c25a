/*
 * Picks a store for each host path by the kind of file it is, and keeps the stores in sets.
 * OpenDisks fills a set in the order of the description, adding the fault layer where a disk has
 * one, and leaves it empty on failure. Each entry also holds the file's identity, by which
 * StoreOfFile later finds it under another name.
 */
#include "host/stores/machine_disks.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

#include "host/stores/block_device.h"
#include "host/stores/fault_store.h"
#include "host/stores/image_store.h"

namespace host {

std::unique_ptr<TStore> OpenDiskStore(const std::string& path, bool writable, bool readOnly, std::string& error) {
  struct stat st = {};
  if (stat(path.c_str(), &st) != 0)
    return error = "cannot open disk \"" + path + "\": " + std::strerror(errno), nullptr;
  if (S_ISDIR(st.st_mode))
    return error = "disk \"" + path + "\" is a folder, not an image file or a block device", nullptr;
  // Writable is not consulted for an image: only readOnly, or the host's refusal, stops writes to
  // it.
  if (S_ISREG(st.st_mode)) return OpenImageStore(path, readOnly, error);
  if (S_ISBLK(st.st_mode)) return OpenBlockDeviceStore(path, writable && !readOnly, error);
  return error = "disk \"" + path + "\" is not an image file or a block device", nullptr;
}

bool OpenDisks(const TStorageDescription& storage, TDiskSet& disks, std::string& error) {
  disks.Clear();
  for (size_t i = 0; i < storage.Disks.size(); ++i) {
    // DiskOptions may be shorter than Disks; a disk without an entry gets the defaults.
    const TDiskOptions options = i < storage.DiskOptions.size() ? storage.DiskOptions[i] : TDiskOptions{};
    std::unique_ptr<TStore> store = OpenDiskStore(storage.Disks[i], storage.Writable, options.ReadOnly, error);
    if (!store) {
      disks.Clear();
      return false;
    }
    if (!options.Faults.Rules.empty() || !options.Faults.MediaChanges.empty())
      store = std::make_unique<TFaultStore>(std::move(store), options.Faults);
    disks.Add(storage.Disks[i], std::move(store));
  }
  return true;
}

void TDiskSet::Add(const std::string& path, std::unique_ptr<TStore> store) {
  TEntry entry;
  entry.Path = path;
  entry.Store = std::move(store);
  // A failed stat still adds the entry, so that indexes keep matching the description; only
  // StoreOfFile passes over it.
  entry.Known = stat(path.c_str(), &entry.Info) == 0;
  Disks.push_back(std::move(entry));
}

// The set keeps ownership, so the pointer dies with Clear(). When a file was added twice, the
// earlier entry wins.
TStore* TDiskSet::StoreOfFile(const struct stat& info) const {
  for (const TEntry& e : Disks) {
    if (!e.Known || !e.Store) continue;
    // A block device has as many nodes as it has names: the device number is what counts.
    if (S_ISBLK(info.st_mode) && S_ISBLK(e.Info.st_mode) && info.st_rdev == e.Info.st_rdev) return e.Store.get();
    // Inode numbers are unique only within one file system, so the device must match too.
    if (S_ISREG(info.st_mode) && S_ISREG(e.Info.st_mode) && info.st_dev == e.Info.st_dev &&
        info.st_ino == e.Info.st_ino)
      return e.Store.get();
  }
  return nullptr;
}

TDiskSet& MachineDisks() {
  static TDiskSet disks;
  return disks;
}

TDiskSet& MachineDiskettes() {
  static TDiskSet diskettes;
  return diskettes;
}

TDiskSet& MachineCdRoms() {
  static TDiskSet cdroms;
  return cdroms;
}

}  // namespace host
