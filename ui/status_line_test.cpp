/*
 * Tests the status line against text memory, with a virtual clock that moves only when a test
 * advances it. The fixture puts a coloured row at the bottom and marks the memory, so that later
 * checks can tell which cells a message wrote. The message state is global, so it is reset around
 * each test.
 */
#include "ui/status_line.h"

#include <gtest/gtest.h>

#include <string>

#include "host/cpu/clock.h"
#include "platform/text/format_args.h"
#include "ui/dialog.h"
#include "ui/progress.h"
#include "ui/view_testing.h"

namespace {

using view_testing::Rect;
using view_testing::TProbeView;

// The desktop with a bottom row of colour 3Eh, as a hint line would be, on a virtual clock.
class StatusLineTest : public view_testing::DesktopTest {
 protected:
  void SetUp() override {
    DesktopTest::SetUp();
    ResetStatus();
    Desktop.Insert(TProbeView::Make(Rect(0, ScreenHeight - 1, ScreenWidth, ScreenHeight), '-', 0x3E));
    // Marked after the row is drawn, so only writes made by the test itself are counted.
    MarkMemory();
  }
  void TearDown() override {
    ShowProgress(nullptr, nullptr);
    ResetStatus();
    DesktopTest::TearDown();
  }
  // Changes the variables alone; going through ShowStatusMessage could write to the screen.
  static void ResetStatus() {
    StatusMessageText[0] = 0;
    StatusShown = false;
    StatusStamp = 0;
  }
  int32_t Bottom() const { return ScreenHeight - 1; }
};

TEST_F(StatusLineTest, WrittenOntoTheBottomRowAndFlushedAtOnce) {
  ShowStatusMessage("Sector 12 unreadable");
  EXPECT_TRUE(StatusShown);
  EXPECT_STREQ(StatusMessageText, " Sector 12 unreadable");
  EXPECT_EQ(StatusColumn, 0);
  EXPECT_EQ(StatusRow, 24);
  // In text memory already, padded with blanks to the indicator's columns.
  EXPECT_EQ(RowText(24, 0, 70), " Sector 12 unreadable" + std::string(49, ' '));
  // The row was drawn in 3Eh: background 3 stays and the foreground becomes 0.
  for (int32_t Col = 0; Col < 70; ++Col) EXPECT_EQ(AttrAt(Col, 24), 0x30) << Col;  // background kept, colour 0
  EXPECT_EQ(WrittenOutside(Rect(0, 24, 70, 25)), 0);
}

// The buffer holds the blank, 131 characters and the NUL; the row shows what fits.
TEST_F(StatusLineTest, LongestMessageFitsItsBuffer) {
  // The closing 'z' is character 131, so losing even one character would show.
  const std::string Text = std::string(130, 'a') + "z";
  ShowStatusMessage(Text.c_str());
  EXPECT_EQ(std::string(StatusMessageText), " " + Text);
  EXPECT_EQ(RowText(24, 0, 70), " " + std::string(69, 'a'));
  EXPECT_EQ(WrittenOutside(Rect(0, 24, 70, 25)), 0);

  ShowStatusMessage((Text + "beyond").c_str());  // cut to 131: the same message again
  EXPECT_EQ(std::string(StatusMessageText), " " + Text);
}

// Stands outside the fixture because it needs a screen of 132 columns, of which 132 - 10 = 122 may
// be written.
TEST(StatusLineWide, CutAtTheScreenWidthLessTheIndicator) {
  view_testing::BuildQuietMachine(132, 25);
  StartVideo();
  screen_testing::TTextMemory Memory;
  Memory.Stride = VideoRowStride;
  TCell* Row = ScreenBuffer + 24 * 132;
  // Fills the row in the screen buffer with a marker, so a write into the last ten columns would
  // be noticed.
  for (int32_t Col = 0; Col < 132; ++Col) Row[Col] = screen_testing::Untouched;
  const std::string Text(131, 'w');
  ShowStatusMessage(Text.c_str());
  for (int32_t Col = 0; Col < 132; ++Col) {
    const uint8_t Expected = Col == 0 ? ' ' : 'w';
    if (Col < 122) {
      EXPECT_EQ(uint8_t(Memory.Cell(24, Col)), Expected) << Col;  // flushed
    } else {
      EXPECT_EQ(Row[Col], screen_testing::Untouched) << Col;
    }
  }
  // Clears the message while the video is still running, so that no global state reaches the next
  // test.
  ShowStatusMessage(nullptr);
  StatusShown = false;
  StopVideo();
}

TEST_F(StatusLineTest, ExpiresAfterItsTicks) {
  EXPECT_FALSE(ExpireStatusMessage());
  ShowStatusMessage("Reading");
  // One tick short of the limit of 36, so the message must remain; the next single tick removes
  // it.
  host::AdvanceTicks(35);
  EXPECT_TRUE(ExpireStatusMessage());
  EXPECT_TRUE(StatusShown);
  EXPECT_EQ(RowText(24, 0, 8), " Reading");
  host::AdvanceTicks(1);
  EXPECT_TRUE(ExpireStatusMessage());  // it was showing
  EXPECT_FALSE(StatusShown);
  EXPECT_STREQ(StatusMessageText, "");
  EXPECT_EQ(RowText(24, 0, 70), std::string(70, ' '));
  EXPECT_FALSE(ExpireStatusMessage());
}

TEST_F(StatusLineTest, RepeatRenewsTheTimeWithoutWriting) {
  ShowStatusMessage("Bad sector");
  host::AdvanceTicks(30);
  // Marks the memory again, so that the count covers only the repeated call.
  MarkMemory();
  ShowStatusMessage("Bad sector");
  EXPECT_EQ(WrittenCount(), 0);
  // Only 35 ticks after the repeat, so the message stays although its first showing is long past
  // the limit.
  host::AdvanceTicks(35);  // 65 ticks after the first showing
  ExpireStatusMessage();
  EXPECT_TRUE(StatusShown);
  host::AdvanceTicks(1);
  ExpireStatusMessage();
  EXPECT_FALSE(StatusShown);
}

TEST_F(StatusLineTest, AnotherTextIsWrittenOverTheOld) {
  ShowStatusMessage("A much longer first message");
  ShowStatusMessage("Short");
  // The padding has to wipe out the tail of the longer message.
  EXPECT_EQ(RowText(24, 0, 70), " Short" + std::string(64, ' '));
}

TEST_F(StatusLineTest, CounterGoingBackExpiresTheMessage) {
  host::AdvanceTicks(1000);
  ShowStatusMessage("Reading");
  // Restarts the clock at 500, below the stamp taken after at least 1000 ticks.
  host::StartClock(true, 500);
  EXPECT_TRUE(ExpireStatusMessage());
  EXPECT_FALSE(StatusShown);
}

// With nothing shown and an empty buffer the call returns before it reaches the screen.
TEST_F(StatusLineTest, ClearingAnEmptyLineWritesNothing) {
  ShowStatusMessage(nullptr);
  EXPECT_EQ(WrittenCount(), 0);
  EXPECT_FALSE(StatusShown);
}

TEST_F(StatusLineTest, FormattedMessage) {
  TFormatArgs Args;
  Args.AddLong(77);
  ShowStatusMessageFmt("Sector %lu", Args);
  EXPECT_STREQ(StatusMessageText, " Sector 77");
}

// A message during progress whose window is not yet open opens the window first.
TEST_F(StatusLineTest, OpensAWaitingProgressWindowFirst) {
  // Only announces the progress; its window is still waiting to be opened.
  ShowProgress("Copying", nullptr);
  EXPECT_FALSE(ProgressWindowOpen);
  ShowStatusMessage("Sector 5 unreadable");
  EXPECT_TRUE(ProgressWindowOpen);
  ASSERT_NE(ProgressDialog, nullptr);
  EXPECT_EQ(ProgressDialog->Owner, &Desktop);
  // The message is written after the window has been drawn, so it is still readable on the bottom
  // row.
  EXPECT_EQ(RowText(24, 0, 20), " Sector 5 unreadable");
}

}  // namespace
