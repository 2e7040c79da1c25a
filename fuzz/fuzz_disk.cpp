/*
 * Keeps one byte buffer and one memory device for the whole process; a target fills the buffer
 * first, then opens a disk that works on those bytes in place.
 */
#include "fuzz/fuzz_disk.h"

#include <memory>
#include <new>

#include "disk/disk.h"
#include "disk/engine_reports.h"
#include "disk/methods/memory_device.h"

namespace fuzzdisk {

namespace {

std::vector<uint8_t> Bytes;
std::unique_ptr<TMemoryDevice> Device;

}  // namespace

std::vector<uint8_t>& DiskBytes() { return Bytes; }

TDiskSettings FuzzSettings() {
  TDiskSettings Settings;
  Settings.DiskCache = 16384;
  Settings.Retries = 1;
  return Settings;
}

TDisk* OpenMemoryDisk() {
  // Rounds up, so 513 bytes become 1024 with a zeroed tail. Growing may move the buffer, so the
  // device takes its pointer only afterwards.
  Bytes.resize((Bytes.size() + kSectorSize - 1) / kSectorSize * kSectorSize, 0);
  if (Bytes.empty()) return nullptr;
  Device = std::make_unique<TMemoryDevice>(Bytes.data(), Bytes.size(), kSectorSize);
  TDeviceSpec Spec = {};
  Spec.Interface = diAta;
  Spec.Method = amAta48;
  SetDiskGeometry(uint32_t(Bytes.size() / kSectorSize), 0, 0, 0, kSectorSize, Spec.Geometry, false);
  Spec.CheckBoxValues = doMultiSector;
  return OpenDisk(Spec, FuzzSettings(), QuietReports(), Device.get());
}

}  // namespace fuzzdisk
