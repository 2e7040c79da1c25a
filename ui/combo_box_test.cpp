/*
 * Checks where the drop-down box is placed and how a combo box behaves when keys and mouse events
 * open it. Feed supplies the events that the box's modal loop will read, so it comes before Send,
 * which returns only once the box has closed. The results are read from Selected, the commands the
 * form recorded and the screen.
 */
#include "ui/combo_box.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/input/keys.h"
#include "platform/input/mouse.h"
#include "ui/controls_testing.h"
#include "ui/drop_down.h"

namespace {

using controls_testing::Entry;
using controls_testing::Feed;
using controls_testing::Key;
using view_testing::MouseEvent;
using view_testing::Rect;

// The height is the items plus two frame rows, at most 25 / 2 = 12. From row 12 the box takes 13
// to 24 and just fits; from row 13 it would end at 26, so it goes above, starting at 13 - 12 = 1.
TEST(DropDownBounds, BelowOrAboveAndAtMostHalfTheScreen) {
  struct TCase {
    const char* Name;
    int32_t Row, Count;
    int32_t Top, Bottom;  // rows Top .. Bottom - 1
  };
  const TCase Cases[] = {
      {"below, as high as the items and the frame", 3, 5, 4, 11},
      {"30 items on 25 rows: 12 rows high", 3, 30, 4, 16},
      {"fits below exactly", 12, 30, 13, 25},
      {"does not fit, more room above: above", 13, 30, 1, 13},
      {"near the bottom: above", 22, 5, 15, 22},
      {"no items: the frame alone", 3, 0, 4, 6},
  };
  for (const TCase& Case : Cases) {
    const TCellRect Bounds = DropDownBounds(Rect(10, Case.Row, 30, Case.Row + 1), Case.Count, 25);
    EXPECT_EQ(Bounds.A.Y, Case.Top) << Case.Name;
    EXPECT_EQ(Bounds.B.Y, Case.Bottom) << Case.Name;
    EXPECT_EQ(Bounds.A.X, 10) << Case.Name;
    EXPECT_EQ(Bounds.B.X, 30) << Case.Name;
  }
}

class ComboBoxTest : public controls_testing::ControlTest {
 protected:
  TComboBox* AddCombo(const char* Items, int32_t Row = 3, bool Pairs = false) {
    TComboBox* Combo = Add(NewObject<TComboBox>(Rect(10, Row, 30, Row + 1), Items, Pairs));
    // The combo box must be current, since it ignores events while it is not focused.
    Form->SetCurrent(Combo);
    return Combo;
  }
  bool Send(TComboBox* Combo, TEventRecord Event) {
    Combo->HandleEvent(Event);
    return Event.Kind == ekNone;
  }
  // Each comparison adds 0 or 1, so this counts the cmdComboChanged entries among what the form
  // handled.
  int32_t ChangeReports() const {
    int32_t Count = 0;
    for (uint32_t Report : Form->Handled) Count += Report == Entry(ekCommand, cmdComboChanged);
    return Count;
  }
};

TEST_F(ComboBoxTest, DownOpensTheBoxAndEnterChooses) {
  TComboBox* Combo = AddCombo("Red\0Green\0Blue\0");
  // The box starts on item 0, so two Downs reach item 2 and Enter chooses it.
  Feed({Key(kcDown), Key(kcDown), Key(kcEnter)});
  EXPECT_TRUE(Send(Combo, Key(kcDown)));
  EXPECT_EQ(Combo->Selected, 2);
  EXPECT_EQ(ChangeReports(), 1);
  EXPECT_TRUE(Combo->HasState(vsFocused));
  EXPECT_EQ(Desktop.ChildCount, 1);  // the box is gone
  EXPECT_EQ(RowText(3, 10, 30), " Blue              \x19");
  EXPECT_EQ(AttrAt(11, 3), ComboFocusedAttr);
  // The same item again is still reported; Esc changes nothing.
  Feed({Key(kcEnter)});
  EXPECT_TRUE(Send(Combo, Key(kcEnter)));
  EXPECT_EQ(ChangeReports(), 2);
  // The focus moves inside the box, but Esc ends it without cmdOk, so neither Selected nor the
  // report count changes.
  Feed({Key(kcDown), Key(kcEsc)});
  EXPECT_TRUE(Send(Combo, Key(kcEnter)));
  EXPECT_EQ(Combo->Selected, 2);
  EXPECT_EQ(ChangeReports(), 2);
}

// With no item nothing is focused in the box: Enter ends it, and Selected keeps its value.
TEST_F(ComboBoxTest, EmptyListStoresNoIndex) {
  TComboBox* Combo = AddCombo("");
  Feed({Key(kcEnter)});
  EXPECT_TRUE(Send(Combo, Key(kcEnter)));
  EXPECT_EQ(Combo->Selected, 0);
  EXPECT_EQ(ChangeReports(), 0);
  // A start value other than the expected 0 shows that GetData really wrote the share.
  int32_t Share = -5;
  Combo->GetData(&Share);
  EXPECT_EQ(Share, 0);
}

TEST_F(ComboBoxTest, NotFocusedIgnoresItsKeys) {
  TComboBox* Combo = AddCombo("Red\0Green\0");
  auto* Other = view_testing::TProbeView::MakeSelectable(Rect(50, 1, 55, 2));
  Add(Other);
  Form->SetCurrent(Other);
  // Unhandled keys also show that no box was opened, as nothing was fed to close one.
  EXPECT_FALSE(Send(Combo, Key(kcDown)));
  EXPECT_FALSE(Send(Combo, Key(kcEnter)));
  EXPECT_EQ(RowText(3, 10, 30), " Red               \x19");
  EXPECT_EQ(AttrAt(11, 3), ComboAttr);
}

TEST_F(ComboBoxTest, MouseInTheBox) {
  TComboBox* Combo = AddCombo("Red\0Green\0Blue\0", 3);
  // The box lies on rows 4..8, its items on rows 5..7 from column 11. A release on an item
  // chooses it; a press on the frame or outside cancels.
  auto Click = [](int32_t X, int32_t Y) {
    return std::vector<TEventRecord>{MouseEvent(ekMouseDown, X, Y), MouseEvent(ekMouseUp, X, Y)};
  };
  // Row 7 is the third item row, 5 being the first, so the release there chooses index 2.
  std::vector<TEventRecord> Events = Click(12, 7);
  Feed(Events);
  MouseButtons = 1;  // held from the press until the release comes
  EXPECT_TRUE(Send(Combo, MouseEvent(ekMouseDown, 15, 3)));
  MouseButtons = 0;
  EXPECT_EQ(Combo->Selected, 2);
  // Column 10 is the box's left frame; (60, 20) lies outside the box altogether.
  for (TCellPoint Outside : {TCellPoint{10, 6}, TCellPoint{60, 20}}) {
    Feed(Click(Outside.X, Outside.Y));
    EXPECT_TRUE(Send(Combo, Key(kcDown)));
    EXPECT_EQ(Combo->Selected, 2);
    EXPECT_EQ(Desktop.ChildCount, 1);
  }
}

TEST_F(ComboBoxTest, PairsShowTheirFirstHalf) {
  const char* Pairs = "Text files\0*.txt\0All files\0*.*\0";
  TComboBox* Combo = AddCombo(Pairs, 3, true);
  uint32_t One = 1;
  // Index 1 means the second pair, whose shown half is string 2 of the four.
  Combo->SetData(&One);
  EXPECT_STREQ(Combo->GetSelectedItem(), "All files");
  EXPECT_EQ(Combo->DataSize(), 4);
  // The list is built on its own and never added to a form, so the test deletes it itself.
  TDropDownList* List = NewObject<TDropDownList>(Rect(0, 0, 20, 5), Pairs, true);
  ASSERT_NE(List, nullptr);
  EXPECT_EQ(List->ItemCount, 2);
  char Text[MaxItemText + 1];
  uint32_t Colour = 0;
  List->GetText(Text, 1, 20, Colour);
  EXPECT_STREQ(Text, "All files");
  delete List;
}

}  // namespace
