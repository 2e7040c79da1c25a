// The enable matrix of the main menu for what is open, and the commands that a disabled item
// must not run.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "app/main_commands.h"
#include "app/main_window_testing.h"
#include "platform/memblock.h"

namespace {

using main_window_testing::MainWindowTest;

// Every command of the main menu.
const uint32_t MenuCommands[] = {
    cmdOpenDrive,
    cmdOpenImage,
    cmdPartitions,
    cmdScanNtfs,
    cmdScanFat,
    cmdExit,
    cmdFilesWindow,
    cmdEditorWindow,
    cmdToggleSplit,
    cmdRecover,
    cmdCopySectors,
    cmdWriteToSectors,
    cmdGatherAllocation,
    cmdSearchFatFolders,
    cmdUpdateNtfsTree,
    cmdNtfsCopyIn,
    cmdNtfsCreateFolder,
    cmdNtfsRemove,
    cmdNtfsRepairIndex,
    cmdPartitionTable,
    cmdBootSector,
    cmdBootSectorCopy,
    cmdRootFolder,
    cmdFatOrMft,
    cmdFatCopyOrMftMirror,
    cmdGotoMftRecord,
    cmdGotoCluster,
    cmdGotoVolumeSector,
    cmdPhysicalSectors,
    cmdClustersMap,
    cmdHelp,
    cmdAbout,
};

// What is usable whatever is open.
const std::set<uint32_t> Always = {cmdOpenDrive, cmdOpenImage, cmdExit, cmdToggleSplit, cmdHelp, cmdAbout};
// Items whose viewer is not in this build stay disabled (none today).
const std::set<uint32_t> NoViewerYet = {};

struct TMatrixCase {
  const char* Name;
  main_window_testing::TOpened Opened;
  std::set<uint32_t> EnabledBeyondAlways;
  bool FilesChecked;
  bool EditorChecked;
};

TEST_F(MainWindowTest, EnabledAndCheckedItemsFollowWhatIsOpen) {
  using main_window_testing::NoDisk;
  const std::set<uint32_t> Disk = {cmdEditorWindow, cmdPhysicalSectors, cmdPartitions,    cmdScanFat,
                                   cmdScanNtfs,     cmdCopySectors,     cmdWriteToSectors};
  auto With = [](std::set<uint32_t> Set, std::initializer_list<uint32_t> More) {
    Set.insert(More);
    return Set;
  };
  const std::set<uint32_t> Volume = With(
      Disk, {cmdFilesWindow, cmdBootSector, cmdRootFolder, cmdGotoCluster, cmdGatherAllocation, cmdPartitionTable});
  const TMatrixCase Cases[] = {
      {"no disk", {NoDisk}, {}, false, false},
      {"hard disk", {psPresent}, With(Disk, {cmdPartitionTable}), false, false},
      {"floppy", {psNone}, With(Disk, {cmdBootSector}), false, false},
      {"image not yet decided", {psUnknown}, With(Disk, {cmdPartitionTable, cmdBootSector}), false, false},
      {"disk and volume", {psPresent, true}, Volume, false, false},
      {"files window current", {psPresent, true, true}, Volume, true, false},
      {"editor current", {psPresent, false, false, true}, With(Disk, {cmdPartitionTable}), false, true},
      {"editor current beside the files window", {psPresent, true, true, true}, Volume, true, true},
  };
  for (const TMatrixCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    Stop();
    Start(80, 25);
    Open(Case.Opened);
    Main->UpdateCommands();
    for (uint32_t Command : MenuCommands) {
      const bool Want = (Always.count(Command) != 0 || Case.EnabledBeyondAlways.count(Command) != 0) &&
                        NoViewerYet.count(Command) == 0;
      EXPECT_EQ(Enabled(Command), Want) << std::hex << "command " << Command;
    }
    EXPECT_EQ(Checked(cmdFilesWindow), Case.FilesChecked);
    EXPECT_EQ(Checked(cmdEditorWindow), Case.EditorChecked);
  }
}

// Hot keys reach dimmed items as well; the window must not run them. Alt+D would run the Select
// drive dialog if its disabled item were obeyed.
TEST_F(MainWindowTest, DisabledCommandsDoNothing) {
  EnableMenuCommandRange(Main->Menu, cmdOpenDrive, cmdOpenDrive, false);
  ASSERT_FALSE(Enabled(cmdOpenDrive));
  for (uint32_t Command : {cmdOpenDrive, cmdEditorWindow, cmdPartitionTable, cmdRecover}) {
    TEventRecord Event = view_testing::CommandEvent(Command);
    Event.Target = Main;
    Main->HandleEvent(Event);
    EXPECT_EQ(Event.Kind, 0u) << std::hex << Command << " is used up";
  }
  EXPECT_EQ(Main->EditorWindow, nullptr);
  EXPECT_EQ(Main->Disk, nullptr);
}

TEST_F(MainWindowTest, ExitEndsTheLoopWithTheMainWindowAsTarget) {
  TEventRecord Event = view_testing::CommandEvent(cmdExit);
  Event.Target = Main;
  Main->HandleEvent(Event);
  TEventRecord Ending{};
  TakeQueuedEvent(Ending, ekEndModal);
  EXPECT_EQ(Ending.Kind, ekEndModal);
  EXPECT_EQ(Ending.Target, Main);
  EXPECT_EQ(Ending.Message.Command, cmdExit);
}

// A pane that refuses to be left (unsaved changes, and the user chose Cancel) keeps the program.
TEST_F(MainWindowTest, ExitIsRefusedByAPaneThatWillNotClose) {
  OpenFakeDisk(psPresent);
  class TRefusingPane : public TWindow {
   public:
    bool Valid(uint32_t Command) override { return Command != cmdExit && TWindow::Valid(Command); }
  };
  TRefusingPane* Pane = NewObject<TRefusingPane>(TCellRect{{0, 0}, {10, 5}}, "Editor", uint8_t(0));
  ASSERT_NE(Pane, nullptr);
  Main->SetEditorPane(Pane);
  TEventRecord Event = view_testing::CommandEvent(cmdExit);
  Event.Target = Main;
  Main->HandleEvent(Event);
  TEventRecord Ending{};
  TakeQueuedEvent(Ending, ekEndModal);
  EXPECT_EQ(Ending.Kind, 0u);
}

}  // namespace

namespace {

TEST(PendingAttrViewTest, KindFollowsTheAttribute) {
  uint16_t I30[] = {'$', 'I', '3', '0'};
  uint16_t Sdh[] = {'$', 'S', 'D', 'H'};
  uint16_t I3[] = {'$', 'I', '3'};
  struct TCase {
    const char* Name;
    bool Whole;  // no attribute: the whole record
    uint32_t Type;
    uint16_t* AttrName;
    uint8_t NameLength;
    uint8_t Kind;
  };
  const TCase Cases[] = {
      {"whole record", true, 0, nullptr, 0, vkMftRecord},
      {"$I30 index root", false, atIndexRoot, I30, 4, vkNtfsIndex},
      {"$I30 index allocation", false, atIndexAllocation, I30, 4, vkNtfsIndex},
      {"another index", false, atIndexRoot, Sdh, 4, vkHex},
      {"a name that is a prefix of $I30", false, atIndexRoot, I3, 3, vkHex},
      {"attribute list", false, atAttributeList, nullptr, 0, vkAttrList},
      {"named attribute list", false, atAttributeList, Sdh, 4, vkHex},
      {"data", false, 0x80, nullptr, 0, vkHex},
  };
  LastHexTextKind = vkHex;
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    TAttrDesc Attr{};
    Attr.Type = Case.Type;
    Attr.Name = Case.AttrName;
    Attr.NameLength = Case.NameLength;
    TObjectRef Ref;
    Ref.Kind = okNtfsAttr;
    Ref.EntryIndex = -1;
    Ref.Ntfs.Attr = Case.Whole ? nullptr : &Attr;
    EXPECT_EQ(ChoosePendingAttrView(Ref), Case.Kind);
    EXPECT_EQ(Ref.EntryIndex, Case.Kind == vkNtfsIndex ? 0 : -1);
  }
  TObjectRef Sectors;
  EXPECT_EQ(ChoosePendingAttrView(Sectors), vkHex) << "a sector range has no attribute";
}

}  // namespace

namespace {

using main_window_testing::MainWindowTest;

void Send(TMainWindow* Main, uint32_t Command) {
  TEventRecord Event = view_testing::CommandEvent(Command);
  Event.Target = Main;
  Main->HandleEvent(Event);
  EXPECT_EQ(Event.Kind, 0u) << std::hex << Command << " is used up";
}

// Ctrl+F2 selects an editor that is not current, and closes the current one, the main menu
// coming back and the files window taking the whole area.
TEST_F(MainWindowTest, EditorCommandSelectsOrClosesTheEditor) {
  Open({psPresent, true, true, true});
  Main->FilesWindow->Select();
  Send(Main, cmdEditorWindow);
  EXPECT_TRUE(Main->IsCurrentPane(Main->EditorWindow));
  Send(Main, cmdEditorWindow);
  EXPECT_EQ(Main->EditorWindow, nullptr);
  EXPECT_EQ(Main->Menu, Main->MainMenu);
  EXPECT_TRUE(Main->FilesWindow->GetBounds().Equals(Main->PaneArea()));
  EXPECT_FALSE(Checked(cmdEditorWindow));
}

// Ctrl+F1 on the current files window closes it: the volume disposes of it and the editor takes
// the whole area.
TEST_F(MainWindowTest, FilesCommandClosesTheCurrentFilesWindow) {
  Open({psPresent, true, true, true});
  Main->FilesWindow->Select();
  Send(Main, cmdFilesWindow);
  EXPECT_EQ(Main->FilesWindow, nullptr);
  EXPECT_EQ(Main->VolumeCommands->FilesWindow, nullptr);
  EXPECT_TRUE(Main->EditorWindow->GetBounds().Equals(Main->PaneArea()));
  EXPECT_TRUE(Main->IsCurrentPane(Main->EditorWindow));
  EXPECT_FALSE(Checked(cmdFilesWindow));
}

// The volume's menu commands go to its adapter with their number; gathering the allocation is
// the file system's own work.
TEST_F(MainWindowTest, VolumeCommandsGoToTheAdapterAndGatheringToTheFileSystem) {
  Open({psPresent, true});
  TEventRecord Event = view_testing::CommandEvent(cmdRootFolder);
  Event.Target = Main;
  Event.Message.Info = 7;
  Main->HandleEvent(Event);
  EXPECT_EQ(Fake->LastCommand, cmdRootFolder);
  EXPECT_EQ(Fake->LastNumber, 7u);
  EXPECT_EQ(Main->EditorWindow, nullptr) << "nothing was opened, nothing is shown";
  Send(Main, cmdGatherAllocation);
  EXPECT_EQ(static_cast<main_window_testing::TCountingFs*>(Fake->Volume)->MapsBuilt, 1);
}

TEST_F(MainWindowTest, DivideTurnsTwoPanesAndLeavesOneAlone) {
  Open({psPresent, false, false, true});
  const TCellRect Alone = Main->EditorWindow->GetBounds();
  Send(Main, cmdToggleSplit);
  EXPECT_TRUE(Main->EditorWindow->GetBounds().Equals(Alone));
  Stop();
  Start(80, 25);
  Open({psPresent, true, true, true});
  Send(Main, cmdToggleSplit);
  EXPECT_TRUE(Main->SideBySide());
  Send(Main, cmdToggleSplit);
  EXPECT_FALSE(Main->SideBySide());
}

}  // namespace

namespace {

// Memory that runs out anywhere while the window is built gives no window and nothing half
// made (the sanitizer build sees leaks and double frees).
TEST_F(MainWindowTest, WindowThatCannotBeBuiltIsNil) {
  TCellRect Area;
  Desktop.GetClientRect(Area);
  int32_t Failed = 0;
  for (int32_t Request = 1; Request < 1000; ++Request) {
    SCOPED_TRACE("request " + std::to_string(Request) + " fails");
    TCountingBlockHeap Heap;
    bool Built = false;
    {
      TBlockHeapScope Scope(Heap);
      Heap.FailRequest(Request);
      TMainWindow* Window = NewObject<TMainWindow>(Area);
      Built = Window != nullptr;
      delete Window;
    }
    EXPECT_EQ(Heap.BlocksHeld, 0);
    if (Built) {
      EXPECT_LT(Heap.Requests, Request) << "built although a request failed";
      break;
    }
    ++Failed;
  }
  EXPECT_GT(Failed, 10) << "the menu and the child lists come from the block heap";
}

}  // namespace
