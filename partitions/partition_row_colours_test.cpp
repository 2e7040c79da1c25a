/*
 * Checks the warning colour cell by cell on a primary partition's row. A sound partition is
 * coloured first as the baseline, then each case applies one fault to a fresh record and colours
 * the row again. Cells in the fault's column range must turn to the warning colour and the rest
 * must equal the baseline, so a mark that spills into a neighbouring column fails too.
 */
#include "partitions/partition_row_colours.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

constexpr uint8_t kWarning = 12;

// A disk row and a primary partition below it, Change applied to the partition.
void PrimaryColours(const std::function<void(TPartitionItem&)>& Change, uint8_t* Colours) {
  auto Info = std::make_unique<TPartitionInfo>();
  // The new block is zeroed, and 0 is a valid index, so "none" has to be set as -1.
  Info->MainExtended = -1;
  Info->FocusItem = -1;
  Info->FocusOpenedVolume = -1;
  Info->ItemCount = 2;
  InitLooseItem(Info->Items[0], pkTableHolder, 0, 100000, 0);
  InitLooseItem(Info->Items[1], pkPrimary, 63, 1000, 1);
  TPartitionItem& X = Info->Items[1];
  // An MBR entry is its own parent, hence its own index 1.
  X.Parent = 1;
  X.TableItem = 0;
  X.Slot = 0;
  X.Class = pcFat32;
  X.VolumeSize = 1000;
  X.BootState = X.CopyState = bsFound;
  Change(X);
  Info->RowCount = 2;
  Info->Rows[0] = {rtItem, 0, 0};
  Info->Rows[1] = {rtItem, 1, 1};
  GetPartitionRowColours(*Info, Info->Rows, Info->RowCount, 1, Colours);
}

// Each fault shows in the warning colour where its mark or number is, and nowhere else.
TEST(PartitionRowColours, FaultsShowInTheWarningColourAtTheirColumns) {
  struct TCase {
    const char* Name;
    std::function<void(TPartitionItem&)> Change;
    int32_t First, Last;
  };
  const TCase Cases[] = {
      {"entry error", [](TPartitionItem& X) { X.EntryError = 1; }, 44, 44},
      {"boot sector not found", [](TPartitionItem& X) { X.BootState = bsMismatch; }, 45, 45},
      {"copy not found", [](TPartitionItem& X) { X.CopyState = bsMismatch; }, 46, 46},
      {"start error", [](TPartitionItem& X) { X.StartError = 1; }, 52, 61},
      {"end error", [](TPartitionItem& X) { X.EndError = 1; }, 62, 74},
  };
  uint8_t Sound[kPartitionRowColumns];
  PrimaryColours([](TPartitionItem&) {}, Sound);
  // Without this check a warning already in the baseline would pass the comparison below.
  for (int32_t c = 0; c < kPartitionRowColumns; c++) EXPECT_NE(Sound[c], kWarning) << c;
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    uint8_t Colours[kPartitionRowColumns];
    PrimaryColours(Case.Change, Colours);
    for (int32_t c = 0; c < kPartitionRowColumns; c++) {
      if (c >= Case.First && c <= Case.Last) EXPECT_EQ(Colours[c], kWarning) << c;
      else EXPECT_EQ(Colours[c], Sound[c]) << c;
    }
  }
}

}  // namespace
