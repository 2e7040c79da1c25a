#include "host/stores/host_disks.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>

#include "host/stores/block_device.h"

namespace host {
namespace {

bool Skipped(const std::string& name) {
  for (const char* prefix : {"ram", "zram", "sr", "fd", "md", "nbd"})
    if (name.rfind(prefix, 0) == 0) return true;
  return false;
}

// The size in 512-byte units the kernel reports; 0 when there is none (no medium, a loop
// device with no file behind it).
unsigned long long SysfsSize(const std::string& folder) {
  std::ifstream in(folder + "/size");
  unsigned long long size = 0;
  in >> size;
  return in ? size : 0;
}

}  // namespace

std::vector<std::string> HostBlockDevices(const std::string& sysBlock, const std::string& dev) {
  std::vector<std::string> names;
  if (DIR* d = opendir(sysBlock.c_str())) {
    while (const dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      if (name[0] == '.' || Skipped(name) || SysfsSize(sysBlock + "/" + name) == 0) continue;
      names.push_back(name);
    }
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  std::vector<std::string> devices;
  for (const std::string& name : names) {
    const std::string path = dev + "/" + name;
    // Only what this user may read: the rest would fail at start-up.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) continue;
    close(fd);
    devices.push_back(path);
  }
  return devices;
}

void AddHostDisks(TStorageDescription& storage) {
  storage.Disks = HostBlockDevices();
  if (!storage.Writable) return;
  storage.DiskOptions.resize(storage.Disks.size());
  for (size_t i = 0; i < storage.Disks.size(); ++i) {
    std::string error;
    if (!OpenBlockDeviceStore(storage.Disks[i], true, error)) storage.DiskOptions[i].ReadOnly = true;
  }
}

}  // namespace host
