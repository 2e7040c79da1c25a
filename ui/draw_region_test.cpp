/*
 * Checks the covered, visible and shadow lists of a draw region with small integer rectangles,
 * then the nesting of acquired regions on a test desktop. The list tests fill a bare region with
 * covered rectangles, in several cases call BuildVisibleList, and compare the outcome with exact
 * rectangles or with a cell-by-cell count. Building also narrows Clip to the box of what stays
 * visible, so a test that goes on with the same region sets Clip again or restores a mark. The
 * nesting tests pair AcquireDrawRegion with ReleaseDrawRegion, the inner region released first.
 */
#include "ui/draw_region.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ui/view_testing.h"

using view_testing::Rect;

namespace {

// Made directly and not through AcquireDrawRegion, so the list tests need no desktop and no
// matching release.
std::unique_ptr<TDrawRegion> RegionOver(const TCellRect& Clip) {
  auto Region = std::make_unique<TDrawRegion>();
  Region->Clip = Clip;
  return Region;
}

// A rectangle holds its A corner but not its B corner: Rect(3, 3, 6, 6) covers columns and rows 3
// to 5.
bool CellCovered(const TDrawRegion& Region, TCellPoint Cell) {
  for (int32_t I = 0; I < Region.CoveredCount; ++I) {
    if (Region.Covered[I].Contains(Cell)) return true;
  }
  return false;
}

// Counts instead of stopping at the first hit, so that two overlapping visible rectangles show up
// as 2.
int CellVisible(const TDrawRegion& Region, TCellPoint Cell) {
  int Count = 0;
  for (int32_t I = 0; I < Region.VisibleCount; ++I) Count += Region.Visible[I].Contains(Cell);
  return Count;
}

// Every visible cell lies in Clip and is not covered, and no cell is visible twice; with
// Complete, every uncovered cell of Clip is visible.
void ExpectPartition(const TDrawRegion& Region, const TCellRect& Clip, bool Complete) {
  // The caller passes the clip the region had before the build, since Region.Clip may have shrunk
  // by now. A failed ASSERT leaves this helper only; the calling test runs on.
  for (int32_t Y = Clip.A.Y; Y < Clip.B.Y; ++Y) {
    for (int32_t X = Clip.A.X; X < Clip.B.X; ++X) {
      const int Seen = CellVisible(Region, {X, Y});
      if (CellCovered(Region, {X, Y})) {
        ASSERT_EQ(Seen, 0) << X << "," << Y << " is covered";
      } else {
        ASSERT_LE(Seen, 1) << X << "," << Y;
        if (Complete) {
          ASSERT_EQ(Seen, 1) << X << "," << Y << " is uncovered";
        }
      }
    }
  }
  // The walk above looks at cells inside Clip, so an empty rectangle or one reaching outside would
  // go unnoticed there. The edges are compared here; B may equal Clip.B because it is exclusive.
  for (int32_t I = 0; I < Region.VisibleCount; ++I) {
    const TCellRect& V = Region.Visible[I];
    ASSERT_FALSE(V.Empty());
    ASSERT_TRUE(V.A.X >= Clip.A.X && V.A.Y >= Clip.A.Y && V.B.X <= Clip.B.X && V.B.Y <= Clip.B.Y);
  }
}

TEST(CoveredList, AddingKeepsTheListFreeOfRedundantEntries) {
  auto Region = RegionOver(Rect(0, 0, 80, 25));
  Region->AddCovered(Rect(10, 10, 20, 20));
  Region->AddCovered(Rect(12, 12, 15, 15));
  EXPECT_EQ(Region->CoveredCount, 1) << "inside an entry: nothing added";
  Region->AddCovered(Rect(40, 0, 45, 5));
  // Cut to 80 x 25 this still contains both earlier entries, so the count falls from 2 to 1.
  Region->AddCovered(Rect(0, 0, 100, 100));
  ASSERT_EQ(Region->CoveredCount, 1) << "an entry inside the new one is replaced, others inside it dropped";
  EXPECT_TRUE(Region->Covered[0].Equals(Rect(0, 0, 80, 25))) << "clipped to Clip";
  Region->AddCovered(Rect(90, 0, 95, 5));
  EXPECT_EQ(Region->CoveredCount, 1) << "outside Clip: ignored";
}

TEST(CoveredList, EntriesBeforeTheStartIndexAreLeftAlone) {
  auto Region = RegionOver(Rect(0, 0, 80, 25));
  Region->AddCovered(Rect(10, 10, 12, 12));
  // The new rectangle contains entry 0, but the start index 1 keeps that entry out of reach, so
  // the count grows to 2 where a start at 0 would have left 1.
  Region->AddCovered(Rect(0, 0, 30, 30), 1);
  ASSERT_EQ(Region->CoveredCount, 2);
  EXPECT_TRUE(Region->Covered[0].Equals(Rect(10, 10, 12, 12))) << "a saved entry is not replaced";
}

TEST(CoveredList, SubtractingLeavesThePiecesAroundTheHole) {
  auto Region = RegionOver(Rect(0, 0, 80, 25));
  Region->AddCovered(Rect(0, 0, 10, 10));
  Region->SubtractCovered(Rect(3, 3, 6, 6));
  // A 3 x 3 hole in a 10 x 10 entry leaves four rectangles around it, 91 cells together. How they
  // are cut is left open; the cell walk below checks just the area.
  EXPECT_EQ(Region->CoveredCount, 4);
  for (int32_t Y = 0; Y < 10; ++Y) {
    for (int32_t X = 0; X < 10; ++X) {
      const bool InHole = X >= 3 && X < 6 && Y >= 3 && Y < 6;
      EXPECT_EQ(CellCovered(*Region, {X, Y}), !InHole) << X << "," << Y;
    }
  }
}

// Runs of free cells in a row grow downwards while the next row has the same run. With the hole in
// the middle, rows 1 and 2 both have the runs 0 to 3 and 6 to 10, giving two rectangles two rows
// high; row 3 is free from 0 to 10 and starts a new one. In the last case row 1 ends at 5, so the
// equal runs of rows 0 and 2 stay apart.
TEST(VisibleList, SplitsTheClipLessTheCoveredAreaIntoDisjointRectangles) {
  struct TCase {
    const char* Name;
    TCellRect Clip;
    std::vector<TCellRect> Covered;
    std::vector<TCellRect> Expected;  // in the order found: top row first, leftmost first
    // Clip after the build: the box around the visible rectangles, or all zeros when none is left.
    TCellRect Box;
  } Cases[] = {
      {"nothing covered", Rect(0, 0, 10, 5), {}, {Rect(0, 0, 10, 5)}, Rect(0, 0, 10, 5)},
      {"a hole in the middle",
       Rect(0, 0, 10, 5),
       {Rect(3, 1, 6, 3)},
       {Rect(0, 0, 10, 1), Rect(0, 1, 3, 3), Rect(6, 1, 10, 3), Rect(0, 3, 10, 5)},
       Rect(0, 0, 10, 5)},
      {"left half covered: Clip shrinks",
       Rect(0, 0, 10, 4),
       {Rect(0, 0, 5, 4)},
       {Rect(5, 0, 10, 4)},
       Rect(5, 0, 10, 4)},
      {"all covered", Rect(2, 2, 6, 6), {Rect(0, 0, 4, 9), Rect(4, 0, 9, 9)}, {}, Rect(0, 0, 0, 0)},
      {"a staircase",
       Rect(0, 0, 6, 3),
       {Rect(0, 0, 2, 1), Rect(0, 1, 4, 2)},
       {Rect(2, 0, 6, 1), Rect(4, 1, 6, 2), Rect(0, 2, 6, 3)},
       Rect(0, 0, 6, 3)},
      {"a run must match exactly to extend",
       Rect(0, 0, 6, 3),
       {Rect(5, 1, 6, 2)},
       {Rect(0, 0, 6, 1), Rect(0, 1, 5, 2), Rect(0, 2, 6, 3)},
       Rect(0, 0, 6, 3)},
  };
  for (const TCase& Case : Cases) {
    auto Region = RegionOver(Case.Clip);
    for (const TCellRect& R : Case.Covered) Region->AddCovered(R);
    Region->BuildVisibleList();
    // Fatal, because the loop below would otherwise read entries past VisibleCount.
    ASSERT_EQ(Region->VisibleCount, int32_t(Case.Expected.size())) << Case.Name;
    for (size_t I = 0; I < Case.Expected.size(); ++I) {
      EXPECT_TRUE(Region->Visible[I].Equals(Case.Expected[I])) << Case.Name << " #" << I;
    }
    EXPECT_TRUE(Region->Clip.Equals(Case.Box)) << Case.Name;
    ExpectPartition(*Region, Case.Clip, true);
  }
}

// More rectangles than the lists hold: the region stays inside its arrays, never paints a
// covered cell, and keeps covering every cell it was asked to cover.
TEST(RegionLists, OverfullListsStayBoundedAndConservative) {
  const TCellRect Clip = Rect(0, 0, 80, 50);
  auto Region = RegionOver(Clip);
  // A checkerboard of single cells: 2000 covered entries, 2000 visible pieces.
  for (int32_t Y = 0; Y < 50; ++Y) {
    // Row 0 takes columns 0, 2 to 78 and row 1 takes 1, 3 to 79: 40 cells in each of 50 rows. No
    // two share an edge, so the free cells between them cannot be merged either.
    for (int32_t X = Y % 2; X < 80; X += 2) Region->AddCovered(Rect(X, Y, X + 1, Y + 1));
  }
  ASSERT_EQ(Region->CoveredCount, 2000);
  Region->BuildVisibleList();
  EXPECT_EQ(Region->VisibleCount, MaxVisibleRects);
  // Not complete: free cells whose pieces found no room in the visible list are missing from it.
  ExpectPartition(*Region, Clip, false);

  // The other half of the board too: the covered list is full at 2048.
  Region->Clip = Clip;
  for (int32_t Y = 0; Y < 50; ++Y) {
    // Room is left for 48 entries but 2000 cells arrive, so some entries must end up larger than
    // one cell. The check is therefore made on cells, not on rectangles.
    for (int32_t X = 1 - Y % 2; X < 80; X += 2) Region->AddCovered(Rect(X, Y, X + 1, Y + 1));
  }
  EXPECT_EQ(Region->CoveredCount, MaxCoveredRects);
  for (int32_t Y = 0; Y < 50; ++Y) {
    for (int32_t X = 0; X < 80; ++X) ASSERT_TRUE(CellCovered(*Region, {X, Y})) << X << "," << Y;
  }
  Region->BuildVisibleList();
  EXPECT_EQ(Region->VisibleCount, 0);

  // A subtraction whose pieces do not fit keeps the entry whole.
  Region->Clip = Clip;
  const int32_t Before = Region->CoveredCount;
  Region->SubtractCovered(Rect(0, 0, 80, 50));
  EXPECT_LE(Region->CoveredCount, MaxCoveredRects);
  EXPECT_LE(Region->CoveredCount, Before);

  Region->Clip = Clip;
  // The column wraps at 80 to stay inside Clip, and each call must take a slot of its own, even
  // where a rectangle comes round again.
  for (int32_t I = 0; I < MaxShadowRects; ++I) EXPECT_TRUE(Region->AddShadow(Rect(I % 80, 0, I % 80 + 1, 1)));
  EXPECT_FALSE(Region->AddShadow(Rect(0, 1, 5, 2)));
  EXPECT_EQ(Region->ShadowCount, MaxShadowRects);
}

TEST(RegionLists, ShowsWholeNeedsEveryCellVisible) {
  auto Region = RegionOver(Rect(0, 0, 20, 10));
  Region->AddCovered(Rect(5, 5, 6, 6));
  Region->BuildVisibleList();
  // Rows 0 to 4 lie above the covered cell at 5,5; the next rectangle encloses it.
  EXPECT_TRUE(Region->ShowsWhole(Rect(0, 0, 20, 5)));
  EXPECT_FALSE(Region->ShowsWhole(Rect(4, 4, 7, 7)));
  EXPECT_FALSE(Region->ShowsWhole(Rect(15, 0, 25, 2))) << "beyond the clip";
}

// Painting a part of a tree builds its own visible list; Restore must hand back the list of
// the mark, not the part's list cut to the old count. ScrollRect restores one mark again and
// again.
TEST(RegionLists, RestoreBringsBackTheVisibleList) {
  auto Region = RegionOver(Rect(0, 0, 20, 10));
  Region->AddCovered(Rect(5, 5, 6, 6));
  Region->BuildVisibleList();
  // A copy of the rectangles, because the next build writes over the array.
  const std::vector<TCellRect> Before(Region->Visible, Region->Visible + Region->VisibleCount);
  const TRegionMark Saved = Region->Mark();
  // The mark is taken with four visible rectangles around the cell 5,5. The first part leaves one
  // strip, rows 8 and 9, so a restore of the count alone would show wrong rectangles. The second
  // round shows that the mark can be used again.
  for (const TCellRect& Part : {Rect(0, 0, 20, 8), Rect(12, 2, 20, 10)}) {
    Region->AddCovered(Part);
    Region->BuildVisibleList();
    Region->Restore(Saved);
    ASSERT_EQ(Region->VisibleCount, int32_t(Before.size()));
    for (size_t I = 0; I < Before.size(); ++I) EXPECT_TRUE(Region->Visible[I].Equals(Before[I])) << I;
    EXPECT_TRUE(Region->ShowsWhole(Rect(0, 0, 20, 5)));
    EXPECT_TRUE(Region->Clip.Equals(Rect(0, 0, 20, 10)));
  }
}

// Regions nest; only the outermost one holds the screen update that flushes.
class RegionNestingTest : public view_testing::DesktopTest {};

TEST_F(RegionNestingTest, TheOutermostReleaseFlushesEverythingOnce) {
  MarkMemory();
  TDrawRegion* Outer = AcquireDrawRegion(Rect(0, 0, 80, 25));
  ASSERT_NE(Outer, nullptr);
  TDrawRegion* Inner = AcquireDrawRegion(Rect(0, 0, 10, 1));
  ASSERT_NE(Inner, nullptr);
  EXPECT_NE(Inner, Outer);
  Inner->BuildVisibleList();
  Inner->FillRect(Rect(0, 0, 10, 1), 1);
  // Releasing the inner region must not flush, as the outer one is still open.
  ReleaseDrawRegion(Inner);
  EXPECT_EQ(WrittenCount(), 0) << "nothing reaches video memory while a region is open";
  ReleaseDrawRegion(Outer);
  EXPECT_EQ(RegionNesting, 0);
  EXPECT_EQ(ScreenUpdateDepth, 0);
  // Just the 10 cells filled through the inner region are written, not the whole area of the outer
  // one. Colour 1 arrives in the high four bits of the attribute, hence 0x10.
  EXPECT_EQ(WrittenCount(), 10);
  EXPECT_EQ(AttrAt(3, 0), 0x10);
}

TEST_F(RegionNestingTest, ARegionNeverReachesBeyondTheScreen) {
  TDrawRegion* Region = AcquireDrawRegion(Rect(-5, 20, 90, 40));
  ASSERT_NE(Region, nullptr);
  // Each edge is cut on its own: -5 becomes 0, 90 becomes 80, 40 becomes 25, and 20 stays.
  EXPECT_TRUE(Region->Clip.Equals(Rect(0, 20, 80, 25)));
  ReleaseDrawRegion(Region);
}

}  // namespace
