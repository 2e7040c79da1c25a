// The editor window: its menu tree with the key codes, the F7 template choice, view-kind
// switches, the physical-sector pane and the status line.
#include <gtest/gtest.h>

#include <string>

#include "editor/editor_window.h"
#include "editor/menu_testing.h"
#include "editor/sector_view_testing.h"
#include "editor/viewer_factory.h"
#include "editor/volume_link.h"
#include "fs/volume.h"
#include "platform/text/messages.h"
#include "ui/menu.h"
#include "ui/splitter.h"

namespace {

// Every item with a key code, and some without, as the editor's tree must hold them.
struct TKeyedItem {
  TKeyCode Key;  // 0: none
  const char* Shortcut;
  uint32_t Command;
};
const TKeyedItem KeyedItems[] = {
    {0x2008, "Alt+D", cmdOpenDrive},
    {0x1804, "Ctrl+O", cmdOpenImage},
    {0x1904, "Ctrl+P", cmdPartitions},
    {0x2D08, "Alt+X", cmdExit},
    {0x3B04, "Ctrl+F1", cmdFilesWindow},
    {0x3C04, "Ctrl+F2", cmdEditorWindow},
    {0x1604, "Ctrl+U", cmdRecover},
    {0x1108, "Alt+W", cmdWriteObject},
    {0x1F04, "Ctrl+S", cmdSearchString},
    {0x2204, "Ctrl+G", cmdSearchAgain},
    {0x1E08, "Alt+A", cmdPartitionTable},
    {0x3008, "Alt+B", cmdBootSector},
    {0x1308, "Alt+R", cmdRootFolder},
    {0x0208, "Alt+1", cmdFatOrMft},
    {0x0308, "Alt+&2", cmdFatCopyOrMftMirror},
    {0x2108, "Alt+F", cmdGotoMftRecord},
    {0x2E08, "Alt+C", cmdGotoCluster},
    {0x1F08, "Alt+S", cmdGotoVolumeSector},
    {0x1908, "Alt+P", cmdPhysicalSectors},
    {0x3208, "Alt+M", cmdClustersMap},
    {0x2104, "Ctrl+F", cmdGotoFileData},
    {0x2004, "Ctrl+D", cmdGotoDirEntry},
    {0x1404, "Ctrl+T", cmdGotoFatEntry},
    {0x3204, "Ctrl+M", cmdGotoMapCluster},
    {0x3C00, "F2", cmdViewHex},
    {0x3D00, "F3", cmdViewText},
    {0x3E00, "F4", cmdViewFatDir},
    {0x3F00, "F5", cmdViewFatTable},
    {0x4000, "F6", cmdViewPartTable},
    {0x4100, "F7", cmdViewBoot},
    {0x3E08, "Alt+F4", cmdViewNtfsIndex},
    {0x3F08, "Alt+F5", cmdViewMftRecord},
    {0x1704, "Ctrl+I", cmdRawSectors},
    {0x4200, "F8", cmdChooseEncoding},
    {0x2E04, "Ctrl+C", cmdCopyBlock},
    {0x2F04, "Ctrl+V", cmdPasteBlock},
    {0x3004, "Ctrl+B", cmdSelectBlock},
    {0x1104, "Ctrl+W", cmdWriteChanges},
    {0x1304, "Ctrl+R", cmdRereadRecord},
    {0x1204, "Ctrl+E", cmdEditMode},
    {0, nullptr, cmdScanNtfs},
    {0, nullptr, cmdToggleSplit},
    {0, nullptr, cmdFindFatDir},
    {0, nullptr, cmdNtfsRepairIndex},
    {0, nullptr, cmdGotoOffset},
    {0, nullptr, cmdTogglePane},
    {0, nullptr, cmdToggleStatusLine},
    {0, nullptr, cmdFillZeroBlock},
    {0, nullptr, cmdAbout},
};

class EditorMenuTest : public TBuiltMenuTest<BuildEditorMenu> {};

TEST_F(EditorMenuTest, TheBarHoldsSevenMenusInOrder) {
  std::vector<std::string> Names, Want;
  for (const TMenuItem* Item = Menu->Items; Item != nullptr; Item = Item->Next) Names.push_back(Item->Name);
  for (int Message : {37, 47, 91, 73, 53, 52, 116}) Want.push_back(Msg(Message));
  EXPECT_EQ(Names, Want);
}

TEST_F(EditorMenuTest, EveryKeyCodeGivesItsCommandAndShowsItsShortcut) {
  for (const TKeyedItem& Want : KeyedItems) {
    SCOPED_TRACE(std::to_string(Want.Command));
    const TMenuItem* Item = FindMenuItem(Menu, Want.Command, true);
    ASSERT_NE(Item, nullptr);
    EXPECT_EQ(Item->HotKey, Want.Key);
    EXPECT_EQ(std::string(Item->Shortcut != nullptr ? Item->Shortcut : ""),
              std::string(Want.Shortcut != nullptr ? Want.Shortcut : ""));
    if (Want.Key != 0) {
      EXPECT_EQ(FindMenuCommandByKey(Menu, Want.Key), Want.Command);
    }
  }
  // Ctrl+E's key code is the number of the View context command: the key finds the edit mode.
  EXPECT_EQ(FindMenuCommandByKey(Menu, 0x1204), cmdEditMode);
  EXPECT_EQ(FindMenuCommandByKey(Menu, 0x4300), 0u);  // F9: nothing
}

TEST_F(EditorMenuTest, TheSpecialSectorSearchesAreASubmenuOfTools) {
  const TMenuItem* Tools = Menu->Items->Next->Next;
  ASSERT_TRUE(IsSubmenuItem(Tools));
  const TMenuItem* Special = nullptr;
  for (const TMenuItem* Item = Tools->Submenu->Items; Item != nullptr; Item = Item->Next) {
    if (IsSubmenuItem(Item) && std::string(Item->Name) == Msg(98)) Special = Item;
  }
  ASSERT_NE(Special, nullptr);
  std::vector<uint32_t> Commands;
  for (const TMenuItem* Item = Special->Submenu->Items; Item != nullptr; Item = Item->Next) {
    Commands.push_back(Item->Command);
  }
  EXPECT_EQ(Commands,
            (std::vector<uint32_t>{cmdFindBootSignature, cmdFindBootSector, cmdFindPartTable, cmdFindMftRecord,
                                   cmdFindIndexRecord, cmdFindFat16Table, cmdFindFat32Table, cmdFindFatDir}));
}

// F7's template: the boot sector's kind, moved to the copy's template where the copy lies.
TEST(BootViewKindTest, TheCopiesLieAtSectorSixAndAtTheEndOfATrack) {
  struct TCase {
    int32_t BootKind;
    uint32_t Sector;
    uint32_t SectorsPerTrack;
    uint8_t Want;
  };
  const TCase Cases[] = {
      {0, 0, 63, vkFatBoot},       {0, 6, 63, vkFatBoot},        {1, 63, 63, vkFat32Boot},
      {1, 6, 63, vkFat32BootCopy}, {1, 69, 63, vkFat32BootCopy}, {2, 62, 63, vkNtfsBootCopy},
      {2, 63, 63, vkNtfsBoot},     {2, 0, 0, vkNtfsBoot},        {2, 0xFFFFFFFF, 1, vkNtfsBootCopy},
      {1, 6, 0, vkFat32Boot},
  };
  for (const TCase& Case : Cases) {
    EXPECT_EQ(BootViewKindAt(Case.BootKind, Case.Sector, Case.SectorsPerTrack), Case.Want)
        << Case.BootKind << " at " << Case.Sector << " of " << Case.SectorsPerTrack;
  }
}

class EditorWindowTest : public sectortest::TSectorViewTest<64> {
 protected:
  void SetUp() override {
    TSectorViewTest::SetUp();
    Messages = MessagesEnglish;
    EditorPaneHeight = 0;
    EditorStatusLineOn = false;
  }
  void TearDown() override {
    DisposeView(Window);
    Window = nullptr;
    FreeObjectRef(Pending);
    EditorPaneHeight = 0;
    EditorStatusLineOn = false;
    Messages = MessagesRussian;
    TSectorViewTest::TearDown();
  }
  // An editor window over the screen below row 0 with a hex view of the whole disk at Sector.
  TEditorWindow* Open(uint32_t Sector = 0, TVolumeLink* Link = nullptr) {
    TObjectRef Source;
    InitDiskRangeRef(Source, Disk);
    Source.ViewKind = vkHex;
    const TCellRect Area = view_testing::Rect(0, 1, 80, 24);
    TObjectEditor* Viewer = NewObjectViewer(Area, Source, nullptr);
    EXPECT_NE(Viewer, nullptr);
    Window = NewObject<TEditorWindow>(Area, Viewer, &Pending, Link);
    EXPECT_NE(Window, nullptr);
    // As in the main window's pane: aligned, so that Ctrl+arrows do not move the window.
    Window->Align = laFill;
    Desktop.Insert(Window);
    Window->SetViewerPosition(Sector, 0);
    EventQueueCount = 0;
    return Window;
  }
  void Send(uint32_t Command) {
    TEventRecord Event = view_testing::CommandEvent(Command);
    Window->HandleEvent(Event);
  }
  bool Enabled(uint32_t Command) const {
    const TMenuItem* Item = FindMenuItem(Window->GetMenu(), Command, true);
    return Item != nullptr && (Item->Flags & miDisabled) == 0;
  }
  bool Checked(uint32_t Command) const {
    const TMenuItem* Item = FindMenuItem(Window->GetMenu(), Command, true);
    return Item != nullptr && (Item->Flags & miChecked) != 0;
  }
  TEditorWindow* Window = nullptr;
  TObjectRef Pending;
};

TEST_F(EditorWindowTest, AKindWithoutViewerKeepsTheViewerAndItsReference) {
  Open(5);
  TObjectEditor* Before = Window->Viewer;
  for (uint8_t Kind : {vkClustersMap, uint8_t(21), uint8_t(0)}) {
    Window->SetViewKind(Kind);
    EXPECT_EQ(Window->Viewer, Before) << int(Kind);
    // The copy handed to the factory is gone without being released twice.
    EXPECT_EQ(Pending.ViewKind, vkNone);
    EXPECT_EQ(Pending.Disk, nullptr);
  }
  EXPECT_EQ(Window->Viewer->Ref.Disk, Disk);
  EXPECT_EQ(Window->Viewer->CurrentRecord(), 5u);
}

TEST_F(EditorWindowTest, SwitchingTheKindTwiceReturnsToTheSamePlace) {
  Open(7);
  Window->Viewer->SetPosition(7, 0x123, 0, true);
  Window->SetViewKind(vkText);
  ASSERT_EQ(Window->GetViewKind(), vkText);
  Window->SetViewKind(vkHex);
  ASSERT_EQ(Window->GetViewKind(), vkHex);
  EXPECT_EQ(Window->Viewer->CurrentRecord(), 7u);
  EXPECT_EQ(Window->Viewer->Ref.ByteOffset, 0x123u);
  EXPECT_EQ(Window->Viewer->Owner, Window);
  EXPECT_EQ(Window->Viewer->Ref.Disk, Disk);
}

TEST_F(EditorWindowTest, CommandsOfViewersNotBuiltAreDisabledAndTheKindHasItsRadioMark) {
  Open();
  Window->UpdateCommands();
  for (uint32_t Command :
       {cmdViewHex, cmdViewText, cmdViewFatDir, cmdViewMftRecord, cmdViewPartTable, cmdViewBoot, cmdViewFatTable,
        cmdEditMode, cmdSelectBlock, cmdTogglePane, cmdSearchAgain, cmdGotoOffset, cmdWriteObject}) {
    EXPECT_TRUE(Enabled(Command)) << std::hex << Command;
  }
  for (uint32_t Command : {cmdRawSectors, cmdCopyBlock, cmdPasteBlock}) {
    EXPECT_FALSE(Enabled(Command)) << std::hex << Command;
  }
  EXPECT_TRUE(Checked(cmdViewHex));
  EXPECT_FALSE(Checked(cmdViewText));
  Window->SetViewKind(vkText);
  EXPECT_TRUE(Checked(cmdViewText));
  EXPECT_FALSE(Checked(cmdViewHex));
}

// The pane shows the sector under the viewer's cursor and follows it; its height is kept for the
// next window, and a window after the pane was closed has none.
TEST_F(EditorWindowTest, ThePhysicalPaneFollowsTheViewerAndIsRememberedForTheNextWindow) {
  Open(3);
  Send(cmdTogglePane);
  ASSERT_NE(Window->PhysicalPane, nullptr);
  EXPECT_EQ(Window->PhysicalPane->Size.Y, DefaultPaneHeight);
  EXPECT_EQ(Window->PhysicalPane->CurrentRecord(), 3u);
  EXPECT_TRUE(Checked(cmdTogglePane));
  // Viewer, splitter and pane share the client area without overlapping.
  const TCellRect V = Window->Viewer->GetBounds(), P = Window->PhysicalPane->GetBounds();
  EXPECT_EQ(V.B.Y + 1, P.A.Y);
  EXPECT_EQ(Window->Splitter->Owner, Window);
  Window->Viewer->SetPosition(9, 0, 0, true);
  EXPECT_EQ(Window->PhysicalPane->CurrentRecord(), 9u);
  // Ctrl+Up moves the pane's top edge a row up, Ctrl+Down back; the viewer gives the row.
  TEventRecord Up = view_testing::KeyEvent(scUp);
  Up.Key.ShiftState = ksCtrl;
  Window->HandleEvent(Up);
  EXPECT_EQ(Window->PhysicalPane->Size.Y, DefaultPaneHeight + 1);
  EXPECT_EQ(Window->Viewer->GetBounds().B.Y + 1, Window->PhysicalPane->GetBounds().A.Y);
  TEventRecord Down = view_testing::KeyEvent(scDown);
  Down.Key.ShiftState = ksCtrl;
  Window->HandleEvent(Down);
  EXPECT_EQ(Window->PhysicalPane->Size.Y, DefaultPaneHeight);

  DisposeView(Window);
  Window = nullptr;
  EXPECT_EQ(EditorPaneHeight, DefaultPaneHeight);
  Open();
  ASSERT_NE(Window->PhysicalPane, nullptr);
  Send(cmdTogglePane);
  EXPECT_EQ(Window->PhysicalPane, nullptr);
  EXPECT_EQ(Window->Splitter->Owner, nullptr);
  EXPECT_EQ(Window->Viewer->LinkedView, nullptr);
  DisposeView(Window);
  Window = nullptr;
  Open();
  EXPECT_EQ(Window->PhysicalPane, nullptr);
}

TEST_F(EditorWindowTest, TheStatusLineShowsTheSectorAndOffsetUnderTheCursor) {
  Open();
  Send(cmdToggleStatusLine);
  ASSERT_NE(Window->InfoLine, nullptr);
  EXPECT_TRUE(EditorStatusLineOn);
  Window->Viewer->SetPosition(0x2A, 0x10, 0, true);
  EventQueueCount = 0;
  Window->Redraw();
  const int32_t Row = Window->InfoLine->LocalToGlobal({0, 0}).Y;
  const std::string Text = ScreenRow(Row);
  EXPECT_NE(Text.find(" Sec:0x0000002A=42 "), std::string::npos) << Text;
  EXPECT_NE(Text.find(" Pos:0x0010=16 "), std::string::npos) << Text;
  EXPECT_NE(Text.find(" OPos:0x00000005410=21520"), std::string::npos) << Text;
  Send(cmdToggleStatusLine);
  EXPECT_EQ(Window->InfoLine, nullptr);
  EXPECT_FALSE(EditorStatusLineOn);
}

TEST_F(EditorWindowTest, TheCaptionOnTheBottomEdgeIsTheViewersTitle) {
  Open();
  Window->Redraw();
  const std::string Bottom = ScreenRow(Window->LocalToGlobal({0, Window->Size.Y - 1}).Y);
  EXPECT_EQ(Bottom.rfind("\xC8 View: ", 0), 0u) << Bottom;
}

// A volume over sectors 40..49 that names its sectors, and the link the main window's adapter
// would be: it notes the object commands and, when Opens is set, fills the pending reference.
class TTenSectorVolume : public TVolume {
 public:
  void GetExtent(uint32_t& First, uint32_t& Count) override {
    First = 40;
    Count = 10;
  }
  char* DescribeSector(char* Text, TDevicePos Pos) override {
    const std::string s = "vol.sec:" + std::to_string(Pos.Sector - 40);
    return Text + s.copy(Text, s.size());
  }
};

class TRecordingLink : public TVolumeLink {
 public:
  TTenSectorVolume Volume;
  TObjectRef* Pending = nullptr;
  bool Opens = false;
  uint32_t Command = 0;
  const TObjectRef* Shown = nullptr;

  TVolume* LinkedVolume() override { return &Volume; }
  void HandleObjectCommand(uint32_t Cmd, TObjectRef& Ref) override {
    Command = Cmd;
    Shown = &Ref;
    if (Opens) Pending->ViewKind = vkHex;
  }
};

bool QueuedWith(uint32_t Command, uintptr_t Info) {
  for (int i = 0; i < EventQueueCount; ++i) {
    if (EventQueue[i].Message.Command == Command && EventQueue[i].Message.Info == Info) return true;
  }
  return false;
}

// The object commands go to the volume with the viewer's reference; what the volume opened is
// shown through the main window, what it did not open leaves nothing queued.
TEST_F(EditorWindowTest, ObjectCommandsGoToTheVolumeWithTheViewersReference) {
  TRecordingLink Link;
  Link.Pending = &Pending;
  Open(3, &Link);
  for (bool Opens : {false, true}) {
    for (uint32_t Command : {cmdGotoDirEntry, cmdGotoFatEntry, cmdGotoFileData}) {
      Link.Opens = Opens;
      Link.Command = 0;
      Link.Shown = nullptr;
      Pending.ViewKind = vkNone;
      EventQueueCount = 0;
      TEventRecord Event = view_testing::CommandEvent(Command);
      Window->HandleEvent(Event);
      EXPECT_EQ(Event.Kind, ekNone) << std::hex << Command;
      EXPECT_EQ(Link.Command, Command);
      EXPECT_EQ(Link.Shown, &Window->Viewer->Ref);
      EXPECT_EQ(QueuedWith(cmdOpenPending, uintptr_t(&Pending)), Opens) << std::hex << Command;
    }
  }
}

TEST_F(EditorWindowTest, ObjectCommandsWithoutAVolumeAreConsumed) {
  Open(3);
  TEventRecord Event = view_testing::CommandEvent(cmdGotoDirEntry);
  Window->HandleEvent(Event);
  EXPECT_EQ(Event.Kind, ekNone);
  EXPECT_EQ(EventQueueCount, 0);
}

// The linked volume names the sectors inside it on the status line; outside it the line is
// the partition's, here empty.
TEST_F(EditorWindowTest, TheStatusLineNamesTheSectorInTheLinkedVolume) {
  TRecordingLink Link;
  Open(42, &Link);
  EXPECT_EQ(Window->EditorVolume, &Link.Volume);
  Send(cmdToggleStatusLine);
  ASSERT_NE(Window->InfoLine, nullptr);
  Send(cmdViewerMoved);
  Window->Redraw();
  const int32_t Row = Window->InfoLine->LocalToGlobal({0, 1}).Y;
  // After the frame column: the volume's own text, nothing of the partitions.
  EXPECT_EQ(ScreenRow(Row).substr(1), " vol.sec:2");
  Window->Viewer->SetPosition(50, 0, 0, true);
  Send(cmdViewerMoved);
  Window->Redraw();
  EXPECT_EQ(ScreenRow(Row).find("vol.sec"), std::string::npos) << ScreenRow(Row);
}

}  // namespace
