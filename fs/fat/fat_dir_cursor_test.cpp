// The folder cursor over byte-built folders: long names, deleted entries, empty and label-only
// roots, dot checks, clusters of long-name entries, guessed folder ends, errors and breaks.
#include "fs/fat/fat_dir_cursor.h"

#include "fs/fat/fat_disk_testing.h"
#include "fs/fat/fat_file_io.h"
#include "fs/fs_errors.h"
#include "platform/input/keyboard.h"

namespace {

using fattest::LongEntries;
using fattest::ShortEntry;
using fattest::TFatImage;
using TEntries = std::vector<std::array<uint8_t, 32>>;

// A short entry with its long name in front.
TEntries Named(const std::u16string& Long, const char* Short, uint8_t Attributes, uint32_t Cluster, uint32_t Size) {
  TEntries List = LongEntries(Long);
  List.push_back(ShortEntry(Short, Attributes, Cluster, Size));
  return List;
}

TEntries Join(std::initializer_list<TEntries> Parts) {
  TEntries Out;
  for (const TEntries& p : Parts) Out.insert(Out.end(), p.begin(), p.end());
  return Out;
}

// The pair a subfolder is checked against when it is opened: its own cluster and its parent's,
// with Parent 0 standing for the root.
TEntries Dots(uint32_t Self, uint32_t Parent) {
  return {ShortEntry(".          ", daFolder, Self, 0), ShortEntry("..         ", daFolder, Parent, 0)};
}

// Files FILE0001.TXT and on, each of one cluster from First on.
TEntries Files(int n, uint32_t First) {
  TEntries Out;
  for (int i = 0; i < n; i++) {
    char Name[16];
    std::snprintf(Name, sizeof Name, "FILE%04d TXT", (i + 1) % 10000);
    // A file with a size needs a cluster to be valid, so First must not be 0: Files(2, 100) gives
    // clusters 100 and 101, with 10 bytes each.
    Out.push_back(ShortEntry(Name, daArchive, First + uint32_t(i), 10));
  }
  return Out;
}

class FatDirCursor : public fattest::TFatDiskTest {
 protected:
  // The extents of the folder being walked; a test fills them before it calls Walk, and TearDown
  // frees them.
  TExtentList List{};

  void TearDown() override {
    ExtentsFree(List);
    // UserBreak is global, so a break left set by one test would otherwise still be set in the
    // next.
    UserBreak = false;
    TFatDiskTest::TearDown();
  }

  // The names of the valid entries the walk meets, with "*" in front of deleted ones; the walk's
  // end error in Error.
  std::vector<std::string> Walk(int32_t Parent, int32_t& Error, int32_t& OpenError) {
    std::vector<std::string> Names;
    TFatDirCursor Cursor;
    // Error keeps -1 when the folder does not open, so a caller can tell "never walked" from the 0
    // of a walk that ended normally.
    Error = -1;
    if (!FatDirOpen(*Fs, Parent, List, Cursor, OpenError)) return Names;
    // FatDirOpen already stands on an entry, so the body runs before the first FatDirNext. The
    // continue below jumps to the loop's condition and therefore still moves the cursor on.
    do {
      if (!Cursor.Valid) continue;
      char Text[FatNameTextSize];
      FatEntryName(Cursor.Entry, Cursor.LongName, Cursor.LongLength, Text);
      Names.push_back(std::string(IsDeletedEntry(Cursor.Entry) ? "*" : "") + Text);
    } while (FatDirNext(Cursor, Error));
    FatDirClose(Cursor);
    return Names;
  }

  std::vector<std::string> WalkRoot(int32_t& Error) {
    int32_t OpenError = -1;
    // A FAT32 root is found by its first cluster; on FAT12/16 cluster 0 selects the fixed root
    // area.
    EXPECT_TRUE(LoadFatFileExtents(*Fs, Fs->FatType == ftFat32 ? int32_t(Fs->RootCluster) : 0, 0, List));
    // A root has no dot entries to compare, hence Parent -1.
    auto Names = Walk(-1, Error, OpenError);
    EXPECT_EQ(OpenError, 0);
    return Names;
  }
};

TEST_F(FatDirCursor, RootWalkGathersLongNamesLiveAndDeleted) {
  TFatImage Image(ftFat16, 5000);
  auto Deleted = Named(u"Deleted long name.bin", "DELETE~1BIN", daArchive, 40, 700);
  // The mark goes over the first byte of the long-name parts too, which is their order byte, so
  // the name has to be gathered without part numbers.
  for (auto& e : Deleted) e[0] = 0xE5;
  Image.PutEntries(Image.RootData(), Join({{ShortEntry("FAT16VOL   ", daLabel, 0, 0)},
                                           Named(u"Long Folder Name", "LONGFO~1   ", daFolder, 3, 0),
                                           Deleted,
                                           {ShortEntry("README  TXT", daArchive, 30, 1000)},
                                           Named(u"Документ.txt", "________TXT", daArchive, 50, 5),
                                           {ShortEntry("EMPTY   DAT", daArchive, 0, 0)}}));
  Mount(Image);
  int32_t Error = -1;
  // README has no long-name parts of its own, so its plain name also shows that the name gathered
  // for the deleted entry before it was dropped. The Cyrillic name comes back in code page 866
  // bytes; had the short entry been used, it would read as underscores.
  EXPECT_EQ(WalkRoot(Error),
            (std::vector<std::string>{"FAT16VOL", "Long Folder Name", "*Deleted long name.bin", "README.TXT",
                                      "\x84\xAE\xAA\xE3\xAC\xA5\xAD\xE2.txt", "EMPTY.DAT"}));
  EXPECT_EQ(Error, 0);
}

TEST_F(FatDirCursor, EmptyAndLabelOnlyRootsAreFolders) {
  TFatImage Empty(ftFat32, 66000);
  Mount(Empty);
  int32_t Error = -1;
  // An empty root does not open but reports error 0, which WalkRoot checks; Error therefore stays
  // -1 here and is compared only after the second walk.
  EXPECT_TRUE(WalkRoot(Error).empty());

  TFatImage Labelled(ftFat32, 66000);
  Labelled.PutEntries(Labelled.RootData(), {ShortEntry("LABEL32    ", daLabel | daArchive, 0, 0)});
  Mount(Labelled);
  EXPECT_EQ(WalkRoot(Error), std::vector<std::string>{"LABEL32"});
  EXPECT_EQ(Error, 0);
}

TEST_F(FatDirCursor, SubfoldersMustStartWithTheirDotEntries) {
  TFatImage Image(ftFat16, 5000);
  // An end mark in the FAT makes each folder a chain of one cluster.
  Image.SetFat(5, fvEnd);
  Image.SetFat(6, fvEnd);
  Image.PutEntries(Image.ClusterData(5), Join({Dots(5, 0), Files(2, 100)}));
  Image.PutEntries(Image.ClusterData(6), Dots(6, 5));
  Mount(Image);
  // Cluster 5 names parent 0 and cluster 6 names parent 5. Asking for parent 7 or 0 instead must
  // fail on the dot-dot entry, while folder 6 with its right parent is merely empty: no names and
  // error 0.
  struct TCase {
    int32_t Cluster, Parent;
    size_t Names;
    int32_t OpenError;
  } Cases[] = {{5, 0, 2, 0}, {5, 7, 0, fseBadStructure}, {6, 5, 0, 0}, {6, 0, 0, fseBadStructure}};
  for (const TCase& c : Cases) {
    ASSERT_EQ(LoadFatClusterChain(*Fs, List, c.Cluster), 0);
    int32_t Error, OpenError = -1;
    EXPECT_EQ(Walk(c.Parent, Error, OpenError).size(), c.Names) << c.Cluster << " " << c.Parent;
    EXPECT_EQ(OpenError, c.OpenError) << c.Cluster << " " << c.Parent;
  }
  // A dot entry that names another cluster.
  ExtentsFree(List);
  ExtentsInsert(List, 0, 6, 1);
  // Dot-dot still names the expected parent 5, so the refusal can come only from the dot entry,
  // which says 9 in a folder at cluster 6.
  Image.PutEntries(Image.ClusterData(6), Dots(9, 5));
  Mount(Image);
  int32_t Error, OpenError = -1;
  Walk(5, Error, OpenError);
  EXPECT_EQ(OpenError, fseBadStructure);
}

TEST_F(FatDirCursor, AClusterOfLongNamePartsDoesNotEndTheFolder) {
  TFatImage Image(ftFat16, 5000);  // clusters of one sector: 16 entries
  Image.Chain(10, 3);
  std::u16string Long;
  // 16 x 13 = 208 units, within LongNameMax, fill exactly 16 entries of 13 units and so one whole
  // cluster of 512 bytes.
  for (int i = 0; i < 16 * 13; i++) Long += char16_t(u'a' + i % 26);
  const TEntries Parts = LongEntries(Long);  // 16 entries: the whole of cluster 11
  // Two dot entries and 14 files fill cluster 10, so the name parts begin right at the start of
  // the next cluster.
  TEntries First = Join({Dots(10, 0), Files(14, 100)});
  Image.PutEntries(Image.ClusterData(10), First);
  Image.PutEntries(Image.ClusterData(11), Parts);
  Image.PutEntries(Image.ClusterData(12),
                   {ShortEntry("LONGNA~1TXT", daArchive, 200, 10), ShortEntry("LAST    TXT", daArchive, 201, 1)});
  Mount(Image);
  ASSERT_EQ(LoadFatClusterChain(*Fs, List, 10), 0);
  int32_t Error, OpenError = -1;
  const auto Names = Walk(0, Error, OpenError);
  ASSERT_EQ(Names.size(), 16u);
  // The name gathered from cluster 11 must survive the step into cluster 12, where its short entry
  // stands first.
  EXPECT_EQ(Names[14], std::string(Long.begin(), Long.end()));
  EXPECT_EQ(Names[15], "LAST.TXT");
  EXPECT_EQ(Error, 0);
}

TEST_F(FatDirCursor, GuessedClustersEndTheWalkWhereTheyStopLookingLikeEntries) {
  TFatImage Image(ftFat16, 5000);
  Image.PutEntries(Image.ClusterData(20), Join({Dots(20, 0), Files(14, 100)}));
  // Byte 15h of the first entry is 21 x 13 + 7 = 280, kept as 18h. Its top nibble is not zero, and
  // the same holds for the other 15 entries, so each is invalid and CheckDirSector answers false.
  for (uint32_t i = 0; i < 512; i++) Image.ClusterData(21)[i] = uint8_t(i * 13 + 7);  // not entries
  Image.PutEntries(Image.ClusterData(30), Join({Dots(30, 0), Files(14, 100)}));
  Image.PutEntries(Image.ClusterData(31), Dots(31, 30));  // the next folder begins here
  Mount(Image);
  for (const int32_t First : {20, 30}) {
    // A deleted folder's chain is gone: its clusters are taken contiguously.
    ASSERT_TRUE(LoadFatFileExtents(*Fs, First, 4 * 512, List));
    // The size given covers four clusters, so the extents run on past the one cluster that belongs
    // to the folder.
    int32_t Error, OpenError = -1;
    // Just the 14 files of the first cluster are met. An end judged by content is a normal end, so
    // the error is 0.
    EXPECT_EQ(Walk(0, Error, OpenError).size(), 14u) << First;
    EXPECT_EQ(Error, 0) << First;
  }
}

TEST_F(FatDirCursor, TheFixedRootHasNoClusterTestAndEndsWithoutError) {
  TFatImage Image(ftFat16, 5000);
  // 512 entries of 32 bytes take 16 KiB, the whole root of this image.
  TEntries RootEntries = Files(512, 100);
  // 61h is refused in a name, so entries 16 to 31 are all invalid. In a folder made of clusters
  // such a sector would end the walk; in the fixed root the entries behind it must still be met.
  for (int i = 16; i < 32; i++) RootEntries[size_t(i)][1] = 'a';  // its second sector holds no valid entry
  Image.PutEntries(Image.RootData(), RootEntries);                // and the root is full: no end entry
  Mount(Image);
  int32_t Error = -1;
  EXPECT_EQ(WalkRoot(Error).size(), 512u - 16u);
  EXPECT_EQ(Error, 0);
  // Clusters of 32 KiB, larger than the root: its end is still no read error. (Only the part up
  // to the data area is on the disk.)
  TFatImage Large(ftFat12, 2000, 512, 64);
  // The 16 KiB root is half of one 32 KiB cluster, so a walk that took the root in whole clusters
  // would run beyond the shortened disk.
  Large.PutEntries(Large.RootData(), Files(512, 100));
  Mount(std::vector<uint8_t>(Large.Bytes.begin(), Large.Bytes.begin() + Large.DataStart() * 512));
  ExtentsFree(List);
  EXPECT_EQ(WalkRoot(Error).size(), 512u);
  EXPECT_EQ(Error, 0);
}

TEST_F(FatDirCursor, AnUnreadableSectorInsideTheFolderIsAnError) {
  TFatImage Image(ftFat16, 5000);
  Image.Chain(40, 2);
  Image.PutEntries(Image.ClusterData(40), Join({Dots(40, 0), Files(14, 100)}));
  Image.PutEntries(Image.ClusterData(41), Files(3, 200));
  Mount(Image);
  // Data clusters are numbered from 2 and hold one sector here, so cluster 41 lies 41 - 2 = 39
  // sectors into the data area.
  Device->Faults[Image.DataStart() + 39] = disktest::TFakeFault{};
  ASSERT_EQ(LoadFatClusterChain(*Fs, List, 40), 0);
  int32_t Error, OpenError = -1;
  // The entries read before the fault are kept; the error tells the caller that the list is
  // incomplete.
  EXPECT_EQ(Walk(0, Error, OpenError).size(), 14u);
  EXPECT_EQ(Error, fseIoError);
}

TEST_F(FatDirCursor, ABreakEndsTheWalkAtTheNextCluster) {
  TFatImage Image(ftFat16, 5000);
  Image.Chain(40, 2);
  Image.PutEntries(Image.ClusterData(40), Join({Dots(40, 0), Files(14, 100)}));
  Image.PutEntries(Image.ClusterData(41), Files(3, 200));
  Mount(Image);
  ASSERT_EQ(LoadFatClusterChain(*Fs, List, 40), 0);
  UserBreak = true;  // left from before: the walk starts afresh
  TFatDirCursor Cursor;
  int32_t Error = -1;
  ASSERT_TRUE(FatDirOpen(*Fs, 0, List, Cursor, Error));
  EXPECT_FALSE(UserBreak);
  // The entry reached by FatDirOpen counts as the first.
  int Seen = 1;
  while (FatDirNext(Cursor, Error)) {
    // The break comes in the middle of cluster 40, yet the rest of that cluster is still walked.
    if (++Seen == 5) UserBreak = true;
  }
  FatDirClose(Cursor);
  // Of the 16 entries in cluster 40 the two dot entries are not met by the walk, which leaves 14;
  // the three files of cluster 41 are cut off by the break.
  EXPECT_EQ(Seen, 14);
  EXPECT_EQ(Error, 0);
  EXPECT_TRUE(UserBreak);
}

TEST_F(FatDirCursor, EntriesFoundByTheirClusterAndLongNamesReadBack) {
  TFatImage Image(ftFat32, 66000);
  auto Deleted = Named(u"Old copy.dat", "OLDCOP~1DAT", daArchive, 0x0030, 100);  // high word cleared
  for (auto& e : Deleted) e[0] = 0xE5;
  // Each long name here fits in one part, so the entries lie at index 0 and 1 (deleted), 2 and 3
  // (Current.dat), 4 and 5 (Other.dat).
  const TEntries RootEntries = Join({Deleted, Named(u"Current.dat", "CURREN~1DAT", daArchive, 0x10030, 100),
                                     Named(u"Other.dat", "OTHER~1 DAT", daArchive, 0x0300, 100)});
  Image.PutEntries(Image.RootData(), RootEntries);
  Mount(Image);
  ASSERT_TRUE(LoadFatFileExtents(*Fs, 2, 0, List));
  uint8_t Entry[32];
  uint16_t Name[LongNameBufferUnits];
  int32_t Length = -1;
  auto NameText = [&] { return std::u16string(reinterpret_cast<const char16_t*>(Name), size_t(Length)); };
  // The deleted entry 1 comes first and shares the low word 0030h, but a live entry with the full
  // cluster number is preferred.
  EXPECT_EQ(FindFatEntryByCluster(*Fs, List, 0x10030, Entry, Name, Length), 3);  // live wins
  EXPECT_EQ(NameText(), u"Current.dat");
  // No live entry has cluster 20030h. Entry 3 shares the low word but is live, so it needs the
  // whole number to match; the deleted entry 1 does not.
  EXPECT_EQ(FindFatEntryByCluster(*Fs, List, 0x20030, Entry, Name, Length), 1);  // by the low word
  EXPECT_EQ(Entry[0], 0xE5);
  EXPECT_EQ(NameText(), u"Old copy.dat");
  EXPECT_EQ(FindFatEntryByCluster(*Fs, List, 0x0301, nullptr, nullptr, Length), -1);
  ReadLongNameBefore(*Fs, List, 5 * 32, Name, Length);
  EXPECT_EQ(NameText(), u"Other.dat");
  // Nothing lies in front of the first entry, so the length must be set to 0 rather than left from
  // the call before.
  ReadLongNameBefore(*Fs, List, 0, Name, Length);
  EXPECT_EQ(Length, 0);
}

}  // namespace
