/*
 * Puts planned faults between a caller and the store it wraps. Each read or write is first counted
 * by TakeCommand, which may end it as a media change; then FireRules marks which rule owns each
 * sector. When no rule fires, the command passes straight through to the inner store. Otherwise
 * StopOf works out where it ends, the inner store does the real transfer, and MergeFailures joins
 * the rules' failures with the inner store's own. The command count and each rule's fired count
 * and random state carry over from one command to the next, so results depend on the order of
 * commands.
 */
#include "host/stores/fault_store.h"

#include <algorithm>
#include <cstring>

namespace host {
namespace {

// Every sector of the command failed with MediaChanged, none touched.
TStoreResult MediaChangedResult(uint64_t lba, uint32_t count) {
  TStoreResult result;
  for (uint32_t i = 0; i < count; ++i) result.Failures.push_back({lba + i, TSectorOutcome::MediaChanged});
  return result;
}

// The index of the first sector of Failures in a command from Lba, Count when none.
uint32_t FirstFailure(uint64_t lba, uint32_t count, const std::vector<TSectorFailure>& failures) {
  // Failures must be in ascending order, with none below Lba, for the front one to give the
  // answer. A command from 8 whose first failure is at 10 gives 2.
  return failures.empty() ? count : uint32_t(std::min<uint64_t>(count, failures.front().Lba - lba));
}

}  // namespace

TFaultStore::TFaultStore(std::unique_ptr<TStore> inner, const TFaultPlan& plan)
    : Inner(std::move(inner)), MediaChanges(plan.MediaChanges) {
  // Each rule's generator starts at its seed, so two stores built from one plan give the same
  // random data for the same commands.
  for (const TFaultRule& rule : plan.Rules) Rules.push_back({rule, 0, rule.Seed});
}

// Walks the sectors and the inner failures side by side. The inner list must ascend by sector,
// since next only moves forward; the result ascends too.
std::vector<TSectorFailure> TFaultStore::MergeFailures(uint64_t lba, uint32_t count,
                                                       const std::vector<int32_t>& sectorRules,
                                                       const std::vector<TSectorFailure>& inner) const {
  std::vector<TSectorFailure> failures;
  auto next = inner.begin();
  for (uint32_t i = 0; i < count; ++i) {
    while (next != inner.end() && next->Lba < lba + i) ++next;
    // A rule hides an inner failure on the same sector, so each sector is reported at most once.
    if (sectorRules[i] != kNoRule) failures.push_back({lba + i, Rules[size_t(sectorRules[i])].Rule.Kind});
    else if (next != inner.end() && next->Lba == lba + i) failures.push_back(*next);
  }
  return failures;
}

bool TFaultStore::TakeCommand() {
  // Counted before the lookup, so the first command is number 1. A command that changes the medium
  // is counted as well, but it returns before FireRules and uses up no rule's count.
  ++Served;
  if (std::find(MediaChanges.begin(), MediaChanges.end(), Served) == MediaChanges.end()) return false;
  ++Changes;
  return true;
}

bool TFaultStore::FireRules(bool write, uint64_t lba, uint32_t count, std::vector<int32_t>& sectorRules) {
  // Without this, last would fall below lba, or wrap round when lba is 0.
  if (count == 0) return false;
  const uint64_t last = lba + count - 1;
  bool any = false;
  for (size_t k = 0; k < Rules.size(); ++k) {
    TRuleState& state = Rules[k];
    const TFaultRule& rule = state.Rule;
    if (rule.Op != TFaultOp::Any && (rule.Op == TFaultOp::Write) != write) continue;
    if (rule.First > last || rule.Last < lba) continue;
    if (rule.When == TFaultWhen::Times && state.Fired >= rule.Count) continue;
    // Served already includes this command: with after3, commands 1 to 3 pass and the fourth is
    // the first to fail.
    if (rule.When == TFaultWhen::After && Served <= rule.Count) continue;
    // Counted on meeting the command, even if earlier rules already own every sector this one
    // covers.
    ++state.Fired;
    // Filled only once a rule fires, so callers may index sectorRules only after a true return.
    if (!any) sectorRules.assign(count, kNoRule);
    any = true;
    const uint64_t from = std::max(rule.First, lba), to = std::min(rule.Last, last);
    for (uint64_t s = from; s <= to; ++s) {
      int32_t& slot = sectorRules[size_t(s - lba)];
      if (slot == kNoRule) slot = int32_t(k);
    }
  }
  return any;
}

// Only rules that own a sector are seen here. For 8 sectors with the first failure at index 4, a
// limit of 2 gives min(2, 4) = 2, and UINT32_MAX gives 4.
uint32_t TFaultStore::StopOf(const std::vector<int32_t>& sectorRules, uint32_t first, uint32_t count) const {
  uint32_t stop = count;
  bool partial = false;
  for (int32_t k : sectorRules) {
    if (k == kNoRule || Rules[size_t(k)].Rule.Data != TFaultData::Partial) continue;
    partial = true;
    stop = std::min(stop, Rules[size_t(k)].Rule.PartialSectors);
  }
  return partial ? std::min(stop, first) : count;
}

void TFaultStore::FillRandom(TRuleState& rule, uint8_t* sector) {
  // The state moves on by one step per 8 bytes, 64 steps for a 512-byte sector, so the next sector
  // or read gets different bytes. The last copy is cut short when the size is no multiple of 8.
  const uint32_t size = SectorSize();
  for (uint32_t i = 0; i < size; i += 8) {
    // splitmix64: a fixed, well-mixed sequence for each seed.
    uint64_t z = (rule.Random += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    std::memcpy(sector + i, &z, std::min<uint32_t>(8, size - i));
  }
}

TStoreResult TFaultStore::Read(uint64_t lba, uint32_t count, uint8_t* buffer) {
  if (TakeCommand()) return MediaChangedResult(lba, count);
  std::vector<int32_t> sectorRules;
  if (!FireRules(false, lba, count, sectorRules)) return Inner->Read(lba, count, buffer);
  const size_t size = SectorSize();
  // Saved before the inner read overwrites the buffer; keep and the sectors past a stop need these
  // bytes back.
  const std::vector<uint8_t> callers(buffer, buffer + size_t(count) * size);
  const TStoreResult inner = Inner->Read(lba, count, buffer);

  TStoreResult result;
  result.Failures = MergeFailures(lba, count, sectorRules, inner.Failures);
  // The merged list is used here, so with a Partial rule an inner failure can stop the read as
  // well.
  result.Transferred =
      std::min(inner.Transferred, StopOf(sectorRules, FirstFailure(lba, count, result.Failures), count));
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t* sector = buffer + size_t(i) * size;
    const uint8_t* own = callers.data() + size_t(i) * size;
    if (i >= result.Transferred) {
      std::memcpy(sector, own, size);
      continue;
    }
    if (sectorRules[i] == kNoRule) continue;
    TRuleState& state = Rules[size_t(sectorRules[i])];
    if (state.Rule.Kind == TSectorOutcome::Corrected) continue;
    switch (state.Rule.Data) {
      case TFaultData::Zeros: std::memset(sector, 0, size); break;
      case TFaultData::Random: FillRandom(state, sector); break;
      case TFaultData::Keep:
      case TFaultData::Partial:  // only after the stop, handled above
        std::memcpy(sector, own, size);
        break;
    }
  }
  return result;
}

TStoreResult TFaultStore::Write(uint64_t lba, uint32_t count, const uint8_t* data) {
  if (TakeCommand()) return MediaChangedResult(lba, count);
  std::vector<int32_t> sectorRules;
  if (!FireRules(true, lba, count, sectorRules)) return Inner->Write(lba, count, data);
  const size_t size = SectorSize();
  auto failsHere = [&](uint32_t i) {
    return sectorRules[i] != kNoRule && Rules[size_t(sectorRules[i])].Rule.Kind != TSectorOutcome::Corrected;
  };
  // A Corrected sector counts as the first failure too, so a Partial rule stops before it. Inner
  // failures cannot count, as nothing has been written yet.
  uint32_t first = count;
  for (uint32_t i = 0; i < count && first == count; ++i)
    if (sectorRules[i] != kNoRule) first = i;

  const uint32_t stop = StopOf(sectorRules, first, count);
  TStoreResult result;
  result.Transferred = stop;
  // The runs of sectors that no rule keeps from being written, up to the stop.
  std::vector<TSectorFailure> innerFailures;
  // Each run goes to the inner store as one write. Writing 10 to 15 with a failing rule on 13
  // gives two of them: 10 to 12, then 14 to 15.
  for (uint32_t i = 0; i < stop;) {
    if (failsHere(i)) {
      ++i;
      continue;
    }
    uint32_t end = i;
    while (end < stop && !failsHere(end)) ++end;
    const TStoreResult part = Inner->Write(lba + i, end - i, data + size_t(i) * size);
    innerFailures.insert(innerFailures.end(), part.Failures.begin(), part.Failures.end());
    if (part.Transferred < end - i) {
      result.Transferred = i + part.Transferred;  // the inner store stopped the command
      break;
    }
    i = end;
  }
  // Covers the whole command, so rule failures past the stop are still reported.
  result.Failures = MergeFailures(lba, count, sectorRules, innerFailures);
  return result;
}

}  // namespace host
