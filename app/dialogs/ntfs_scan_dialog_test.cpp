#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/dialogs/ntfs_scan_dialog.h"
#include "app/dialogs/ntfs_scan_window.h"
#include "platform/input/keys.h"
#include "ui/view_testing.h"

namespace {

using view_testing::Rect;

// The fragment list over a table of its own, on the desktop.
class MftFragmentListTest : public view_testing::DesktopTest {
 protected:
  TDisk Disk{};
  TFragmentTable* Table = nullptr;
  TNtfsScanState State{};
  TMftFragmentList* List = nullptr;

  void SetUp() override {
    DesktopTest::SetUp();
    Disk.Geometry.BytesPerSector = 512;
    Table = new TFragmentTable();
    State.Disk = &Disk;
    State.Fragments = Table;
    Table->Count = 3;
    for (int32_t i = 0; i < 3; i++) {
      TMftFragment& F = Table->Items[i];
      F.StartSector = uint32_t(1000 * (3 - i));
      F.FirstMft = i == 1 ? -1 : 16 * i;
      F.Count = 4;
      F.RecordSectors = 2;
      F.ClusterSectors = 8;
      F.ClusterOffset = -1;
      Table->Order[2 - i] = i;  // by start sector
    }
    List = NewObject<TMftFragmentList>(Rect(0, 0, 72, 6), &State);
    ASSERT_NE(List, nullptr);
    Desktop.Insert(List);
    List->SetRange(3);
    EventQueueCount = 0;
  }
  void TearDown() override {
    DisposeView(List);
    delete Table;
    DesktopTest::TearDown();
  }
  std::string Row(int32_t Index) {
    char Text[MaxItemText + 1];
    uint32_t Colour = 0;
    List->GetText(Text, Index, MaxItemText, Colour);
    return Text;
  }
  bool Key(TKeyCode Code) {
    TEventRecord Event = view_testing::KeyEvent(uint8_t(Code >> 8));
    List->HandleEvent(Event);
    return Event.Kind == 0;
  }
};

TEST_F(MftFragmentListTest, RowsGoByStartSectorAndAnUnknownFirstNumberShowsTheCount) {
  EXPECT_EQ(Row(0).substr(0, 38), "      32-35       4096  1024     0   ?");
  EXPECT_EQ(Row(1).substr(0, 16), "     ?-? (3    )");
  EXPECT_EQ(Row(2).substr(0, 16), "       0-3      ");
  EXPECT_EQ(Row(3), "");
  EXPECT_EQ(Row(NtfsMaxFragments), "");
}

TEST_F(MftFragmentListTest, MinusEqualsAndSpaceToggleInPlaceInsMovesOnButNotPastTheEnd) {
  const struct {
    const char* Name;
    TKeyCode Key;
    int32_t From, To;
  } Cases[] = {
      {"minus", 0x0C00, 1, 1},
      {"equals", 0x0D00, 1, 1},
      {"Space", 0x3900, 0, 0},
      {"Ins", 0x5200, 0, 1},
      {"Ins on the last row", 0x5200, 2, 2},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    List->FocusItem(C.From, true);
    TMftFragment* F = List->FragmentAt(C.From);
    ASSERT_NE(F, nullptr);
    const uint8_t Was = F->Selected;
    EventQueueCount = 0;
    EXPECT_TRUE(Key(C.Key));
    EXPECT_NE(F->Selected, Was);
    EXPECT_EQ(List->Focused, C.To);
    // The window hears of it, with the row that changed.
    bool Told = false;
    for (int i = 0; i < EventQueueCount; i++)
      Told |= EventQueue[i].Kind == ekCommand && EventQueue[i].Message.Command == cmdFragmentToggled &&
              EventQueue[i].Message.Info == uintptr_t(C.From);
    EXPECT_TRUE(Told);
  }
  // A selected row carries the check mark in place of its first blank.
  List->FragmentAt(2)->Selected = 1;
  EXPECT_EQ(uint8_t(Row(2)[0]), 0xFB);
}

TEST_F(MftFragmentListTest, OtherKeysAreNotTaken) {
  List->FocusItem(0, true);
  EXPECT_FALSE(Key(MakeKeyCode(0x1E, 0)));  // A
  EXPECT_EQ(List->FragmentAt(0)->Selected, 0);
}

}  // namespace
