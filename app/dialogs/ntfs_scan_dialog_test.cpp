/*
 * Checks the fragment list by itself and the scan window's open check, start and pause, without
 * scanning a disk. The first fixture fills a small fragment table by hand and sends key events
 * straight to the list. The second lets EnsureNtfsScanState make the state, hangs the window on it
 * and writes candidates into it directly, while fed keys answer the message boxes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/dialogs/ntfs_scan_dialog.h"
#include "app/dialogs/ntfs_scan_window.h"
#include "platform/input/keys.h"
#include "platform/text/messages.h"
#include "ui/file_dialog_testing.h"
#include "ui/view_testing.h"

namespace {

using view_testing::Rect;

// The fragment list over a table of its own, on the desktop.
class MftFragmentListTest : public view_testing::DesktopTest {
 protected:
  TDisk Disk{};
  TFragmentTable* Table = nullptr;
  TNtfsScanState State{};
  TMftFragmentList* List = nullptr;

  void SetUp() override {
    DesktopTest::SetUp();
    Disk.Geometry.BytesPerSector = 512;
    Table = new TFragmentTable();
    State.Disk = &Disk;
    State.Fragments = Table;
    Table->Count = 3;
    // The slots run against the sector order: Items[0] starts at 3000, Items[1] at 2000, Items[2]
    // at 1000. Order is therefore {2, 1, 0}, and a list that ignored it would show the rows upside
    // down. Items[1] has no known first record.
    for (int32_t i = 0; i < 3; i++) {
      TMftFragment& F = Table->Items[i];
      F.StartSector = uint32_t(1000 * (3 - i));
      F.FirstMft = i == 1 ? -1 : 16 * i;
      F.Count = 4;
      F.RecordSectors = 2;
      F.ClusterSectors = 8;
      F.ClusterOffset = -1;
      Table->Order[2 - i] = i;  // by start sector
    }
    List = NewObject<TMftFragmentList>(Rect(0, 0, 72, 6), &State);
    ASSERT_NE(List, nullptr);
    Desktop.Insert(List);
    List->SetRange(3);
    // Drops whatever the set-up queued, so a test sees only its own events.
    EventQueueCount = 0;
  }
  void TearDown() override {
    // The list goes before the table its rows are read from.
    DisposeView(List);
    delete Table;
    DesktopTest::TearDown();
  }
  // The text of one row as the list would draw it; the buffer has the extra byte GetText needs for
  // its terminator.
  std::string Row(int32_t Index) {
    char Text[MaxItemText + 1];
    uint32_t Colour = 0;
    List->GetText(Text, Index, MaxItemText, Colour);
    return Text;
  }
  // Sends the key by its scan code, the high byte of Code, and tells whether the list took it: a
  // handled event has Kind 0.
  bool Key(TKeyCode Code) {
    TEventRecord Event = view_testing::KeyEvent(uint8_t(Code >> 8));
    List->HandleEvent(Event);
    return Event.Kind == 0;
  }
};

TEST_F(MftFragmentListTest, RowsGoByStartSectorAndAnUnknownFirstNumberShowsTheCount) {
  // Row 0 is Items[2]: four records from 16 * 2 = 32 are 32-35, 8 sectors of 512 bytes make the
  // 4096, and 2 make the 1024.
  EXPECT_EQ(Row(0).substr(0, 38), "      32-35       4096  1024     0   ?");
  EXPECT_EQ(Row(1).substr(0, 16), "     ?-? (3    )");
  EXPECT_EQ(Row(2).substr(0, 16), "       0-3      ");
  EXPECT_EQ(Row(3), "");
  // The first index past the end of the table's arrays, which must give an empty row and not a
  // read beyond Order.
  EXPECT_EQ(Row(NtfsMaxFragments), "");
}

TEST_F(MftFragmentListTest, MinusEqualsAndSpaceToggleInPlaceInsMovesOnButNotPastTheEnd) {
  const struct {
    const char* Name;
    TKeyCode Key;
    int32_t From, To;
  } Cases[] = {
      {"minus", 0x0C00, 1, 1},
      {"equals", 0x0D00, 1, 1},
      {"Space", 0x3900, 0, 0},
      {"Ins", 0x5200, 0, 1},
      {"Ins on the last row", 0x5200, 2, 2},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    List->FocusItem(C.From, true);
    TMftFragment* F = List->FragmentAt(C.From);
    ASSERT_NE(F, nullptr);
    const uint8_t Was = F->Selected;
    // Cleared after the focus is set, so that what is found below comes from the key alone.
    EventQueueCount = 0;
    EXPECT_TRUE(Key(C.Key));
    // Compared with the earlier mark and not with a fixed value, as the cases share rows: minus
    // marks row 1 and equals clears it again.
    EXPECT_NE(F->Selected, Was);
    EXPECT_EQ(List->Focused, C.To);
    // The window hears of it, with the row that changed.
    bool Told = false;
    // The whole queue is searched, since the command need not be the only event when Ins also
    // moves the focus.
    for (int i = 0; i < EventQueueCount; i++)
      Told |= EventQueue[i].Kind == ekCommand && EventQueue[i].Message.Command == cmdFragmentToggled &&
              EventQueue[i].Message.Info == uintptr_t(C.From);
    EXPECT_TRUE(Told);
  }
  // A selected row carries the check mark in place of its first blank.
  List->FragmentAt(2)->Selected = 1;
  EXPECT_EQ(uint8_t(Row(2)[0]), 0xFB);
}

TEST_F(MftFragmentListTest, OtherKeysAreNotTaken) {
  List->FocusItem(0, true);
  // A letter must stay unhandled and leave the mark as it was.
  EXPECT_FALSE(Key(MakeKeyCode(0x1E, 0)));  // A
  EXPECT_EQ(List->FragmentAt(0)->Selected, 0);
}

// The window over a disk of memory that holds nothing; the open check's boxes are answered by
// fed keys, and a box nobody answers fails the test.
class NtfsScanOpenCheckTest : public view_testing::DesktopTest {
 protected:
  TDisk Disk{};
  TPartitionInfo* Info = nullptr;
  TNtfsScanState* State = nullptr;
  TNtfsScanDialog* Window = nullptr;

  void SetUp() override {
    DesktopTest::SetUp();
    // The cases look for English texts on the screen.
    Messages = MessagesEnglish;
    Disk.Geometry.BytesPerSector = 512;
    Disk.Geometry.TotalSectors = 100000;
    Info = new TPartitionInfo{};
    Info->Disk = &Disk;
    ASSERT_TRUE(EnsureNtfsScanState(*Info));
    State = Info->NtfsScan;
    Window = NewObject<TNtfsScanDialog>(Info, State);
    ASSERT_NE(Window, nullptr);
    State->Window = Window;
    // On the screen, as it runs: its boxes come up over it.
    Desktop.Insert(Window);
  }
  void TearDown() override {
    // The window belongs to the scan state, so it has no disposal of its own here. The state goes
    // before the partition info that refers to it.
    DisposeNtfsScanState(State);
    delete Info;
    DesktopTest::TearDown();
  }
  std::string ScreenText() const {
    std::string Text;
    // The line break after each row keeps a text from matching across two rows.
    for (int32_t Row = 0; Row < 25; Row++) Text += RowText(Row) + "\n";
    return Text;
  }
  bool Shows(const std::string& Text) const { return ScreenText().find(Text) != std::string::npos; }
};

TEST_F(NtfsScanOpenCheckTest, OnlyACandidateWithItsLayoutOpensAndAnUnknownStartAsksFirst) {
  using namespace file_dialog_testing;
  constexpr TKeyCode kcN = MakeKeyCode(0x31, 0);
  // Known has a whole layout, NoStart lacks only its start sector, and StartOnly has nothing but
  // start sector 63, so its record size is 0.
  const TNtfsCandidate Known{2, 8, 8, 0, 2048, 5000}, NoStart{2, 8, 8, -1, -1, 5000}, StartOnly{0, 0, 0, -1, 63, 0};
  struct TCase {
    const char* Name;
    int32_t Count, Selected;
    TNtfsCandidate Candidate;
    const char* Says;  // nullptr: no box
    std::vector<TStep> Answer;
    bool Opens;
  };
  const TCase Cases[] = {
      {"no candidates", 0, -1, Known, "No volumes found.", {Press(kcEnter)}, false},
      {"none selected", 1, -1, Known, "Select volume first.", {Press(kcEnter)}, false},
      {"a start only", 1, 0, StartOnly, nullptr, {}, false},
      {"no start: go on scanning", 1, 0, NoStart, "Continue drive scanning?", {Press(kcEnter)}, false},
      {"no start: Esc", 1, 0, NoStart, "Continue drive scanning?", {Press(kcEsc)}, false},
      {"no start: open anyway", 1, 0, NoStart, "Continue drive scanning?", {Press(kcN, 'n')}, true},
      {"a whole layout", 1, 0, Known, nullptr, {}, true},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    State->CandidateCount = C.Count;
    State->Selected = C.Selected;
    State->Candidates[0] = C.Candidate;
    std::vector<TStep> Steps;
    // This step comes before the answer's key, while the box is still on the screen, and so checks
    // that the right box came up.
    if (C.Says != nullptr) Steps.push_back(Then([&] { EXPECT_TRUE(Shows(C.Says)) << ScreenText(); }));
    Steps.insert(Steps.end(), C.Answer.begin(), C.Answer.end());
    Feed(Steps);
    EXPECT_EQ(Window->CheckOpenVolume(), C.Opens);
    // Steps left over would mean that an expected box never asked for them.
    EXPECT_TRUE(PendingSteps().empty());
  }
}

TEST_F(NtfsScanOpenCheckTest, StartingMakesTheBufferAndLowersTheBlockToIt) {
  // Larger than the buffer on purpose: 128 sectors of 512 bytes are 65536 bytes, and the block
  // must come down from 1000 to 128.
  State->Block = 1000;
  EXPECT_TRUE(Window->StartScan());
  EXPECT_EQ(Window->RunState, ssRunning);
  EXPECT_EQ(Window->BufferSectors, 128u);
  EXPECT_EQ(Window->BufferBytes, 65536u);
  EXPECT_EQ(State->Block, 128u);
  // A sub-dialog holds the scan and gives back the state it had.
  const int32_t Saved = Window->Pause();
  EXPECT_EQ(Window->RunState, ssPaused);
  Window->Resume(Saved);
  EXPECT_EQ(Window->RunState, ssRunning);
  Window->StopScan();
  EXPECT_EQ(Window->RunState, ssStopped);
  // A stopped window counts as having no buffer, so the next start has to size it again.
  EXPECT_FALSE(Window->HasBuffer);
}

}  // namespace
