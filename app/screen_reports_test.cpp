// The engines' reports on the screen: status texts reach the status line, and each question
// is a message box with its table row's text, buttons and default.
#include "app/screen_reports.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/text/messages.h"
#include "ui/status_line.h"
#include "ui/view_testing.h"

namespace {

// The screen rows while a box waits, then the key that answers it.
std::vector<std::string> ShownRows;
TEventRecord PendingKey{};
view_testing::DesktopTest* Running = nullptr;

class ScreenReportsTest : public view_testing::DesktopTest {
 protected:
  void SetUp() override {
    DesktopTest::SetUp();
    Messages = MessagesEnglish;
    Running = this;
    ShownRows.clear();
    IdleHook = [] {
      if (PendingKey.Kind == 0) {
        view_testing::FailWhenIdle();
        return;
      }
      for (int32_t Row = 0; Row < 25; ++Row)
        ShownRows.push_back(static_cast<ScreenReportsTest*>(Running)->RowText(Row));
      QueueEvent(PendingKey);
      PendingKey = {};
    };
  }
  void TearDown() override {
    Running = nullptr;
    Messages = MessagesRussian;
    DesktopTest::TearDown();
  }
  bool Shown(const std::string& Text) const {
    for (const std::string& Row : ShownRows)
      if (Row.find(Text) != std::string::npos) return true;
    return false;
  }
};

TEST_F(ScreenReportsTest, StatusTextsReachTheStatusLine) {
  TFormatArgs Args;
  Args.AddLong(4);
  Args.AddText("bad CRC");
  ScreenReports().Status("Sector %lu: %S", &Args);
  EXPECT_STREQ(StatusMessageText, " Sector 4: bad CRC");
  EXPECT_TRUE(StatusShown);
  ScreenReports().Status("Invalid sector number", nullptr);
  EXPECT_STREQ(StatusMessageText, " Invalid sector number");
  ShowStatusMessage(nullptr);
}

// Enter gives each question's default; the other button its other answer; the text is the
// question's message formatted with its arguments.
TEST_F(ScreenReportsTest, QuestionsAreMessageBoxesWithTheirDefaults) {
  const struct {
    const char* Name;
    TQuestion Question;
    uint8_t Scan, Char;
    TAnswer Want;
  } kCases[] = {
      {"larger size, Enter", qnLargerDiskSize, scEnter, '\r', anNo},
      {"larger size, Y", qnLargerDiskSize, 0x15, 'y', anYes},
      {"MBR geometry, Enter", qnMbrGeometry, scEnter, '\r', anYes},
      {"MBR geometry, N", qnMbrGeometry, 0x31, 'n', anNo},
      {"drive letters, Esc", qnDetectDriveLetters, scEsc, 0, anCancel},
      {"file name not added, Enter", qnAddFileName, scEnter, '\r', anNo},
      {"file name not added, Y", qnAddFileName, 0x15, 'y', anYes},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Name);
    TFormatArgs Args;
    if (c.Question == qnLargerDiskSize) {
      Args.AddQWord(250);
      Args.AddText("125 KiB");
      Args.AddQWord(100);
      Args.AddText("50 KiB");
      Args.AddText("");
    } else {
      for (int i = 0; i < 6; ++i) Args.AddLong(uint32_t(100 + i));
    }
    PendingKey = view_testing::KeyEvent(c.Scan, c.Char);
    ShownRows.clear();
    EXPECT_EQ(ScreenReports().Ask(c.Question, &Args), c.Want);
    EXPECT_EQ(PendingKey.Kind, 0u) << "the box never waited";
  }
  // The geometry question shows the six numbers it was given.
  PendingKey = view_testing::KeyEvent(scEnter, '\r');
  ShownRows.clear();
  TFormatArgs Args;
  for (uint32_t v : {1023u, 255u, 63u, 1024u, 16u, 63u}) Args.AddLong(v);
  ScreenReports().Ask(qnMbrGeometry, &Args);
  EXPECT_TRUE(Shown("1023")) << "no question text on the screen";
  EXPECT_TRUE(Shown("255"));
  // A name the folder could not take asks whether to go on without it.
  PendingKey = view_testing::KeyEvent(scEnter, '\r');
  ShownRows.clear();
  EXPECT_EQ(ScreenReports().Ask(qnAddFileName, nullptr), anNo);
  EXPECT_TRUE(Shown("Could not add file name to folder list"));
  EXPECT_TRUE(Shown("Continue operation anywhere?"));
}

}  // namespace
