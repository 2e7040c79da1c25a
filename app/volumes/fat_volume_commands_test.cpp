/*
 * Checks the FAT adapter against small made-up disk images: what each command leaves in the
 * pending reference, and where the items of a walk open. The fixture mounts an image, gives its
 * file system to a volume and the volume to the adapter, which writes into Pending. Tests that
 * look up the owner of a cluster build the extent map first. The expected numbers come from the
 * sample, where folder 40 holds file F with the chain 20, 21, 30.
 */
#include "app/volumes/fat_volume_commands.h"

#include <gtest/gtest.h>

#include "app/volumes/fat_volume_testing.h"
#include "editor/editor_commands.h"
#include "editor/object_open.h"
#include "editor/object_ref.h"
#include "fs/fat/fat_file_io.h"
#include "fs/fat/fat_disk_testing.h"

namespace {

using fattest::ShortEntry;
using fattest::TFatImage;

// A folder at 40 holding F, a file in two pieces (20-21, then 30), after its dot entries.
TFatImage Sample(TFatType Type) {
  // FAT32 begins at 65525 clusters and FAT16 covers 4085 to 65524, so each count suits its type.
  TFatImage Image(Type, Type == ftFat32 ? 66000 : 5000);
  Image.Chain(40, 1);
  Image.SetFat(20, 21);
  Image.SetFat(21, 30);
  Image.SetFat(30, fvEnd);
  Image.PutEntries(Image.RootData(), {ShortEntry("D          ", daFolder, 40, 0)});
  Image.PutEntries(Image.ClusterData(40),
                   {ShortEntry(".          ", daFolder, 40, 0), ShortEntry("..         ", daFolder, 0, 0),
                    ShortEntry("F       BIN", daArchive, 20, 1500)});
  return Image;
}

class FatVolumeCommands : public fattest::TFatDiskTest {
 protected:
  TObjectRef Pending;
  TFatVolumeCommands* Commands = nullptr;

  void Open(TFatType Type) { Open(Sample(Type)); }
  void Open(const TFatImage& Image) {
    Mount(Image);
    TFatVolume* Volume = NewObject<TFatVolume>(Fs);
    ASSERT_NE(Volume, nullptr);
    // The volume owns the file system now, so the fixture lets go of it to avoid a second free.
    Fs = nullptr;
    Commands = NewObject<TFatVolumeCommands>(Volume, &Pending);
    if (Commands == nullptr) delete Volume;
    ASSERT_NE(Commands, nullptr);
  }
  TFatFs& VolumeFs() { return *Commands->Fat().Fs; }

  void TearDown() override {
    // Pending can point into the volume's file system, so it is released before the adapter goes.
    FreeObjectRef(Pending);
    delete Commands;
    Commands = nullptr;
    fattest::TFatDiskTest::TearDown();
  }
};

TEST_F(FatVolumeCommands, BootSectorAndRootFolderPerType) {
  for (const TFatType Type : {ftFat16, ftFat32}) {
    delete Commands;
    Commands = nullptr;
    Open(Type);
    Commands->SelectBootSector();
    EXPECT_EQ(Pending.Kind, okSectors);
    EXPECT_EQ(Pending.ViewKind, Type == ftFat32 ? vkFat32Boot : vkFatBoot);
    Commands->HandleCommand(cmdRootFolder, 0);
    ASSERT_EQ(Pending.Kind, okFatFile);
    // The FAT32 root counts as the root, not as the folder at its cluster.
    EXPECT_EQ(Commands->GetObjectNumber(Pending), 0);
    FreeObjectRef(Pending);
  }
}

TEST_F(FatVolumeCommands, LiveFileGoesToItsOwnEntry) {
  Open(ftFat16);
  TObjectRef File;
  const auto Entry = ShortEntry("F       BIN", daArchive, 20, 1500);
  ASSERT_TRUE(OpenFatEntry(VolumeFs(), 40, 20, Entry.data(), nullptr, 0, false, File));
  EXPECT_EQ(fatvoltest::ObjectEntryName(*Commands, File), "F.BIN");
  EXPECT_EQ(Commands->GetObjectNumber(File), 20);
  Commands->HandleObjectCommand(cmdGotoDirEntry, File);
  ASSERT_EQ(Pending.Kind, okFatFile);
  EXPECT_EQ(Pending.Fat.FirstCluster, 40u);
  // The dot entries take indexes 0 and 1, so F is entry 2.
  EXPECT_EQ(Pending.EntryIndex, 2);
  FreeObjectRef(Pending);
  // Its data is what is shown already.
  Commands->HandleObjectCommand(cmdGotoFileData, File);
  EXPECT_EQ(Pending.ViewKind, vkNone);
  FreeObjectRef(File);
}

// From a raw cluster, the map names the owner: the file, the entry in its folder, its FAT entry.
TEST_F(FatVolumeCommands, ClusterLeadsToItsOwner) {
  Open(ftFat16);
  // Without the map the owner commands would stop at a message box asking to gather it.
  Commands->Volume->BuildExtentMap();
  Commands->GotoCluster(30);
  ASSERT_NE(Pending.ViewKind, vkNone);
  TObjectRef Cluster = Pending;
  // Pending is reset without a free because Cluster now holds its contents; the next command frees
  // Pending and would otherwise pull them from under Cluster.
  Pending = TObjectRef();
  Commands->HandleObjectCommand(cmdGotoFileData, Cluster);
  ASSERT_EQ(Pending.Kind, okFatFile);
  EXPECT_EQ(Commands->GetObjectNumber(Pending), 20);
  EXPECT_EQ(Pending.EntryIndex, -1);
  Commands->HandleObjectCommand(cmdGotoDirEntry, Cluster);
  ASSERT_EQ(Pending.Kind, okFatFile);
  EXPECT_EQ(Pending.Fat.FirstCluster, 40u);
  EXPECT_EQ(Pending.EntryIndex, 2);
  Commands->HandleObjectCommand(cmdGotoFatEntry, Cluster);
  EXPECT_EQ(Pending.ViewKind, vkFat16Table);
  FreeObjectRef(Cluster);
}

// A walk's items open where their data starts: a deleted file at the cluster guessed for it.
TEST_F(FatVolumeCommands, SelectedItemsOpenWhereTheirDataStarts) {
  TFatImage Image = Sample(ftFat16);
  auto Gone = ShortEntry("XGONE   BIN", daArchive, 50, 700);
  Gone[0] = 0xE5;
  // Slots 0 to 2 hold the dot entries and F, so the deleted entry goes to slot 3, byte offset 96.
  Image.PutEntries(Image.ClusterData(40) + 3 * 32, {Gone});
  Open(Image);
  TExtentList Folder;
  ExtentsInit(Folder);
  ASSERT_TRUE(LoadFatFileExtents(VolumeFs(), 40, 0, Folder));
  const std::vector<int32_t> Starts = fatvoltest::SelectedStarts(*Commands, 0, 40, Folder, ifLive | ifDeleted);
  // The live pass gives 20 before the deleted pass gives 50; the dot entries are skipped.
  EXPECT_EQ(Starts, (std::vector<int32_t>{20, 50}));
}

}  // namespace
