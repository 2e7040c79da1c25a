#include "editor/views/clusters_map_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "editor/editor_commands.h"
#include "editor/sector_view_testing.h"
#include "editor/volume_link.h"
#include "fs/extent_map.h"
#include "fs/volume.h"

namespace {

constexpr uint8_t Plain = 0x8F;  // the rows' colour: white on dark grey

// --- One cell ---

TEST(ClusterMapCell, SymbolsAndColoursFollowTheChainValue) {
  struct TCase {
    const char* What;
    int64_t Cluster, Next, Previous;
    bool Reserved;
    int32_t State;  // -1: no allocation information
    bool Marked, Cursor;
    uint8_t Symbol, Attr;
  } const kCases[] = {
      {"free", 9, 0, 0, false, -1, false, false, cmsFree, Plain},
      {"free in the reserved range", 1, 0, 0, true, -1, false, false, cmsReservedFree, Plain},
      {"one-cluster file", 9, ChainEndValue, 0, false, -1, false, false, cmsOneCluster, 0xF8},
      {"first of a run", 9, 10, 0, false, -1, false, false, cmsChainStart, 0xF8},
      {"inside a run", 9, 10, 9, false, -1, false, false, cmsNext, 0xF8},
      {"last of a run", 9, ChainEndValue, 9, false, -1, false, false, cmsChainEnd, 0xF8},
      {"end mark F8h", 9, ChainEndFirst, 9, false, -1, false, false, cmsChainEnd, 0xF8},
      {"jump forward", 9, 40, 9, false, -1, false, false, cmsJumpForward, 0xF8},
      {"jump back", 9, 3, 9, false, -1, false, false, cmsJumpBack, 0xF8},
      {"back by one", 9, 8, 9, false, -1, false, false, cmsPrevious, 0xF8},
      // A cluster pointing to itself: foreground 0Ch, then reversed.
      {"itself", 9, 9, 9, false, -1, false, false, cmsSelfOrOverlap, 0xC8},
      {"bad mark", 9, ChainBadValue, 0, false, -1, false, false, cmsBad, 0x0C},
      {"reserved value", 9, 0x0FFFFFF0, 0, false, -1, false, false, cmsReserved, 0xF8},
      // The allocation information disagrees: used but no chain, a chain but free.
      {"used without a chain", 9, 0, 0, false, csUsed, false, false, cmsFree, 0x2C},
      {"chained but free", 9, 10, 9, false, csFree, false, false, cmsNext, 0xC2},
      {"agreeing", 9, 10, 9, false, csUsed, false, false, cmsNext, 0xF8},
      {"free and bad by the allocation", 9, 0, 0, false, csBad, false, false, cmsBad, 0x0C},
      // The marked object: a bright background, 89h where the foreground is white already.
      {"marked used", 9, 10, 9, false, -1, true, false, cmsNext, 0x98},
      {"marked free", 9, 0, 0, false, -1, true, false, cmsFree, 0x89},
      {"marked disagreeing", 9, 0, 0, false, csUsed, true, false, cmsFree, 0xFC},
      {"cursor on used", 9, 10, 9, false, -1, true, true, cmsNext, 0x9F},
      {"cursor on free", 9, 0, 0, false, -1, false, true, cmsFree, 0xF9},
  };
  for (const TCase& c : kCases) {
    SCOPED_TRACE(c.What);
    TMapCellInput In{};
    In.Cluster = c.Cluster;
    In.Next = c.Next;
    In.Previous = c.Previous;
    In.Reserved = c.Reserved;
    In.HasState = c.State >= 0;
    In.State = c.State < 0 ? csFree : c.State;
    In.Marked = c.Marked;
    In.Cursor = c.Cursor;
    const TMapCell Cell = ClusterMapCell(In, Plain);
    EXPECT_EQ(int(Cell.Symbol), int(c.Symbol));
    EXPECT_EQ(int(Cell.Attr), int(c.Attr));
  }
}

// --- The view over a volume in memory ---

// A volume whose chains are a table: Next[c] is what follows cluster c (0 free).
class TTableVolume : public TVolume {
 public:
  std::vector<int64_t> Next;
  std::vector<int32_t> States;  // empty: no allocation information
  TExtentMap* Map = nullptr;

  TTableVolume() { Kind = volFat; }
  int32_t LastCluster() override { return int32_t(Next.size()) - 1; }
  int32_t GetChainRun(int32_t& Cluster, int32_t& MapPosition, int32_t Limit, int32_t) override {
    MapPosition = -1;
    const int32_t c = Cluster;
    if (c < 0 || c >= int32_t(Next.size())) {
      Cluster = 0;
      return Limit;
    }
    if (Limit > 1 && Next[size_t(c)] == c + 1) {
      Cluster = c + 2;
      return 2;
    }
    Cluster = int32_t(Next[size_t(c)]);
    return 1;
  }
  void GetReservedClusters(int32_t& First, int32_t& Count) override {
    First = 0;
    Count = 2;
  }
  bool HasAllocationInfo() override { return !States.empty(); }
  int32_t GetClusterRunState(int32_t Cluster, int32_t Limit, int32_t& Length) override {
    Length = 1;
    while (Length < Limit && size_t(Cluster + Length) < States.size() &&
           States[size_t(Cluster + Length)] == States[size_t(Cluster)])
      ++Length;
    return States[size_t(Cluster)];
  }
  bool HasExtentMap() override { return Map != nullptr; }
  TExtentMap* GetExtentMap() override { return Map; }
};

// Owners are files of cluster runs; a cluster no file holds opens as raw sectors of the disk.
class TTableLink : public TVolumeLink {
 public:
  TVolume* Served = nullptr;
  TObjectRef* Pending = nullptr;
  TDisk* Disk = nullptr;
  std::vector<std::vector<TExtentRun>> Files;
  int32_t OwnerOpens = 0;
  int32_t Depth = 0, DeepestOpen = 0;
  std::function<void()> WhileOpening;  // what a progress window does meanwhile

  TVolume* LinkedVolume() override { return Served; }
  void HandleObjectCommand(uint32_t, TObjectRef&) override {}
  void GotoCluster(int32_t Cluster) override {
    FreeObjectRef(*Pending);
    InitDiskRangeRef(*Pending, Disk);
    Pending->UnitPos = uint32_t(Cluster);
    Pending->ViewKind = LastHexTextKind;
  }
  bool OpenClusterOwner(TObjectRef& Ref, int32_t Cluster) override {
    ++Depth;
    DeepestOpen = std::max(DeepestOpen, Depth);
    if (WhileOpening && Depth == 1) WhileOpening();
    --Depth;
    for (const auto& Runs : Files) {
      for (const TExtentRun& Run : Runs) {
        if (Cluster < Run.Start || Cluster >= Run.Start + Run.Count) continue;
        ++OwnerOpens;
        Ref = TObjectRef();
        Ref.Kind = okFatFile;
        Ref.Disk = Disk;
        for (const TExtentRun& r : Runs) ExtentsInsert(Ref.Fat.Extents, Ref.Fat.Extents.Count, r.Start, r.Count);
        Ref.Fat.FirstCluster = uint32_t(Runs[0].Start);
        Ref.Fat.AllocatedSectors = 4;
        Ref.ViewKind = LastHexTextKind;
        return true;
      }
    }
    return false;
  }
};

class ClustersMapView : public sectortest::TSectorViewTest<64> {
 protected:
  TTableVolume Volume;
  TTableLink Link;
  TObjectRef Pending;
  TClustersMapView* Map = nullptr;
  TExtentMap* Extents = nullptr;

  void TearDown() override {
    if (Map != nullptr) FreeObjectRef(Map->Ref);
    Map = nullptr;
    FreeObjectRef(Pending);
    delete Extents;
    Extents = nullptr;
    sectortest::TSectorViewTest<64>::TearDown();
  }

  // A focused map of Width x Height at the screen's corner, on cluster Shown.
  void Open(int32_t Width = 40, int32_t Height = 10, int32_t Shown = 0) {
    Owner = view_testing::TProbeView::MakeSelectable(view_testing::Rect(0, 0, 80, 25));
    ASSERT_TRUE(Owner != nullptr && Desktop.Insert(Owner) != nullptr);
    Owner->EventMask = ekAnyKind;
    InitDiskRangeRef(Pending, Disk);
    Pending.Range.UnitCount = 1;
    Pending.EntryIndex = Shown;
    Pending.ViewKind = vkClustersMap;
    Link.Served = &Volume;
    Link.Pending = &Pending;
    Link.Disk = Disk;
    Map = NewObject<TClustersMapView>(view_testing::Rect(0, 0, Width, Height), &Pending, &Volume);
    ASSERT_NE(Map, nullptr);
    Map->Link = &Link;
    Owner->Insert(Map);
    ASSERT_TRUE(Map->SetPosition(0, Shown, 0, true));
    Map->Select();
    ASSERT_TRUE(Map->HasState(vsFocused));
    Map->Redraw();
  }
  // The screen cell of cluster c: row y shows line TopLine + y, line -1 being the header row.
  int32_t CellX(int32_t c) const { return Map->FirstItemX + c % Map->ItemsPerLine; }
  int32_t CellY(int32_t c) const { return c / Map->ItemsPerLine - Map->TopLine; }
  uint8_t SymbolOf(int32_t c) const { return uint8_t(ScreenBuffer[CellY(c) * ScreenWidth + CellX(c)] & 0xFF); }
  uint8_t AttrOf(int32_t c) const { return AttrAt(CellX(c), CellY(c)); }
  void Move(int32_t Cluster) { ASSERT_TRUE(Map->SetPosition(0, Cluster, 0, true)); }
};

// Cluster 2 is a file of one cluster, 3-5 a contiguous one, 6 -> 9 -> 7 a fragmented one
// whose chain jumps forward and back; 8 and 10 are free.
void SampleChains(TTableVolume& V) { V.Next = {0, 0, ChainEndValue, 4, 5, ChainEndValue, 9, ChainEndValue, 0, 7, 0}; }

TEST_F(ClustersMapView, EachClusterShowsHowItsChainGoesOn) {
  SampleChains(Volume);
  Open();
  EXPECT_EQ(Map->ItemsPerLine, 37);
  // 7 is reached by a jump: its cluster before does not lead into it, so it reads as a start.
  const uint8_t Want[] = {'/', '/', '|', '[', cmsNext, ']', cmsJumpForward, '|', cmsFree, cmsJumpBack, cmsFree};
  for (int32_t c = 0; c <= 10; ++c) EXPECT_EQ(int(SymbolOf(c)), int(Want[c])) << c;
  // Nothing past the last cluster.
  EXPECT_EQ(SymbolOf(11), ' ');
  char Title[32];
  Map->GetTitle(Title, sizeof Title);
  EXPECT_STREQ(Title, "Clusters Map");
}

TEST_F(ClustersMapView, AllocationInformationThatDisagreesIsShownInItsOwnColours) {
  SampleChains(Volume);
  // Cluster 4 is chained but free by the allocation, 8 used without a chain, 10 bad.
  Volume.States = {csUsed, csUsed, csUsed, csUsed, csFree, csUsed, csUsed, csUsed, csUsed, csUsed, csBad};
  Open(40, 10, 2);
  EXPECT_EQ(AttrOf(4), 0xC2);
  EXPECT_EQ(AttrOf(8), 0x2C);
  EXPECT_EQ(SymbolOf(10), 'x');
  EXPECT_EQ(AttrOf(10), 0x0C);
  EXPECT_EQ(AttrOf(5), 0xF8) << "agreeing clusters keep the plain reversed colour";
}

TEST_F(ClustersMapView, OverlappingRunsOfTheExtentMapShowWhereTheLaterOneStarts) {
  Volume.Next.assign(30, 0);
  Extents = NewObject<TExtentMap>();
  ASSERT_NE(Extents, nullptr);
  // One folder chain 10-19, another 15-16 lying inside it.
  ASSERT_GE(Extents->Insert(10, 10, emFirstFragment | emLastFragment), 0);
  ASSERT_GE(Extents->Insert(15, 2, emFirstFragment | emLastFragment), 0);
  Volume.Map = Extents;
  Open(40, 10, 25);
  EXPECT_EQ(SymbolOf(10), '[');
  EXPECT_EQ(int(SymbolOf(14)), int(cmsSelfOrOverlap));
  EXPECT_EQ(AttrOf(14), 0xC8) << "foreground 0Ch, reversed as a used cluster";
  EXPECT_EQ(SymbolOf(16), ']');
  EXPECT_EQ(int(SymbolOf(13)), int(cmsNext));
}

// With the owners gathered, clusters the FAT chains but no object owns (the fragmented chain
// 6 -> 9 -> 7, lost) are free by the map and show against the allocation; clusters before the
// map's first run still show the table's chains.
TEST_F(ClustersMapView, ClustersNoObjectOwnsShowAgainstTheAllocation) {
  SampleChains(Volume);
  Volume.States = {csFree, csFree, csUsed, csUsed, csUsed, csUsed, csUsed, csUsed, csFree, csUsed, csFree};
  Extents = NewObject<TExtentMap>();
  ASSERT_NE(Extents, nullptr);
  ASSERT_GE(Extents->Insert(3, 3, emFirstFragment | emLastFragment), 0);
  Volume.Map = Extents;
  Open(40, 10, 8);
  struct TWantCell {
    int32_t Cluster;
    uint8_t Symbol, Attr;
  } const kCells[] = {
      {0, '/', Plain}, {1, '/', Plain},    {2, '|', 0xF8},     {3, '[', 0xF8},     {4, cmsNext, 0xF8},
      {5, ']', 0xF8},  {6, cmsFree, 0x2C}, {7, cmsFree, 0x2C}, {9, cmsFree, 0x2C}, {10, cmsFree, Plain},
  };
  for (const TWantCell& Want : kCells) {
    EXPECT_EQ(int(SymbolOf(Want.Cluster)), int(Want.Symbol)) << Want.Cluster;
    EXPECT_EQ(AttrOf(Want.Cluster), Want.Attr) << Want.Cluster;
  }
}

TEST_F(ClustersMapView, TheMarkedFileStaysWhileTheCursorMovesInsideIt) {
  SampleChains(Volume);
  Link.Files = {{{3, 3}}, {{6, 1}, {9, 1}, {7, 1}}};
  Open(40, 10, 6);
  ASSERT_EQ(Map->MarkedRef.Kind, okFatFile);
  EXPECT_EQ(Map->MarkedVcn, 0);
  // Each extent of the fragmented file is highlighted; the file of 3-5 is not.
  EXPECT_EQ(AttrOf(9), 0x98);
  EXPECT_EQ(AttrOf(7), 0x98);
  EXPECT_EQ(AttrOf(4), 0xF8);
  EXPECT_EQ(AttrOf(6), 0x9F) << "the cursor";
  Move(9);
  Move(7);
  EXPECT_EQ(Link.OwnerOpens, 1) << "moves inside the file keep it";
  EXPECT_EQ(Map->MarkedVcn, 2);
  EXPECT_EQ(AttrOf(9), 0x98);
  Move(4);
  EXPECT_EQ(Link.OwnerOpens, 2);
  EXPECT_EQ(Map->MarkedVcn, 1);
  EXPECT_EQ(AttrOf(9), 0xF8);
  EXPECT_EQ(AttrOf(3), 0x98);
  EXPECT_EQ(AttrOf(5), 0x98);
}

TEST_F(ClustersMapView, AFreeClusterMarksItsSectorsAndEnterOpensThemAsHex) {
  SampleChains(Volume);
  Open(40, 10, 2);
  Move(8);
  ASSERT_EQ(Map->MarkedRef.Kind, okSectors);
  EXPECT_EQ(Map->MarkedRef.UnitPos, 8u);
  EXPECT_EQ(Pending.ViewKind, vkNone) << "the pending reference was moved into the mark";
  TEventRecord Enter = view_testing::KeyEvent(scEnter, '\r');
  Map->HandleEvent(Enter);
  EXPECT_EQ(Enter.Kind, ekNone);
  ASSERT_TRUE(Queued(cmdOpenPendingMode2));
  EXPECT_EQ(Pending.ViewKind, vkHex);
  EXPECT_EQ(Pending.UnitPos, 8u);
  // The mark is a copy: it stays with the map.
  EXPECT_EQ(Map->MarkedRef.Kind, okSectors);
}

TEST_F(ClustersMapView, EnterWithoutAMarkQueuesNothing) {
  SampleChains(Volume);
  Open(40, 10, 2);
  FreeObjectRef(Map->MarkedRef);
  TEventRecord Enter = view_testing::KeyEvent(scEnter, '\r');
  Map->HandleEvent(Enter);
  EXPECT_NE(Enter.Kind, ekNone);
  EXPECT_FALSE(Queued(cmdOpenPendingMode2));
}

// A progress window shown while the owner is looked up takes the focus and gives it back: that
// must not look the owner up again from inside the first lookup.
TEST_F(ClustersMapView, TheFocusComingBackWhileAnOwnerOpensDoesNotOpenItAgain) {
  SampleChains(Volume);
  Link.Files = {{{3, 3}}};
  Open(40, 10, 2);
  Link.WhileOpening = [this] {
    Map->SetState(vsFocused, false);
    Map->SetState(vsFocused, true);
  };
  Move(4);
  EXPECT_EQ(Link.DeepestOpen, 1);
  EXPECT_EQ(Map->MarkedRef.Kind, okFatFile);
  EXPECT_EQ(Map->MarkedVcn, 1);
}

TEST_F(ClustersMapView, ResizingKeepsTheTopCluster) {
  Volume.Next.assign(2000, 0);
  Open(40, 10, 0);
  Map->TopLine = 20;  // 37 clusters a line: cluster 740 on top
  for (const int32_t Width : {60, 23, 40}) {
    SCOPED_TRACE(Width);
    const int64_t Top = int64_t(Map->TopLine) * Map->ItemsPerLine;
    Map->SetBounds(view_testing::Rect(0, 0, Width, 10));
    const int64_t n = Map->ItemsPerLine;
    EXPECT_EQ(n, Width - 3);
    // The line on top holds the cluster that was first on top before.
    EXPECT_LE(Map->TopLine * n, Top);
    EXPECT_GT((Map->TopLine + 1) * n, Top);
  }
}

}  // namespace
