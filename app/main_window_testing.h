// Test support for the main window: a virtual PC with a text screen of a chosen size, the
// desktop and the main window on it, and doubles of what the window holds: a disk record, a
// volume that enables a few commands, and plain windows as panes.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <new>
#include <string>

#include "app/main_commands.h"
#include "app/main_window.h"
#include "app/volumes/volume_commands.h"
#include "disk/disk.h"
#include "partitions/partition_info.h"
#include "platform/screen/screen.h"
#include "platform/text/messages.h"
#include "ui/desktop.h"
#include "ui/menu.h"
#include "ui/view_testing.h"

namespace main_window_testing {

// A file system that counts the extent maps it was asked to build.
class TCountingFs : public TVolume {
 public:
  int32_t MapsBuilt = 0;
  void BuildExtentMap() override { ++MapsBuilt; }
};

// Enables what a small FAT volume would: the root folder, goto cluster, gathering allocation;
// notes the last volume command it was given.
class TFakeVolume : public TVolumeCommands {
 public:
  uint32_t LastCommand = 0;
  uint32_t LastNumber = 0;
  void EnableCommands(TMenu* Menu, bool Enable) override {
    for (uint32_t Command : {cmdRootFolder, cmdGotoCluster, cmdGatherAllocation})
      EnableMenuCommandRange(Menu, Command, Command, Enable);
  }
  void HandleCommand(uint32_t Command, uint32_t Number) override {
    LastCommand = Command;
    LastNumber = Number;
  }
};

// What a test opens: a disk in a partition-table state (NoDisk: none), a volume, the files
// pane and the editor pane (made current when asked for).
constexpr int32_t NoDisk = -2;
struct TOpened {
  int32_t DiskState = NoDisk;
  bool Volume = false;
  bool FilesWindow = false;
  bool Editor = false;
};

inline TWindow* MakePane(const char* Title) {
  return NewObject<TWindow>(TCellRect{{0, 0}, {10, 5}}, Title, uint8_t(0));
}

class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override { Start(80, 25); }
  void TearDown() override { Stop(); }

  void Start(uint16_t Columns, uint16_t Rows) {
    view_testing::BuildQuietMachine(Columns, Rows);
    Messages = MessagesEnglish;
    StartVideo();
    InitDesktop();
    IdleHook = view_testing::FailWhenIdle;
    TCellRect Area;
    Desktop.GetClientRect(Area);
    Main = NewObject<TMainWindow>(Area);
    ASSERT_NE(Main, nullptr);
    ASSERT_NE(Desktop.Insert(Main), nullptr);
    MainViewRef = Main;
  }
  void Stop() {
    if (Main != nullptr) {
      // The doubles are the test's own.
      if (Main->FilesWindow != nullptr && Main->VolumeCommands == nullptr) {
        Main->SetFilesPane(nullptr);
        delete Files;
      }
      Main->Disk = nullptr;
      Main->Partitions = nullptr;
      delete Main;
      Main = nullptr;
      Files = nullptr;
      Fake = nullptr;
    }
    delete FakeDisk;
    FakeDisk = nullptr;
    delete FakePartitions;
    FakePartitions = nullptr;
    MainViewRef = nullptr;
    IdleHook = nullptr;
    DoneDesktop();
    StopVideo();
    Messages = MessagesRussian;
  }

  void OpenFakeDisk(int32_t PartitionState) {
    FakeDisk = new (std::nothrow) TDisk{};
    ASSERT_NE(FakeDisk, nullptr);
    FakePartitions = new (std::nothrow) TPartitionInfo{};
    ASSERT_NE(FakePartitions, nullptr);
    FakePartitions->Disk = FakeDisk;
    FakePartitions->PartitionState = PartitionState;
    Main->Disk = FakeDisk;
    Main->Partitions = FakePartitions;
  }
  void OpenFakeVolume() {
    TVolume* Volume = NewObject<TCountingFs>();
    ASSERT_NE(Volume, nullptr);
    Fake = NewObject<TFakeVolume>(Volume, &Main->PendingRef);
    if (Fake == nullptr) delete Volume;
    ASSERT_NE(Fake, nullptr);
    Main->VolumeCommands = Fake;
  }
  // The files pane; owned by the volume's adapter when there is one.
  void AddFilesPane() {
    Files = MakePane("Files");
    ASSERT_NE(Files, nullptr);
    if (Main->VolumeCommands != nullptr) Main->VolumeCommands->FilesWindow = Files;
    Main->SetFilesPane(Files);
  }
  void AddEditorPane() {
    TWindow* Editor = MakePane("Editor");
    ASSERT_NE(Editor, nullptr);
    Main->SetEditorPane(Editor);
  }

  void Open(const TOpened& Opened) {
    if (Opened.DiskState != NoDisk) OpenFakeDisk(Opened.DiskState);
    if (Opened.Volume) OpenFakeVolume();
    if (Opened.FilesWindow) AddFilesPane();
    if (Opened.Editor) AddEditorPane();
    if (Opened.Editor) Main->EditorWindow->Select();
    // As every opening ends.
    Main->UpdateCommands();
  }

  bool Enabled(uint32_t Command) const {
    const TMenuItem* Item = FindMenuItem(Main->Menu, Command, true);
    return Item != nullptr && (Item->Flags & miDisabled) == 0;
  }
  bool Checked(uint32_t Command) const {
    const TMenuItem* Item = FindMenuItem(Main->Menu, Command, true);
    return Item != nullptr && (Item->Flags & miChecked) != 0;
  }
  std::string RowText(int32_t Row) const {
    std::string Text;
    for (int32_t Col = 0; Col < ScreenWidth; ++Col) Text += char(uint8_t(ScreenBuffer[Row * ScreenWidth + Col]));
    return Text;
  }

  TMainWindow* Main = nullptr;
  TDisk* FakeDisk = nullptr;
  TPartitionInfo* FakePartitions = nullptr;
  TFakeVolume* Fake = nullptr;  // the main window's
  TWindow* Files = nullptr;
};

}  // namespace main_window_testing
