/*
 * Tests the list box with small collections of names: handing a collection over through a share,
 * reading the share back, replacing the collection and cutting long texts. MakeNames allocates
 * each collection, and the box takes it over, so the tests never delete one themselves.
 */
#include "ui/list_box.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ui/controls_testing.h"

namespace {

using view_testing::Rect;

// Records of 16 bytes holding a length-prefixed name: each record is its own key.
TOwnedRecordCollection* MakeNames(std::initializer_list<const char*> Names) {
  auto* Collection = NewObject<TOwnedRecordCollection>(4, 4, 16);
  for (const char* Name : Names) {
    // One length byte leaves room for at most 15 characters; a longer name would overrun the
    // record.
    uint8_t Record[16] = {};
    Record[0] = uint8_t(std::strlen(Name));
    std::memcpy(Record + 1, Name, Record[0]);
    Collection->InsertItemAt(Collection->Records.Count, Record);
  }
  return Collection;
}

class ListBoxTest : public controls_testing::ControlTest {};

TEST_F(ListBoxTest, ShareIsTheCollectionPointerThenTheFocusedIndex) {
  ASSERT_EQ(ListBoxDataSize, int32_t(sizeof(void*) + 4));
  TListBox* Box = Add(NewObject<TListBox>(Rect(2, 2, 22, 8), 0, hbVertical));
  ASSERT_NE(Box, nullptr);
  EXPECT_EQ(Box->ItemCount, 0);
  EXPECT_EQ(Box->DataSize(), ListBoxDataSize);

  TRecordCollection* Names = MakeNames({"alpha", "beta", "gamma"});
  uint8_t Share[ListBoxDataSize];
  const int32_t Index = 2;
  std::memcpy(Share, &Names, sizeof Names);
  std::memcpy(Share + sizeof Names, &Index, 4);
  Box->SetData(Share);  // the box takes the collection over
  EXPECT_EQ(Box->Collection, Names);
  EXPECT_EQ(Box->ItemCount, 3);
  EXPECT_EQ(Box->Focused, 2);
  // The box starts at row 2, so item 2 is on row 4. An item is drawn with a blank on each side of
  // its text.
  EXPECT_EQ(RowText(4, 2, 10), " gamma  ");

  Box->FocusItem(1, true);
  uint8_t Out[ListBoxDataSize] = {};
  Box->GetData(Out);
  TRecordCollection* Given = nullptr;
  int32_t Focused = -1;
  std::memcpy(&Given, Out, sizeof Given);
  std::memcpy(&Focused, Out + sizeof Given, 4);
  EXPECT_EQ(Given, Names);
  EXPECT_EQ(Focused, 1);
}

TEST_F(ListBoxTest, NewListReplacesTheCollectionAndTextsAreCut) {
  TListBox* Box = Add(NewObject<TListBox>(Rect(2, 2, 8, 8), 0, hbVertical));
  Box->NewList(MakeNames({"a-long-name"}));
  Box->FocusItem(0, false);
  // Passing the current collection must not delete it, yet it still resets the focus to -1.
  Box->NewList(Box->Collection);  // the same one stays
  ASSERT_NE(Box->Collection, nullptr);
  EXPECT_EQ(Box->Focused, -1);
  char Text[MaxItemText + 1];
  uint32_t Colour = 0;
  Box->GetText(Text, 0, 4, Colour);
  EXPECT_STREQ(Text, "a-lo");
  Box->NewList(MakeNames({"x", "y"}));  // the old one is disposed of (the leak check sees it)
  EXPECT_EQ(Box->ItemCount, 2);
  Box->NewList(nullptr);
  EXPECT_EQ(Box->ItemCount, 0);
  Box->GetText(Text, 0, 10, Colour);
  // Without a collection the text is emptied, so the earlier "a-lo" must be gone.
  EXPECT_STREQ(Text, "");
}

}  // namespace
