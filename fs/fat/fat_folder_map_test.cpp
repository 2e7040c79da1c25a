// The folder map: chains entered as fragments, owners found again, and chain walks that ask the
// map before the FAT.
#include "fs/fat/fat_folder_map.h"

#include "fs/extent_map.h"
#include "fs/fat/fat_disk_testing.h"
#include "fs/fat/fat_table.h"

namespace {

using fattest::TFatImage;

struct TMapped {
  int32_t Start, Length, Value;
  bool operator==(const TMapped&) const = default;
};

std::vector<TMapped> EntriesFrom(const TExtentMap& Map, int32_t First) {
  std::vector<TMapped> Out;
  for (int32_t e = First; e >= 0 && e < Map.Count; e++)
    Out.push_back({Map.GetField(e, emStart), Map.GetField(e, emLength), Map.GetField(e, emValue)});
  return Out;
}

class FatFolderMap : public fattest::TFatDiskTest {
 protected:
  void SetUp() override {
    TFatDiskTest::SetUp();
    TFatImage Image(ftFat16, 10000);
    Image.Chain(10, 3, 20);
    Image.Chain(20, 2);
    Image.Chain(100, 5000);  // longer than a chain without a limit may be
    Mount(Image);
    Fs->ClusterMap = NewObject<TExtentMap>();
    ASSERT_NE(Fs->ClusterMap, nullptr);
    ASSERT_EQ(Fs->ClusterMap->Insert(0, 1, emFirstFragment | emLastFragment), 0);  // the root
  }
};

TEST_F(FatFolderMap, ChainsBecomeFragmentsOfTheirOwner) {
  TExtentMap& Map = *Fs->ClusterMap;
  EXPECT_EQ(MapFolderChain(Map, *Fs, 10, 0, 0), 1);
  EXPECT_EQ(EntriesFrom(Map, 1), (std::vector<TMapped>{{10, 3, emFirstFragment}, {20, 2, 1 | emLastFragment}}));
  // A known length outlasts the chain: its last run grows to it.
  EXPECT_EQ(MapFolderChain(Map, *Fs, 20, 1, 6), 3);
  EXPECT_EQ(EntriesFrom(Map, 3), (std::vector<TMapped>{{20, 6, 1 | emFirstFragment | emLastFragment}}));
  // Without a limit a chain is cut at 4096 clusters.
  EXPECT_EQ(MapFolderChain(Map, *Fs, 100, 3, 0), 4);
  EXPECT_EQ(EntriesFrom(Map, 4), (std::vector<TMapped>{{100, 4096, 3 | emFirstFragment | emLastFragment}}));
  EXPECT_EQ(MapFolderChain(Map, *Fs, 1, 0, 0), -1);
  EXPECT_EQ(MapFolderChain(Map, *Fs, 10002, 0, 0), -1);
}

TEST_F(FatFolderMap, OwnersAreFoundThroughTheMap) {
  TExtentMap& Map = *Fs->ClusterMap;
  const int32_t Folder = MapFolderChain(Map, *Fs, 10, 0, 0);
  const int32_t Child = MapFolderChain(Map, *Fs, 100, Folder, 10);
  int32_t Position = -5, Owner = -5;
  EXPECT_EQ(FatOwnerOfCluster(*Fs, 21, Position, Owner), 10);
  EXPECT_EQ(Position, 0);  // the root's entry
  EXPECT_EQ(Owner, 0);
  EXPECT_EQ(FatOwnerOfCluster(*Fs, 105, Position, Owner), 100);
  EXPECT_EQ(Position, Folder);
  EXPECT_EQ(Owner, 10);
  EXPECT_EQ(FatOwnerOfCluster(*Fs, 500, Position, Owner), -1);
  EXPECT_EQ(Child, 3);
  DisposeFatExtentMap(*Fs);
  EXPECT_EQ(Fs->ClusterMap, nullptr);
  EXPECT_EQ(FatOwnerOfCluster(*Fs, 21, Position, Owner), -1);
  EXPECT_EQ(Position, -1);
  EXPECT_EQ(Owner, -1);
}

TEST_F(FatFolderMap, ChainWalksAskTheMapFirst) {
  TExtentMap& Map = *Fs->ClusterMap;
  // The map says the folder at 10 has 3 + 2 clusters at 10 and 40: it wins over the FAT.
  Map.Insert(10, 3, emFirstFragment);
  Map.Insert(40, 2, 1 | emLastFragment);
  int32_t Cluster = 11, Position = -1;
  EXPECT_EQ(FatCountRun(*Fs, Cluster, Position, 0, frChain), 2);
  EXPECT_EQ(Cluster, 40);
  EXPECT_EQ(FatCountRun(*Fs, Cluster, Position, 0, frChain), 2);
  EXPECT_EQ(Cluster, emChainEnd);
  // What the map does not hold, the FAT decides.
  Cluster = 20;
  Position = -1;
  EXPECT_EQ(FatCountRun(*Fs, Cluster, Position, 0, frChain), 2);
  EXPECT_EQ(Cluster, fvEnd);
}

}  // namespace
