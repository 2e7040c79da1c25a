// Test support for the structure views: one viewer of a kind over a disk in memory, on the
// desktop as the sector view tests have it, with the partition engine's record of the disk
// when a test scans it, and keys and commands fed to the viewer.
#pragma once

#include <gtest/gtest.h>

#include "editor/sector_view_testing.h"
#include "partitions/partition_info.h"
#include "partitions/partition_scan.h"

namespace viewtest {

template <typename TViewer, uint32_t Total>
class TStructureViewTest : public sectortest::TSectorViewTest<Total> {
 protected:
  using Base = sectortest::TSectorViewTest<Total>;
  TViewer* Viewer = nullptr;
  TPartitionInfo* Info = nullptr;

  void TearDown() override {
    Close();
    Base::TearDown();
  }
  // The viewer, its owner and the partition record go.
  void Close() {
    if (Viewer != nullptr) FreeObjectRef(Viewer->Ref);
    Viewer = nullptr;
    DisposeView(this->Owner);
    this->Owner = nullptr;
    FreePartitionInfo(Info);
    Info = nullptr;
  }
  // The partition engine's record of the disk as the main window keeps it.
  void ScanTables(int32_t State) {
    Info = AllocPartitionInfo(*this->Disk, State);
    ASSERT_NE(Info, nullptr);
    ScanPartitions(*Info);
  }
  // A focused viewer of Kind on Record of the whole disk, of UnitSize-byte records when given.
  void Show(uint32_t Record, uint8_t Kind, int32_t UnitSize = 0) {
    if (Viewer != nullptr) FreeObjectRef(Viewer->Ref);
    Viewer = nullptr;
    DisposeView(this->Owner);
    this->Owner = nullptr;
    TObjectRef Source;
    InitDiskRangeRef(Source, this->Disk);
    if (UnitSize != 0) Source.Range.UnitSize = UnitSize;
    Source.ViewKind = Kind;
    Viewer = this->template MakeIn<TViewer>(Source, 80, 25);
    ASSERT_NE(Viewer, nullptr);
    // Read again with the partition record, as the main window has it from the start.
    Viewer->Partitions = Info;
    Viewer->RecordValid = 0;
    Viewer->Select();
    ASSERT_TRUE(Viewer->SetPosition(Record, 0, 0, true));
  }
  void Press(uint8_t Scan, uint8_t Char = 0) {
    TEventRecord Event = view_testing::KeyEvent(Scan, Char);
    Viewer->HandleEvent(Event);
  }
  void TypeText(const char* Text) {
    for (; *Text != 0; ++Text) Press(0x02, uint8_t(*Text));
  }
  void Send(uint32_t Command) {
    TEventRecord Event = view_testing::CommandEvent(Command);
    Viewer->HandleEvent(Event);
  }
  // Edit mode on, the cursor on field Column of Line.
  void Edit(int32_t Line, int32_t Column = 0) {
    Viewer->SetEditMode(true);
    ASSERT_TRUE(Viewer->SetPosition(Viewer->CurrentRecord(), Line, Column, true));
    ASSERT_TRUE(Viewer->FieldEditActive);
  }
};

}  // namespace viewtest
