/*
 * Helpers that stores share for building a TStoreResult, and the lookup and names for reading one.
 * Both builders append failures in rising LBA order, which the lookup depends on.
 */
#include "host/stores/store.h"

#include <algorithm>
#include <cstring>

namespace host {

const TSectorFailure* TStoreResult::FailureAt(uint64_t lba) const {
  const auto it = std::lower_bound(Failures.begin(), Failures.end(), lba,
                                   [](const TSectorFailure& f, uint64_t l) { return f.Lba < l; });
  // The search stops at the first failure not below lba, which may be a later sector: with
  // failures at 3 and 5, asking for 4 finds 5 and gives nullptr.
  return it != Failures.end() && it->Lba == lba ? &*it : nullptr;
}

uint32_t SectorsInStore(const TStore& store, uint64_t lba, uint32_t count, uint8_t* buffer, TStoreResult& result) {
  const uint64_t total = store.SectorCount();
  // Testing lba first keeps total - lba from wrapping. With 101 sectors, 3 from LBA 100 give 1
  // inside, and 101 and 102 fail.
  const uint32_t inside = lba >= total ? 0 : uint32_t(std::min<uint64_t>(count, total - lba));
  result.Transferred = count;
  for (uint32_t i = inside; i < count; ++i) result.Failures.push_back({lba + i, TSectorOutcome::NotFound});
  if (buffer && inside < count)
    std::memset(buffer + size_t(inside) * store.SectorSize(), 0, size_t(count - inside) * store.SectorSize());
  return inside;
}

TStoreResult WriteProtectedResult(uint64_t lba, uint32_t count) {
  TStoreResult result;
  result.Transferred = count;
  result.Failures.reserve(count);
  // A count of 0 adds no failure, so an empty write counts as Ok() even here.
  for (uint32_t i = 0; i < count; ++i) result.Failures.push_back({lba + i, TSectorOutcome::WriteProtected});
  return result;
}

const char* SectorOutcomeName(TSectorOutcome outcome) {
  switch (outcome) {
    case TSectorOutcome::Unreadable: return "unreadable";
    case TSectorOutcome::NotFound: return "not found";
    case TSectorOutcome::WriteProtected: return "write protected";
    case TSectorOutcome::NotReady: return "not ready";
    case TSectorOutcome::TimeOut: return "time-out";
    case TSectorOutcome::MediaChanged: return "media changed";
    case TSectorOutcome::DeviceFault: return "device fault";
    case TSectorOutcome::Aborted: return "aborted";
    case TSectorOutcome::Corrected: return "corrected";
  }
  return "?";
}

}  // namespace host
