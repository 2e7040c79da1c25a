/*
 * Builds small item lists by hand, sends finds at them through AddFoundItem or
 * FindFoundItemPosition, and checks the results. The parameterised cases cover one table entry
 * meeting one boot sector or copy; the single tests cover the split of a copy from its entry,
 * table items, shared parameters and a full list. Indexes follow the order in which items are
 * added, so a new find takes the next one.
 */
#include "partitions/boot_match.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Owns the list on the heap. Add returns a reference that tests go on using after later
// insertions, so an insertion must not move stored items.
struct TInfoBuilder {
  std::unique_ptr<TPartitionInfo> Info = std::make_unique<TPartitionInfo>();

  // An item behind the last one in the order.
  TPartitionItem& Add(int32_t Kind, uint32_t Start, uint32_t Count, int32_t Level) {
    const int32_t i = InsertPartitionItem(*Info, Info->ItemCount);
    TPartitionItem& X = Info->Items[i];
    X.Kind = Kind;
    X.Start = Start;
    X.SectorCount = Count;
    X.Level = Level;
    X.Parent = X.TableItem = X.Slot = -1;
    if (IsTableKind(Kind)) InitTableFields(X, tsNotRead);
    return X;
  }
  // Item 0 of a partitioned disk of Total sectors and one MBR entry of Type at Start.
  TPartitionItem& DiskWithEntry(uint32_t Total, uint8_t Type, uint32_t Start, uint32_t Count) {
    Add(pkTableHolder, 0, Total, 0);
    TPartitionItem& X = Add(pkPrimary, Start, Count, 1);
    X.Type = Type;
    X.Class = PartitionTypeClass(Type);
    X.TableItem = 0;
    X.Slot = 0;
    X.Parent = 1;
    return X;
  }
};

TEST(FoundItemPosition, FollowsTheStartsButStaysBeforeTheNextPrimary) {
  TInfoBuilder b;
  b.Add(pkTableHolder, 0, 10000, 0);
  b.Add(pkPrimary, 63, 1000, 1);
  b.Add(pkExtended, 2000, 5000, 1);
  b.Add(pkLogical, 2063, 1000, 2);
  b.Add(pkUnallocated, 3063, 3000, 2);
  // Start 2030 has no later primary or extended entry, so the limit is 5; the scan then stops at
  // the logical item at 2063, position 3. Starts 10000 and 20000 reach the disk's size and take
  // the limit directly.
  const struct {
    uint32_t Start;
    int32_t Position;
  } Cases[] = {
      {0, 1},      // behind item 0
      {10, 1},     // before the first primary
      {500, 2},    // inside p1: before the extended entry
      {2030, 3},   // inside the extended partition, before its first logical
      {4000, 5},   // behind the gap's start: the end of the order
      {10000, 5},  // at the disk's end
      {20000, 5},  // beyond it
  };
  for (const auto& c : Cases) EXPECT_EQ(FindFoundItemPosition(*b.Info, c.Start), c.Position) << "start " << c.Start;
}

TEST(FoundItemPosition, StartZeroGoesBehindEveryItemAtZero) {
  TInfoBuilder b;
  b.Add(pkDisk, 0, 10000, 0);
  b.Add(pkFound, 0, 10000, 4);
  b.Add(pkFound, 5000, 100, 4);
  // Items at sector 0 hold positions 0 and 1; the one at 5000 does not count.
  EXPECT_EQ(FindFoundItemPosition(*b.Info, 0), 2);
}

// One entry (type Type, Count sectors at sector 100) in the given states meets a boot sector or
// a copy; what it becomes.
struct TMatchCase {
  const char* Name;
  uint8_t Type;
  int32_t BootState, CopyState;
  uint8_t Class;  // the entry's class before (pcNone: the type's)
  uint32_t VolumeSize;
  bool IsBoot;
  uint8_t SeenClass;
  uint32_t SeenSize;
  // Expected.
  int32_t Item;  // 1 the entry, 2 a new found item
  int32_t NewBootState, NewCopyState;
  uint8_t NewClass;
  uint32_t NewVolumeSize;
  bool EndError;
};

constexpr uint32_t kCount = 1000;

// An expected item of 2 means the entry refused the find and a new item was made. In
// BootOfAnotherClassThanTheCopy the entry loses its copy but keeps BootState bsNone, as that
// branch ends before the type is tested. In CopyOfAnotherSize 900 against the boot's 1000 sets
// bsMismatch, while in SecondCopyOfAnotherSize 500 against the accepted copy's 1000 changes
// nothing.
const TMatchCase MatchCases[] = {
    {"BootFitsTheType", 0x06, bsNone, bsNone, pcNone, 0, true, pcFat, 1000, 1, bsFound, bsNone, pcFat, 1000, false},
    {"BootLargerThanTheEntry", 0x06, bsNone, bsNone, pcNone, 0, true, pcFat, 1200, 1, bsFound, bsNone, pcFat, 1200,
     true},
    {"BootOfAnotherKind", 0x07, bsNone, bsNone, pcNone, 0, true, pcFat, 1000, 2, bsMismatch, bsNone, pcNtfs, 0, false},
    {"BootAfterItsCopy", 0x0C, bsNone, bsFound, pcFat32, 1000, true, pcFat32, 1000, 1, bsFound, bsFound, pcFat32, 1000,
     false},
    {"BootOfAnotherClassThanTheCopy", 0x0C, bsNone, bsFound, pcNtfs, 1000, true, pcFat32, 1000, 2, bsNone, bsMismatch,
     pcNtfs, 1000, false},
    {"SecondBootOfTheSameClass", 0x06, bsFound, bsNone, pcFat, 1000, true, pcFat, 1000, 1, bsFound, bsNone, pcFat, 1000,
     false},
    {"UnknownBootKeepsTheClass", 0x06, bsFound, bsNone, pcFat, 1000, true, pcOther, 0, 1, bsFound, bsNone, pcFat, 1000,
     false},
    {"MismatchedEntryIsSkipped", 0x06, bsMismatch, bsNone, pcFat, 0, true, pcFat, 1000, 2, bsMismatch, bsNone, pcFat, 0,
     false},
    {"CopyOfTheBootFound", 0x0C, bsFound, bsNone, pcFat32, 1000, false, pcFat32, 1000, 1, bsFound, bsFound, pcFat32,
     1000, false},
    {"CopyOfAnotherSize", 0x0C, bsFound, bsNone, pcFat32, 1000, false, pcFat32, 900, 2, bsFound, bsMismatch, pcFat32,
     1000, false},
    {"CopyBeforeAnyBootByType", 0x0C, bsNone, bsNone, pcNone, 0, false, pcFat32, 1000, 1, bsNone, bsFound, pcFat32,
     1000, false},
    {"CopyNotFittingTheType", 0x07, bsNone, bsNone, pcNone, 0, false, pcFat32, 1000, 2, bsNone, bsMismatch, pcNtfs, 0,
     false},
    {"SecondCopyOfAnotherSize", 0x07, bsNone, bsFound, pcNtfs, 1000, false, pcNtfs, 500, 2, bsNone, bsFound, pcNtfs,
     1000, false},
};

class MatchBoot : public ::testing::TestWithParam<TMatchCase> {};

TEST_P(MatchBoot, UpdatesTheEntryOrPlacesANewItem) {
  const TMatchCase& c = GetParam();
  TInfoBuilder b;
  TPartitionItem& X = b.DiskWithEntry(100000, c.Type, 100, kCount);
  // States are set directly, so each case reaches its branch without earlier finds.
  X.BootState = c.BootState;
  X.CopyState = c.CopyState;
  if (c.Class != pcNone) X.Class = c.Class;
  X.VolumeSize = c.VolumeSize;
  // One flag is set, never both, so the case is judged either by FitBoot or by FitCopy.
  const int32_t Item = AddFoundItem(*b.Info, pkFound, c.SeenClass, c.IsBoot, !c.IsBoot, 100, c.SeenSize, nullptr);
  EXPECT_EQ(Item, c.Item);
  EXPECT_EQ(X.BootState, c.NewBootState);
  EXPECT_EQ(X.CopyState, c.NewCopyState);
  EXPECT_EQ(X.Class, c.NewClass);
  EXPECT_EQ(X.VolumeSize, c.NewVolumeSize);
  EXPECT_EQ(X.EndError != 0, c.EndError);
  EXPECT_EQ(b.Info->ItemCount, c.Item == 2 ? 3 : 2);
}

// The names become part of the test names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(Cases, MatchBoot, ::testing::ValuesIn(MatchCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST(MatchBoot, BootOfAnotherSizeThanTheCopyLeavesTheCopyAVolumeOfItsOwn) {
  TInfoBuilder b;
  TPartitionItem& X = b.DiskWithEntry(100000, 0x0C, 100, kCount);
  X.CopyState = bsFound;
  X.Class = pcFat32;
  X.VolumeSize = 1000;
  // The class agrees, 1000 and 2000 do not, and the entry has a table item: FitBoot gives the
  // entry to the boot sector, and the copy is added again with its old size.
  EXPECT_EQ(AddFoundItem(*b.Info, pkFound, pcFat32, true, false, 100, 2000, nullptr), 1);
  EXPECT_EQ(X.BootState, bsFound);
  EXPECT_EQ(X.CopyState, bsMismatch);
  EXPECT_EQ(X.VolumeSize, 2000u);
  EXPECT_TRUE(X.EndError);
  ASSERT_EQ(b.Info->ItemCount, 3);
  const TPartitionItem& Copy = b.Info->Items[2];
  EXPECT_EQ(Copy.Kind, pkFound);
  EXPECT_EQ(Copy.Start, 100u);
  EXPECT_EQ(Copy.VolumeSize, 1000u);
  EXPECT_EQ(Copy.BootState, bsNone);
  EXPECT_EQ(Copy.CopyState, bsFound);
}

TEST(MatchBoot, AFoundTableMarksTheTableItemAtItsStartRead) {
  TInfoBuilder b;
  b.Add(pkTableHolder, 0, 100000, 0);
  TPartitionItem& Link = b.Add(pkTableHolder, 5000, 2000, 2);
  // The boot flag is needed: with neither flag set AddFoundItem skips matching and would add
  // another table item. The holder at 0 fails on its start.
  EXPECT_EQ(AddFoundItem(*b.Info, pkTableHolder, pcNone, true, false, 5000, 0, nullptr), 1);
  EXPECT_EQ(Link.TableState, tsRead);
  EXPECT_EQ(b.Info->ItemCount, 2);
}

TEST(FoundItem, NewItemsRecordWhatWasSeen) {
  TInfoBuilder b;
  b.Add(pkDisk, 0, 100000, 0);
  const struct {
    bool Boot, Copy;
    int32_t BootState, CopyState;
  } Cases[] = {{true, false, bsFound, bsNone}, {false, true, bsNone, bsFound}, {false, false, bsMismatch, bsMismatch}};
  uint32_t Start = 1000;
  for (const auto& c : Cases) {
    const int32_t i = AddFoundItem(*b.Info, pkFound, pcFat32, c.Boot, c.Copy, Start, 500, nullptr);
    ASSERT_GE(i, 0);
    const TPartitionItem& X = b.Info->Items[i];
    EXPECT_EQ(X.Level, 4);
    EXPECT_EQ(X.Parent, -1);
    EXPECT_EQ(X.TableItem, -1);
    EXPECT_EQ(X.VolumeSize, 500u);
    EXPECT_EQ(X.BootState, c.BootState) << Start;
    EXPECT_EQ(X.CopyState, c.CopyState) << Start;
    // Each case needs its own start; the copy of 500 sectors would otherwise join the boot
    // sector's item.
    Start += 1000;
  }
}

TEST(FoundItem, TheSameParameterCopyShowsInOneItem) {
  TInfoBuilder b;
  b.Add(pkDisk, 0, 100000, 0);
  int Parameters = 0;
  const int32_t First = AddFoundItem(*b.Info, pkFound, pcNtfs, false, false, 700, 300, &Parameters);
  // AddFoundItem compares the pointer but does not store it, so the test does.
  b.Info->Items[First].Parameters = &Parameters;
  EXPECT_EQ(AddFoundItem(*b.Info, pkFound, pcNtfs, false, false, 700, 300, &Parameters), First);
  EXPECT_NE(AddFoundItem(*b.Info, pkFound, pcFat, false, false, 700, 300, &Parameters), First);
}

TEST(FoundItem, OnlyFoundKindsAndNoMoreThanTheListHolds) {
  TInfoBuilder b;
  b.Add(pkDisk, 0, 100000, 0);
  EXPECT_EQ(AddFoundItem(*b.Info, pkPrimary, pcFat, true, false, 100, 10, nullptr), -1);
  EXPECT_EQ(AddFoundItem(*b.Info, pkUnallocated, pcNone, false, false, 100, 10, nullptr), -1);
  // CD tracks are never matched to listed items by start, so each call adds one until the list is
  // full.
  while (b.Info->ItemCount < kMaxPartitionItems)
    ASSERT_GE(AddFoundItem(*b.Info, pkCdTrack, pcCdTrack, true, false, uint32_t(b.Info->ItemCount) * 10, 10, nullptr),
              0);
  // No item starts at 99999, so a new one is needed and there is no room.
  EXPECT_EQ(AddFoundItem(*b.Info, pkFound, pcFat, true, false, 99999, 1, nullptr), -1);
  // The order still holds every item once.
  bool Seen[kMaxPartitionItems] = {};
  // The list is full here, so kMaxPartitionItems positions without a repeat cover every item.
  for (int32_t p = 0; p < kMaxPartitionItems; p++) {
    EXPECT_FALSE(Seen[b.Info->Order[p]]);
    Seen[b.Info->Order[p]] = true;
  }
}

}  // namespace
