/*
 * Keeps nonzero sectors in a sparse map keyed by sector number: a read clears the buffer and lays
 * the kept sectors over it, and a write adds, replaces or drops map entries.
 */
#include "host/stores/zero_store.h"

#include <algorithm>
#include <cstring>

namespace host {

TStoreResult TZeroStore::Read(uint64_t lba, uint32_t count, uint8_t* buffer) {
  TStoreResult result;
  const uint32_t inside = SectorsInStore(*this, lba, count, buffer, result);
  std::memset(buffer, 0, size_t(inside) * Size);
  // lower_bound skips to the first kept sector, so the loop visits kept sectors only, however long
  // the range.
  for (auto it = Written.lower_bound(lba); it != Written.end() && it->first < lba + inside; ++it)
    std::memcpy(buffer + size_t(it->first - lba) * Size, it->second.data(), Size);
  return result;
}

TStoreResult TZeroStore::Write(uint64_t lba, uint32_t count, const uint8_t* data) {
  if (IsReadOnly) return WriteProtectedResult(lba, count);
  TStoreResult result;
  const uint32_t inside = SectorsInStore(*this, lba, count, nullptr, result);
  std::vector<TSectorFailure> failures;
  for (uint32_t i = 0; i < inside; ++i) {
    const uint8_t* sector = data + size_t(i) * Size;
    const bool zeros = std::all_of(sector, sector + Size, [](uint8_t b) { return b == 0; });
    auto it = Written.find(lba + i);
    if (zeros) {
      if (it != Written.end()) Written.erase(it);
    } else if (it != Written.end()) {
      std::memcpy(it->second.data(), sector, Size);
    } else if (Written.size() < kMaxWrittenSectors) {
      Written.emplace(lba + i, std::vector<uint8_t>(sector, sector + Size));
    } else {
      // A full map refuses new nonzero sectors only; rewrites and zeros still work.
      failures.push_back({lba + i, TSectorOutcome::DeviceFault});
    }
  }
  // Map failures lie inside the store, so placing them first keeps the list in sector order.
  failures.insert(failures.end(), result.Failures.begin(), result.Failures.end());
  result.Failures = std::move(failures);
  return result;
}

}  // namespace host
