// The questions after opening a disk: which disagreements are offered, which are taken at once,
// and what an answer changes.
#include <gtest/gtest.h>

#include "disk/disk_testing.h"
#include "partitions/mbr_geometry.h"
#include "platform/input/events.h"
#include "platform/input/keys.h"
#include "platform/screen/screen.h"
#include "platform/text/messages.h"
#include "ui/desktop.h"
#include "ui/view_testing.h"

namespace {

class MbrGeometryCheck : public disktest::TFakeDiskTest<100> {
 protected:
  void SetUp() override {
    TFakeDiskTest::SetUp();
    Messages = MessagesEnglish;
    StartVideo();
    InitDesktop();
    EventQueueCount = 0;
    // A question nobody answers would wait: the test fails instead.
    IdleHook = view_testing::FailWhenIdle;
  }
  void TearDown() override {
    IdleHook = nullptr;
    EventQueueCount = 0;
    DoneDesktop();
    StopVideo();
    Messages = MessagesRussian;
    TFakeDiskTest::TearDown();
  }
  void Set(TDiskGeometry& G, uint32_t Cylinders, uint16_t Heads, uint16_t Sectors, uint32_t Total) {
    G.Cylinders = Cylinders;
    G.Heads = Heads;
    G.SectorsPerTrack = Sectors;
    G.TotalSectors = Total;
  }
};

// Nothing to ask: the disk keeps its geometry, or takes the MBR's at once.
TEST_F(MbrGeometryCheck, WhatIsNotAskedIsKeptOrTakenAtOnce) {
  struct TCase {
    const char* Name;
    uint16_t Heads, Sectors;        // the disk's, over 100 sectors
    uint16_t MbrHeads, MbrSectors;  // implied size 100
    uint16_t WantHeads, WantSectors;
    uint32_t WantCylinders;
  };
  const TCase Cases[] = {
      {"no MBR geometry", 16, 63, 0, 0, 16, 63, 7},
      {"no MBR sectors per track", 16, 63, 255, 0, 16, 63, 7},
      {"the same geometry", 255, 63, 255, 63, 255, 63, 7},
      {"more heads on the disk, MBR heads not a multiple of 16", 128, 63, 63, 32, 128, 63, 7},
      {"one head on the disk", 1, 63, 4, 5, 4, 5, 5},
      {"one sector per track on the disk", 2, 1, 4, 5, 4, 5, 5},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    Set(Disk->Geometry, 7, Case.Heads, Case.Sectors, 100);
    Set(Disk->MbrGeometry, 1, Case.MbrHeads, Case.MbrSectors, 100);
    CheckGeometryAgainstMbr(*Disk);
    EXPECT_EQ(Disk->Geometry.Heads, Case.WantHeads);
    EXPECT_EQ(Disk->Geometry.SectorsPerTrack, Case.WantSectors);
    EXPECT_EQ(Disk->Geometry.Cylinders, Case.WantCylinders);
    EXPECT_EQ(Disk->Geometry.TotalSectors, 100u);
  }
}

// A larger implied size is offered with No as the default; Yes takes it and the cylinders follow.
TEST_F(MbrGeometryCheck, TheLargerSizeIsTakenOnlyWithYes) {
  for (const bool Yes : {false, true}) {
    SCOPED_TRACE(Yes ? "Yes" : "Enter");
    Set(Disk->Geometry, 1, 10, 10, 100);
    Set(Disk->MbrGeometry, 0, 0, 0, 250);
    QueueEvent(view_testing::KeyEvent(Yes ? uint8_t(0x15) : scEnter, Yes ? 'y' : '\r'));
    CheckGeometryAgainstMbr(*Disk);
    EXPECT_EQ(Disk->Geometry.TotalSectors, Yes ? 250u : 100u);
    EXPECT_EQ(Disk->Geometry.Cylinders, Yes ? 2u : 1u);
    EventQueueCount = 0;
  }
}

// The MBR geometry question: Enter (Yes) takes heads and sectors per track, and the cylinders
// are counted again from the size.
TEST_F(MbrGeometryCheck, TheMbrGeometryIsTakenWithYes) {
  Set(Disk->Geometry, 3, 16, 2, 100);
  Set(Disk->MbrGeometry, 1, 32, 3, 96);
  QueueEvent(view_testing::KeyEvent(scEnter, '\r'));
  CheckGeometryAgainstMbr(*Disk);
  EXPECT_EQ(Disk->Geometry.Heads, 32);
  EXPECT_EQ(Disk->Geometry.SectorsPerTrack, 3);
  EXPECT_EQ(Disk->Geometry.Cylinders, 1u);
}

}  // namespace
