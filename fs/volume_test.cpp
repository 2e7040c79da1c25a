#include "fs/file_entry.h"
#include "fs/volume.h"
#include "platform/dos/dos_call.h"

#include <gtest/gtest.h>

#include <string>

// A file entry's folder bit is the DOS attribute's, and the two families live side by side.
static_assert(uint32_t(faEntryFolder) == uint32_t(faFolder));

namespace {

// A volume over sectors 100..199 that names its sectors.
class TNamingVolume : public TVolume {
 public:
  void GetExtent(uint32_t& First, uint32_t& Count) override {
    First = 100;
    Count = 100;
  }
  char* DescribeSector(char* Text, TDevicePos Pos) override {
    const std::string s = "vol " + std::to_string(Pos.Sector - 100);
    return Text + s.copy(Text, s.size());
  }
};

std::string Position(TVolume& v, uint32_t Sector) {
  char Text[PositionTextMax + 1];
  char* End = v.PositionText(Text, {Sector, 0});
  *End = '\0';
  return Text;
}

TEST(Volume, PositionTextOutsideTheExtentIsTheSectorBetweenHyphens) {
  TNamingVolume v;
  ASSERT_TRUE(v.Init());
  EXPECT_EQ(Position(v, 99), "-99-");
  EXPECT_EQ(Position(v, 100), "vol 0");
  EXPECT_EQ(Position(v, 199), "vol 99");
  EXPECT_EQ(Position(v, 200), "-200-");
  EXPECT_EQ(Position(v, 0xFFFFFFFF), "-4294967295-");
}

TEST(Volume, BaseAnswersAreHarmless) {
  TVolume v;
  ASSERT_TRUE(v.Init());
  EXPECT_EQ(Position(v, 0), "");
  EXPECT_EQ(Position(v, 1), "-1-");
  int32_t Cluster = 5, MapPos = 3;
  EXPECT_EQ(v.GetChainRun(Cluster, MapPos, 40, crChain), 0);
  EXPECT_EQ(Cluster, -1);
  EXPECT_EQ(MapPos, -1);
  Cluster = 5;
  EXPECT_EQ(v.GetChainRun(Cluster, MapPos, 40, crFree), 40);
  EXPECT_EQ(Cluster, 0);
  int32_t Length = 0;
  EXPECT_EQ(v.GetClusterRunState(7, 12, Length), csFree);
  EXPECT_EQ(Length, 12);
  TFileEntry Entry{};
  EXPECT_EQ(v.OpenIterator(2, "*", Entry), nullptr);
  EXPECT_EQ(v.BootCopySector(), -1);
}

// The tree's lists are freed with the volume (the sanitizer build reports a leak otherwise).
TEST(Volume, DisposesItsTree) {
  TVolume v;
  ASSERT_TRUE(v.Init());
  TAddTreeResult r;
  const int32_t Node = v.AddTreeNode(5, {0, 5}, 0, r);
  v.AddTreeChild(Node, v.AddTreeNode(6, {0, 6}, 0, r));
  EXPECT_EQ(v.FindTreeNode(6, ftNoLink), 1);
}

}  // namespace
