// The status row: the hint of what is open, a status message while it lasts, and the free
// memory digits kept up to date by the idle hook.
#include <gtest/gtest.h>

#include <string>

#include "app/main_commands.h"
#include "app/main_window_testing.h"
#include "app/panels/context_hint.h"
#include "app/program.h"
#include "host/cpu/clock.h"
#include "platform/text/numtext.h"

namespace {

using main_window_testing::MainWindowTest;

// Checks the bottom row from two sides, the fields of the main window and the characters on the
// test screen. A test sets up what is open, focused or announced, calls UpdateStatusLine or the
// idle hook, and compares the outcome with the message table. The clock is moved by the test
// itself, so a message expires without waiting. StatusRowText keeps the memory digits out of the
// comparison of messages.
class StatusTest : public MainWindowTest {
 protected:
  // The message columns of the status row, right blanks cut.
  std::string StatusRowText() {
    std::string Row = RowText(ScreenHeight - 1).substr(0, size_t(ScreenWidth - 10));
    // On a blank row the search gives npos, and npos + 1 wraps to 0, so the result is empty.
    return Row.substr(0, Row.find_last_not_of(' ') + 1);
  }
};

TEST_F(StatusTest, HintContextFollowsWhatIsOpen) {
  using main_window_testing::NoDisk;
  struct TCase {
    const char* Name;
    main_window_testing::TOpened Opened;
    TMainHintContext Context;
    int Message;
  };
  // The last three cases show that a volume decides the hint just while its files window is
  // closed: with that window open, the partition state decides again.
  const TCase Cases[] = {
      {"no disk", {NoDisk}, hcNoDisk, 33},
      {"hard disk", {psPresent}, hcPartitions, 35},
      {"undecided image", {psUnknown}, hcPartitions, 35},
      {"floppy", {psNone}, hcBootSector, 36},
      {"volume without files window", {psNone, true}, hcFilesPanel, 34},
      {"volume with files window, floppy", {psNone, true, true}, hcBootSector, 36},
      {"volume with files window, hard disk", {psPresent, true, true}, hcPartitions, 35},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    Stop();
    Start(80, 25);
    Open(Case.Opened);
    EXPECT_EQ(Main->GetHelpCtx(), Case.Context);
    Main->UpdateStatusLine();
    EXPECT_EQ(std::string(Main->StatusText), std::string(" ") + Msg(Case.Message));
  }
}

// A focused panel's context shows its own hint, with the part its back bit adds.
TEST_F(StatusTest, APanelsContextShowsItsHint) {
  Open({psNone, true, true});
  ASSERT_NE(Files, nullptr);
  Files->HintContext = uint16_t(HintBackBit | 0x190);
  Files->Select();
  Main->UpdateStatusLine();
  char Want[StatusMessageMax + 1];
  GetContextHint(uint16_t(HintBackBit | 0x190), Want, sizeof Want);
  EXPECT_EQ(std::string(Main->StatusText), std::string(" ") + Want);
  EXPECT_NE(std::string(Want).find(Msg(363)), std::string::npos);
  // Want comes from the same function as the status text, so the equality above would hold even if
  // the back bit added nothing; the length shows that it did.
  EXPECT_GT(std::string(Want).size(), std::string(Msg(363)).size()) << "the back part is missing";
}

TEST_F(StatusTest, MessageReplacesTheHintWhileItLasts) {
  Main->UpdateStatusLine();
  EXPECT_EQ(StatusRowText(), std::string(" ") + Msg(33));
  ShowStatusMessage("Sector 12 not read");
  EXPECT_TRUE(Main->UpdateStatusLine());
  EXPECT_EQ(Main->StatusCode, StatusCodeMessage);
  EXPECT_EQ(StatusRowText(), " Sector 12 not read");
  EXPECT_FALSE(Main->UpdateStatusLine()) << "nothing changed: nothing to redraw";
  // The whole lifetime passes at once, so the next update finds the message expired and writes the
  // hint again.
  host::AdvanceTicks(StatusMessageTicks);
  EXPECT_TRUE(Main->UpdateStatusLine());
  EXPECT_EQ(Main->StatusCode, hcNoDisk);
  EXPECT_EQ(StatusRowText(), std::string(" ") + Msg(33));
}

TEST_F(StatusTest, IdleHookShowsTheFreeMemoryRightAligned) {
  MainIdleHook();
  TCountedText Digits;
  QWordToDecStr(uint64_t(FreeHeapBytes()), Digits);
  const std::string Text(reinterpret_cast<const char*>(Digits + 1), Digits[0]);
  EXPECT_EQ(std::string(Main->MemIndicator->Text), Text);
  const std::string Row = RowText(ScreenHeight - 1);
  EXPECT_EQ(Row.substr(size_t(ScreenWidth) - Text.size()), Text);
  // Seven digits leave three blanks of the ten columns; the check needs a figure of at most ten
  // digits.
  EXPECT_EQ(Row.substr(size_t(ScreenWidth - 10), 10 - Text.size()), std::string(10 - Text.size(), ' '));
  EXPECT_EQ(StatusRowText(), std::string(" ") + Msg(33)) << "the hook brings the hint up too";
  EXPECT_FALSE(Main->MemIndicator->Update()) << "the same figure is not drawn again";
}

}  // namespace
