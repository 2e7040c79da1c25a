// The Select drive dialog over the virtual PC's disks: which row it focuses and what it makes of
// the focused device.
#include "app/dialogs/select_drive.h"

#include <gtest/gtest.h>

#include <memory>

#include "app/config.h"
#include "disk/disk.h"
#include "disk/dos_buffer.h"
#include "host/bios/disk_services.h"
#include "host/machine.h"
#include "host/stores/machine_disks.h"
#include "host/stores/zero_store.h"
#include "platform/dos/realmode.h"
#include "platform/text/messages.h"
#include "ui/dialog.h"
#include "ui/view.h"
#include "ui/view_testing.h"

namespace {

class SelectDriveTest : public view_testing::DesktopTest {
 protected:
  void SetUp() override {
    DesktopTest::SetUp();
    Messages = MessagesEnglish;
    host::BuildMachine(host::TMachine{});
    InitRealModeUnit();
    ResetDosBuffer();
    for (const uint64_t Sectors : {131072ull, 10485760ull, 5859375000ull})
      host::MachineDisks().Add("disk", std::make_unique<host::TZeroStore>(Sectors));
    cfgStartupKind = diBios;
  }
  void TearDown() override {
    LastDriveRow = -1;
    ShowDriveParameters = 0;
    Messages = MessagesRussian;
    DesktopTest::TearDown();
  }
};

TEST_F(SelectDriveTest, TheRememberedRowWhenThereIsOneElseTheFirst) {
  const struct { int32_t Remembered, Focused; } kCases[] = {{-1, 0}, {1, 1}, {2, 2}, {3, 0}, {5, 0}};
  for (const auto& c : kCases) {
    TDialog* Dialog = NewSelectDriveDialog();
    ASSERT_NE(Dialog, nullptr);
    LastDriveRow = c.Remembered;
    LoadSelectDriveDialog(*Dialog);
    EXPECT_EQ(FocusedDriveRow(*Dialog), c.Focused) << c.Remembered;
    DisposeView(Dialog);
  }
}

// The BIOS disks come through the extended services: their geometry from the size, and a disk
// past the 32-bit sector numbers cut to them (the check asks before it is opened so).
TEST_F(SelectDriveTest, TheFocusedDiskIsDescribedWithItsGeometry) {
  const struct {
    int32_t Row;
    uint32_t Total;
    uint64_t Reported;
  } kCases[] = {{0, 131072, 131072}, {1, 10485760, 10485760}, {2, 0x7FFFFFFF, 5859375000ull}};
  for (const auto& c : kCases) {
    TDialog* Dialog = NewSelectDriveDialog();
    ASSERT_NE(Dialog, nullptr);
    LastDriveRow = c.Row;
    LoadSelectDriveDialog(*Dialog);
    const TDeviceSpec& Spec = FocusedDriveSpec(*Dialog);
    EXPECT_EQ(Spec.Method, amBiosExt) << c.Row;
    EXPECT_EQ(Spec.Unit, 0x80 + c.Row);
    EXPECT_EQ(Spec.Geometry.TotalSectors, c.Total) << c.Row;
    EXPECT_EQ(Spec.ReportedTotalSectors, c.Reported) << c.Row;
    EXPECT_LE(uint64_t(Spec.Geometry.Cylinders) * Spec.Geometry.Heads * Spec.Geometry.SectorsPerTrack,
              Spec.Geometry.TotalSectors);
    DisposeView(Dialog);
  }
}

}  // namespace
