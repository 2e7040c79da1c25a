// The key table of the object editor in grid and line views, with and without edit mode,
// SingleRecord and JoinRecords: four records of 512 bytes, a page of 8 rows.
#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>

#include "editor/object_editor_testing.h"

namespace {

using editortest::TEditorTest;

// Runs one table row per test: a viewer is made in the row's mode, the cursor is put at the start
// position, one key goes through HandleEvent, and the cursor and the reference's byte offset are
// compared with what the row expects. Each row gets a fixture of its own, so no state passes
// between rows. TMode picks the shape and the flags: Lines and LinesEditing make a line view, the
// others a grid of 16, and Joined sets SingleRecord as well as JoinRecords.
enum class TMode { Grid, Lines, LinesEditing, Single, Joined };

// One key press with its start and its expected end. A key that must do nothing is a row whose end
// equals its start.
struct TKeyCase {
  const char* Name;
  TMode Mode;
  uint32_t Record;  // start
  int32_t Item;
  // In a grid it has to agree with the item (37 % 16 = 5). In a line view it is the edit position,
  // 0 to 2, and does not depend on the item.
  int32_t Column;
  uint8_t Scan;
  uint8_t Shift;
  uint32_t ToRecord;  // expected
  int32_t ToItem;
  int32_t ToColumn;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TKeyCase; a failing row is then printed by its name.
void PrintTo(const TKeyCase& c, std::ostream* Out) { *Out << c.Name; }

// Grid: 16 bytes a line, 32 lines a record. Lines: 32 lines of 3 edit positions.
const TKeyCase KeyCases[] = {
    {"right at the very end stays", TMode::Grid, 3, 511, 15, scRight, 0, 3, 511, 15},
    {"left at the very start stays", TMode::Grid, 0, 0, 0, scLeft, 0, 0, 0, 0},
    {"right at a line end wraps", TMode::Grid, 0, 15, 15, scRight, 0, 0, 16, 0},
    {"right at a record end goes on", TMode::Grid, 0, 511, 15, scRight, 0, 1, 0, 0},
    {"left at a record start goes back", TMode::Grid, 1, 0, 0, scLeft, 0, 0, 511, 15},
    {"up from the first line", TMode::Grid, 1, 5, 5, scUp, 0, 0, 501, 5},
    {"down from the last line", TMode::Grid, 0, 501, 5, scDown, 0, 1, 5, 5},
    {"down in the last record stays", TMode::Grid, 3, 501, 5, scDown, 0, 3, 501, 5},
    {"up in record 0 stays", TMode::Grid, 0, 5, 5, scUp, 0, 0, 5, 5},
    {"home: line start", TMode::Grid, 2, 37, 5, scHome, 0, 2, 32, 0},
    {"end: line end", TMode::Grid, 2, 37, 5, scEnd, 0, 2, 47, 15},
    {"ctrl+home", TMode::Grid, 2, 37, 5, scHome, ksCtrl, 0, 0, 0},
    {"ctrl+end", TMode::Grid, 1, 37, 5, scEnd, ksCtrl, 3, 511, 15},
    {"ctrl+pgup keeps the column", TMode::Grid, 2, 37, 5, scPgUp, ksCtrl, 0, 5, 5},
    {"ctrl+pgdn keeps the column", TMode::Grid, 1, 37, 5, scPgDn, ksCtrl, 3, 501, 5},
    {"pgdn inside a record", TMode::Grid, 0, 5, 5, scPgDn, 0, 0, 133, 5},
    {"pgdn over a header row", TMode::Grid, 0, 453, 5, scPgDn, 0, 1, 53, 5},
    {"pgdn onto a header row", TMode::Grid, 0, 389, 5, scPgDn, 0, 0, 501, 5},
    {"pgup over a header row", TMode::Grid, 1, 53, 5, scPgUp, 0, 0, 453, 5},
    {"pgup onto a header row", TMode::Grid, 1, 117, 5, scPgUp, 0, 1, 5, 5},
    {"shift keeps the key", TMode::Grid, 0, 5, 5, scRight, ksShift, 0, 6, 6},
    {"ctrl+left is not used", TMode::Grid, 0, 5, 5, scLeft, ksCtrl, 0, 5, 5},
    {"ctrl+down is not used", TMode::Grid, 0, 5, 5, scDown, ksCtrl, 0, 5, 5},
    {"alt+down is not used", TMode::Grid, 0, 5, 5, scDown, ksAlt, 0, 5, 5},

    {"lines: left without edit mode", TMode::Lines, 0, 5, 1, scLeft, 0, 0, 5, 1},
    {"lines: right without edit mode", TMode::Lines, 0, 5, 1, scRight, 0, 0, 5, 1},
    {"lines: home goes to record 0", TMode::Lines, 2, 5, 1, scHome, 0, 0, 0, 0},
    {"lines: end goes to the last record", TMode::Lines, 1, 5, 0, scEnd, 0, 3, 31, 0},
    {"lines: up into the record before", TMode::Lines, 1, 0, 1, scUp, 0, 0, 31, 1},
    {"lines: down into the next record", TMode::Lines, 0, 31, 2, scDown, 0, 1, 0, 2},

    {"editing: right inside a line", TMode::LinesEditing, 0, 5, 0, scRight, 0, 0, 5, 1},
    {"editing: right at a line end", TMode::LinesEditing, 0, 5, 2, scRight, 0, 0, 6, 0},
    {"editing: left at a line start", TMode::LinesEditing, 0, 6, 0, scLeft, 0, 0, 5, 2},
    {"editing: left at a record start", TMode::LinesEditing, 1, 0, 0, scLeft, 0, 0, 31, 2},
    {"editing: right at the very end", TMode::LinesEditing, 3, 31, 2, scRight, 0, 3, 31, 2},
    {"editing: home", TMode::LinesEditing, 0, 5, 2, scHome, 0, 0, 5, 0},
    {"editing: end", TMode::LinesEditing, 0, 5, 0, scEnd, 0, 0, 5, 2},

    {"single: down stays in the record", TMode::Single, 0, 501, 5, scDown, 0, 0, 501, 5},
    {"single: up stays in the record", TMode::Single, 1, 5, 5, scUp, 0, 1, 5, 5},
    {"single: right stays in the record", TMode::Single, 0, 511, 15, scRight, 0, 0, 511, 15},
    {"single: left stays in the record", TMode::Single, 1, 0, 0, scLeft, 0, 1, 0, 0},
    {"single: ctrl+end gives item 0", TMode::Single, 0, 37, 5, scEnd, ksCtrl, 3, 0, 0},
    {"single: pgdn inside a tall record", TMode::Single, 0, 5, 5, scPgDn, 0, 0, 133, 5},
    {"single: pgdn from the last line", TMode::Single, 0, 501, 5, scPgDn, 0, 1, 5, 5},
    {"single: pgup from the first line", TMode::Single, 1, 5, 5, scPgUp, 0, 0, 5, 5},
    {"single: pgup to the first line", TMode::Single, 1, 37, 5, scPgUp, 0, 1, 5, 5},
    {"single: pgup from record 0's first line", TMode::Single, 0, 5, 5, scPgUp, 0, 0, 0, 0},

    {"joined: down crosses", TMode::Joined, 0, 501, 5, scDown, 0, 1, 5, 5},
    {"joined: up lands on the last line's start", TMode::Joined, 1, 5, 5, scUp, 0, 0, 496, 0},
    {"joined: left does not cross", TMode::Joined, 1, 0, 0, scLeft, 0, 1, 0, 0},
};

class EditorKeys : public TEditorTest<4>, public ::testing::WithParamInterface<TKeyCase> {};

TEST_P(EditorKeys, LeadWhereTheTableSays) {
  const TKeyCase& c = GetParam();
  const bool Lines = c.Mode == TMode::Lines || c.Mode == TMode::LinesEditing;
  // One item per line is what makes the test viewer a line view. Joined needs both flags, since
  // the joined rows expect some keys to stop at the record's edge as in Single.
  ASSERT_NE(Make(Lines ? 1 : 16, c.Mode == TMode::Single || c.Mode == TMode::Joined, c.Mode == TMode::Joined), nullptr);
  // The flag is set directly, so a row tests the key alone and nothing else that SetEditMode may
  // do.
  View->EditMode = c.Mode == TMode::LinesEditing;
  ASSERT_TRUE(View->SetPosition(c.Record, c.Item, c.Column, true));
  // Checks that the start was taken over unchanged; otherwise a row that expects no movement could
  // pass for the wrong reason.
  ASSERT_EQ(At(), (TCursor{c.Record, c.Item, c.Column}));
  Key(c.Scan, c.Shift);
  EXPECT_EQ(At(), (TCursor{c.ToRecord, c.ToItem, c.ToColumn}));
  // The reference has to follow the cursor in bytes, not items: item 31 of a line view is offset
  // 31 * 16 = 496, while in a grid the two are equal.
  EXPECT_EQ(View->Ref.ByteOffset, uint32_t(View->ItemOffset(c.ToRecord, c.ToItem)));
}

INSTANTIATE_TEST_SUITE_P(Table, EditorKeys, ::testing::ValuesIn(KeyCases),
                         [](const ::testing::TestParamInfo<TKeyCase>& Info) {
                           std::string Name;
                           for (const char* p = Info.param.Name; *p != 0; ++p) {
                             // Test names may hold only letters, digits and underscores, and must
                             // differ within the suite even after this replacement: "ctrl+home"
                             // becomes "ctrl_home". The cast keeps a negative char out of isalnum,
                             // where it would be undefined.
                             Name += std::isalnum(uint8_t(*p)) ? *p : '_';
                           }
                           return Name;
                         });

}  // namespace
