/*
 * Checks the sort order of the NTFS panel's rows by handing hand-made records straight to the
 * list's compare method, once in each direction.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "app/panels/ntfs_files_window.h"

namespace {

TNtfsPanelItem Item(const char* Name, uint8_t Folder, uint8_t Deleted, int32_t Mft, int32_t Sector = -1) {
  TNtfsPanelItem i{};
  std::strcpy(i.Name, Name);
  i.Folder = Folder;
  i.Deleted = Deleted;
  i.MftNumber = Mft;
  i.RecordSector = Sector;
  return i;
}

TEST(NtfsItemListTest, RowsSortAsThePanelShowsThem) {
  TNtfsItemList List;
  // No volume is needed, since CompareKeys reads nothing but the two records.
  ASSERT_TRUE(List.Init(nullptr));
  struct TCase {
    const char* What;
    TNtfsPanelItem First, Second;
  };
  // In the first three cases the later fields point the other way: "zeta" with number 90 still
  // precedes "alpha" with 10, so only the rule under test can give the result.
  const TCase Cases[] = {
      {"folders before files", Item("zeta", 1, 0, 90), Item("alpha", 0, 0, 10)},
      {"live before deleted", Item("zeta", 0, 0, 90), Item("alpha", 0, 1, 10)},
      {"a-z folded to capitals", Item("apple", 0, 0, 90), Item("BANANA", 0, 0, 10)},
      {"capitals before '_', as folded", Item("ax", 0, 0, 10), Item("_x", 0, 0, 10)},
      {"same name: MFT numbers", Item("same", 0, 0, 7), Item("same", 0, 0, 12)},
      {"no MFT number last", Item("same", 0, 0, 7000), Item("same", 0, 0, -1)},
      {"record sectors unsigned", Item("same", 0, 0, -1, 100), Item("same", 0, 0, -1, -1)},
  };
  for (const TCase& c : Cases) {
    EXPECT_LT(List.CompareKeys(&c.First, nullptr, &c.Second), 0) << c.What;
    EXPECT_GT(List.CompareKeys(&c.Second, nullptr, &c.First), 0) << c.What;
  }
  // Names that differ in case alone compare as equal.
  const TNtfsPanelItem a = Item("Same", 0, 0, 7), b = Item("sAME", 0, 0, 7);
  EXPECT_EQ(List.CompareKeys(&a, nullptr, &b), 0);
}

}  // namespace
