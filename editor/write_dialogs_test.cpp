// The range dialogs of the writing commands: what their records hold after the user's answers.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "disk/disk.h"
#include "editor/range_pick.h"
#include "editor/write_object.h"
#include "editor/write_to_disk.h"
#include "platform/input/keys.h"
#include "platform/text/messages.h"
#include "ui/controls_testing.h"
#include "ui/dialog.h"
#include "ui/message_box.h"

namespace {

using controls_testing::Feed;
using controls_testing::Key;

constexpr TKeyCode kcY = MakeKeyCode(0x15, 0);  // the Y key

class WriteDialogsTest : public view_testing::DesktopTest {
 protected:
  void SetUp() override {
    DesktopTest::SetUp();
    ButtonCaptions = MessagesEnglish[27];  // the answers' hot letters
    Disk.Geometry = TDiskGeometry{10, 16, 63, 512, 10080};
    Disk.Interface = 1;
    Disk.Number = 0x81;
  }
  void TearDown() override {
    RangePicker = nullptr;
    ButtonCaptions = nullptr;
    DesktopTest::TearDown();
  }
  // Runs the Write to disk sectors dialog for Needed sectors over Range with the keys.
  uint32_t RunDiskDialog(uint64_t Needed, TWriteDiskParams& Range, std::vector<TEventRecord> Keys) {
    Feed(std::move(Keys));
    TDialog* Dialog = BuildWriteDiskDialog(Disk, Needed);
    EXPECT_NE(Dialog, nullptr);
    return RunAndDisposeDialog(Dialog, &Range);
  }

  TDisk Disk{};
};

// A range smaller than the data asks for a partial copy: No keeps the dialog open, Yes takes
// it; a range of the data's size or more is taken without a question; a range past the disk
// is refused with the disk's sectors.
TEST_F(WriteDialogsTest, ASmallerTargetRangeIsTakenOnlyAfterThePartialCopyQuestion) {
  TWriteDiskParams Range{0, 59, 60};
  // Enter: Ok; the question's default is No; Esc then cancels the dialog.
  EXPECT_EQ(RunDiskDialog(100, Range, {Key(kcEnter), Key(kcY, 'y')}), cmdOk);
  EXPECT_EQ(RunDiskDialog(100, Range, {Key(kcEnter), Key(kcEnter), Key(kcEsc)}), cmdCancel);
  EXPECT_EQ(Range.SectorCount, 60u);
  TWriteDiskParams Whole{0, 99, 100};
  EXPECT_EQ(RunDiskDialog(100, Whole, {Key(kcEnter)}), cmdOk);
  // The last 10 sectors of the disk hold 10, not 20: message 183, then Esc.
  TWriteDiskParams Past{10070, 10089, 20};
  EXPECT_EQ(RunDiskDialog(20, Past, {Key(kcEnter), Key(kcEnter), Key(kcEsc)}), cmdCancel);
  EXPECT_EQ(Past.FirstSector, 10070u);
}

bool PickTheFirstPartition(TDisk&, uint32_t& First, uint32_t& Last) {
  First = 63;
  Last = 2015;
  return true;
}

TEST_F(WriteDialogsTest, APickedPartitionFillsFirstLastAndCount) {
  RangePicker = PickTheFirstPartition;
  TWriteObjParams Params{wmSectors, 5, 5, 1, 0, 1u << wmSectors};
  TDialog* Dialog = BuildWriteObjDialog(Disk, Params.ModeMask);
  ASSERT_NE(Dialog, nullptr);
  Dialog->SetData(&Params);
  TEventRecord Event = view_testing::CommandEvent(cmdChooseRange);
  Dialog->HandleEvent(Event);
  Dialog->GetData(&Params);
  EXPECT_EQ(Params.FirstSector, 63u);
  EXPECT_EQ(Params.LastSector, 2015u);
  EXPECT_EQ(Params.SectorCount, 1953u);
  delete Dialog;

  TWriteDiskParams Range{0, 0, 1};
  Dialog = BuildWriteDiskDialog(Disk, 1);
  ASSERT_NE(Dialog, nullptr);
  Dialog->SetData(&Range);
  Event = view_testing::CommandEvent(cmdChooseRange);
  Dialog->HandleEvent(Event);
  Dialog->GetData(&Range);
  EXPECT_EQ(Range.FirstSector, 63u);
  EXPECT_EQ(Range.LastSector, 2015u);
  EXPECT_EQ(Range.SectorCount, 1953u);
  delete Dialog;
}

}  // namespace
