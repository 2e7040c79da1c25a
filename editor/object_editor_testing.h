// Test support for the object editor: a viewer over a sector range of a disk in memory, as a
// grid of bytes (n per line, like the hex view) or as a line view (16 bytes a line, a few
// edit positions on each), that counts and can refuse the Valid questions.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "disk/disk_testing.h"
#include "editor/editor_commands.h"
#include "editor/object_editor.h"
#include "platform/input/keys.h"
#include "platform/input/mouse.h"
#include "ui/view_testing.h"

namespace editortest {

constexpr int32_t LineViewBytes = 16;

class TTestEditor : public TObjectEditor {
 public:
  bool Grid = true;
  int32_t Fields = 3;          // edit positions of a line-view line
  int32_t SizeOverride = 0;    // a record size other than the object's
  uint32_t CountOverride = 0;  // a record count other than the object's
  bool RefuseLeave = false;
  int32_t LeaveQuestions = 0;
  std::vector<uint32_t> Asked;  // every Valid command
  int32_t Opened = 0;

  bool Init(const TCellRect& Bounds, TObjectRef* Source, int32_t PerLine) {
    if (!TObjectEditor::Init(Bounds, Source, 0, -1)) return false;
    Grid = PerLine > 1;
    ItemsPerLine = PerLine;
    ItemWidth = 3;
    FirstItemX = 6;
    return true;
  }
  int32_t RecordSize(uint32_t Record) override {
    return SizeOverride != 0 ? SizeOverride : TObjectEditor::RecordSize(Record);
  }
  uint32_t RecordCount() override { return CountOverride != 0 ? CountOverride : TObjectEditor::RecordCount(); }
  int32_t ItemCount(uint32_t Record) override {
    const int32_t Bytes = RecordSize(Record);
    return Grid ? Bytes : Bytes / LineViewBytes;
  }
  int32_t ItemOffset(uint32_t, int32_t Item) override { return Grid ? Item : Item * LineViewBytes; }
  int32_t ItemAtOffset(uint32_t, int32_t Offset) override { return Grid ? Offset : Offset / LineViewBytes; }
  int32_t ItemsInLine(uint32_t Record, int32_t Line) override {
    return Grid ? TObjectEditor::ItemsInLine(Record, Line) : Fields;
  }
  void OpenItem(TEventRecord&) override { ++Opened; }
  bool Valid(uint32_t Command) override {
    Asked.push_back(Command);
    if (Command == cmdLeaveObject) {
      ++LeaveQuestions;
      if (RefuseLeave) return false;
    }
    return TObjectEditor::Valid(Command);
  }
};

// Records: the 512-byte sectors of a disk of Total sectors, sector s holding s in its first
// byte and (s * 7 + i) & FFh at byte i after it.
template <uint32_t Total>
class TEditorTest : public disktest::TFakeDiskMachineTest<Total> {
 protected:
  using Base = disktest::TFakeDiskMachineTest<Total>;
  TView* Owner = nullptr;  // records what reaches it
  TTestEditor* View = nullptr;
  static constexpr int32_t Height = 10;  // PageRows 8

  void SetUp() override {
    Base::SetUp();
    for (uint32_t s = 0; s < Total; ++s) {
      uint8_t* p = this->Device.At(s);
      for (uint32_t i = 0; i < 512; ++i) p[i] = uint8_t(s * 7 + i);
      p[0] = uint8_t(s);
    }
    EventQueueCount = 0;
    MouseButtons = 0;
    IdleHook = view_testing::FailWhenIdle;
  }
  void TearDown() override {
    if (View != nullptr) FreeObjectRef(View->Ref);
    delete Owner;  // with the view in it
    Owner = nullptr;
    View = nullptr;
    IdleHook = nullptr;
    EventQueueCount = 0;
    Base::TearDown();
  }

  // A viewer of PerLine items a line (1: a line view), in an owner, at record 0.
  TTestEditor* Make(int32_t PerLine, bool Single = false, bool Join = false) {
    TObjectRef Source;
    InitDiskRangeRef(Source, this->Disk);
    return MakeOver(Source, PerLine, Single, Join);
  }
  // The same over a reference of the test's own (taken over).
  TTestEditor* MakeOver(TObjectRef& Source, int32_t PerLine, bool Single = false, bool Join = false) {
    Owner = view_testing::TProbeView::Make(view_testing::Rect(0, 0, 80, 25));
    Owner->EventMask = ekAnyKind;
    View = NewObject<TTestEditor>(view_testing::Rect(0, 0, 60, Height), &Source, PerLine);
    EXPECT_NE(View, nullptr);
    if (View == nullptr) return nullptr;
    Owner->Insert(View);
    View->SingleRecord = Single;
    View->JoinRecords = Join;
    View->SetPosition(0, 0, 0, true);
    EventQueueCount = 0;
    Probe()->Handled.clear();
    return View;
  }
  view_testing::TProbeView* Probe() { return static_cast<view_testing::TProbeView*>(Owner); }
  bool OwnerHeard(uint32_t Command) const {
    for (uint32_t h : static_cast<view_testing::TProbeView*>(Owner)->Handled) {
      if (h == (ekCommand << 16 | Command)) return true;
    }
    return false;
  }

  void Key(uint8_t Scan, uint8_t Shift = 0) {
    TEventRecord Event = view_testing::KeyEvent(Scan);
    Event.Key.ShiftState = Shift;
    View->HandleEvent(Event);
  }
  void Command(uint32_t Command) {
    TEventRecord Event = view_testing::CommandEvent(Command);
    View->HandleEvent(Event);
  }
  struct TCursor {
    uint32_t Record;
    int32_t Item;
    int32_t Column;
    bool operator==(const TCursor&) const = default;
  };
  TCursor At() const { return {View->CurrentRecord(), View->CurrentItem(), View->CursorColumn}; }
};

}  // namespace editortest
