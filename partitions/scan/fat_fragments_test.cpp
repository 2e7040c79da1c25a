#include "partitions/scan/fat_fragments.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "fs/fat/fat_disk_testing.h"

namespace {

using fattest::DotDotEntry;
using fattest::DotEntry;
using fattest::ShortEntry;
using fattest::TFatImage;

struct TFound {
  int32_t Cluster;
  uint32_t Info;
  bool operator==(const TFound&) const = default;
};

class FatFragments : public fattest::TFatDiskTest {
 protected:
  // A folder's cluster filled with entries up to its last byte (no end entry), or with Files
  // entries and then the end.
  static void PutFolder(TFatImage& Image, uint32_t Cluster, int32_t Parent, int Files, bool Full) {
    std::vector<std::array<uint8_t, 32>> List;
    if (Parent >= 0) List = {DotEntry(Cluster), DotDotEntry(uint32_t(Parent))};
    const int Room = int(Image.ClusterBytes() / 32) - int(List.size());
    for (int i = 0; i < (Full ? Room : Files); i++) {
      char Name[16];
      std::snprintf(Name, sizeof Name, "F%07dTXT", i % 1000);
      List.push_back(ShortEntry(Name, 0x20, 100, 10));
    }
    Image.PutEntries(Image.ClusterData(Cluster), List);
  }

  std::vector<TFound> Search() {
    TFragmentTable Table;
    SearchFolderFragments(*Fs, Table);
    std::vector<TFound> Found;
    for (int32_t i = 0; i < Table.Count; i++) Found.push_back({Table.Items[i].FirstCluster, Table.Items[i].Info});
    std::free(Table.Items);
    return Found;
  }
};

TEST_F(FatFragments, ASecondClusterCountsOnlyWhereNoFolderSectorRunsIntoIt) {
  for (const uint32_t Spc : {1u, 2u}) {
    SCOPED_TRACE(Spc);
    TFatImage Image(ftFat16, 5000, 512, Spc);
    // A root folder in clusters 10-11, full to the end of 10.
    PutFolder(Image, 10, 0, 0, true);
    PutFolder(Image, 11, -1, 3, false);
    Image.Chain(10, 2);
    // Its subfolder, and a folder whose parent (40) was overwritten.
    PutFolder(Image, 20, 10, 2, false);
    PutFolder(Image, 30, 40, 2, false);
    // A folder whose chain goes on at cluster 60: that piece is its own.
    PutFolder(Image, 50, 0, 0, true);
    PutFolder(Image, 60, -1, 2, false);
    Image.SetFat(50, 60);
    Image.SetFat(60, fvEnd);
    Mount(Image);
    std::vector<TFound> Want = {
        {10, ffShowInRoot}, {20, 10}, {30, 40 | ffShowInRoot}, {50, ffShowInRoot}, {60, ffInChain | 3}};
    // With one sector a cluster, the sector before 11 is the end of 10 and tells nothing: 11
    // is a piece of its own, and not claimed, as 10-11 is a single run.
    if (Spc == 1) {
      Want.insert(Want.begin() + 1, {11, ffShowInRoot | ffNoParent});
      Want.back().Info = ffInChain | 4;
    }
    EXPECT_EQ(Search(), Want);
  }
}

TEST_F(FatFragments, AConfirmedBreakKeepsWhatWasFoundAndStillSortsItOut) {
  TFatImage Image(ftFat16, 5000, 512, 1);
  PutFolder(Image, 20, 40, 2, false);  // found before the break, its parent is gone
  PutFolder(Image, 400, 0, 2, false);  // past the first progress step
  Mount(Image);
  Reports.BreakAnswer = 1;
  Reports.Answers[qnBreakFragmentSearch] = anYes;
  EXPECT_EQ(Search(), (std::vector<TFound>{{20, 40 | ffShowInRoot}}));
  Reports.Answers[qnBreakFragmentSearch] = anNo;
  EXPECT_EQ(Search(), (std::vector<TFound>{{20, 40 | ffShowInRoot}, {400, ffShowInRoot}}));
}

TEST(FragmentLookup, TheFirstEntryNotBelowTheCluster) {
  const TFolderFragment Items[] = {{5, 0}, {9, 0}, {12, 0}};
  EXPECT_EQ(FindFragmentIndex(Items, 3, 1), 0);
  EXPECT_EQ(FindFragmentIndex(Items, 3, 9), 1);
  EXPECT_EQ(FindFragmentIndex(Items, 3, 10), 2);
  EXPECT_EQ(FindFragmentIndex(Items, 3, 13), -1);
  EXPECT_TRUE(IsFragmentCluster(Items, 3, 12));
  EXPECT_FALSE(IsFragmentCluster(Items, 3, 10));
  EXPECT_FALSE(IsFragmentCluster(Items, 0, 5));
}

}  // namespace
