// The geometry check: what it refuses with which message, what it completes, and the answers
// it asks for.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/dialogs/select_drive.h"
#include "disk/disk.h"
#include "platform/text/messages.h"
#include "ui/view_testing.h"

namespace {

// The keys that answer the boxes, in order, and the rows each box showed.
std::vector<TEventRecord> Answers;
std::vector<std::string> Boxes;
// The idle hook is a lambda without captures, so it reaches the fixture's RowText through this
// pointer.
view_testing::DesktopTest* Running = nullptr;

class ValidateGeometryTest : public view_testing::DesktopTest {
 protected:
  void SetUp() override {
    DesktopTest::SetUp();
    Messages = MessagesEnglish;
    Running = this;
    Answers.clear();
    Boxes.clear();
    // Each idle call while a box waits stores the whole screen and then feeds one key, so Boxes
    // gains one entry for each answered box.
    IdleHook = [] {
      // With no key left, an unexpected box fails the test here instead of waiting for input.
      if (Answers.empty()) {
        view_testing::FailWhenIdle();
        return;
      }
      std::string Screen;
      for (int32_t Row = 0; Row < 25; ++Row) Screen += static_cast<ValidateGeometryTest*>(Running)->RowText(Row);
      Boxes.push_back(Screen);
      QueueEvent(Answers.front());
      Answers.erase(Answers.begin());
    };
  }
  void TearDown() override {
    Running = nullptr;
    Messages = MessagesRussian;
    DesktopTest::TearDown();
  }
};

// T comes before B, the reverse of the geometry's own order, so that a case can leave the sector
// size at 512. The reported size stays 0, which keeps the question about an already cut device out
// of the table cases.
TDeviceSpec Spec(uint32_t C, uint16_t H, uint16_t S, uint32_t T, uint16_t B = 512, int32_t State = psPresent) {
  TDeviceSpec Result = {};
  Result.Geometry = {C, H, S, B, T};
  Result.PartitionState = State;
  Result.Method = amBiosExt;
  return Result;
}

const TEventRecord Yes = view_testing::KeyEvent(0x15, 'y');
const TEventRecord No = view_testing::KeyEvent(0x31, 'n');
const TEventRecord Ok = view_testing::KeyEvent(scEnter, '\r');

TEST_F(ValidateGeometryTest, RefusalsQuestionsAndWhatIsCompleted) {
  // Where cylinders are completed, the expected count is the final size divided by heads and then
  // by sectors a track: 100000 / 16 / 63 gives 99, and 2147483647 / 255 / 63 gives 133674. For 184
  // sectors, 184 / 64 / 32 is 0, so the heads drop to 1 and 184 / 32 gives 5; for 20 sectors the
  // track shrinks to 1 as well, giving 20.
  const struct {
    const char* Name;
    TDeviceSpec Given;
    std::vector<TEventRecord> Keys;
    const char* Shown;  // a text of the (last) box, nullptr for none
    bool Accepted;
    // Checked after refusals too: the refused cases here keep the figures they were given.
    uint32_t C, T;
  } kCases[] = {
      {"no size, no cylinders", Spec(0, 16, 63, 0), {Ok}, "Invalid parameters", false, 0, 0},
      {"no heads", Spec(10, 0, 63, 10000), {Ok}, "Invalid parameters", false, 10, 10000},
      {"less than a cylinder", Spec(0, 16, 63, 1000), {Ok}, "Invalid parameters", false, 0, 1000},
      {"4096-byte sectors", Spec(10, 16, 63, 10080, 4096), {Ok}, "Invalid Bytes per Sector value.", false, 10, 10080},
      {"2352 without raw CD", Spec(10, 16, 63, 10080, 2352), {Ok}, "Invalid Bytes per Sector value.", false, 10, 10080},
      {"C x H x S above the size, Yes",
       Spec(20, 16, 63, 10000),
       {Yes},
       "Increase Size in Sectors value?",
       true,
       20,
       20160},
      {"C x H x S above the size, No",
       Spec(20, 16, 63, 10000),
       {No},
       "Increase Size in Sectors value?",
       false,
       20,
       10000},
      // Cut to 2147483647 sectors, which need more cylinders: the second question.
      {"3000000000 sectors, Yes",
       Spec(1024, 255, 63, 3000000000u),
       {Yes, Yes},
       "Increase Cylinders number value?",
       true,
       133674,
       2147483647},
      {"3000000000 sectors, No",
       Spec(1024, 255, 63, 3000000000u),
       {No},
       "Only first 2147483647 sectors",
       false,
       1024,
       3000000000u},
      {"cylinders 0: computed without a question", Spec(0, 16, 63, 100000), {}, nullptr, true, 99, 100000},
      {"fewer cylinders, Yes", Spec(50, 16, 63, 100000), {Yes}, "Increase Cylinders number value?", true, 99, 100000},
      {"fewer cylinders, No keeps them",
       Spec(50, 16, 63, 100000),
       {No},
       "Increase Cylinders number value?",
       true,
       50,
       100000},
      {"fewer cylinders, no partitions", Spec(50, 16, 63, 100000, 512, psNone), {}, nullptr, true, 99, 100000},
      // Below one cylinder without partitions (a small CD): one head, then one sector a track.
      {"a disc of 184 sectors", Spec(0, 64, 32, 184, 2048, psNone), {}, nullptr, true, 5, 184},
      {"a disc of 20 sectors", Spec(0, 64, 32, 20, 2048, psNone), {}, nullptr, true, 20, 20},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Name);
    Answers = c.Keys;
    Boxes.clear();
    TDeviceSpec S = c.Given;
    EXPECT_EQ(ValidateGeometry(S), c.Accepted);
    // A leftover key means too few boxes, and a box without a key fails in the idle hook, so
    // together they fix the number of boxes.
    EXPECT_TRUE(Answers.empty()) << "a box was not shown";
    if (c.Shown != nullptr) {
      ASSERT_FALSE(Boxes.empty());
      // Only the last box is compared, since 3000000000 sectors answered Yes brings the size
      // question before the cylinders one.
      EXPECT_NE(Boxes.back().find(c.Shown), std::string::npos) << Boxes.back();
    } else {
      EXPECT_TRUE(Boxes.empty());
    }
    EXPECT_EQ(S.Geometry.Cylinders, c.C);
    EXPECT_EQ(S.Geometry.TotalSectors, c.T);
  }
}

TEST_F(ValidateGeometryTest, RawCdSectorsOnlyForAtapiWithRawAccess) {
  // 10 x 1 x 1 equals the size of 10 sectors, so the sector size alone decides the result.
  TDeviceSpec S = Spec(10, 1, 1, 10, 2352, psNone);
  S.Method = amAtapi;
  S.CheckBoxValues = doRawCd;
  EXPECT_TRUE(ValidateGeometry(S));
  S.CheckBoxValues = 0;
  Answers = {Ok};
  EXPECT_FALSE(ValidateGeometry(S));
}

// A device described larger than 32-bit sector numbers reach is cut to 2147483647 sectors when
// described; the check still asks before it is used so.
TEST_F(ValidateGeometryTest, ADeviceCutAtDescriptionIsAskedAbout) {
  // 133674 x 255 x 63 is 2147472810, within the size, and no further whole cylinder fits, so the
  // cut is the only question and one key answers each call.
  TDeviceSpec S = Spec(133674, 255, 63, 2147483647u);
  S.ReportedTotalSectors = 5859375000ull;
  Answers = {No};
  EXPECT_FALSE(ValidateGeometry(S));
  Answers = {Yes};
  EXPECT_TRUE(ValidateGeometry(S));
  EXPECT_EQ(S.Geometry.TotalSectors, 2147483647u);
}

}  // namespace
