// Test support for the sector view and the saving of records: a sector view over a disk in
// memory on the desktop of an 80 x 25 screen, keys and commands fed to it, message boxes
// answered from queued keys, and the rows it painted read back.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "disk/disk_testing.h"
#include "editor/editor_commands.h"
#include "editor/sector_view.h"
#include "editor/text_encoding.h"
#include "platform/input/keyboard.h"
#include "platform/input/keys.h"
#include "platform/screen/screen_testing.h"
#include "ui/desktop.h"
#include "ui/view_testing.h"

namespace sectortest {

// Sector s holds s in bytes 0-3 (little-endian) and i mod 256 at byte i after them.
inline void FillPattern(uint8_t* Sector, uint32_t Number, uint32_t Size) {
  for (uint32_t i = 0; i < Size; ++i) Sector[i] = uint8_t(i);
  for (uint32_t i = 0; i < 4 && i < Size; ++i) Sector[i] = uint8_t(Number >> (8 * i));
}

// Keys for the modal boxes still to come: each is fed when a box waits with nothing queued, so
// that one box never reads the answer meant for the next.
inline std::vector<uint8_t> PendingAnswers;

inline void FeedAnswer() {
  if (PendingAnswers.empty()) {
    view_testing::FailWhenIdle();
    return;
  }
  const uint8_t Scan = PendingAnswers.front();
  PendingAnswers.erase(PendingAnswers.begin());
  QueueEvent(view_testing::KeyEvent(Scan, Scan == scEnter ? '\r' : 0));
}

template <uint32_t Total>
class TSectorViewTest : public disktest::TFakeDiskMachineTest<Total> {
 protected:
  using Base = disktest::TFakeDiskMachineTest<Total>;
  view_testing::TProbeView* Owner = nullptr;
  TSectorView* View = nullptr;

  void Adjust(host::TMachine& Machine) override {
    Machine.Screen.Columns = 80;
    Machine.Screen.Rows = 25;
    Machine.Clock.Virtual = true;
  }
  void SetUp() override {
    FreeBlock(ScreenBuffer);
    FreeBlock(ShadowBuffer);
    ScreenUpdateDepth = 0;
    Base::SetUp();
    for (uint32_t s = 0; s < Total; ++s) FillPattern(this->Device.At(s), s, 512);
    StartVideo();
    InitDesktop();
    EventQueueCount = 0;
    KeyBufferCount = 0;
    IdleHook = FeedAnswer;
    PendingAnswers.clear();
    SetTextEncoding(nullptr);
    LastHexTextKind = vkHex;
  }
  void TearDown() override {
    if (View != nullptr) FreeObjectRef(View->Ref);
    DisposeView(Owner);  // with the view in it
    Owner = nullptr;
    View = nullptr;
    IdleHook = nullptr;
    EXPECT_TRUE(PendingAnswers.empty()) << PendingAnswers.size() << " answer(s) no box asked for";
    PendingAnswers.clear();
    EventQueueCount = 0;
    DoneDesktop();
    StopVideo();
    SetTextEncoding(nullptr);
    LastHexTextKind = vkHex;
    Base::TearDown();
  }

  // A focused sector view of Width x Height cells at the screen's top-left corner over the
  // whole disk, at sector 0.
  TSectorView* Make(int32_t Width = 80, int32_t Height = 12, uint8_t Kind = vkHex) {
    TObjectRef Source;
    InitDiskRangeRef(Source, this->Disk);
    Source.ViewKind = Kind;
    return MakeOver(Source, Width, Height);
  }
  TSectorView* MakeOver(TObjectRef& Source, int32_t Width, int32_t Height) {
    View = MakeIn<TSectorView>(Source, Width, Height);
    return View;
  }
  // A viewer of type TViewer over Source (taken over) in an owner on the desktop, at record 0.
  template <typename TViewer>
  TViewer* MakeIn(TObjectRef& Source, int32_t Width, int32_t Height) {
    Owner = view_testing::TProbeView::MakeSelectable(view_testing::Rect(0, 0, 80, 25));
    if (Owner == nullptr || Desktop.Insert(Owner) == nullptr) return nullptr;
    Owner->EventMask = ekAnyKind;
    TViewer* Viewer = NewObject<TViewer>(view_testing::Rect(0, 0, Width, Height), &Source);
    EXPECT_NE(Viewer, nullptr);
    if (Viewer == nullptr) return nullptr;
    Owner->Insert(Viewer);
    Viewer->SetPosition(0, 0, 0, true);
    EventQueueCount = 0;
    Owner->Handled.clear();
    return Viewer;
  }

  void Key(uint8_t Scan, uint8_t Char = 0, uint8_t Shift = 0) {
    TEventRecord Event = view_testing::KeyEvent(Scan, Char);
    Event.Key.ShiftState = Shift;
    View->HandleEvent(Event);
  }
  void Type(const char* Text) {
    for (; *Text != 0; ++Text) Key(0x02, uint8_t(*Text));  // the scan code does not matter
  }
  void Command(uint32_t Command) {
    TEventRecord Event = view_testing::CommandEvent(Command);
    View->HandleEvent(Event);
  }
  void EditOn() {
    ASSERT_TRUE(View->Valid(cmdEditMode));
    View->SetEditMode(true);
  }
  // Keys that the next modal boxes read, one at a time as they wait.
  void Answer(std::vector<uint8_t> Scans) { PendingAnswers.insert(PendingAnswers.end(), Scans.begin(), Scans.end()); }
  // Every answer was read: the boxes were shown.
  void ExpectAnswered() {
    EXPECT_TRUE(PendingAnswers.empty()) << "no box read " << PendingAnswers.size() << " answer(s)";
  }
  bool Queued(uint32_t Command) const {
    for (int32_t i = 0; i < EventQueueCount; ++i) {
      const TEventRecord& E = EventQueue[i];
      if (E.Kind == ekCommand && E.Message.Command == Command) return true;
    }
    return false;
  }
  // Row Y of the screen buffer left of the view's scroll bar as text, trailing blanks cut.
  std::string ScreenRow(int32_t Y) const {
    std::string Text;
    for (int32_t x = 0; x < ScreenWidth - 1; ++x) Text += char(ScreenBuffer[Y * ScreenWidth + x] & 0xFF);
    while (!Text.empty() && Text.back() == ' ') Text.pop_back();
    return Text;
  }
  uint8_t AttrAt(int32_t X, int32_t Y) const { return uint8_t(ScreenBuffer[Y * ScreenWidth + X] >> 8); }
  std::vector<uint8_t> Sector(uint32_t s) { return this->Device.Bytes(s, 1); }
  std::vector<uint8_t> Pattern(uint32_t s) {
    std::vector<uint8_t> Bytes(512);
    FillPattern(Bytes.data(), s, 512);
    return Bytes;
  }
};

}  // namespace sectortest
