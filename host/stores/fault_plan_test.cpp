/*
 * These tests turn machine-file text into disk options and check either the resulting plan or the
 * error. Good text is read back field by field from the storage description: the read-only flag,
 * the media change numbers and the fault rules of each disk. Bad text must be refused with a
 * message that names the trouble, and must leave no disk options behind. The same key given as a
 * command-line option is refused too, because these settings belong to machine text alone.
 */
#include "host/stores/fault_plan.h"

#include <gtest/gtest.h>

#include "host/options.h"
#include "host/stores/store.h"

namespace host {
namespace {

// The disk lines a machine file needs before it can speak of disks 0 and 1.
constexpr const char* kTwoDisks = "disk=a.img\ndisk=b.img\n";

// The lines for the two disks are interleaved, so this also checks that each disk collects its own
// rules in the order of their lines. The second diskfault line has spaces around its separators
// and a kind in mixed case, and must still parse.
TEST(HostFaultPlan, MachineLinesGiveEachDiskItsRulesEventsAndFlag) {
  TMachine m;
  std::string error;
  ASSERT_TRUE(ParseMachineText(std::string(kTwoDisks) + "diskfault=0:read:100-103:unreadable:always:zeros\n"
                                                        "diskfault = 1 : write : 64h : WriteProtect\n"
                                                        "diskfault=1:any:5000000000:timeout:times2:random7\n"
                                                        "diskfault=1:read:7-7:corrected:after10:keep\n"
                                                        "diskfault=0:read:8-9:notfound:always:partial3\n"
                                                        "diskfault=0:read:8:aborted:times1:partial\n"
                                                        "diskevent=1:mediachange:5\n"
                                                        "readonly=1\n",
                               "m.txt", "", m, error))
      << error;
  // The size is asserted, not just expected, because the two references below index into the
  // vector.
  ASSERT_EQ(m.Storage.DiskOptions.size(), 2u);
  const TDiskOptions& zero = m.Storage.DiskOptions[0];
  const TDiskOptions& one = m.Storage.DiskOptions[1];
  EXPECT_FALSE(zero.ReadOnly);
  EXPECT_TRUE(one.ReadOnly);
  EXPECT_TRUE(zero.Faults.MediaChanges.empty());
  EXPECT_EQ(one.Faults.MediaChanges, std::vector<uint64_t>{5});

  // Rule refers into m, so m must outlive the table and its rules must not change. A missing rule
  // makes at() throw instead of reading past the end. Expected values worth tracing: 64h is 6*16+4
  // = 100, a single sector gives First equal to Last, a seed not named is 1, and a bare partial
  // sets no limit of its own, so PartialSectors is UINT32_MAX, while partial3 gives 3.
  struct {
    const TFaultRule& Rule;
    TFaultOp Op;
    uint64_t First, Last;
    TSectorOutcome Kind;
    TFaultWhen When;
    uint64_t Count;
    TFaultData Data;
    uint64_t Seed;
    uint32_t PartialSectors;
  } kCases[] = {
      {zero.Faults.Rules.at(0), TFaultOp::Read, 100, 103, TSectorOutcome::Unreadable, TFaultWhen::Always, 0,
       TFaultData::Zeros, 1, 0},
      {zero.Faults.Rules.at(1), TFaultOp::Read, 8, 9, TSectorOutcome::NotFound, TFaultWhen::Always, 0,
       TFaultData::Partial, 1, 3},
      {zero.Faults.Rules.at(2), TFaultOp::Read, 8, 8, TSectorOutcome::Aborted, TFaultWhen::Times, 1,
       TFaultData::Partial, 1, UINT32_MAX},
      {one.Faults.Rules.at(0), TFaultOp::Write, 100, 100, TSectorOutcome::WriteProtected, TFaultWhen::Always, 0,
       TFaultData::Zeros, 1, 0},
      {one.Faults.Rules.at(1), TFaultOp::Any, 5000000000, 5000000000, TSectorOutcome::TimeOut, TFaultWhen::Times, 2,
       TFaultData::Random, 7, 0},
      {one.Faults.Rules.at(2), TFaultOp::Read, 7, 7, TSectorOutcome::Corrected, TFaultWhen::After, 10, TFaultData::Keep,
       1, 0},
  };
  for (const auto& c : kCases) {
    // The sector alone would not tell the cases apart, since two of them start at 8, so the kind
    // is added.
    SCOPED_TRACE(std::to_string(c.First) + " " + SectorOutcomeName(c.Kind));
    EXPECT_EQ(c.Rule.Op, c.Op);
    EXPECT_EQ(c.Rule.First, c.First);
    EXPECT_EQ(c.Rule.Last, c.Last);
    EXPECT_EQ(c.Rule.Kind, c.Kind);
    EXPECT_EQ(c.Rule.When, c.When);
    EXPECT_EQ(c.Rule.Count, c.Count);
    EXPECT_EQ(c.Rule.Data, c.Data);
    EXPECT_EQ(c.Rule.Seed, c.Seed);
    EXPECT_EQ(c.Rule.PartialSectors, c.PartialSectors);
  }
}

TEST(HostFaultPlan, BadDiskLinesAreRefusedWithTheirLine) {
  struct {
    const char* Text;
    const char* Message;
  } kCases[] = {
      {"diskfault=0:read:1:unreadable\n", "m.txt:1: bad value \"0:read:1:unreadable\" for diskfault: no disk 0 above"},
      {"disk=a.img\n\ndiskfault=1:read:1:unreadable\n",
       "m.txt:3: bad value \"1:read:1:unreadable\" for diskfault: no disk 1"},
      {"disk=a.img\nreadonly=1\n", "m.txt:2: bad value \"1\" for readonly: no disk 1"},
      {"disk=a.img\nreadonly=yes\n", "m.txt:2: bad value \"yes\" for readonly: bad disk number"},
      {"disk=a.img\ndiskevent=1:mediachange:3\n", "m.txt:2: bad value \"1:mediachange:3\" for diskevent: no disk 1"},
      {"disk=a.img\ndiskfault=0:read:1\n", "m.txt:2: bad value \"0:read:1\" for diskfault: expected DISK:OP:LBA"},
      {"disk=a.img\ndiskfault=0:read:1:unreadable:always:zeros:more\n", "m.txt:2:"},
      {"disk=a.img\ndiskfault=0:peek:1:unreadable\n", "bad operation \"peek\""},
      {"disk=a.img\ndiskfault=0:read:9-3:unreadable\n", "bad sector range \"9-3\""},
      {"disk=a.img\ndiskfault=0:read:1-:unreadable\n", "bad sector range \"1-\""},
      {"disk=a.img\ndiskfault=0:read:99999999999999999999:unreadable\n", "bad sector range"},
      {"disk=a.img\ndiskfault=0:read:1:broken\n", "unknown fault kind \"broken\" (kinds: unreadable, notfound,"},
      {"disk=a.img\ndiskfault=0:read:1:unreadable:times0\n", "bad \"times0\""},
      {"disk=a.img\ndiskfault=0:read:1:unreadable:sometimes\n", "bad \"sometimes\""},
      {"disk=a.img\ndiskfault=0:read:1:unreadable:always:ones\n", "bad data \"ones\""},
      {"disk=a.img\ndiskfault=0:read:1:unreadable:always:partialx\n", "bad data \"partialx\""},
      {"disk=a.img\ndiskevent=0:eject:3\n", "m.txt:2: bad value \"0:eject:3\" for diskevent: unknown event \"eject\""},
      {"disk=a.img\ndiskevent=0:mediachange:0\n", "bad command number \"0\""},
      {"disk=a.img\ndiskevent=0:mediachange\n", "expected DISK:mediachange:N"},
  };
  for (const auto& c : kCases) {
    TMachine m;
    std::string error;
    EXPECT_FALSE(ParseMachineText(c.Text, "m.txt", "", m, error)) << c.Text;
    EXPECT_NE(error.find(c.Message), std::string::npos) << c.Text << " -> " << error;
    // Even texts whose disk= line was good must end with no options, so a refused setting leaves
    // no half-made entry.
    EXPECT_TRUE(m.Storage.DiskOptions.empty()) << c.Text;
  }
}

TEST(HostFaultPlan, DiskSettingsAreMachineFileKeysOnly) {
  std::vector<std::string> words = {"salvage", "--diskfault=0:read:1:unreadable"};
  std::vector<char*> argv;
  // argv points into the strings of words, so words must not grow or be changed until the parse is
  // done.
  for (std::string& w : words) argv.push_back(w.data());
  TMachine m;
  std::vector<char*> args;
  std::string error;
  EXPECT_FALSE(ParseHostOptions(int(argv.size()), argv.data(), m, args, error));
  EXPECT_NE(error.find("unknown host option \"--diskfault"), std::string::npos) << error;
}

}  // namespace
}  // namespace host
