/*
 * Checks how changes in the cell buffer reach text memory: which cells a flush writes, when nested
 * updates flush, how the mouse pointer is hidden around the write, and what the rectangle
 * primitives do to the cells. The flush tests begin with buffer, shadow and text memory in
 * agreement and then overwrite text memory with a marker, so a missing marker proves a write. All
 * of it works on the screen's global state, so a test has to start the video before it touches a
 * cell and stop it at the end.
 */
#include "platform/screen/screen.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/memblock.h"
#include "platform/screen/screen_testing.h"

namespace {

using namespace screen_testing;

// An 80x25 screen whose buffer, shadow and text memory agree; then text memory is marked, so
// that what a flush writes shows as the marker gone.
class ScreenFlush : public ::testing::Test {
 protected:
  // Can be called again within a test for a fresh machine of another size. The flush must come
  // before the marker is laid down: it brings the shadow level with the buffer, so that later
  // flushes write only what the test changed. Fill needs the stride first, because rows in text
  // memory lie VideoRowStride cells apart, which can be more than ScreenWidth.
  void Start(uint16_t Columns = 80, uint16_t Rows = 25) {
    Build(ScreenMachine(Columns, Rows));
    StartVideo();
    ASSERT_NE(ShadowBuffer, nullptr);
    FlushScreen();
    Memory.Stride = VideoRowStride;
    Memory.Fill(ScreenHeight, Untouched);
  }
  void SetUp() override { Start(); }
  void TearDown() override { StopVideo(); }

  // Changes the buffer only; text memory follows at the next flush. Buffer rows are ScreenWidth
  // cells apart, not the hardware stride.
  TCell& At(int32_t Row, int32_t Col) { return ScreenBuffer[Row * ScreenWidth + Col]; }
  // The cells a flush wrote, as "row:col" runs, compared in tests as sets of cells.
  std::vector<std::pair<int, int>> Written() const {
    // Walks the whole hardware stride, so a write to the right of the screen's last column would
    // show too. The cells come out row by row, and the expected lists must be built in the same
    // order.
    std::vector<std::pair<int, int>> Cells;
    for (int32_t Row = 0; Row < ScreenHeight; ++Row) {
      for (int32_t Col = 0; Col < Memory.Stride; ++Col) {
        if (Memory.Cell(Row, Col) != Untouched) Cells.push_back({Row, Col});
      }
    }
    return Cells;
  }

  TTextMemory Memory;
};

// A flush compares cells with the shadow rather than recording writes, so an edit that is undone
// before the outermost end leaves nothing to do. Setting the cell back to 0 relies on a fresh
// buffer holding 0 there.
TEST_F(ScreenFlush, NothingChangedWritesNothing) {
  FlushScreen();
  BeginScreenUpdate({{0, 0}, {80, 25}});
  At(3, 3) = 0x1F41;
  At(3, 3) = 0;  // changed and changed back within the update
  EndScreenUpdate();
  EXPECT_TRUE(Written().empty());
}

// Rows 3 and 7 are changed in two of the cases. With columns 5 and 70 the output is one run from
// the first changed cell to the last, unchanged rows 4 to 6 included; with columns 10 and 12 only
// columns 10 to 12 of the two rows are written.
TEST_F(ScreenFlush, WideChangesCopyWholeRowsNarrowOnesExactSpans) {
  struct {
    const char* Name;
    TCellPoint First, Second;
    // The cells written: from (Row, From) to (Row, To - 1) for each run.
    std::vector<std::tuple<int, int, int>> Runs;
  } kCases[] = {
      // Far apart on different rows: one run through every row between them.
      {"far left and far right, rows 3 and 7",
       {5, 3},
       {70, 7},
       {{3, 5, 80}, {4, 0, 80}, {5, 0, 80}, {6, 0, 80}, {7, 0, 71}}},
      // The same two columns on one row: the span between them.
      {"both on row 5", {5, 5}, {70, 5}, {{5, 5, 71}}},
      // Narrow: only the changed columns of the rows that changed.
      {"narrow, rows 3 and 7", {10, 3}, {12, 7}, {{3, 10, 13}, {7, 10, 13}}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Name);
    // Each case needs its own fresh state, or the cells written for the case before would still be
    // missing their marker.
    Start();
    At(c.First.Y, c.First.X) = 0x1F41;
    At(c.Second.Y, c.Second.X) = 0x1F42;
    FlushScreen();
    std::vector<std::pair<int, int>> Expected;
    for (const auto& [Row, From, To] : c.Runs) {
      for (int Col = From; Col < To; ++Col) Expected.push_back({Row, Col});
    }
    EXPECT_EQ(Written(), Expected);
    EXPECT_EQ(Memory.Cell(c.First.Y, c.First.X), 0x1F41);
    EXPECT_EQ(Memory.Cell(c.Second.Y, c.Second.X), 0x1F42);
    // The shadow now holds what was written: a second flush has nothing to do.
    Memory.Fill(ScreenHeight, Untouched);
    FlushScreen();
    EXPECT_TRUE(Written().empty());
  }
}

// The two rectangles join to (0, 0) to (50, 12), with the lower corner exclusive. Column 70 of row
// 20 lies outside that, so its change stays in the buffer until a flush that looks at the whole
// screen.
TEST_F(ScreenFlush, NestedUpdatesFlushTheirUnionOnceAtTheOutermostEnd) {
  BeginScreenUpdate({{0, 0}, {10, 2}});
  At(1, 1) = 0x0741;
  BeginScreenUpdate({{40, 10}, {50, 12}});
  At(11, 45) = 0x0742;
  At(20, 70) = 0x0743;  // outside both announced rectangles
  EndScreenUpdate();
  EXPECT_TRUE(Written().empty()) << "an inner end writes nothing";
  EndScreenUpdate();
  EXPECT_EQ(Memory.Cell(1, 1), 0x0741);
  EXPECT_EQ(Memory.Cell(11, 45), 0x0742);
  EXPECT_EQ(Memory.Cell(20, 70), Untouched) << "not announced, not flushed";
  // The dirty rectangle is back at the whole screen once the outermost update has ended, so
  // nothing of the union carries over into the next flush.
  EXPECT_TRUE(DirtyRect.Equals({{0, 0}, {80, 25}}));
  // A flush from outside an update looks at the whole screen.
  FlushScreen();
  EXPECT_EQ(Memory.Cell(20, 70), 0x0743);
}

// Asking for 160 columns gives a screen 132 wide on rows that are 160 cells apart. A run over
// several rows must therefore skip the 28 cells at the end of each row instead of running straight
// through memory.
TEST_F(ScreenFlush, WideModeKeepsTheHardwareRowStride) {
  Start(160, 25);
  ASSERT_EQ(ScreenWidth, 132);
  ASSERT_EQ(VideoRowStride, 160);
  At(1, 0) = 0x0741;
  At(3, 131) = 0x0742;
  FlushScreen();
  EXPECT_EQ(Memory.Cell(1, 0), 0x0741);
  EXPECT_EQ(Memory.Cell(3, 131), 0x0742);
  for (int32_t Row = 1; Row <= 3; ++Row) {
    EXPECT_EQ(Memory.Cell(Row, 132), Untouched) << "row " << Row << ": columns past 132 are not the screen's";
    EXPECT_NE(Memory.Cell(Row, 131), Untouched);
  }
  // The cells just before and just after the run, from (row 1, column 0) to (row 3, column 131),
  // keep their marker.
  EXPECT_EQ(Memory.Cell(0, 131), Untouched);
  EXPECT_EQ(Memory.Cell(4, 0), Untouched);
}

// The cell written is column 10 of row 5. Only a pointer on that very cell is hidden; one column
// to the right or one row below it is left alone.
TEST_F(ScreenFlush, PointerIsTakenOffTheCellsBeingWrittenWithInterruptsDisabled) {
  struct {
    TCellPoint Pointer;
    bool Hidden;
  } kCases[] = {{{10, 5}, true}, {{11, 5}, false}, {{10, 6}, false}};
  for (const auto& c : kCases) {
    TPointerDouble Pointer;
    Pointer.At = c.Pointer;
    SetScreenPointer(&Pointer);
    At(5, 10) = 0x0741;
    FlushScreen();
    SCOPED_TRACE(testing::Message() << c.Pointer.X << "," << c.Pointer.Y);
    // The double starts with this flag true, so false also proves that the pointer's cell was read
    // at all.
    EXPECT_FALSE(Pointer.InterruptsAtCell) << "the pointer is read with interrupts disabled";
    EXPECT_EQ(Pointer.Hides, c.Hidden ? 1 : 0);
    EXPECT_EQ(Pointer.Shows, Pointer.Hides);
    if (c.Hidden) {
      EXPECT_TRUE(Pointer.InterruptsAtShow) << "shown again after interrupts are back";
    }
    EXPECT_TRUE(host::InterruptsEnabled());
    // The double dies at the end of the loop body, so the screen must let go of it first. Setting
    // the cell back to 0 and flushing makes the next case's 0x0741 a change again.
    SetScreenPointer(nullptr);
    At(5, 10) = 0;
    FlushScreen();
  }
}

TEST(ScreenWithoutShadow, UpdatesOnlyHideThePointerAndNothingIsWritten) {
  Build(ScreenMachine(80, 25));
  TCountingBlockHeap Heap;
  // Request 1 is the screen buffer, request 2 the shadow. When the second fails, the first must be
  // returned as well.
  Heap.FailRequest(2);  // the shadow's allocation
  TBlockHeap* Old = SetBlockHeap(&Heap);
  StartVideo();
  EXPECT_EQ(Heap.BlocksHeld, 0) << "the screen buffer is given back too";
  SetBlockHeap(Old);
  EXPECT_EQ(ShadowBuffer, nullptr);
  EXPECT_EQ(ScreenBuffer, nullptr);
  TPointerDouble Pointer;
  SetScreenPointer(&Pointer);
  BeginScreenUpdate({{0, 0}, {10, 10}});
  BeginScreenUpdate({{0, 0}, {10, 10}});
  // Each begin takes a hide of its own, nested or not, so the two ends have to release two.
  EXPECT_EQ(Pointer.Acquired, 2);
  ScreenFillRect({{0, 0}, {10, 10}}, 0x1F);  // no buffer: nothing to write into
  EndScreenUpdate();
  EndScreenUpdate();
  EXPECT_EQ(Pointer.Released, Pointer.Acquired);
  FlushScreen();
  EXPECT_EQ(Pointer.Hides, 0);
  EXPECT_EQ(host::ReadWord(0xB8000), 0x0720) << "text memory as the BIOS left it";
  StopVideo();
  SetScreenPointer(nullptr);
}

class ScreenPrimitives : public ScreenFlush {
 protected:
  // Gives nearby cells different characters, so that a cell copied from the wrong place is
  // noticed. The pattern repeats after 200 cells, so a shift by a multiple of 200 would go unseen;
  // the copies tested shift by 4, 80 or 243 cells.
  void Fill() {
    for (int32_t I = 0; I < ScreenWidth * ScreenHeight; ++I) ScreenBuffer[I] = TCell(0x0700 | (I % 200 + 32));
    FlushScreen();
  }
};

// Source and destination share cells, so the order of copying matters: moving right or down from
// the first cell on would overwrite source cells before they are read. Each direction has a case.
TEST_F(ScreenPrimitives, OverlappingCopiesMoveTheSourceIntact) {
  struct {
    TCellRect Source;
    TCellPoint Dest;
  } kCases[] = {
      {{{10, 5}, {30, 15}}, {13, 8}},  // down and right
      {{{10, 5}, {30, 15}}, {7, 2}},   // up and left
      {{{10, 5}, {30, 15}}, {14, 5}},  // same rows, right
      {{{10, 5}, {30, 15}}, {6, 5}},   // same rows, left
      {{{0, 0}, {80, 24}}, {0, 1}},    // the whole screen one row down
  };
  for (const auto& c : kCases) {
    Fill();
    // A snapshot, because the copy overwrites part of its own source in the buffer.
    const std::vector<TCell> Before(ScreenBuffer, ScreenBuffer + ScreenWidth * ScreenHeight);
    ScreenCopyRect(c.Source, c.Dest.X, c.Dest.Y);
    for (int32_t Row = c.Source.A.Y; Row < c.Source.B.Y; ++Row) {
      for (int32_t Col = c.Source.A.X; Col < c.Source.B.X; ++Col) {
        const int32_t DestRow = Row - c.Source.A.Y + c.Dest.Y, DestCol = Col - c.Source.A.X + c.Dest.X;
        ASSERT_EQ(At(DestRow, DestCol), Before[Row * ScreenWidth + Col])
            << "dest " << c.Dest.X << "," << c.Dest.Y << " cell " << Col << "," << Row;
        ASSERT_EQ(Memory.Cell(DestRow, DestCol), Before[Row * ScreenWidth + Col]) << "and it was flushed";
      }
    }
  }
}

// The two rectangles overlap in column 2 of row 2, which gets its blank from the fill and its
// attribute from the second call. Column 2 of row 3 is only in the second: cell 242 holds
// character 242 % 200 + 32 = 74, so 0x4E4A is expected.
TEST_F(ScreenPrimitives, FillSetAttrAndPutCells) {
  Fill();
  ScreenFillRect({{1, 1}, {4, 3}}, 0x1F);
  ScreenSetAttr({{2, 2}, {3, 4}}, 0x4E);
  EXPECT_EQ(At(1, 1), 0x1F20);
  EXPECT_EQ(At(2, 2), 0x4E20) << "attribute replaced, blank kept";
  EXPECT_EQ(At(3, 2), TCell(0x4E00 | ((3 * ScreenWidth + 2) % 200 + 32))) << "attribute replaced, character kept";
  EXPECT_EQ(At(1, 4), TCell(0x0700 | ((ScreenWidth + 4) % 200 + 32))) << "outside both rects";
  const TCell Source[] = {0x1101, 0x1102, 0x1103, 0x2201, 0x2202, 0x2203};
  // The source rows are 3 cells apart and the rectangle is 2 wide, so 0x1103 and 0x2203 are
  // skipped.
  ScreenPutCells({{70, 20}, {72, 22}}, 3, Source);  // two cells of each three-cell source row
  EXPECT_EQ(At(20, 70), 0x1101);
  EXPECT_EQ(At(20, 71), 0x1102);
  EXPECT_EQ(At(21, 70), 0x2201);
  EXPECT_EQ(At(21, 71), 0x2202);
  EXPECT_EQ(Memory.Cell(21, 71), 0x2202);
}

// The four rectangles leave the screen on the right, left, bottom and top in turn.
TEST_F(ScreenPrimitives, RectanglesLeavingTheScreenAreRefused) {
  const TCellRect kBad[] = {{{70, 0}, {81, 1}}, {{-1, 0}, {5, 1}}, {{0, 24}, {5, 26}}, {{0, -3}, {5, 1}}};
  for (const TCellRect& Bad : kBad) {
    Fill();
    const std::vector<TCell> Before(ScreenBuffer, ScreenBuffer + ScreenWidth * ScreenHeight);
    // In debug builds the statement runs and dies in a child process. In release builds it runs
    // right here, and then the comparison with Before shows that the refused calls changed no
    // cell.
    EXPECT_DEBUG_DEATH(ScreenFillRect(Bad, 0x1F), "inside the screen");
    EXPECT_DEBUG_DEATH(ScreenCopyRect(Bad, 0, 0), "inside the screen");
    // The row lies inside Bad and on the screen, so the row check lets the call through and the
    // refusal comes from the clip rectangle itself.
    EXPECT_DEBUG_DEATH(ScreenWriteText(0, Bad.A.Y < 0 ? 0 : Bad.A.Y, Bad, "text", 0, 0x1F), "inside the screen");
    EXPECT_DEBUG_DEATH(ScreenRepeatText(Bad, "text", 0x1F), "inside the screen");
    EXPECT_EQ(std::vector<TCell>(ScreenBuffer, ScreenBuffer + ScreenWidth * ScreenHeight), Before);
  }
  // The source fits, but 78 + 5 = 83 is past column 80.
  EXPECT_DEBUG_DEATH(ScreenCopyRect({{0, 0}, {5, 1}}, 78, 0), "inside the screen") << "a destination off the screen";
}

}  // namespace
