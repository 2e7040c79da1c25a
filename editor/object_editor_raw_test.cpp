// Switching an NTFS attribute object between its records and its raw sectors, on a volume made
// by the reference formatter: the cursor keeps its disk byte and its screen row.
#include <gtest/gtest.h>

#include "editor/object_editor_testing.h"
#include "editor/object_open.h"
#include "fs/ntfs/ntfs_boot.h"
#include "fs/ntfs/ntfs_testing.h"
#include "fs/ntfs/ntfs_volume.h"

namespace {

// Formats a small image, loads it as the fake disk's sectors and opens the volume from its boot
// sector. The test then views MFT record 0 and toggles between 1024-byte records and 512-byte
// sectors, by command and through edit mode, comparing cursor, disk position and screen row each
// time. The count has to match the 8M given to truncate.
constexpr uint32_t ImageSectors = 16384;  // 8 MiB

class RawSectors : public editortest::TEditorTest<ImageSectors> {
 protected:
  TNtfsFs* Fs = nullptr;

  void SetUp() override {
    // Must come first: it fills the disk with the test pattern, which the image then replaces.
    TEditorTest::SetUp();
    if (!ntfstest::Shell("command -v mkntfs")) GTEST_SKIP() << "no mkntfs";
    const std::string Image = HostPath("v.img").string();
    // -F lets mkntfs work on a plain file, and -s 512 matches the sector size of the fake disk.
    ASSERT_TRUE(ntfstest::Shell("truncate -s 8M " + Image + " && mkntfs -F -q -Q -s 512 -c 4096 " + Image));
    Device.Sectors = ntfstest::ReadAll(Image);
    TNtfsBootParams p{};
    ParseNtfsBoot(0, Device.At(0), true, p);
    Fs = OpenNtfsFs(*Disk, p, false);
    ASSERT_NE(Fs, nullptr);
  }
  void TearDown() override {
    // The reference is released while the volume it was opened on still exists. The pointers are
    // cleared below so that the base TearDown does not free them again.
    if (View != nullptr) FreeObjectRef(View->Ref);
    delete Owner;
    Owner = nullptr;
    View = nullptr;
    CloseNtfsFs(Fs);
    TEditorTest::TearDown();
  }
};

TEST_F(RawSectors, ToggleKeepsTheByteAndTheScreenRow) {
  TObjectRef Ref;
  ASSERT_TRUE(OpenMftRecord(Fs, Disk, 0, -1, Ref));
  ASSERT_EQ(Ref.Kind, okNtfsAttr);
  ASSERT_NE(MakeOver(Ref, 16), nullptr);
  ASSERT_EQ(View->RecordSize(0), 1024);
  ASSERT_TRUE(View->SetPosition(0, 700, 0, true));
  // The disk position under the cursor is the fixed point that both views are compared with.
  const TObjectPos Disk0 = View->PhysSectorOf(0, 700);
  ASSERT_NE(Disk0.Number, NoPosition);
  const int32_t Row = View->ScreenRowOf(0, View->CursorLine);
  ASSERT_GE(Row, 0);

  Command(cmdRawSectors);
  ASSERT_NE(View->Ref.Ntfs.RawSectors, 0);
  EXPECT_EQ(View->RecordSize(View->CurrentRecord()), 512);
  // Byte 700 is 512 + 188, so it lies in raw record 1 at item 188, and 188 % 16 gives column 12.
  EXPECT_EQ(At(), (TCursor{1, 188, 12}));
  const TObjectPos Disk1 = View->PhysSectorOf(View->CurrentRecord(), View->Ref.ByteOffset);
  EXPECT_EQ(Disk1.Number, Disk0.Number);
  EXPECT_EQ(Disk1.Offset, Disk0.Offset);
  EXPECT_EQ(View->ScreenRowOf(View->CurrentRecord(), View->CursorLine), Row);
  EXPECT_EQ(View->RecordBuffer[188], Device.At(Disk0.Number)[Disk0.Offset]);

  Command(cmdRawSectors);
  EXPECT_EQ(View->Ref.Ntfs.RawSectors, 0);
  EXPECT_EQ(At(), (TCursor{0, 700, 12}));
  EXPECT_EQ(View->ScreenRowOf(0, View->CursorLine), Row);

  // Edits always address disk sectors: edit mode shows the raw sectors, leaving it the records.
  View->SetEditMode(true);
  EXPECT_NE(View->Ref.Ntfs.RawSectors, 0);
  EXPECT_EQ(At(), (TCursor{1, 188, 12}));
  // In edit mode the same command also has to end editing, since the records are shown again.
  Command(cmdRawSectors);
  EXPECT_FALSE(View->EditMode);
  EXPECT_EQ(View->Ref.Ntfs.RawSectors, 0);
  EXPECT_EQ(At(), (TCursor{0, 700, 12}));
}

}  // namespace
