#include "app/volumes/volume_commands.h"

#include <gtest/gtest.h>

#include "app/main_commands.h"
#include "editor/object_ref.h"
#include "fs/file_entry.h"
#include "ui/window.h"

namespace {

// A volume and a files window that report when they go; the window also notes whether its
// volume was still there then, since a files window reads its volume while it closes.
struct TGone {
  bool Volume = false;
  bool Window = false;
  bool VolumeGoneBeforeWindow = false;
};

class TProbeVolume : public TVolume {
 public:
  TGone* Gone = nullptr;
  ~TProbeVolume() override { Gone->Volume = true; }
};

class TProbeWindow : public TWindow {
 public:
  TGone* Gone = nullptr;
  ~TProbeWindow() override {
    Gone->Window = true;
    Gone->VolumeGoneBeforeWindow = Gone->Volume;
  }
};

TEST(VolumeCommands, RefusesNoVolume) {
  TObjectRef Pending;
  EXPECT_EQ(NewObject<TVolumeCommands>(static_cast<TVolume*>(nullptr), &Pending), nullptr);
}

// The base opens nothing: the main window and the editor test the pending reference's view
// kind to know whether to show it, so every base answer must leave it empty.
TEST(VolumeCommands, BaseAnswersOpenNothing) {
  TObjectRef Pending;
  TVolume* Volume = NewObject<TVolume>();
  ASSERT_NE(Volume, nullptr);
  TVolumeCommands* Commands = NewObject<TVolumeCommands>(Volume, &Pending);
  if (Commands == nullptr) delete Volume;
  ASSERT_NE(Commands, nullptr);
  EXPECT_EQ(Commands->LinkedVolume(), Volume);
  EXPECT_EQ(Commands->ObjectRef, &Pending);

  Commands->SelectBootSector();
  Commands->GotoCluster(5);
  for (uint32_t Command : {cmdRootFolder, cmdFatOrMft, cmdOpenMftNumber}) Commands->HandleCommand(Command, 7);
  TObjectRef Shown;
  Shown.ViewKind = vkHex;
  for (uint32_t Command : {cmdGotoDirEntry, cmdGotoFatEntry, cmdGotoFileData})
    Commands->HandleObjectCommand(Command, Shown);
  EXPECT_EQ(Pending.ViewKind, vkNone);
  EXPECT_EQ(Shown.ViewKind, vkHex);

  TObjectRef Owner;
  EXPECT_FALSE(Commands->OpenClusterOwner(Owner, 5));
  EXPECT_EQ(Owner.ViewKind, vkNone);
  TFileEntry Entry{};
  EXPECT_FALSE(Commands->GetObjectEntry(Shown, Entry));
  EXPECT_EQ(Commands->GetObjectNumber(Shown), -1);
  bool Several = true;
  EXPECT_EQ(Commands->OpenPanelIterator(Several, nullptr, Entry), nullptr);
  EXPECT_FALSE(Several);
  EXPECT_EQ(Commands->GetFilesWindow(TCellRect{{0, 1}, {80, 12}}), nullptr);
  EXPECT_EQ(Commands->FilesWindow, nullptr);
  delete Commands;
}

// An adapter over a probe volume, with a probe files window.
class VolumeCommandsOwnership : public ::testing::Test {
 protected:
  void SetUp() override {
    auto* Volume = NewObject<TProbeVolume>();
    ASSERT_NE(Volume, nullptr);
    Volume->Gone = &Gone;
    Commands = NewObject<TVolumeCommands>(static_cast<TVolume*>(Volume), nullptr);
    if (Commands == nullptr) delete Volume;
    ASSERT_NE(Commands, nullptr);
    auto* Window = NewObject<TProbeWindow>(TCellRect{{0, 0}, {10, 5}}, "Files", uint8_t(0), uint32_t(0));
    ASSERT_NE(Window, nullptr);
    Window->Gone = &Gone;
    Commands->FilesWindow = Window;
  }
  void TearDown() override { delete Commands; }

  TGone Gone;
  TVolumeCommands* Commands = nullptr;
};

// The adapter owns both; the files window goes first, while the volume it shows is there.
TEST_F(VolumeCommandsOwnership, DisposesItsFilesWindowThenItsVolume) {
  delete Commands;
  Commands = nullptr;
  EXPECT_TRUE(Gone.Window);
  EXPECT_TRUE(Gone.Volume);
  EXPECT_FALSE(Gone.VolumeGoneBeforeWindow);
}

// Closing the files window alone keeps the volume, and a second close is harmless.
TEST_F(VolumeCommandsOwnership, DisposeFilesWindowKeepsTheVolume) {
  Commands->DisposeFilesWindow();
  EXPECT_TRUE(Gone.Window);
  EXPECT_EQ(Commands->FilesWindow, nullptr);
  Commands->DisposeFilesWindow();
  EXPECT_FALSE(Gone.Volume);
  delete Commands;
  Commands = nullptr;
  EXPECT_TRUE(Gone.Volume);
}

}  // namespace
