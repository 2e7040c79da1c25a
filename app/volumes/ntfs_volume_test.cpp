/*
 * Tests the NTFS volume against a small built image: the bounds of index entries, the order and
 * filters of its walks, fragment keys, the building of the folder tree, its view, cluster states
 * and the opening of walked items. The fixture opens the image and hands the file system to a
 * TNtfsVolume, which some tests pass on to a TNtfsVolumeCommands. There is one owner at each step,
 * so the pointer given away is set to null. Tests of the tree and the rows fill them by hand, so
 * that the expected order does not depend on the image.
 */
#include "app/volumes/ntfs_volume.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/panels/ntfs_files_window.h"
#include "app/volumes/ntfs_volume_commands.h"
#include "editor/editor_commands.h"
#include "editor/object_ref.h"
#include "fs/ntfs/ntfs_image_testing.h"
#include "platform/base_object.h"
#include "platform/text/messages.h"

namespace {

// An index entry of Length bytes whose name has NameUnits units and whose key is KeyLength.
std::vector<uint8_t> IndexEntry(uint32_t Length, uint32_t KeyLength, uint8_t NameUnits) {
  // Longer than the entry claims to be: a name of 255 units ends at 52h + 510 = 592, still inside
  // the vector.
  std::vector<uint8_t> e(0x52 + 2 * 255 + Length, 0);
  // The low byte of the file reference, so the entry names record 70 with sequence number 0.
  e[0] = 70;  // the record
  e[8] = uint8_t(Length);
  e[9] = uint8_t(Length >> 8);
  e[10] = uint8_t(KeyLength);
  e[11] = uint8_t(KeyLength >> 8);
  e[0x50] = NameUnits;
  for (uint32_t i = 0; i < NameUnits; i++) e[0x52 + 2 * i] = 'a';
  return e;
}

TEST(NtfsIndexEntryTest, NameMustLieInsideItsEntryAndKey) {
  struct TCase {
    const char* What;
    uint32_t Length, KeyLength, Room;
    uint8_t Units;
    bool Holds;
  };
  // A name of 7 units ends at 52h + 14 = 60h, one of 8 at 62h. The key's end is its length plus
  // 10h: 48h gives 58h, too short for 62h although the entry reaches 68h. Room is the number of
  // bytes the caller says it has.
  const TCase Cases[] = {
      {"name ends at the entry's end", 0x60, 0x50, 0x60, 7, true},
      {"name runs past the entry", 0x60, 0x50, 0x200, 8, false},
      {"name runs past the key", 0x68, 0x48, 0x68, 8, false},
      {"name runs past the buffer", 0x68, 0x58, 0x60, 8, false},
      {"255 units in a short entry", 0x58, 0x48, 0x400, 255, false},
      {"entry of 82 bytes", 0x52, 0x42, 0x52, 0, false},
  };
  for (const TCase& c : Cases) {
    std::vector<uint8_t> e = IndexEntry(c.Length, c.KeyLength, c.Units);
    EXPECT_EQ(IndexEntryHoldsName(e.data(), c.Room), c.Holds) << c.What;
    TNtfsFileEntry Out;
    // Must agree with the check alone: an entry is built exactly when its name fits.
    EXPECT_EQ(FileEntryFromIndexEntry(e.data(), c.Room, Out), c.Holds) << c.What;
    if (c.Holds) {
      EXPECT_EQ(Out.MftNumber, 70) << c.What;
      EXPECT_EQ(std::string(Out.Entry.Name), std::string(c.Units, 'a')) << c.What;
    }
  }
}

// The rows of a files window: keys given by the test, counting the questions asked.
class TTestRows : public TNtfsRowSource {
 public:
  std::vector<TTreeLink> Keys;
  int32_t Asked = 0;
  int32_t RowCount() override { return int32_t(Keys.size()); }
  int32_t FocusedRow() override { return 0; }
  // Rows count from 1, so row 1 is Keys[0]; row 0 and rows past the end have no key. Node is -1,
  // which makes each row a file and not a folder of the tree.
  bool GetNodeKey(int32_t Row, int32_t& Kind, int32_t& Number, int32_t& Node) override {
    ++Asked;
    if (Row < 1 || Row > RowCount()) return false;
    Kind = Keys[size_t(Row - 1)].Tag;
    Number = Keys[size_t(Row - 1)].Number;
    Node = -1;
    return true;
  }
};

// Holds the open volume of a test and deletes it at the end. A test that gives the volume away
// must set Volume to null.
class NtfsVolumeTest : public ntfstest::TNtfsImageTest {
 protected:
  TNtfsVolume* Volume = nullptr;

  void OpenVolume() {
    Open();
    Volume = NewObject<TNtfsVolume>(Fs);
    ASSERT_NE(Volume, nullptr);
    Fs = nullptr;  // the volume owns it now
    // Keys are resolved to the name a file has in the current folder, here the root.
    Volume->CurrentMft = NtfsRootRecord;
  }
  void TearDown() override {
    // The volume goes before the image it reads from; null is fine after a test has given it away.
    delete Volume;
    TNtfsImageTest::TearDown();
  }

  // Lists a whole walk and closes it. First is the item read by the call that opened the walk;
  // NextItem begins with the second. A null walk gives an empty list.
  std::vector<std::string> Names(TNtfsFolderIter* Iter, const TNtfsFileEntry& First) {
    std::vector<std::string> Out;
    if (Iter == nullptr) return Out;
    Out.push_back(First.Entry.Name);
    TFileEntry e;
    while (Volume->NextItem(AsVolumeIter(Iter), e)) Out.push_back(e.Name);
    Volume->CloseIterator(AsVolumeIter(Iter));
    return Out;
  }
};

TEST_P(NtfsVolumeTest, TreeNodeGivesItsFoldersBeforeItsFiles) {
  OpenVolume();
  TAddTreeResult r;
  const int32_t Root = Volume->AddTreeNode(5, {nkMftRecord, 5}, 0, r);
  // The files first, so that the order seen is the walk's and not the adding order.
  for (int32_t n : {ntfstest::BigFileRecord, 65, 66}) Volume->AddTreeLink(Root, {nkMftRecord, n});
  // Virtual folder keys need no record: their names come from the number, as $Folder_200_$ does.
  for (int32_t n : {200, 201}) Volume->AddTreeChild(Root, Volume->AddTreeNode(uint32_t(n), {nkVirtualFolder, n}, 0, r));
  TNtfsFileEntry First;
  // First is passed by reference, so Names sees it filled whichever argument is evaluated first.
  const std::vector<std::string> Got = Names(Volume->OpenTreeIterator(Root, nfAll, nullptr, &First), First);
  ASSERT_EQ(Got.size(), 5u);
  EXPECT_EQ(Got[0], "$Folder_200_$");
  EXPECT_EQ(Got[1], "$Folder_201_$");
  EXPECT_EQ(Got[2], "big.bin");
  EXPECT_EQ(Got[3].rfind("file number ", 0), 0u) << Got[3];
  EXPECT_EQ(Got[4].rfind("file number ", 0), 0u) << Got[4];
}

TEST_P(NtfsVolumeTest, RowsWalkOnTheParentRowReadsNothingAndOneRowIsTakenWhateverTheFlags) {
  OpenVolume();
  TTestRows Rows;
  // Row 1 is big.bin and row 2 is record 0, $MFT.
  Rows.Keys = {{nkMftRecord, ntfstest::BigFileRecord}, {nkMftRecord, 0}};
  Volume->Rows = &Rows;
  TNtfsFileEntry e;
  TNtfsFolderIter* All = Volume->OpenRowsIterator(nfAll, nullptr, 0, &e);
  ASSERT_NE(All, nullptr);
  // Opening a walk of all rows must not ask for a key; the first row is read only on restart.
  EXPECT_EQ(Rows.Asked, 0);
  Volume->CloseIterator(AsVolumeIter(All));
  // $MFT is a system record and no flag lets files through: the chosen row still comes.
  TNtfsFolderIter* One = Volume->OpenRowsIterator(0, nullptr, 2, &e);
  ASSERT_NE(One, nullptr);
  EXPECT_STREQ(e.Entry.Name, "$MFT");
  TFileEntry Next;
  // A walk of one row ends after it, although the source has more rows.
  EXPECT_FALSE(Volume->NextItem(AsVolumeIter(One), Next));
  Volume->CloseIterator(AsVolumeIter(One));
}

TEST_P(NtfsVolumeTest, FragmentKeysResolveOnlyInsideTheirFragment) {
  OpenVolume();
  // The first fragment knows its record numbers, 100 to 103; the second has -1 and can be found by
  // sector only.
  TMftFragment Fragments[2] = {};
  Fragments[0].FirstMft = 100;
  Fragments[0].Count = 4;
  Fragments[0].StartSector = 1000;
  Fragments[1].FirstMft = -1;
  Fragments[1].Count = 4;
  Fragments[1].StartSector = 2000;
  Volume->ScanFragments = Fragments;
  Volume->MatchedCount = 2;
  Volume->Matched[0] = 0;
  Volume->Matched[1] = 1;
  // Sectors in a record: with records of 1024 bytes it is 2, and record 103 lies at 1000 + 3 * 2 =
  // 1006.
  const int32_t PerRecord = int32_t(Volume->Fs->BytesPerMftRecord / 512);
  struct TCase {
    int32_t Kind, Number, Mft, Sector;
  };
  // Kinds from 1 up count the matched fragments. In the first the number is an MFT record, so 99
  // and 104 fall outside; in the second it is a place from 0 to 3. Kind 3 has no fragment, and an
  // index position is not a record at all.
  const TCase Cases[] = {
      {nkMftRecord, 7, 7, -1}, {nkVirtualFolder, 9, 9, -1},         {nkIndexPosition, 40, -1, -1},
      {1, 100, 100, 1000},     {1, 103, 103, 1000 + 3 * PerRecord}, {1, 104, -1, -1},
      {1, 99, -1, -1},         {2, 3, -1, 2000 + 3 * PerRecord},    {2, 4, -1, -1},
      {3, 0, -1, -1},
  };
  for (const TCase& c : Cases) {
    // Start at 0 so that an expected -1 must have been written by the call.
    int32_t Mft = 0, Sector = 0;
    Volume->LocateFragmentRecord(c.Kind, c.Number, Mft, Sector);
    EXPECT_EQ(Mft, c.Mft) << c.Kind << "," << c.Number;
    EXPECT_EQ(Sector, c.Sector) << c.Kind << "," << c.Number;
  }
}

TEST_P(NtfsVolumeTest, TreeReadAsksBeforeStoppingAndNoGoesOn) {
  // The texts checked below are the English ones.
  Messages = MessagesEnglish;
  OpenVolume();
  // Four records a batch, so that the read has many batches to stop between.
  Disk->Settings.Buffer = 4096;
  Reports.BreakAnswer = 1;
  Reports.Answers[qnBreakMftRead] = anNo;
  ASSERT_TRUE(Volume->BuildFolderTree());
  const int32_t Root = Volume->FindTreeNode(5, ftNoLink);
  ASSERT_GE(Root, 0);
  const int32_t AllFiles = Volume->NodeFileCount(Root);
  EXPECT_GE(AllFiles, 31);  // big.bin, the 30 small files and the system files
  ASSERT_FALSE(Reports.QuestionTexts.empty());
  EXPECT_NE(Reports.QuestionTexts[0].find("It cause incomplete structure recovery."), std::string::npos);
  EXPECT_NE(Reports.ProgressTexts[0].find("Reading MFT... 0 "), std::string::npos) << Reports.ProgressTexts[0];

  Volume->ReleaseBuffers();
  // The other answer: yes stops the reading at the first question, so just one is asked.
  Reports.Answers[qnBreakMftRead] = anYes;
  Reports.QuestionTexts.clear();
  Volume->BuildFolderTree();
  EXPECT_EQ(Reports.QuestionTexts.size(), 1u);
  // Only the first four records were read: the system files below the root.
  EXPECT_EQ(Volume->NodeFileCount(Volume->FindTreeNode(5, ftNoLink)), 4);
}

TEST_P(NtfsVolumeTest, TreeViewShowsThreeFilesOfAFolderOrTwoAndAnEllipsis) {
  OpenVolume();
  TAddTreeResult r;
  const int32_t Four = Volume->AddTreeNode(300, {nkVirtualFolder, 300}, 0, r);
  const int32_t Three = Volume->AddTreeNode(301, {nkVirtualFolder, 301}, 0, r);
  // One file more than the view shows: two files and the ellipsis make 3 children, the same count
  // as the folder whose three files all fit.
  for (int32_t n = 0; n < 4; n++) Volume->AddTreeLink(Four, {nkMftRecord, 64 + n});
  for (int32_t n = 0; n < 3; n++) Volume->AddTreeLink(Three, {nkMftRecord, 64 + n});
  TNtfsFilesWindow Window;
  Window.Volume = Volume;
  TNtfsFolderTree View;
  View.Window = &Window;
  // The view takes a folder as the address of its entry in Links, and a file as the address of its
  // item in ExtraLinks.
  void* FourNode = &Volume->Tree.Links[Four];
  void* ThreeNode = &Volume->Tree.Links[Three];
  ASSERT_EQ(View.GetChildCount(FourNode), 3);
  ASSERT_EQ(View.GetChildCount(ThreeNode), 3);
  EXPECT_EQ(View.GetChild(0, FourNode, 1), &Volume->Tree.ExtraLinks[Four]->Items[1]);
  EXPECT_EQ(View.GetChild(0, ThreeNode, 2), &Volume->Tree.ExtraLinks[Three]->Items[2]);
  char Text[80], Marker[4] = "-- ";
  uint32_t Colour = 0x1F;
  View.GetNodeText(Text, 0, View.GetChild(0, FourNode, 2), 79, Marker, Colour);
  EXPECT_STREQ(Text, "...");
}

TEST_P(NtfsVolumeTest, ClusterStatesAndRunsFollowTheBitmap) {
  OpenVolume();
  Fs = Volume->Fs;  // ReferenceBitmap sizes by the volume's clusters
  const std::vector<bool> Used = ReferenceBitmap();
  // Only lent for the call above; the volume still owns it.
  Fs = nullptr;
  ASSERT_FALSE(Used.empty());
  constexpr int32_t Limit = 16;
  for (int32_t c = 0; c < int32_t(Used.size()); c++) {
    ASSERT_EQ(Volume->ClusterState(c), Used[size_t(c)]) << c;
    // The expected run is counted from the bitmap, starting at this cluster and capped at Limit,
    // so a run is also entered in its middle.
    int32_t Run = 1;
    while (Run < Limit && size_t(c + Run) < Used.size() && Used[size_t(c + Run)] == Used[size_t(c)]) ++Run;
    int32_t Length = -1;
    const int32_t State = Volume->GetClusterRunState(c, Limit, Length);
    ASSERT_EQ(State, Used[size_t(c)] ? csUsed : csFree) << c;
    // A used run ends at the next free cluster; at the volume's end there is none.
    if (size_t(c + Run) < Used.size() || !Used[size_t(c)]) {
      ASSERT_EQ(Length, Run) << c;
    }
  }
}

TEST_P(NtfsVolumeTest, AWalksItemOpensAsItsDataOrItsFoldersIndex) {
  OpenVolume();
  TObjectRef Ref;
  TNtfsVolumeCommands* Commands = NewObject<TNtfsVolumeCommands>(Volume, &Ref);
  ASSERT_NE(Commands, nullptr);
  TNtfsVolume* Served = Volume;
  Volume = nullptr;  // the adapter owns it now
  TFileEntry Entry;
  TVolumeIterator* Iter = Served->OpenIterator(nfAll, nullptr, Entry);
  ASSERT_NE(Iter, nullptr);
  int32_t Seen = 0;
  do {
    const std::string Name = Entry.Name;
    // In a do loop this goes on to the condition, so the walk still moves to the next item.
    if (Name != "big.bin" && Name != "$Extend") continue;
    ++Seen;
    ASSERT_TRUE(Commands->SelectItem(Iter)) << Name;
    ASSERT_EQ(Ref.Kind, okNtfsAttr) << Name;
    ASSERT_NE(Ref.Ntfs.Attr, nullptr) << Name;
    // Record 11 is $Extend, a system folder; nfAll lets it through.
    EXPECT_EQ(Ref.Ntfs.File.RecordNumber, Name == "big.bin" ? ntfstest::BigFileRecord : 11) << Name;
    EXPECT_EQ(Ref.Ntfs.Attr->Type, Name == "big.bin" ? atData : atIndexRoot) << Name;
    EXPECT_EQ(Ref.Ntfs.ParentRecord, NtfsRootRecord) << Name;
  } while (Served->NextItem(Iter, Entry));
  Served->CloseIterator(Iter);
  // Guards against a walk that never met the two names and so checked nothing.
  EXPECT_EQ(Seen, 2);
  // The reference goes before the adapter, which takes the volume with it.
  FreeObjectRef(Ref);
  delete Commands;
}

// Updating the tree drops what it held (here a node no record gives); the next build reads
// the records again.
TEST_P(NtfsVolumeTest, UpdatingTheTreeReadsItAgainFromTheRecords) {
  OpenVolume();
  TObjectRef Ref;
  TNtfsVolumeCommands* Commands = NewObject<TNtfsVolumeCommands>(Volume, &Ref);
  ASSERT_NE(Commands, nullptr);
  TNtfsVolume* Served = Volume;
  Volume = nullptr;  // the adapter owns it now
  ASSERT_TRUE(Served->BuildFolderTree());
  const int32_t Read = Served->Tree.Count;
  TAddTreeResult r;
  // Record 300 is not in the tree read from the image, so this node can only vanish if the tree is
  // really dropped.
  Served->AddTreeNode(300, {nkVirtualFolder, 300}, 0, r);
  ASSERT_EQ(Served->Tree.Count, Read + 1);
  Commands->HandleCommand(cmdUpdateNtfsTree, 0);
  EXPECT_EQ(Ref.ViewKind, vkNone) << "nothing is opened";
  EXPECT_EQ(Served->Tree.Count, 0);
  ASSERT_TRUE(Served->BuildFolderTree());
  // The count without the added node shows that the tree was built afresh from the records.
  EXPECT_EQ(Served->Tree.Count, Read);
  delete Commands;
}

// Runs each of the fixture's tests once, on an image with clusters of 4096 bytes.
INSTANTIATE_TEST_SUITE_P(Cluster4k, NtfsVolumeTest, ::testing::Values(4096u));

}  // namespace
