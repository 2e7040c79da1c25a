#include "app/panels/fat_files_window.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/main_commands.h"
#include "app/main_window.h"
#include "app/volumes/fat_volume.h"
#include "editor/object_ref.h"
#include "fs/fat/fat_disk_testing.h"
#include "editor/editor_commands.h"
#include "platform/input/events.h"
#include "platform/input/keys.h"
#include "platform/text/messages.h"
#include "ui/menu.h"

namespace {

using fattest::DeletedEntry;
using fattest::DotDotEntry;
using fattest::DotEntry;
using fattest::ShortEntry;
using fattest::TFatImage;

class FatFilesWindow : public fattest::TFatDiskTest {
 protected:
  TFatVolume* Volume = nullptr;
  TFatFilesWindow* Window = nullptr;
  TObjectRef Ref{};
  const char* const* SavedMessages = Messages;

  void Open(const TFatImage& Image, const std::vector<TFolderFragment>& Found = {}) {
    Messages = MessagesEnglish;
    Mount(Image);
    Volume = NewObject<TFatVolume>(Fs);
    ASSERT_NE(Volume, nullptr);
    Fs = nullptr;  // the volume owns it now
    if (!Found.empty()) {
      auto* Table = static_cast<TFolderFragment*>(std::malloc(Found.size() * sizeof(TFolderFragment)));
      ASSERT_NE(Table, nullptr);
      std::copy(Found.begin(), Found.end(), Table);
      Volume->SetFragments(Table, int32_t(Found.size()));
    }
    // As the volume is opened: the panel at the root.
    Volume->Depth = 1;
    Volume->CurrentFolder = 0;
    Volume->CurrentKeyKind = rkFolder;
    std::strcpy(Volume->Path, "\\\\");
    Window = NewObject<TFatFilesWindow>(TCellRect{{0, 0}, {80, 12}}, Volume, &Ref);
    ASSERT_NE(Window, nullptr);
    Window->Setup();
  }

  std::string Row(int32_t Index) {
    char Text[MaxItemText + 1];
    uint32_t Colour = ListNormalColour;
    Window->List->GetText(Text, Index, MaxItemText, Colour);
    return Text;
  }
  std::vector<std::string> Names() {
    std::vector<std::string> Out;
    for (int32_t i = 0; i < Window->List->ItemCount; i++) Out.push_back(Row(i).substr(0, 24));
    return Out;
  }
  void Enter(int32_t Index) {
    Window->List->FocusItemNotify(Index, true);
    Window->List->OpenRow(false);
  }

  // The commands queued since the last call.
  std::vector<uint32_t> Queued() {
    std::vector<uint32_t> Out;
    for (;;) {
      TEventRecord Event{};
      TakeQueuedEvent(Event, ekCommand);
      if (Event.Kind == 0) return Out;
      Out.push_back(Event.Message.Command);
    }
  }

  void TearDown() override {
    Queued();
    delete Window;
    FreeObjectRef(Ref);
    delete Volume;  // before the disk it reads
    Messages = SavedMessages;
    fattest::TFatDiskTest::TearDown();
  }
};

std::string Padded(const std::string& Name) { return Name + std::string(24 - Name.size(), ' '); }

// The root: a live file, a live folder, a deleted file, a found folder whose parent is the
// root, two live files of one name and an empty file.
TFatImage SortSample() {
  TFatImage Image(ftFat16, 5000);
  Image.SetFat(3, fvEnd);
  Image.SetFat(4, fvEnd);
  Image.SetFat(7, fvEnd);
  Image.SetFat(8, fvEnd);
  Image.PutEntries(
      Image.RootData(),
      {ShortEntry("B       TXT", daArchive, 3, 10), ShortEntry("ZDIR       ", daFolder, 4, 0),
       DeletedEntry(ShortEntry("A       TXT", daArchive, 5, 7)), ShortEntry("SAME    TXT", daArchive, 8, 1),
       ShortEntry("SAME    TXT", daArchive, 7, 1), ShortEntry("EMPTY   DAT", daArchive, 0, 0)});
  Image.PutEntries(Image.ClusterData(4), {DotEntry(4), DotDotEntry(0), ShortEntry("IN      TXT", daArchive, 6, 1)});
  Image.PutEntries(Image.ClusterData(10), {DotEntry(10), DotDotEntry(0)});
  return Image;
}

TEST_F(FatFilesWindow, RowsGoFoldersFirstThenLiveThenDeleted) {
  Open(SortSample(), {{10, 0}});
  // A found folder sorts among the folders by its name, entries of one name by their cluster, a
  // deleted file after every live one whatever its name.
  EXPECT_EQ(Names(), (std::vector<std::string>{Padded("[..]").substr(0, 4), Padded("$FL0000000A"), Padded("ZDIR"),
                                               Padded("B.TXT"), Padded("EMPTY.DAT"), Padded("SAME.TXT"),
                                               Padded("SAME.TXT"), Padded("x _.TXT")}));
  EXPECT_EQ(Row(2), "ZDIR                      [Folder] 00.00.1980 00:00          4");
  EXPECT_EQ(Row(3), "B.TXT                           10 00.00.1980 00:00          3");
  EXPECT_EQ(Row(5).substr(51), "          7");
  EXPECT_EQ(Row(6).substr(51), "          8");
  EXPECT_EQ(Row(7), "x _.TXT                          7 00.00.1980 00:00          5");
  EXPECT_EQ(Row(8), "--");
}

TEST_F(FatFilesWindow, ACompareOfOneNamePutsAnUnknownClusterLast) {
  Open(SortSample());
  auto Item = [](int32_t Cluster) {
    TFatPanelItem Record{};
    std::strcpy(Record.Name, "same.txt");
    Record.Cluster = Cluster;
    return Record;
  };
  struct TCase {
    int32_t A, B;
    int Order;
  } Cases[] = {{3, 9, -1}, {9, 3, 1}, {-1, 3, 1}, {3, -1, -1}, {-1, -1, 0}, {5, 5, 0}};
  for (const TCase& c : Cases) {
    const TFatPanelItem A = Item(c.A), B = Item(c.B);
    EXPECT_EQ(Window->List->Items->CompareKeys(&A, nullptr, &B), c.Order) << c.A << " " << c.B;
  }
  // Names compare without regard to case.
  TFatPanelItem Upper = Item(3);
  std::strcpy(Upper.Name, "SAME.TXT");
  const TFatPanelItem Lower = Item(3);
  EXPECT_EQ(Window->List->Items->CompareKeys(&Upper, nullptr, &Lower), 0);
}

TEST_F(FatFilesWindow, EnterGoesDownAndUpWithTheFocusOnTheFolderLeft) {
  Open(SortSample(), {{10, 0}});
  // At the root "[..]" leads nowhere; its hint says so.
  EXPECT_EQ(Window->GetHintContext(), 0x197);
  Enter(0);
  EXPECT_EQ(Volume->Depth, 1);
  EXPECT_EQ(Window->List->ItemCount, 8);
  Enter(2);  // ZDIR
  EXPECT_EQ(Volume->Depth, 2);
  EXPECT_STREQ(Volume->Path, "\\\\ZDIR\\");
  EXPECT_EQ(Window->List->Focused, 0);
  EXPECT_EQ(Window->GetHintContext(), 0x198);
  EXPECT_EQ(Names(), (std::vector<std::string>{"[..]", Padded("IN.TXT")}));
  Enter(0);
  EXPECT_EQ(Volume->Depth, 1);
  EXPECT_STREQ(Volume->Path, "\\\\");
  EXPECT_EQ(Window->List->Focused, 2);
  EXPECT_EQ(Window->GetHintContext(), 0x199 | 0x8000);  // a folder that can be shown
  // Into the found folder and back: it is focused again too.
  Enter(1);
  EXPECT_EQ(Volume->Depth, 2);
  EXPECT_EQ(Volume->EnteredFragment, 1);
  EXPECT_STREQ(Volume->Path, "\\\\$FL0000000A\\");
  Enter(0);
  EXPECT_EQ(Volume->EnteredFragment, 0);
  EXPECT_EQ(Window->List->Focused, 1);
  EXPECT_TRUE(Queued().empty());
}

// Backspace leaves the folder whatever row is focused, onto the folder left; at the root it
// does nothing, and the key is used up either way.
TEST_F(FatFilesWindow, BackspaceGoesUpFromAnyRow) {
  Open(SortSample());
  auto Backspace = [this] {
    TEventRecord Event{};
    Event.Kind = ekKeyDown;
    Event.Key.ScanCode = scBackspace;
    Window->List->HandleEvent(Event);
    EXPECT_EQ(Event.Kind, 0u);
  };
  Enter(1);  // ZDIR
  ASSERT_EQ(Volume->Depth, 2);
  Window->List->FocusItemNotify(1, true);  // IN.TXT
  Backspace();
  EXPECT_EQ(Volume->Depth, 1);
  EXPECT_STREQ(Volume->Path, "\\\\");
  EXPECT_EQ(Window->List->Focused, 1);
  EXPECT_EQ(Row(1).substr(0, 4), "ZDIR");
  Backspace();
  EXPECT_EQ(Volume->Depth, 1);
  EXPECT_EQ(Window->List->ItemCount, 7);
  EXPECT_TRUE(Queued().empty());
}

TEST_F(FatFilesWindow, FilesOpenInTheEditorAnEmptyOneAtItsEntry) {
  Open(SortSample());
  Enter(2);  // B.TXT
  EXPECT_EQ(Queued(), std::vector<uint32_t>{cmdOpenPendingMode1});
  EXPECT_EQ(Ref.Kind, okFatFile);
  EXPECT_EQ(Window->GetHintContext(), 0x19A | 0x8000);
  // EMPTY.DAT has no cluster: the root's folder view on its entry, the sixth of the root.
  Enter(3);
  EXPECT_EQ(Queued(), std::vector<uint32_t>{cmdOpenPendingMode1});
  EXPECT_EQ(Ref.ViewKind, vkFatDir);
  EXPECT_EQ(Ref.EntryIndex, 5);
  EXPECT_EQ(Ref.ByteOffset, 5u * 32);
}

TEST_F(FatFilesWindow, CtrlEnterShowsTheRowItself) {
  Open(SortSample());
  auto CtrlEnter = [this](int32_t Index) {
    Window->List->FocusItemNotify(Index, true);
    TEventRecord Event{};
    Event.Kind = ekKeyDown;
    Event.Key.ScanCode = scEnter;
    Event.Key.ShiftState = ksCtrl;
    Window->List->HandleEvent(Event);
    EXPECT_EQ(Event.Kind, 0u);
  };
  Queued();
  // A folder is shown, not entered.
  CtrlEnter(1);
  EXPECT_EQ(Volume->Depth, 1);
  EXPECT_EQ(Queued(), std::vector<uint32_t>{cmdOpenPendingMode1});
  EXPECT_EQ(Ref.Kind, okFatFile);
  // "[..]": the folder listed.
  CtrlEnter(0);
  EXPECT_EQ(Queued(), std::vector<uint32_t>{cmdOpenPendingMode1});
}

TEST_F(FatFilesWindow, DeletedRowsAreGreyAndAnUnfocusedListDimsItsFocus) {
  Open(SortSample());
  char Text[MaxItemText + 1];
  uint32_t Colour = 0x1F;
  Window->List->GetText(Text, 6, MaxItemText, Colour);  // x _.TXT
  EXPECT_EQ(Colour, 0x17u);
  Colour = ListNormalColour;
  Window->List->FocusItem(2, false);
  Window->List->GetText(Text, 2, MaxItemText, Colour);
  EXPECT_EQ(Colour, 0x83u);
}

TEST_F(FatFilesWindow, DepthAndPathHaveTheirLimits) {
  Open(SortSample());
  struct TCase {
    size_t PathLength;
    const char* Appended;  // nullptr: the folder is not entered
    int32_t Depth;
  } Cases[] = {
      {2, "ZDIR\\", 1},
      {254, "ZDIR\\", 1},  // just fits 259 characters
      {255, "ZDI\\", 1},   // cut to fit them
      {257, "Z\\", 1},
      {258, "", 1},  // no room for a name and its separator: nothing appended, but entered
      {2, nullptr, FatPanelLevels},
  };
  for (const TCase& c : Cases) {
    Volume->Depth = c.Depth;
    Volume->CurrentFolder = 0;
    std::string Path(c.PathLength, 'p');
    std::strcpy(Volume->Path, Path.c_str());
    Window->Setup();
    Enter(1);  // ZDIR
    if (c.Appended == nullptr) {
      EXPECT_EQ(Volume->Depth, c.Depth);
      EXPECT_EQ(Volume->Path, Path);
    } else {
      EXPECT_EQ(Volume->Depth, c.Depth + 1) << c.PathLength;
      EXPECT_EQ(Volume->Path, Path + c.Appended) << c.PathLength;
      EXPECT_LE(std::strlen(Volume->Path), size_t(FatPanelPathMax));
    }
  }
}

// Recovery is offered on the parent row (everything listed) and on a row that can be opened, not
// on one whose entry names a cluster outside the volume, nor when the main window withholds it.
// The command asks the main window to recover the selection of this volume.
TEST_F(FatFilesWindow, RecoveryIsOfferedForThePanelsSelection) {
  TFatImage Image(ftFat16, 5000);
  Image.SetFat(3, fvEnd);
  Image.PutEntries(Image.RootData(),
                   {ShortEntry("GOOD    TXT", daArchive, 3, 10), ShortEntry("WILD    TXT", daArchive, 0xFFF0, 10)});
  Open(Image);
  TMenu* Menu = BuildMainMenu();
  ASSERT_NE(Menu, nullptr);
  struct TCase {
    int32_t Row;
    bool Enable, Offered;
  } Cases[] = {{0, true, true}, {1, true, true}, {2, true, false}, {1, false, false}};
  for (const TCase& c : Cases) {
    Window->List->FocusItemNotify(c.Row, true);
    Window->UpdateCommands(Menu, c.Enable);
    const TMenuItem* Item = FindMenuItem(Menu, cmdRecover, true);
    ASSERT_NE(Item, nullptr);
    EXPECT_EQ((Item->Flags & miDisabled) == 0, c.Offered) << "row " << c.Row << " " << c.Enable;
  }
  DisposeMenu(Menu);
  Queued();
  TEventRecord Event{};
  Event.Kind = ekCommand;
  Event.Message.Command = cmdRecover;
  Window->HandleEvent(Event);
  EXPECT_EQ(Event.Kind, 0u);
  TEventRecord Posted{};
  TakeQueuedEvent(Posted, ekCommand);
  EXPECT_EQ(Posted.Message.Command, cmdRecoverSelection);
  EXPECT_EQ(Posted.Message.Info, uintptr_t(Volume));
}

TEST_F(FatFilesWindow, TheTitleIsThePathWhenItHasRoom) {
  Open(SortSample());
  std::strcpy(Volume->Path, "\\\\ZDIR\\");
  char Title[16] = "unchanged";
  EXPECT_TRUE(Window->GetTitle(Title, 5));
  EXPECT_STREQ(Title, "\\\\ZD");  // the first four characters
  EXPECT_TRUE(Window->GetTitle(Title, 4));
  EXPECT_STREQ(Title, "");
}

}  // namespace
