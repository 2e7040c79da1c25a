#pragma once

#include <cstdint>
#include <memory>

#include "host/stores/store.h"

namespace host {

// Sectors Start..Start+Count-1 of another store, as a store of their own (a DOS drive on a
// partition of a disk). The slice does not own Inner, which must outlive it; it is read-only
// when Inner is or when made so. Sectors past the slice's end fail with NotFound and never
// reach Inner; Inner's failures come back with the slice's own sector numbers.
class TSliceStore : public TStore {
 public:
  // nullptr unless the slice is not empty and lies inside Inner.
  static std::unique_ptr<TSliceStore> Make(TStore& inner, uint64_t start, uint64_t count, bool readOnly = false);

  uint32_t SectorSize() const override { return Inner.SectorSize(); }
  uint64_t SectorCount() const override { return Count; }
  bool ReadOnly() const override { return IsReadOnly || Inner.ReadOnly(); }
  uint32_t MediaGeneration() const override { return Inner.MediaGeneration(); }
  TStoreResult Read(uint64_t lba, uint32_t count, uint8_t* buffer) override;
  TStoreResult Write(uint64_t lba, uint32_t count, const uint8_t* data) override;
  bool Flush() override { return Inner.Flush(); }

 private:
  TSliceStore(TStore& inner, uint64_t start, uint64_t count, bool readOnly)
      : Inner(inner), Start(start), Count(count), IsReadOnly(readOnly) {}
  // Inner's result for the sectors inside the slice, merged into the slice's own.
  void Merge(const TStoreResult& inner, TStoreResult& result) const;

  TStore& Inner;
  uint64_t Start;
  uint64_t Count;
  bool IsReadOnly;
};

}  // namespace host
