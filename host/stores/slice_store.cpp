/*
 * Moves each command by the slice's start and passes on only the part inside the slice.
 * SectorsInStore records the sectors past the end first, then Merge adds what the inner store
 * reported.
 */
#include "host/stores/slice_store.h"

#include <algorithm>

namespace host {

std::unique_ptr<TSliceStore> TSliceStore::Make(TStore& inner, uint64_t start, uint64_t count, bool readOnly) {
  const uint64_t total = inner.SectorCount();
  // The start is checked first, so the subtraction cannot wrap, as start + count could. With 1000
  // sectors and start 100, a count of 900 passes and 901 fails.
  if (count == 0 || start >= total || count > total - start) return nullptr;
  return std::unique_ptr<TSliceStore>(new TSliceStore(inner, start, count, readOnly));
}

void TSliceStore::Merge(const TStoreResult& inner, TStoreResult& result) const {
  std::vector<TSectorFailure> failures;
  failures.reserve(inner.Failures.size() + result.Failures.size());
  // Inner failures go first because their sectors lie below those past the end, which keeps the
  // LBA order.
  for (const TSectorFailure& f : inner.Failures) failures.push_back({f.Lba - Start, f.Outcome});
  failures.insert(failures.end(), result.Failures.begin(), result.Failures.end());
  result.Failures = std::move(failures);
  // A command that stopped early inside stopped the slice's command there too.
  result.Transferred = std::min(result.Transferred, inner.Transferred);
}

TStoreResult TSliceStore::Read(uint64_t lba, uint32_t count, uint8_t* buffer) {
  TStoreResult result;
  const uint32_t inside = SectorsInStore(*this, lba, count, buffer, result);
  if (inside > 0) Merge(Inner.Read(Start + lba, inside, buffer), result);
  return result;
}

TStoreResult TSliceStore::Write(uint64_t lba, uint32_t count, const uint8_t* data) {
  if (IsReadOnly) return WriteProtectedResult(lba, count);
  TStoreResult result;
  const uint32_t inside = SectorsInStore(*this, lba, count, nullptr, result);
  if (inside > 0) Merge(Inner.Write(Start + lba, inside, data), result);
  return result;
}

}  // namespace host
