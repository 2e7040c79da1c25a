// Start clusters of deleted entries: as stored, confirmed folders, and the FAT32 guess among
// the clusters that share the low word.
#include "fs/fat/fat_deleted.h"

#include "fs/fat/fat_disk_testing.h"

namespace {

using fattest::ShortEntry;
using fattest::TFatImage;

std::array<uint8_t, 32> DeletedEntry(const char* Name, uint8_t Attributes, uint32_t Cluster, uint32_t Size) {
  auto e = ShortEntry(Name, Attributes, Cluster, Size);
  e[0] = 0xE5;
  return e;
}

class FatDeleted : public fattest::TFatDiskTest {};

struct TGuessCase {
  const char* What;
  std::array<uint8_t, 32> Entry;
  int32_t Parent;
  int32_t Start;
};

TEST_F(FatDeleted, StoredClustersAndConfirmedFolders) {
  TFatImage Image(ftFat16, 5000);
  Image.PutEntries(Image.ClusterData(7),
                   {ShortEntry(".          ", daFolder, 7, 0), ShortEntry("..         ", daFolder, 3, 0)});
  Mount(Image);
  const TGuessCase Cases[] = {
      {"deleted file", DeletedEntry("XFILE   TXT", daArchive, 40, 100), -1, 40},
      {"deleted empty file", DeletedEntry("XEMPTY  TXT", daArchive, 0, 0), -1, 0},
      {"deleted folder", DeletedEntry("XOLD       ", daFolder, 7, 0), 3, 7},
      {"deleted folder, any parent", DeletedEntry("XOLD       ", daFolder, 7, 0), -1, 7},
      {"deleted folder of another parent", DeletedEntry("XOLD       ", daFolder, 7, 0), 4, -1},
      {"deleted folder without dot entries", DeletedEntry("XOLD       ", daFolder, 8, 0), -1, -1},
      {"live file", ShortEntry("FILE    TXT", daArchive, 41, 10), -1, 41},
      {"live file without a cluster", ShortEntry("FILE    TXT", daArchive, 0, 10), -1, -1},
      {"live empty file", ShortEntry("FILE    TXT", daArchive, 0, 0), -1, 0},
      {"dot-dot entry of the root", ShortEntry("..         ", daFolder, 0, 0), -1, 0},
      {"folder without a cluster", ShortEntry("FOLDER     ", daFolder, 0, 0), -1, -1},
      {"cluster 1", ShortEntry("FILE    TXT", daArchive, 1, 10), -1, -1},
      {"past the highest cluster", ShortEntry("FILE    TXT", daArchive, 5002, 10), -1, -1},
      {"top bits of the high word", ShortEntry("FILE    TXT", daArchive, 0xF0000005, 10), -1, -1},
  };
  for (const TGuessCase& c : Cases)
    EXPECT_EQ(GuessDeletedStartCluster(*Fs, c.Entry.data(), c.Parent), c.Start) << c.What;
}

TEST_F(FatDeleted, Fat32StartsThatLostTheirHighWord) {
  TFatImage Image(ftFat32, 0x20200);
  const uint32_t Low = 0x0100;
  // The file of 1000 bytes: two clusters, its data ending 488 bytes into the second.
  auto PutFile = [&Image](uint32_t At, uint8_t Fill) {
    std::memset(Image.ClusterData(At), Fill, 512);
    std::memset(Image.ClusterData(At + 1), Fill, 488);
  };
  Image.SetFat(Low, fvEnd);
  Image.SetFat(Low + 0x10000, fvEnd);
  PutFile(Low + 0x20000, 0x5A);
  // A folder once at Low + 0x10000 + 0x10000, its dot entries still there.
  const uint32_t FolderLow = 0x0200;
  Image.SetFat(FolderLow, fvEnd);
  Image.PutEntries(Image.ClusterData(FolderLow + 0x10000), {ShortEntry(".          ", daFolder, FolderLow + 0x10000, 0),
                                                            ShortEntry("..         ", daFolder, 0, 0)});
  Mount(Image);
  const auto File = DeletedEntry("XFILE   BIN", daArchive, Low, 1000);
  EXPECT_EQ(GuessDeletedStartCluster(*Fs, File.data(), -1), int32_t(Low + 0x20000));
  EXPECT_EQ(FindFreeHighWordCluster(*Fs, Low, 1000), int32_t(Low + 0x20000));
  EXPECT_EQ(GuessDeletedStartCluster(*Fs, DeletedEntry("XOLD       ", daFolder, FolderLow, 0).data(), 0),
            int32_t(FolderLow + 0x10000));
  EXPECT_EQ(GuessDeletedStartCluster(*Fs, DeletedEntry("XOLD       ", daFolder, FolderLow, 0).data(), 9), -1);
  // Whole sectors leave no end to look at: the first free candidate.
  EXPECT_EQ(GuessDeletedStartCluster(*Fs, DeletedEntry("XWHOLE  BIN", daArchive, Low, 1024).data(), -1),
            int32_t(Low + 0x20000));
  // A high word that is still there is taken as it stands.
  EXPECT_EQ(GuessDeletedStartCluster(*Fs, DeletedEntry("XFILE   BIN", daArchive, Low + 0x10000, 1000).data(), -1),
            int32_t(Low + 0x10000));

  // A free candidate whose last sector has data past the file's end is passed over; one whose
  // data ends with the file wins even past an all-zero one.
  Image.SetFat(Low + 0x10000, 0);
  std::memset(Image.ClusterData(Low + 0x10000), 0x11, 1024);
  Image.SetFat(Low, 0);  // all zeros: remembered, not taken
  Mount(Image);
  EXPECT_EQ(GuessDeletedStartCluster(*Fs, File.data(), -1), int32_t(Low + 0x20000));
  PutFile(Low + 0x20000, 0);
  Mount(Image);
  EXPECT_EQ(GuessDeletedStartCluster(*Fs, File.data(), -1), int32_t(Low));
}

}  // namespace
