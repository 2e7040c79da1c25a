#pragma once

#include <memory>
#include <string>

#include "host/stores/store.h"

namespace host {

// Opens the Linux block device Path as a store (a TFileStore), with the size and logical
// sector size the kernel gives (BLKGETSIZE64, BLKSSZGET). It is opened for reading only
// unless Writable; then with O_EXCL as well, so that a device that is mounted or held by
// another exclusive user is refused. A device the kernel marks read-only (BLKROGET), or
// that refuses writing, gives a read-only store. nullptr with Error set, one line, when the
// device cannot be opened, is not a block device, has no medium, or gives a sector size the
// stores cannot serve.
std::unique_ptr<TStore> OpenBlockDeviceStore(const std::string& path, bool writable, std::string& error);

}  // namespace host
