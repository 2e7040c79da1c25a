// A fixture image as a disk in memory, for the NTFS scan's tests over the reference images.
#pragma once

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "disk/disk_testing.h"

namespace ntfsscantest {

// The image NAME of the built fixtures on a fake device; nil (the test skips) when it is not
// built.
inline std::unique_ptr<disktest::TFakeDevice> LoadFixtureImage(const std::string& Name) {
  const char* Build = std::getenv("SALVAGE_BUILD_DIR");
  const std::string Path = std::string(Build ? Build : "build") + "/fixtures/" + Name;
  std::ifstream File(Path, std::ios::binary);
  if (!File) return nullptr;
  std::vector<uint8_t> Bytes((std::istreambuf_iterator<char>(File)), std::istreambuf_iterator<char>());
  auto Device = std::make_unique<disktest::TFakeDevice>(uint32_t(Bytes.size() / 512));
  Device->Sectors = std::move(Bytes);
  return Device;
}

}  // namespace ntfsscantest
