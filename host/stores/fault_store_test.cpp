/*
 * Runs a fault store over a recording store of 1000 sectors and compares what the caller sees with
 * what the disk holds. TFaulty builds the pair from a plan or a single rule, fills its buffer with
 * a marker byte before each read, and sums up the result as one letter per sector. The tests use
 * this to check kinds, data rules, random seeds, command counting, operations, partial writes,
 * rule order and media changes. Most state lives in the store, so the order of commands inside a
 * test matters.
 */
#include "host/stores/fault_store.h"

#include <gtest/gtest.h>

#include "host/stores/stores_testing.h"

namespace host {
namespace {

// A marker that is not zero, so untouched buffer bytes can be told from the zeros a rule writes.
constexpr uint8_t kCallerByte = 0xCC;

// The fields not set here keep the defaults of TFaultRule, which the tests count on: the rule
// fires at every command and failed sectors read as zeros.
TFaultRule Rule(TFaultOp op, uint64_t first, uint64_t last, TSectorOutcome kind) {
  TFaultRule rule;
  rule.Op = op;
  rule.First = first;
  rule.Last = last;
  rule.Kind = kind;
  return rule;
}

// A recording store of 1000 sectors behind Plan; Disk is the recording store.
struct TFaulty {
  explicit TFaulty(const TFaultPlan& plan) {
    auto inner = std::make_unique<TRecordingStore>(1000);
    // Taken before the move, since inner is null afterwards. Store owns the object, so Disk is
    // valid only as long as Store is.
    Disk = inner.get();
    Store = std::make_unique<TFaultStore>(std::move(inner), plan);
  }
  explicit TFaulty(const TFaultRule& rule) : TFaulty(TFaultPlan{{rule}, {}}) {}

  // Reads Count sectors from Lba into a buffer of the caller's bytes.
  TStoreResult Read(uint64_t lba, uint32_t count) {
    // Refilled for each read, so data left by an earlier one cannot pass for the caller's bytes.
    Buffer.assign(size_t(count) * 512, kCallerByte);
    return Store->Read(lba, count, Buffer.data());
  }
  std::vector<uint8_t> BufferSector(uint32_t i) const {
    return std::vector<uint8_t>(Buffer.begin() + std::ptrdiff_t(i) * 512, Buffer.begin() + std::ptrdiff_t(i + 1) * 512);
  }
  // One letter per sector of the last read: S the stored data, Z zeros, C the caller's bytes,
  // R anything else (random bytes).
  std::string Shape(uint64_t lba, uint32_t count) const {
    // Lba must be that of the last read, because each buffer sector is compared with the disk
    // sector of the same position. The stored data is compared first, so a sector that matches it
    // is S even if it would also match a later letter.
    std::string shape;
    for (uint32_t i = 0; i < count; ++i) {
      const std::vector<uint8_t> sector = BufferSector(i);
      if (sector == Disk->Sector(lba + i)) shape += 'S';
      else if (sector == std::vector<uint8_t>(512, 0)) shape += 'Z';
      else if (sector == std::vector<uint8_t>(512, kCallerByte)) shape += 'C';
      else shape += 'R';
    }
    return shape;
  }

  TRecordingStore* Disk;
  std::unique_ptr<TFaultStore> Store;
  std::vector<uint8_t> Buffer;
};

TEST(HostFaultStore, EveryKindFailsTheSectorsOfItsRule) {
  const TSectorOutcome kKinds[] = {
      TSectorOutcome::Unreadable,  TSectorOutcome::NotFound, TSectorOutcome::WriteProtected,
      TSectorOutcome::NotReady,    TSectorOutcome::TimeOut,  TSectorOutcome::MediaChanged,
      TSectorOutcome::DeviceFault, TSectorOutcome::Aborted,  TSectorOutcome::Corrected,
  };
  for (const TSectorOutcome kind : kKinds) {
    SCOPED_TRACE(SectorOutcomeName(kind));
    // The rule lies inside the read: sectors 8 to 13 with 10 and 11 failing, which are letters 3
    // and 4 of the shape.
    TFaulty faulty(Rule(TFaultOp::Read, 10, 11, kind));
    const TStoreResult result = faulty.Read(8, 6);
    const std::string name = SectorOutcomeName(kind);
    EXPECT_EQ(FailureText(result), "10:" + name + " 11:" + name);
    // Without Partial a failure does not shorten the command, so all 6 sectors count as
    // transferred.
    EXPECT_EQ(result.Transferred, 6u);
    // Corrected data is good data; the others read as the rule's zeros.
    EXPECT_EQ(faulty.Shape(8, 6), kind == TSectorOutcome::Corrected ? "SSSSSS" : "SSZZSS");
  }
}

TEST(HostFaultStore, TheDataRuleDecidesWhatFailedSectorsReadAs) {
  // The read covers 8 to 15 and the rule 12 to 13, so the first failure is at index 4. Partial
  // stops at the smaller of its limit and 4: UINT32_MAX gives 4, 2 gives 2, and 0 moves nothing at
  // all.
  struct {
    TFaultData Data;
    uint32_t PartialSectors;
    const char* Shape;
    uint32_t Transferred;
  } kCases[] = {
      {TFaultData::Zeros, 0, "SSSSZZSS", 8},
      {TFaultData::Keep, 0, "SSSSCCSS", 8},
      {TFaultData::Random, 0, "SSSSRRSS", 8},
      {TFaultData::Partial, UINT32_MAX, "SSSSCCCC", 4},  // stops at the first failed sector
      {TFaultData::Partial, 2, "SSCCCCCC", 2},           // or after 2 sectors, before it
      {TFaultData::Partial, 0, "CCCCCCCC", 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Shape);
    TFaultRule rule = Rule(TFaultOp::Any, 12, 13, TSectorOutcome::Unreadable);
    rule.Data = c.Data;
    rule.PartialSectors = c.PartialSectors;
    TFaulty faulty(rule);
    const TStoreResult result = faulty.Read(8, 8);
    // Both failures are reported in every case, even when the command stopped before reaching
    // them.
    EXPECT_EQ(FailureText(result), "12:unreadable 13:unreadable");
    EXPECT_EQ(result.Transferred, c.Transferred);
    EXPECT_EQ(faulty.Shape(8, 8), c.Shape);
  }
}

// Random data is new at each failed read, and the same for the same seed.
TEST(HostFaultStore, RandomDataIsUnstableButRepeatsWithItsSeed) {
  TFaultRule rule = Rule(TFaultOp::Read, 5, 5, TSectorOutcome::Unreadable);
  rule.Data = TFaultData::Random;
  rule.Seed = 42;
  // Each store copies the rule and keeps its own generator state, so reads through one do not move
  // the other on.
  TFaulty one(rule), two(rule);
  one.Read(5, 1);
  const std::vector<uint8_t> first = one.BufferSector(0);
  // The second read goes on from where the first left the generator, so the same sector now reads
  // differently.
  one.Read(5, 1);
  EXPECT_NE(one.BufferSector(0), first);
  two.Read(5, 1);
  EXPECT_EQ(two.BufferSector(0), first);
  rule.Seed = 43;
  TFaulty other(rule);
  other.Read(5, 1);
  EXPECT_NE(other.BufferSector(0), first);
}

TEST(HostFaultStore, WhenCountsTheCommandsARuleMeets) {
  // Times counts the commands the rule itself has met, while After looks at the store's count of
  // all commands. With After 3 the fourth read is the first with a count above 3, hence OOOFF.
  struct {
    TFaultWhen When;
    uint64_t Count;
    const char* Outcomes;  // of five reads of sectors 12-13: F failed, O good
  } kCases[] = {
      {TFaultWhen::Always, 0, "FFFFF"},
      {TFaultWhen::Times, 2, "FFOOO"},  // flaky: twice, then good
      {TFaultWhen::Times, 1, "FOOOO"},
      {TFaultWhen::After, 3, "OOOFF"},  // once the disk has served three commands
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Outcomes);
    TFaultRule rule = Rule(TFaultOp::Read, 12, 13, TSectorOutcome::Unreadable);
    rule.When = c.When;
    rule.Count = c.Count;
    TFaulty faulty(rule);
    std::string outcomes;
    for (int i = 0; i < 5; ++i) {
      const TStoreResult result = faulty.Read(10, 4);
      // The rule fails both of its sectors or neither; a read with only one failure would be
      // wrong.
      EXPECT_TRUE(result.Failures.empty() || FailureText(result) == "12:unreadable 13:unreadable");
      outcomes += result.Ok() ? 'O' : 'F';
      if (result.Ok()) {
        EXPECT_EQ(faulty.Shape(10, 4), "SSSS");
      }
    }
    EXPECT_EQ(outcomes, c.Outcomes);
  }
}

// The write rule on 11 must not touch the read across it, and the read rule on 20 must let a write
// through and still fail the read that follows.
TEST(HostFaultStore, ARuleMeetsOnlyItsOperation) {
  TFaultPlan plan;
  plan.Rules.push_back(Rule(TFaultOp::Write, 11, 11, TSectorOutcome::WriteProtected));
  plan.Rules.push_back(Rule(TFaultOp::Read, 20, 20, TSectorOutcome::Unreadable));
  TFaulty faulty(plan);
  EXPECT_TRUE(faulty.Read(10, 4).Ok());
  const std::vector<uint8_t> before = faulty.Disk->Sector(11);
  const std::vector<uint8_t> data = PatternBytes(4 * 512, 9);
  const TStoreResult write = faulty.Store->Write(10, 4, data.data());
  EXPECT_EQ(FailureText(write), "11:write protected");
  EXPECT_EQ(write.Transferred, 4u);
  EXPECT_EQ(faulty.Disk->Sector(11), before) << "a failed sector is not written";
  // Sector 12 is the third of the write from 10, so its data is bytes 1024 to 1535. It is written
  // although the sector before it failed.
  EXPECT_EQ(faulty.Disk->Sector(12), std::vector<uint8_t>(data.begin() + 1024, data.begin() + 1536));
  EXPECT_TRUE(faulty.Store->Write(20, 1, data.data()).Ok());
  EXPECT_EQ(FailureText(faulty.Read(20, 1)), "20:unreadable");
}

TEST(HostFaultStore, APartialWriteStopsBeforeItsFailureAndCorrectedSectorsAreWritten) {
  // The write covers 10 to 15 and the rule 13, at index 3. A limit of 2 stops after 10 and 11, and
  // no limit stops after 12. With Zeros the write skips 13 and goes on to 14 and 15.
  struct {
    TSectorOutcome Kind;
    TFaultData Data;
    uint32_t PartialSectors;
    uint32_t Transferred;
    const char* Written;  // of sectors 10-15: W written, - not
  } kCases[] = {
      {TSectorOutcome::DeviceFault, TFaultData::Partial, 2, 2, "WW----"},
      {TSectorOutcome::DeviceFault, TFaultData::Partial, UINT32_MAX, 3, "WWW---"},
      {TSectorOutcome::DeviceFault, TFaultData::Zeros, 0, 6, "WWW-WW"},
      {TSectorOutcome::Corrected, TFaultData::Zeros, 0, 6, "WWWWWW"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Written);
    TFaultRule rule = Rule(TFaultOp::Write, 13, 13, c.Kind);
    rule.Data = c.Data;
    rule.PartialSectors = c.PartialSectors;
    TFaulty faulty(rule);
    const std::vector<uint8_t> data = PatternBytes(6 * 512, 11);
    const TStoreResult result = faulty.Store->Write(10, 6, data.data());
    EXPECT_EQ(FailureText(result), std::string("13:") + SectorOutcomeName(c.Kind));
    EXPECT_EQ(result.Transferred, c.Transferred);
    std::string written;
    for (uint32_t i = 0; i < 6; ++i) {
      const std::vector<uint8_t> part(data.begin() + std::ptrdiff_t(i) * 512,
                                      data.begin() + std::ptrdiff_t(i + 1) * 512);
      // A sector counts as written when the disk now holds the data sent for it, so the pattern
      // must differ from what the disk held before.
      written += faulty.Disk->Sector(10 + i) == part ? 'W' : '-';
    }
    EXPECT_EQ(written, c.Written);
  }
}

TEST(HostFaultStore, TheFirstRuleThatCoversASectorIsItsOwn) {
  TFaultPlan plan;
  plan.Rules.push_back(Rule(TFaultOp::Read, 5, 6, TSectorOutcome::TimeOut));
  plan.Rules.push_back(Rule(TFaultOp::Any, 0, 9, TSectorOutcome::Unreadable));
  TFaulty faulty(plan);
  // Both rules cover 5 and 6, and the first in the plan takes them. Sectors 4 and 7 fall to the
  // second, whose range of 0 to 9 is cut to the command.
  EXPECT_EQ(FailureText(faulty.Read(4, 4)), "4:unreadable 5:time-out 6:time-out 7:unreadable");
}

TEST(HostFaultStore, TheMediumChangesOnceAtItsCommand) {
  // No rules, and one media change at command 3. The read and the write below are commands 1 and
  // 2, so the next read meets the change.
  TFaulty faulty(TFaultPlan{{}, {3}});
  const std::vector<uint8_t> data(512, 0x42);
  EXPECT_TRUE(faulty.Read(0, 2).Ok());
  EXPECT_TRUE(faulty.Store->Write(7, 1, data.data()).Ok());  // writes are commands too
  EXPECT_EQ(faulty.Store->MediaGeneration(), 0u);
  const TStoreResult changed = faulty.Read(0, 2);
  EXPECT_EQ(FailureText(changed), "0:media changed 1:media changed");
  EXPECT_EQ(changed.Transferred, 0u);
  EXPECT_EQ(faulty.Shape(0, 2), "CC");
  // The recording store has seen just the first read and the write.
  EXPECT_EQ(faulty.Disk->Commands.size(), 2u) << "the changed command reaches no sector";
  EXPECT_EQ(faulty.Store->MediaGeneration(), 1u);
  EXPECT_TRUE(faulty.Read(0, 2).Ok());
  EXPECT_EQ(faulty.Shape(0, 2), "SS");
  EXPECT_EQ(faulty.Store->MediaGeneration(), 1u);
  // The changed command is counted with the rest: three reads and one write.
  EXPECT_EQ(faulty.Store->Commands(), 4u);
}

}  // namespace
}  // namespace host
