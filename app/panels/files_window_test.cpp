/*
 * Runs files windows on a test desktop and checks what reaches the screen and the owner. The
 * fixture inserts a TPaneOwner into the desktop and each window into that owner, so pane notices
 * arrive there as commands and are recorded in order. Painting tests compare screen cells after a
 * flush. The last test swaps the block heap to fail allocations one by one.
 */
#include "app/panels/files_window.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "editor/editor_commands.h"
#include "platform/memblock.h"
#include "platform/text/messages.h"
#include "ui/view_testing.h"

namespace {

using view_testing::Rect;

// Stands for the main window: records the pane notices that reach it.
class TPaneOwner : public TView {
 public:
  std::vector<uintptr_t> Activated;  // the Info of each cmdPaneActivated

  void HandleEvent(TEventRecord& Event) override {
    // Other commands pass unrecorded, so Activated holds nothing but pane notices in order of
    // arrival.
    if (Event.Kind == ekCommand && Event.Message.Command == cmdPaneActivated) {
      Activated.push_back(Event.Message.Info);
      MarkHandled(Event);
    }
  }
};

class FilesWindowTest : public view_testing::DesktopTest {
 protected:
  void SetUp() override {
    DesktopTest::SetUp();
    // The expected header texts are English, and the table is global: TearDown sets it back to
    // Russian for the tests that follow.
    Messages = MessagesEnglish;
    Owner = NewObject<TPaneOwner>(Rect(0, 0, 80, 25));
    ASSERT_NE(Owner, nullptr);
    Owner->SelectOptions |= soSelectable;
    // The owner takes commands, the kind of event in which the pane notices travel.
    Owner->EventMask = ekCommand;
    Desktop.Insert(Owner);
  }
  void TearDown() override {
    Messages = MessagesRussian;
    DesktopTest::TearDown();
  }

  TFilesWindow* AddWindow(const TCellRect& Bounds, int Header) {
    auto* Window = NewObject<TFilesWindow>(Bounds, nullptr, Header, 0u);
    EXPECT_NE(Window, nullptr);
    if (Window != nullptr) Owner->Insert(Window);
    return Window;
  }
  void Paint() {
    Desktop.RedrawAll();
    FlushScreen();
  }

  TPaneOwner* Owner = nullptr;
};

TEST_F(FilesWindowTest, HeaderLineFillsTheFirstClientRowUnderTheFrame) {
  struct TCase {
    int Header;
    const char* Starts;
  };
  const TCase Cases[] = {{MsgFatFilesHeader, " Name                          Size    Last modified    Cluster"},
                         {MsgNtfsFilesHeader, " Name                          Size    Last modified  MFT number"}};
  for (const TCase& Case : Cases) {
    TFilesWindow* Window = AddWindow(Rect(0, 0, 70, 12), Case.Header);
    ASSERT_NE(Window, nullptr);
    EXPECT_EQ(Window->WindowFlags, FilesWindowFlags);
    Paint();
    EXPECT_EQ(CharAt(0, 0), 0xC9);  // a double-line frame
    EXPECT_EQ(RowText(1, 1, 1 + int32_t(std::strlen(Case.Starts))), Case.Starts);
    // The window is 70 columns wide with its frame in columns 0 and 69, so 65 to 68 are the last
    // client cells: blank, but still in the header's colour.
    EXPECT_EQ(RowText(1, 65, 69), "    ");
    for (int32_t Col = 1; Col < 69; ++Col) EXPECT_EQ(AttrAt(Col, 1), HeaderLineAttr) << Col;
    EXPECT_EQ(AttrAt(0, 1), AttrAt(0, 2));  // the frame is not overwritten
    DisposeView(Window);
  }
}

TEST_F(FilesWindowTest, ProgressTextTakesTheTitleBarUntilCleared) {
  TFilesWindow* Window = AddWindow(Rect(0, 0, 40, 10), MsgFatFilesHeader);
  ASSERT_NE(Window, nullptr);
  Paint();
  EXPECT_EQ(RowText(0).find("found"), std::string::npos);
  Window->ShowFrameText("1234 found");
  FlushScreen();
  const std::string Top = RowText(0, 0, 40);
  ASSERT_NE(Top.find("1234 found"), std::string::npos) << Top;
  EXPECT_EQ(uint8_t(Top[0]), 0xC9);
  EXPECT_EQ(uint8_t(Top[39]), 0xBB);
  Window->ClearFrameText();
  FlushScreen();
  EXPECT_EQ(RowText(0, 0, 40).find("found"), std::string::npos);
  // Without a progress text or a title, the double line runs unbroken between the corners in
  // columns 0 and 39.
  for (int32_t Col = 1; Col < 39; ++Col) EXPECT_EQ(CharAt(Col, 0), 0xCD) << Col;
}

// The main window learns of each change of the current pane as it happens, with the window that
// became current and nil from the one that stopped being so.
TEST_F(FilesWindowTest, BecomingAndLeavingTheCurrentPaneIsReportedToTheOwner) {
  TFilesWindow* First = AddWindow(Rect(0, 0, 40, 10), MsgFatFilesHeader);
  TFilesWindow* Second = AddWindow(Rect(40, 0, 80, 10), MsgFatFilesHeader);
  ASSERT_NE(First, nullptr);
  ASSERT_NE(Second, nullptr);
  Owner->Select();
  // Building and selecting the windows sends notices of its own, so the record is emptied before
  // the step under test.
  Owner->Activated.clear();
  ASSERT_TRUE(First->Select());
  // The order counts: the pane that is left reports 0 first, then the new one reports itself.
  EXPECT_EQ(Owner->Activated, (std::vector<uintptr_t>{0, uintptr_t(First)}));
  Owner->Activated.clear();
  ASSERT_TRUE(Second->Select());
  EXPECT_EQ(Owner->Activated, (std::vector<uintptr_t>{0, uintptr_t(Second)}));
}

}  // namespace

namespace {

// Without memory for the header line or its place among the children there is no window,
// and nothing is left behind.
TEST_F(FilesWindowTest, NoWindowWithoutItsHeaderLine) {
  int32_t Requests = 0;
  {
    TCountingBlockHeap Heap;
    TBlockHeapScope Scope(Heap);
    // A first run without failures counts the requests that one window makes.
    delete NewObject<TFilesWindow>(Rect(0, 0, 40, 10), nullptr, MsgFatFilesHeader, 0u);
    Requests = Heap.Requests;
  }
  ASSERT_GT(Requests, 0);
  // Each of those requests then fails once, the first to the last, so every exit from building the
  // window is taken.
  for (int32_t Fail = 1; Fail <= Requests; ++Fail) {
    TCountingBlockHeap Heap;
    {
      TBlockHeapScope Scope(Heap);
      Heap.FailRequest(Fail);
      EXPECT_EQ(NewObject<TFilesWindow>(Rect(0, 0, 40, 10), nullptr, MsgFatFilesHeader, 0u), nullptr) << Fail;
    }
    EXPECT_EQ(Heap.BlocksHeld, 0) << Fail;
  }
}

}  // namespace
