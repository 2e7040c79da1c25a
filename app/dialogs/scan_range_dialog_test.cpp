#include "app/dialogs/scan_range_dialog.h"

#include <gtest/gtest.h>

namespace {

TEST(ScanRangeScale, TheUnitIsWholeTracksOrCylindersAndNeverZero) {
  struct TCase {
    uint32_t Total;
    uint32_t Unit;
    int32_t Range;
  };
  const TCase Cases[] = {
      {1000000, 10017, 100},      // 9999 rounded up to whole tracks
      {500000000, 2506140, 200},  // 2499999 rounded up to 156 cylinders
      {262144, 2646, 100},        // 2621 rounded up to 42 tracks
      {6000, 1, 6000},            // a unit of 59 sectors is below a track: single sectors
      {1, 1, 1},                  // one sector: nothing to divide by
      {2, 1, 2},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Total);
    const TScanRangeScale Scale = ScanRangeScale(Case.Total);
    EXPECT_EQ(Scale.Unit, Case.Unit);
    EXPECT_EQ(Scale.Range, Case.Range);
  }
}

}  // namespace
