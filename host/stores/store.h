#pragma once

#include <cstdint>
#include <vector>

#include "host/machine_description.h"

namespace host {

// One sector of a transfer that failed, and how.
struct TSectorFailure {
  uint64_t Lba = 0;
  TSectorOutcome Outcome = TSectorOutcome::Unreadable;
};

// What a read or write of Count sectors did.
//
// Transferred is the number of leading sectors of the command that the store dealt with: all
// of them unless a fault stopped the command early. Of those, every sector not in Failures
// was read or written; a failed one was not (a read leaves in it what the fault's data rule
// says, zeros from a plain store; Corrected data is the stored data). The sectors from
// Transferred on were not touched at all: a read leaves the caller's bytes there, and
// Failures names those of them that would have failed.
struct TStoreResult {
  uint32_t Transferred = 0;
  std::vector<TSectorFailure> Failures;  // in LBA order, at most one per sector

  bool Ok() const { return Failures.empty(); }
  // The failure of Lba, nullptr when it has none.
  const TSectorFailure* FailureAt(uint64_t lba) const;
};

// A disk store: the sectors behind one disk of the virtual PC. The BIOS, ATA and DOS-drive
// services serve from stores; a slice or the fault decorator wraps any other store. Buffers
// hold Count x SectorSize() bytes.
class TStore {
 public:
  virtual ~TStore() = default;

  virtual uint32_t SectorSize() const = 0;
  virtual uint64_t SectorCount() const = 0;
  // Writes are refused with WriteProtected, whatever the host would allow.
  virtual bool ReadOnly() const = 0;
  // Goes up by one at each change of medium, so that a service can see that one happened.
  virtual uint32_t MediaGeneration() const { return 0; }

  // Sectors past the end fail with NotFound.
  virtual TStoreResult Read(uint64_t lba, uint32_t count, uint8_t* buffer) = 0;
  virtual TStoreResult Write(uint64_t lba, uint32_t count, const uint8_t* data) = 0;
  // Puts what was written out to the host's storage; false when the host reports an error.
  virtual bool Flush() = 0;
};

// How many sectors of Lba..Lba+Count-1 lie inside Store; those past its end go to Result as
// NotFound, and a read's Buffer (nullptr for a write) gets zeros for them. Result.Transferred
// is set to Count. For the stores that hold sectors themselves.
uint32_t SectorsInStore(const TStore& store, uint64_t lba, uint32_t count, uint8_t* buffer, TStoreResult& result);

// Result of a write to a read-only store: every sector WriteProtected.
TStoreResult WriteProtectedResult(uint64_t lba, uint32_t count);

// "unreadable", "not found", ...: for messages and test output.
const char* SectorOutcomeName(TSectorOutcome outcome);

}  // namespace host
