// Where Enter and Ctrl+Enter lead from the MFT record and index views on a volume made by the
// reference formatter: an attribute line opens that attribute of the record, an index entry the
// file's data, Ctrl+Enter its MFT record.
#include <gtest/gtest.h>

#include <string>

#include "editor/object_open.h"
#include "editor/sector_view_testing.h"
#include "editor/views/mft_record_view.h"
#include "editor/views/ntfs_index_view.h"
#include "fs/ntfs/ntfs_boot.h"
#include "fs/ntfs/ntfs_testing.h"
#include "fs/ntfs/ntfs_volume.h"

namespace {

// Runs the views against a real NTFS image and checks what a key press leaves behind. SetUp
// formats an image, copies one file into it, loads it into the test device and opens the volume.
// Each test then fills Pending, lets Show build a view from it, moves the cursor and presses a
// key. The result is read from two places: the command in the event queue and the reference the
// view wrote back to Pending.
constexpr uint32_t ImageSectors = 16384;  // 8 MiB
constexpr int32_t FileRecord = 64;        // as ntfscp numbers the first file

class NtfsViewsOpen : public sectortest::TSectorViewTest<ImageSectors> {
 protected:
  TNtfsFs* Fs = nullptr;
  TObjectRef Pending;  // the main window's pending reference
  TObjectEditor* Viewer = nullptr;

  void SetUp() override {
    TSectorViewTest::SetUp();
    // TearDown runs after a skip too, with Viewer still null, hence the test for null there.
    if (!ntfstest::Shell("command -v mkntfs && command -v ntfscp")) GTEST_SKIP() << "no ntfs-3g";
    const std::string Make = "cd " + Root.string() +
                             " && truncate -s 8M v.img && mkntfs -F -q -Q -s 512 -c 4096 v.img && "
                             "echo hello > s && ntfscp v.img s /hello.txt";
    ASSERT_TRUE(ntfstest::Shell(Make));
    // The image must be in the device before the boot sector is parsed, as the parser reads it
    // from there.
    Device.Sectors = ntfstest::ReadAll(HostPath("v.img").string());
    TNtfsBootParams p{};
    ParseNtfsBoot(0, Device.At(0), true, p);
    Fs = OpenNtfsFs(*Disk, p, false);
    ASSERT_NE(Fs, nullptr);
  }
  void TearDown() override {
    // The reference is reached through the view, so it is freed before Owner is disposed. The
    // volume is closed after both references are released.
    if (Viewer != nullptr) FreeObjectRef(Viewer->Ref);
    DisposeView(Owner);
    Owner = nullptr;
    Viewer = nullptr;
    FreeObjectRef(Pending);
    CloseNtfsFs(Fs);
    TSectorViewTest::TearDown();
  }
  template <typename TViewer>
  TViewer* Show() {
    Owner = view_testing::TProbeView::MakeSelectable(view_testing::Rect(0, 0, 80, 25));
    if (Owner == nullptr || Desktop.Insert(Owner) == nullptr) return nullptr;
    // The view gets the address of Pending, both as its source and as the place for what it opens,
    // so Pending must be filled before Show is called.
    TViewer* V = NewObject<TViewer>(view_testing::Rect(0, 0, 80, 24), &Pending);
    if (V == nullptr) return nullptr;
    Owner->Insert(V);
    V->Select();
    Viewer = V;
    V->SetPosition(V->Ref.UnitPos, 0, 0, true);
    // Events left from building the view are dropped, so that Queued answers for the key press
    // alone.
    EventQueueCount = 0;
    return V;
  }
  void Press(uint8_t Scan, uint8_t Char = 0, uint8_t Shift = 0) {
    TEventRecord Event = view_testing::KeyEvent(Scan, Char);
    Event.Key.ShiftState = Shift;
    Viewer->HandleEvent(Event);
  }
  int32_t LineOf(const char* Text) {
    for (int32_t Line = 0; Line < Viewer->ItemCount(Viewer->CurrentRecord()); ++Line) {
      // The search reads the drawn screen: callers redraw first, and a line outside the window is
      // passed over. Without a match the result is -1, which the callers' ASSERT_GT refuses.
      const int32_t Y = Viewer->ScreenRowOf(Viewer->CurrentRecord(), Line);
      if (Y >= 0 && ScreenRow(Y).find(Text) != std::string::npos) return Line;
    }
    return -1;
  }
};

TEST_F(NtfsViewsOpen, AnAttributeLineOpensThatAttribute) {
  ASSERT_TRUE(OpenMftRecord(Fs, Disk, FileRecord, -1, Pending));
  TMftRecordView* Mft = Show<TMftRecordView>();
  ASSERT_NE(Mft, nullptr);
  EXPECT_EQ(Mft->RecordNumber, FileRecord);
  Mft->Redraw();
  const int32_t Data = LineOf("$DATA: ");
  ASSERT_GT(Data, 0);
  ASSERT_TRUE(Mft->SetPosition(Mft->CurrentRecord(), Data, 0, true));
  Press(scEnter, '\r');
  ASSERT_TRUE(Queued(cmdOpenPendingAttr));
  ASSERT_EQ(Pending.Kind, okNtfsAttr);
  ASSERT_NE(Pending.Ntfs.Attr, nullptr);
  EXPECT_EQ(Pending.Ntfs.Attr->Type, atData);
  EXPECT_EQ(Pending.Ntfs.File.RecordNumber, FileRecord);
}

TEST_F(NtfsViewsOpen, AnIndexEntryOpensTheFileOrItsRecord) {
  ASSERT_TRUE(OpenNtfsFolderIndex(*Fs, 5, 5, Pending));
  TNtfsIndexView* Index = Show<TNtfsIndexView>();
  ASSERT_NE(Index, nullptr);
  // The root's own entries hold only the end entry; the names are in its first INDX block.
  EXPECT_EQ(Index->ItemCount(0), 2);
  // Record 0 is the root node, whose 2 items are its summary line and the end entry; record 1 is
  // the INDX block with the names.
  ASSERT_TRUE(Index->SetPosition(1, 0, 0, true));
  Index->Redraw();
  const int32_t Hello = LineOf("hello.txt");
  ASSERT_GT(Hello, 0);
  ASSERT_TRUE(Index->SetPosition(Index->CurrentRecord(), Hello, 0, true));
  EXPECT_TRUE(Index->EntryValid);
  EXPECT_EQ(Index->LineRecord, FileRecord);
  // Enter: the file's data.
  Press(scEnter, '\r');
  ASSERT_TRUE(Queued(cmdOpenPendingMode2));
  ASSERT_EQ(Pending.Kind, okNtfsAttr);
  ASSERT_NE(Pending.Ntfs.Attr, nullptr);
  EXPECT_EQ(Pending.Ntfs.Attr->Type, atData);
  EXPECT_EQ(Pending.Ntfs.File.RecordNumber, FileRecord);
  // Ctrl+Enter: its MFT record.
  EventQueueCount = 0;
  Press(scEnter, '\n', ksCtrl);
  // Enter queued this same command, so the queue had to be emptied before this press. ViewKind and
  // UnitPos tell the two results apart.
  ASSERT_TRUE(Queued(cmdOpenPendingMode2));
  EXPECT_EQ(Pending.ViewKind, vkMftRecord);
  EXPECT_EQ(Pending.UnitPos, uint32_t(FileRecord));
}

}  // namespace
