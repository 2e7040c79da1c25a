#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "host/stores/store.h"

namespace host {

// The fault decorator: a store that serves another one (which it owns) through a fault plan
// (TFaultPlan, machine_description.h). Each read and write is one command, counted from 1.
//
// A media change falls on the command of its number: that command fails whole with
// MediaChanged and touches nothing (Transferred 0), and MediaGeneration goes up by one.
//
// Otherwise the rules that meet the command (its operation, a sector in their range, and
// their When) fail the sectors they cover with their Kind; the first rule in the plan that
// covers a sector is the one for it. Each rule counts the commands it failed, once each.
// A read then leaves in a failed sector what the rule's Data says (zeros, random bytes, the
// caller's own bytes), except Corrected, whose data is the stored data. A write leaves the
// failed sectors unwritten, except Corrected, which writes them. With Partial the command
// stops after at most PartialSectors sectors and before its first failed sector: nothing
// from there on is read or written (a read leaves the caller's bytes).
class TFaultStore : public TStore {
 public:
  TFaultStore(std::unique_ptr<TStore> inner, const TFaultPlan& plan);

  uint32_t SectorSize() const override { return Inner->SectorSize(); }
  uint64_t SectorCount() const override { return Inner->SectorCount(); }
  bool ReadOnly() const override { return Inner->ReadOnly(); }
  uint32_t MediaGeneration() const override { return Inner->MediaGeneration() + Changes; }
  TStoreResult Read(uint64_t lba, uint32_t count, uint8_t* buffer) override;
  TStoreResult Write(uint64_t lba, uint32_t count, const uint8_t* data) override;
  bool Flush() override { return Inner->Flush(); }

  // The commands served so far.
  uint64_t Commands() const { return Served; }
  // The store behind the faults: what the machine reads as it starts (DOS taking in its
  // volumes) is no command of the plan.
  TStore& Unfaulted() const { return *Inner; }

 private:
  struct TRuleState {
    TFaultRule Rule;
    uint64_t Fired = 0;   // commands it failed
    uint64_t Random = 0;  // the generator's state
  };
  static constexpr int32_t kNoRule = -1;

  // Counts a command; true when the medium changes on it.
  bool TakeCommand();
  // The rules that fail this command, each counted: for each sector of it the rule that
  // fails it, or kNoRule. False when none does.
  bool FireRules(bool write, uint64_t lba, uint32_t count, std::vector<int32_t>& sectorRules);
  // Where the command stops: before its first failed sector (First) and after the fewest
  // sectors any Partial rule of it allows; Count when no Partial rule fires.
  uint32_t StopOf(const std::vector<int32_t>& sectorRules, uint32_t first, uint32_t count) const;
  // The failures of the command: the rules' where one covers a sector, else Inner's.
  std::vector<TSectorFailure> MergeFailures(uint64_t lba, uint32_t count, const std::vector<int32_t>& sectorRules,
                                            const std::vector<TSectorFailure>& inner) const;
  void FillRandom(TRuleState& rule, uint8_t* sector);

  std::unique_ptr<TStore> Inner;
  std::vector<TRuleState> Rules;
  std::vector<uint64_t> MediaChanges;
  uint64_t Served = 0;
  uint32_t Changes = 0;
};

}  // namespace host
