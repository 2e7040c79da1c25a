#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "host/stores/store.h"

namespace host {

// A store of a declared size with no backing: every sector reads as zeros, so disks of
// billions of sectors cost nothing. Writes are kept, sector by sector, in a small sparse map
// (up to kMaxWrittenSectors sectors; a write of zeros gives its sectors back), so a test can
// write a partition table to a huge disk and read it back. A write that would need more
// sectors fails with DeviceFault for those.
class TZeroStore : public TStore {
 public:
  static constexpr size_t kMaxWrittenSectors = 8192;

  explicit TZeroStore(uint64_t sectorCount, uint32_t sectorSize = 512, bool readOnly = false)
      : Count(sectorCount), Size(sectorSize), IsReadOnly(readOnly) {}

  uint32_t SectorSize() const override { return Size; }
  uint64_t SectorCount() const override { return Count; }
  bool ReadOnly() const override { return IsReadOnly; }
  TStoreResult Read(uint64_t lba, uint32_t count, uint8_t* buffer) override;
  TStoreResult Write(uint64_t lba, uint32_t count, const uint8_t* data) override;
  bool Flush() override { return true; }

  size_t WrittenSectors() const { return Written.size(); }

 private:
  uint64_t Count;
  uint32_t Size;
  bool IsReadOnly;
  std::map<uint64_t, std::vector<uint8_t>> Written;
};

}  // namespace host
