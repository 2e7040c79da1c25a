#include "app/volumes/fat_volume.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fs/extent_map.h"
#include "fs/fat/fat_disk_testing.h"
#include "fs/walk_options.h"
#include "platform/text/messages.h"
#include "app/volumes/fat_volume_testing.h"

namespace {

using fattest::DeletedEntry;
using fattest::DotDotEntry;
using fattest::DotEntry;
using fattest::ShortEntry;
using fattest::TFatImage;

class FatVolume : public fattest::TFatDiskTest {
 protected:
  TFatVolume* Volume = nullptr;
  const char* const* SavedMessages = Messages;

  void Open(const TFatImage& Image) {
    Mount(Image);
    Volume = NewObject<TFatVolume>(Fs);
    ASSERT_NE(Volume, nullptr);
    Fs = nullptr;  // the volume owns it now
  }

  // Fragments as the search of the data area leaves them.
  void Found(const std::vector<TFolderFragment>& List) {
    auto* Table = static_cast<TFolderFragment*>(std::malloc(List.size() * sizeof(TFolderFragment)));
    ASSERT_NE(Table, nullptr);
    std::copy(List.begin(), List.end(), Table);
    Volume->SetFragments(Table, int32_t(List.size()));
  }

  std::vector<std::string> Root(uint32_t Flags, const char* Mask = nullptr) {
    return fatvoltest::ListRoot(*Volume, Flags, Mask);
  }

  void TearDown() override {
    delete Volume;  // before the disk it reads
    Volume = nullptr;
    Messages = SavedMessages;
    fattest::TFatDiskTest::TearDown();
  }
};

// A FAT16 root with a file, an empty file without clusters, a folder (which holds an entry
// naming the folder itself), a deleted file and a label; three found fragments besides the
// folder's own: one whose parent is the root, one that begins no folder, one inside a chain.
TFatImage Fat16Sample() {
  TFatImage Image(ftFat16, 5000);
  Image.SetFat(3, fvEnd);
  Image.SetFat(4, fvEnd);
  Image.PutEntries(Image.RootData(),
                   {ShortEntry("LABEL      ", daLabel, 0, 0), ShortEntry("A       TXT", daArchive, 3, 10),
                    ShortEntry("EMPTY   DAT", daArchive, 0, 0), ShortEntry("D          ", daFolder, 4, 0),
                    DeletedEntry(ShortEntry("XGONE   TXT", daArchive, 5, 10))});
  Image.PutEntries(Image.ClusterData(4), {DotEntry(4), DotDotEntry(0), ShortEntry("SELF       ", daFolder, 4, 0),
                                          ShortEntry("IN      TXT", daArchive, 6, 1)});
  Image.SetFat(6, fvEnd);
  return Image;
}

TEST_F(FatVolume, PhasesFollowTheFilterFlags) {
  Open(Fat16Sample());
  Found({{4, 0}, {10, 0}, {11, ffNoParent}, {12, ffInChain | 1}});
  struct TCase {
    uint32_t Flags;
    std::vector<std::string> Names;
  };
  // Live folders come whatever the flags; the folder's own fragment is claimed by its entry.
  // A found folder shows its 11 name bytes as an 8.3 name.
  const TCase Cases[] = {
      {ifLive, {"A.TXT", "EMPTY.DAT", "D"}},
      {ifDeleted, {"D", "x_GONE.TXT"}},
      {ifVirtual, {"D", "v$FL00000.00A", "v$FR00000.00B"}},
      {ifLive | ifDeleted | ifVirtual, {"A.TXT", "EMPTY.DAT", "D", "x_GONE.TXT", "v$FL00000.00A", "v$FR00000.00B"}},
  };
  for (const TCase& c : Cases) EXPECT_EQ(Root(c.Flags), c.Names) << "flags " << c.Flags;
}

TEST_F(FatVolume, SubfolderLeavesOutItselfAndItsDotEntries) {
  Open(Fat16Sample());
  EXPECT_EQ(fatvoltest::WalkPaths(*Volume, 50), (std::vector<std::string>{"A.TXT", "EMPTY.DAT", "D", "D/IN.TXT"}));
}

TEST_F(FatVolume, EmptyFolderListsOnlyWhatWasFound) {
  Open(TFatImage(ftFat16, 5000));
  EXPECT_TRUE(Root(ifLive | ifDeleted).empty());
  EXPECT_EQ(Volume->LastError, 0);
  Found({{20, 0}});
  EXPECT_EQ(Root(ifLive | ifVirtual), std::vector<std::string>{"v$FL00000.014"});
  // A mask picks files only: the found folder stays.
  EXPECT_EQ(Root(ifLive | ifVirtual, "*.TXT"), std::vector<std::string>{"v$FL00000.014"});
}

// FAT32 may clear a deleted entry's high cluster word: its low word still claims the fragment.
TEST_F(FatVolume, DeletedEntryClaimsFragmentByItsLowWord) {
  struct TCase {
    bool LiveEntry;
    std::vector<std::string> Names;
  };
  const TCase Cases[] = {
      {true, {"LIVE"}},    // the live entry claimed it: the deleted one is not shown again
      {false, {"x_OLD"}},  // the deleted entry claims it: no found folder besides
  };
  for (const TCase& c : Cases) {
    TFatImage Image(ftFat32, 66000);
    const uint32_t Start = 0x10005;
    Image.SetFat(Start, fvEnd);
    Image.PutEntries(Image.ClusterData(Start), {DotEntry(Start), DotDotEntry(0)});
    std::vector<std::array<uint8_t, 32>> RootEntries;
    if (c.LiveEntry) RootEntries.push_back(ShortEntry("LIVE       ", daFolder, Start, 0));
    RootEntries.push_back(DeletedEntry(ShortEntry("XOLD       ", daFolder, Start & 0xFFFF, 0)));
    Image.PutEntries(Image.RootData(), RootEntries);
    delete Volume;
    Volume = nullptr;
    Open(Image);
    Found({{int32_t(Start), 0}});
    EXPECT_EQ(Root(ifLive | ifDeleted | ifVirtual), c.Names) << (c.LiveEntry ? "with" : "without") << " live entry";
  }
}

// /A/B/LOOP names A's cluster again: LOOP's dot-dot entry names the root, not B, so its walk
// does not open, and neither a walk nor the map building runs without end.
TFatImage CycleImage() {
  TFatImage Image(ftFat16, 5000);
  Image.Chain(3, 1);
  Image.Chain(4, 1);
  Image.PutEntries(Image.RootData(), {ShortEntry("A          ", daFolder, 3, 0)});
  Image.PutEntries(Image.ClusterData(3), {DotEntry(3), DotDotEntry(0), ShortEntry("B          ", daFolder, 4, 0)});
  Image.PutEntries(Image.ClusterData(4), {DotEntry(4), DotDotEntry(3), ShortEntry("LOOP       ", daFolder, 3, 0)});
  return Image;
}

TEST_F(FatVolume, FolderLinkedBackToAnAncestorEndsTheWalk) {
  Open(CycleImage());
  EXPECT_EQ(fatvoltest::WalkPaths(*Volume, 50), (std::vector<std::string>{"A", "A/B", "A/B/LOOP"}));
  Volume->BuildExtentMap();
  ASSERT_TRUE(Volume->HasExtentMap());
  // The root, A, B, and LOOP's chain (A's clusters again, owned by B), whose walk does not open.
  EXPECT_EQ(Volume->GetExtentMap()->Count, 4);
}

TEST_F(FatVolume, ExtentMapOwnersAndFragments) {
  TFatImage Image(ftFat16, 5000);
  // A file in two pieces, 20-21 then 30, in a folder at 40.
  Image.Chain(40, 1);
  Image.SetFat(20, 21);
  Image.SetFat(21, 30);
  Image.SetFat(30, fvEnd);
  Image.PutEntries(Image.RootData(), {ShortEntry("D          ", daFolder, 40, 0)});
  Image.PutEntries(Image.ClusterData(40),
                   {DotEntry(40), DotDotEntry(0), ShortEntry("F       BIN", daArchive, 20, 1500)});
  Open(Image);
  Volume->BuildExtentMap();
  const TExtentMap* Map = Volume->GetExtentMap();
  ASSERT_NE(Map, nullptr);
  ASSERT_EQ(Map->Count, 4);
  EXPECT_EQ(Map->GetField(0, emValue), emFirstFragment | emLastFragment);
  int32_t Fragment, Start, Length, Offset, Owner, Head;
  Volume->GetMapEntryInfo(3, Fragment, Start, Length, Offset, Owner, Head);
  EXPECT_EQ((std::vector<int32_t>{Fragment, Start, Length, Offset, Owner, Head}),
            (std::vector<int32_t>{1, 30, 1, 2, 40, 20}));
  Volume->GetMapEntryInfo(1, Fragment, Start, Length, Offset, Owner, Head);
  EXPECT_EQ((std::vector<int32_t>{Fragment, Start, Length, Offset, Owner, Head}),
            (std::vector<int32_t>{0, 40, 1, 0, 0, 40}));
  Volume->GetMapEntryInfo(4, Fragment, Start, Length, Offset, Owner, Head);
  EXPECT_EQ(Fragment, -1);
}

// The files window's rows as the panel walk reads them.
class TRows : public TFatRowSource {
 public:
  std::vector<TFatRowEntry> List;  // an entry of all zeros stands for a row without one
  int32_t Focus = -1;
  int32_t RowCount() override { return int32_t(List.size()); }
  int32_t FocusedRow() override { return Focus; }
  bool GetRowEntry(int32_t Row, TFatRowEntry& Entry) override {
    Entry = List[size_t(Row)];
    return Entry.Entry[0] != 0;
  }
};

TFatRowEntry Row(const std::array<uint8_t, 32>& Entry, int32_t Start, bool Fragment = false) {
  TFatRowEntry r{};
  r.ParentCluster = 0;
  r.EntryIndex = 1;
  std::memcpy(r.Entry, Entry.data(), 32);
  r.StartCluster = Start;
  r.Fragment = Fragment;
  return r;
}

TEST_F(FatVolume, PanelWalkTakesTheFocusedRow) {
  Open(Fat16Sample());
  TRows Rows;
  Rows.List = {TFatRowEntry{}, Row(ShortEntry("A       TXT", daArchive, 3, 10), 3),
               Row(DeletedEntry(ShortEntry("XGONE   TXT", daArchive, 5, 10)), -1),
               Row(ShortEntry("$FL0000000A", daFolder, 0, 0), 10, true)};
  Volume->Depth = 1;
  Volume->CurrentFolder = 0;
  bool Several = true;
  EXPECT_EQ(fatvoltest::PanelItems(*Volume, Several), std::vector<std::string>{"(none)"});  // no window
  Volume->Rows = &Rows;
  struct TCase {
    int32_t Focus;
    bool Several;
    std::vector<std::string> Items;
  };
  // A deleted row whose start is unknown still is the choice; a found folder is marked virtual.
  const TCase Cases[] = {
      {-1, false, {"(none)"}},           {1, false, {"A.TXT 3"}}, {2, false, {"_GONE.TXT -1"}},
      {3, false, {"$FL00000.00A 10 v"}}, {0, true, {}},
  };
  for (const TCase& c : Cases) {
    Rows.Focus = c.Focus;
    EXPECT_EQ(fatvoltest::PanelItems(*Volume, Several), c.Items) << "row " << c.Focus;
    EXPECT_EQ(Several, c.Several) << "row " << c.Focus;
  }
}

// A single row sets the recovery options for what it is (deleted, found); the parent row, which
// stands for every row, leaves neither set. Restarted with options, the walk over every row
// takes only the rows they accept; none accepted closes it.
TEST_F(FatVolume, PanelWalkSetsAndTakesTheRecoveryOptions) {
  Open(Fat16Sample());
  Found({{10, 0}});
  TRows Rows;
  Rows.List = {TFatRowEntry{}, Row(ShortEntry("A       TXT", daArchive, 3, 10), 3),
               Row(DeletedEntry(ShortEntry("XGONE   TXT", daArchive, 5, 10)), 5),
               Row(ShortEntry("$FL0000000A", daFolder, 0, 0), 10, true),
               Row(ShortEntry("B       DAT", daArchive, 7, 1), 7)};
  Volume->Depth = 1;
  Volume->CurrentFolder = 0;
  Volume->Rows = &Rows;
  const int32_t Kept = roInUse | roSystem;
  struct TOptionCase {
    int32_t Focus;
    int32_t Bits;
  } OptionCases[] = {{1, Kept}, {2, Kept | roDeleted}, {3, Kept | roFound}, {0, Kept}};
  for (const TOptionCase& c : OptionCases) {
    Rows.Focus = c.Focus;
    EXPECT_EQ(fatvoltest::PanelOptionBits(*Volume, Kept | roDeleted | roFound), c.Bits) << "row " << c.Focus;
  }
  Rows.Focus = 0;
  struct TRestartCase {
    int32_t Bits;
    const char* Mask;
    std::vector<std::string> Items;
  } RestartCases[] = {
      {roInUse, nullptr, {"A.TXT", "B.DAT"}},
      {roInUse, "*.DAT", {"B.DAT"}},
      {roDeleted, nullptr, {"x_GONE.TXT"}},
      {roFound, nullptr, {"v$FL00000.00A"}},
      {roInUse | roDeleted | roFound, "*.TXT", {"A.TXT", "x_GONE.TXT", "v$FL00000.00A"}},
      {roDeleted, "*.DAT", {}},
  };
  for (const TRestartCase& c : RestartCases) {
    EXPECT_EQ(fatvoltest::RestartedItems(*Volume, c.Bits, c.Mask), c.Items) << c.Bits << " " << (c.Mask ? c.Mask : "");
  }
  Volume->Rows = nullptr;
}

// A folder's chain enters the map up to 4096 clusters: a longer one is taken for a loop.
TEST_F(FatVolume, ExtentMapCutsLongFolderChains) {
  TFatImage Image(ftFat16, 6000);
  Image.Chain(100, 5000);
  Image.PutEntries(Image.RootData(), {ShortEntry("D          ", daFolder, 100, 0)});
  Image.PutEntries(Image.ClusterData(100), {DotEntry(100), DotDotEntry(0)});
  Open(Image);
  Volume->BuildExtentMap();
  const TExtentMap* Map = Volume->GetExtentMap();
  ASSERT_NE(Map, nullptr);
  ASSERT_EQ(Map->Count, 2);
  EXPECT_EQ(Map->GetField(1, emStart), 100);
  EXPECT_EQ(Map->GetField(1, emLength), 4096);
}

TEST_F(FatVolume, SectorTextsNameTheAreas) {
  Messages = MessagesEnglish;
  TFatImage Image(ftFat16, 5000);
  Open(Image);
  const uint32_t Spf = Image.Spf;
  struct TCase {
    uint32_t Sector;
    std::string Text;
  };
  const uint32_t Data = Image.DataStart();
  const TCase Cases[] = {
      {0, "vol.sec:0 BOOT sec:0"},
      {1 + Spf + 3, "vol.sec:" + std::to_string(1 + Spf + 3) + " FAT2 sec:3"},
      {1, "vol.sec:1 FAT1 sec:0"},
      {Image.RootStart() + 1, "vol.sec:" + std::to_string(Image.RootStart() + 1) + " ROOT sec:1"},
      {Data + 2, "vol.sec:" + std::to_string(Data + 2) + " Clus:4 sec:0"},
      {Data + 5000, "vol.sec:" + std::to_string(Data + 5000) + " "},
  };
  char Text[PositionTextMax + 1];
  for (const TCase& c : Cases) {
    Volume->DescribeSector(Text, TDevicePos{c.Sector, 0});
    EXPECT_EQ(std::string(Text), c.Text);
  }
}

TEST_F(FatVolume, ClusterStatesAndNames) {
  TFatImage Image(ftFat16, 5000);
  Image.Chain(3, 2);
  Image.SetFat(7, fvBad);
  Open(Image);
  EXPECT_EQ(Volume->ClusterState(1), 0);
  EXPECT_EQ(Volume->ClusterState(3), 1);
  EXPECT_EQ(Volume->ClusterState(5), 0);
  EXPECT_EQ(Volume->ClusterState(7), 3);
  EXPECT_EQ(Volume->ClusterState(5002), 0);
  int32_t Length = 0;
  EXPECT_EQ(Volume->GetClusterRunState(0, 10, Length), csFree);
  EXPECT_EQ(Length, 2);
  EXPECT_EQ(Volume->GetClusterRunState(7, 10, Length), csBad);
  EXPECT_EQ(Length, 1);
  EXPECT_EQ(fatvoltest::NameOfCluster(*Volume, 0, 291), "$F000002.91");
}

}  // namespace
