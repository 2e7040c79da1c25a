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
  if (S_ISREG(st.st_mode)) return OpenImageStore(path, readOnly, error);
  if (S_ISBLK(st.st_mode)) return OpenBlockDeviceStore(path, writable && !readOnly, error);
  return error = "disk \"" + path + "\" is not an image file or a block device", nullptr;
}

bool OpenDisks(const TStorageDescription& storage, TDiskSet& disks, std::string& error) {
  disks.Clear();
  for (size_t i = 0; i < storage.Disks.size(); ++i) {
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

TDiskSet& MachineDisks() {
  static TDiskSet disks;
  return disks;
}

}  // namespace host
