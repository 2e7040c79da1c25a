#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "host/stores/store.h"

namespace host {

// Opens the image file Path as a store of SectorSize-byte sectors (a TFileStore). It is
// opened for reading and writing unless ReadOnly says not to, or the host refuses writing;
// then for reading only, and the store refuses writes itself (as root, a file's permissions
// would not). nullptr with Error set, one line, when the file cannot be opened, is not a
// regular file, or is empty.
std::unique_ptr<TStore> OpenImageStore(const std::string& path, bool readOnly, std::string& error,
                                       uint32_t sectorSize = 512);

}  // namespace host
