/*
 * Checks the cell rectangle and then the view tree: child order, focus, layout, state flags,
 * validation and data exchange. Most tests hang probe views under one root on a machine without a
 * started screen, so they look at the lists and flags and not at painted cells. Inserting puts a
 * view at index 0, the front, and makes it current if it can be selected, which many starting
 * positions rely on. The root frees the children it still lists; a view that was removed or
 * refused has to be deleted by the test. Some tests write State directly, to keep SetState or Hide
 * from acting before the method under test.
 */
#include "ui/view.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/memblock.h"
#include "ui/view_testing.h"

using view_testing::Rect;
using view_testing::TProbeView;

namespace {

// --- The rectangle all views use ---

TEST(CellRect, OperationsNormaliseEmptyResults) {
  struct TCase {
    const char* Name;
    TCellRect Start;
    TCellRect Other;
    bool Union;  // else Intersect
    TCellRect Expected;
  } Cases[] = {
      {"union with the zero rectangle reaches the origin", Rect(0, 0, 0, 0), Rect(5, 5, 10, 10), true,
       Rect(0, 0, 10, 10)},
      {"union of overlapping", Rect(2, 3, 6, 7), Rect(4, 1, 9, 5), true, Rect(2, 1, 9, 7)},
      {"disjoint intersection is all zero", Rect(0, 0, 5, 5), Rect(6, 6, 9, 9), false, Rect(0, 0, 0, 0)},
      {"touching edges share no cell", Rect(0, 0, 5, 5), Rect(5, 0, 9, 5), false, Rect(0, 0, 0, 0)},
      {"overlap", Rect(0, 0, 5, 5), Rect(3, 2, 9, 9), false, Rect(3, 2, 5, 5)},
  };
  for (const TCase& Case : Cases) {
    // Union and Intersect change the rectangle they are called on, so each case works on a copy.
    TCellRect R = Case.Start;
    if (Case.Union) {
      R.Union(Case.Other);
    } else {
      R.Intersect(Case.Other);
    }
    EXPECT_TRUE(R.Equals(Case.Expected)) << Case.Name;
  }
  TCellRect Shrunk = Rect(10, 10, 12, 20);
  // Both edges move inwards, so the width of 2 shrinks to 0. The height would still be 8, but a
  // rectangle without cells becomes all zero, which lets Equals treat empty results alike.
  Shrunk.Grow(-1, -1);
  EXPECT_TRUE(Shrunk.Equals(Rect(0, 0, 0, 0))) << "a grow that empties the rectangle normalises it";
  EXPECT_FALSE(Rect(0, 0, 5, 5).Contains({5, 2})) << "B is exclusive";
}

// --- The child list ---

class ViewTree : public ::testing::Test {
 protected:
  void SetUp() override { view_testing::BuildQuietMachine(); }
  // Queued events such as cmdFocusGained hold pointers to views, and the views are freed right
  // after this, so the queue is emptied first.
  void TearDown() override { EventQueueCount = 0; }

  // The test framework constructs the fixture before SetUp and destroys it after TearDown, so Root
  // outlives both. Deleting it frees the children still in its list.
  TProbeView* Root = TProbeView::Make(Rect(0, 0, 80, 25));
  ~ViewTree() override { delete Root; }

  // The new child goes to the front and becomes Root's Current, so after several calls the last
  // one made is selected.
  TProbeView* AddSelectable(const TCellRect& Bounds = Rect(0, 0, 10, 5)) {
    return static_cast<TProbeView*>(Root->Insert(TProbeView::MakeSelectable(Bounds)));
  }
};

TEST_F(ViewTree, LastInsertedIsFrontAndCurrentAndFocusNextWalksInsertionOrder) {
  TProbeView* First = AddSelectable();
  TProbeView* Second = AddSelectable();
  TProbeView* Third = AddSelectable();
  ASSERT_EQ(Root->IndexOf(Third), 0);
  ASSERT_EQ(Root->IndexOf(First), 2);
  EXPECT_EQ(Root->Current, Third);
  EXPECT_TRUE(Third->HasState(vsSelected));
  EXPECT_FALSE(Second->HasState(vsSelected));

  // Insertion order runs from high to low indexes: First is 2, Second 1, Third 0. Forward
  // therefore goes down the indexes, and from 0 it wraps to 2.
  Root->FocusNext(false);
  EXPECT_EQ(Root->Current, First) << "forward wraps from the front to the first inserted";
  Root->FocusNext(false);
  EXPECT_EQ(Root->Current, Second);
  Root->SetCurrent(Third);
  Root->FocusNext(true);
  EXPECT_EQ(Root->Current, Second) << "backward goes to the child inserted before";
  EXPECT_FALSE(Third->HasState(vsSelected));
}

TEST_F(ViewTree, FocusNextSkipsIneligibleChildrenAndDropsACurrentThatBecameIneligible) {
  TProbeView* Only = AddSelectable();
  TProbeView* Plain = TProbeView::Make(Rect(0, 0, 5, 5));
  Root->Insert(Plain);
  EXPECT_EQ(Root->Current, Only) << "a view that is not selectable is not selected by Insert";
  Only->State |= vsDisabled;  // without SetState, so that only FocusNext acts
  // Only is disabled and Plain is not selectable, so the search finds no candidate. FocusNext must
  // then clear Current and the old child's vsSelected instead of keeping a child that can no
  // longer hold the focus.
  Root->FocusNext(false);
  EXPECT_EQ(Root->Current, nullptr);
  EXPECT_FALSE(Only->HasState(vsSelected));
}

TEST_F(ViewTree, FocusNextPassesOverHiddenChildren) {
  TProbeView* First = AddSelectable();
  TProbeView* Hidden = AddSelectable();
  TProbeView* Third = AddSelectable();
  // The complement is computed as an int, and the cast brings it back to the 16 bits of State.
  Hidden->State &= uint16_t(~vsVisible);  // without Hide, so that only FocusNext acts
  Root->SetCurrent(First);
  Root->FocusNext(false);
  EXPECT_EQ(Root->Current, Third) << "the hidden child in between is passed over";
  Root->FocusNext(true);
  EXPECT_EQ(Root->Current, First);
}

TEST_F(ViewTree, DisablingTheSelectedViewMovesTheFocusAway) {
  TProbeView* First = AddSelectable();
  TProbeView* Second = AddSelectable();
  // Going through SetState is what moves the selection; setting the bit in State alone would leave
  // Second current, as the FocusNext test above relies on.
  Second->SetState(vsDisabled, true);
  EXPECT_EQ(Root->Current, First);
  EXPECT_FALSE(Second->HasState(vsSelected));
}

TEST_F(ViewTree, DeletingTheCurrentChildMovesTheFocusAndTheOnlyChildLeavesNone) {
  TProbeView* First = AddSelectable();
  TProbeView* Second = AddSelectable();
  // Delete only unlinks the view. Second stays alive and is inserted again further down.
  Root->Delete(Second);
  EXPECT_EQ(Second->Owner, nullptr);
  EXPECT_EQ(Root->Current, First);
  Root->Delete(First);
  EXPECT_EQ(Root->Current, nullptr);
  EXPECT_EQ(Root->ChildCount, 0);
  // Removing the last child also gives up the array, so an empty list has a null Children pointer.
  EXPECT_EQ(Root->Children, nullptr);
  delete First;

  // Hidden, removed and inserted again: visible, and selected again.
  Root->Insert(Second);
  Second->Hide();
  EXPECT_EQ(Root->Current, nullptr);
  Root->Delete(Second);
  // Delete makes a hidden view visible again. Without that, the Insert that follows could not
  // select it.
  EXPECT_TRUE(Second->HasState(vsVisible));
  Root->Insert(Second);
  EXPECT_EQ(Root->Current, Second);
}

TEST_F(ViewTree, InsertAtRefusesViewsThatAlreadyHaveAnOwner) {
  TProbeView* Child = AddSelectable();
  TProbeView* Other = TProbeView::Make(Rect(0, 0, 5, 5));
  // Child already belongs to Root. Listing it under a second owner would have both free it, so the
  // call is refused and Child->Owner stays as it was.
  EXPECT_FALSE(Other->InsertAt(Child, 0));
  EXPECT_EQ(Root->Insert(Child), nullptr);
  EXPECT_EQ(Child->Owner, Root);
  EXPECT_FALSE(Root->InsertAt(nullptr, 0));
  delete Other;
}

TEST_F(ViewTree, InsertAtAnIndexBeyondTheCountGoesToTheBack) {
  TProbeView* Front = AddSelectable();
  TProbeView* Back = TProbeView::Make(Rect(0, 0, 5, 5));
  // An index past the end is cut to the number of children, here 1, and not refused.
  ASSERT_TRUE(Root->InsertAt(Back, 99));
  EXPECT_EQ(Root->IndexOf(Back), 1);
  EXPECT_EQ(Root->IndexOf(Front), 0);
}

// Removal must never depend on memory: a view freed while still listed would be used later.
TEST_F(ViewTree, RemovalNeverFailsWhenTheSmallerArrayCannotBeMade) {
  TProbeView* Children[9];
  for (TProbeView*& Child : Children) Child = AddSelectable();
  TCountingBlockHeap Heap;
  {
    TBlockHeapScope Scope(Heap);
    Heap.FailRequest(1, true);
    // 9 -> 8 entries asks for a smaller array, which fails.
    Root->Delete(Children[4]);
    // Shows that the removal did ask for memory; otherwise the test would pass without meeting the
    // failure it is about.
    EXPECT_GE(Heap.Requests, 1);
    EXPECT_EQ(Root->ChildCount, 8);
    EXPECT_EQ(Root->IndexOf(Children[4]), -1);
    delete Children[4];
    // A destructor removes the view too, with memory still failing.
    delete Children[0];
    EXPECT_EQ(Root->ChildCount, 7);
    Heap.FailRequest(0);
  }
  // The seven children left must still fill the front of the array without a gap.
  for (int32_t I = 0; I < Root->ChildCount; ++I) EXPECT_NE(Root->Children[I], nullptr);
}

TEST_F(ViewTree, AnInsertionThatCannotGrowTheArrayLeavesTheListUnchanged) {
  // Eight children fill the array, so the ninth insertion has to ask for a larger one.
  for (int I = 0; I < 8; ++I) AddSelectable();
  TProbeView* Current = static_cast<TProbeView*>(Root->Current);
  TProbeView* Extra = TProbeView::MakeSelectable(Rect(0, 0, 5, 5));
  TCountingBlockHeap Heap;
  {
    TBlockHeapScope Scope(Heap);
    Heap.FailRequest(1);
    EXPECT_EQ(Root->Insert(Extra), nullptr);
  }
  EXPECT_EQ(Root->ChildCount, 8);
  // A failed insertion leaves the view with its caller: no owner is set, the selection does not
  // move, and the caller must free it.
  EXPECT_EQ(Extra->Owner, nullptr);
  EXPECT_EQ(Root->Current, Current);
  EXPECT_FALSE(Extra->HasState(vsSelected));
  delete Extra;
}

TEST_F(ViewTree, DestroyingAViewRemovesItFromItsOwnerAndFreesItsChildrenFromTheBack) {
  int Destroyed = 0;
  TProbeView* Window = TProbeView::Make(Rect(0, 0, 20, 10));
  Root->Insert(Window);
  for (int I = 0; I < 3; ++I) {
    TProbeView* Child = TProbeView::Make(Rect(0, 0, 2, 2));
    Child->Destroyed = &Destroyed;
    Window->Insert(Child);
  }
  // The destructor takes Window off Root's list first, so Root does not free it a second time. The
  // counter reaching 3 shows that the children went with it.
  delete Window;
  EXPECT_EQ(Destroyed, 3);
  EXPECT_EQ(Root->ChildCount, 0);
}

// --- Layout ---

TEST_F(ViewTree, AlignedChildrenArePlacedInInsertionOrderAndTheFillChildTakesTheRest) {
  TProbeView* Window = TProbeView::Make(Rect(5, 2, 45, 22));
  Window->Options = voFrame;
  Root->Insert(Window);
  // The window is 40 by 20 and its frame takes one cell on each side, leaving (1, 1, 39, 19). Each
  // child cuts its strip from what is left: the tops take rows 1 to 3, the bottom rows 16 to 18,
  // the sides 4 and 6 columns. The fill child gets (5, 4, 33, 16).
  struct TCase {
    int32_t Align;
    TCellRect Bounds;  // only the size matters
    TCellRect Expected;
  } Cases[] = {
      {laTop, Rect(0, 0, 1, 1), Rect(1, 1, 39, 2)},      {laTop, Rect(0, 0, 1, 2), Rect(1, 2, 39, 4)},
      {laBottom, Rect(0, 0, 1, 3), Rect(1, 16, 39, 19)}, {laLeft, Rect(0, 0, 4, 1), Rect(1, 4, 5, 16)},
      {laRight, Rect(0, 0, 6, 1), Rect(33, 4, 39, 16)},  {laFill, Rect(0, 0, 1, 1), Rect(5, 4, 33, 16)},
  };
  std::vector<TView*> Children;
  for (const TCase& Case : Cases) {
    TProbeView* Child = TProbeView::Make(Case.Bounds);
    Child->Align = Case.Align;
    Window->Insert(Child);
    // Kept in insertion order so that the index matches Cases; Window->Children runs the other
    // way, front first.
    Children.push_back(Child);
  }
  for (size_t I = 0; I < Children.size(); ++I) {
    EXPECT_TRUE(Children[I]->GetBounds().Equals(Cases[I].Expected)) << "child " << I;
  }
  TCellRect Client;
  Window->GetClientRect(Client);
  EXPECT_TRUE(Client.Equals(Rect(5, 4, 33, 16)));

  // A new size lays the children out again in the same order.
  Window->SetBoundsAndRealign(Rect(5, 2, 55, 32));
  // At 50 by 30 the inner area is (1, 1, 49, 29), so the bottom child's three rows start at 26.
  EXPECT_TRUE(Children[2]->GetBounds().Equals(Rect(1, 26, 49, 29)));
  EXPECT_TRUE(Children[5]->GetBounds().Equals(Rect(5, 4, 43, 26)));
  TCellRect Layout;
  // The children behind an index are those inserted earlier. For the second top child that is just
  // the first one, so one row is gone at the top and the rest is still free.
  Window->GetLayoutRect(Window->IndexOf(Children[1]), Layout);
  EXPECT_TRUE(Layout.Equals(Rect(1, 2, 49, 29))) << "less the aligned children behind the index";
}

TEST_F(ViewTree, CentringUsesTheAreaAfterFrameTitleAndMenuRows) {
  // Half of the spare room goes before the child, rounded up: 25 - 6 = 19 rows gives 10. With
  // title and menu rows the area starts at 2 and has 23 rows, so 2 + (23 - 5) / 2 = 11. The frame
  // leaves 78 columns from 1 on, so 1 + 57 / 2 rounded up is 30. A direction without its flag
  // keeps the given origin.
  struct TCase {
    uint16_t Options;
    uint16_t Centre;
    TCellRect Child;
    TCellPoint Expected;
  } Cases[] = {
      {0, soCentreX, Rect(0, 3, 20, 5), {30, 3}},
      {0, soCentreX | soCentreY, Rect(0, 0, 20, 6), {30, 10}},
      {voTitleRow | voMenuRow, soCentreY, Rect(7, 0, 9, 5), {7, 11}},
      {voFrame, soCentreX, Rect(0, 0, 21, 1), {30, 0}},
  };
  for (const TCase& Case : Cases) {
    TProbeView* Owner = TProbeView::Make(Rect(0, 0, 80, 25));
    Owner->Options = Case.Options;
    TProbeView* Child = TProbeView::Make(Case.Child);
    // Centring takes place during Insert, so the flags must be set before it.
    Child->SelectOptions = Case.Centre;
    Owner->Insert(Child);
    EXPECT_EQ(Child->Origin.X, Case.Expected.X) << Case.Options;
    EXPECT_EQ(Child->Origin.Y, Case.Expected.Y) << Case.Options;
    delete Owner;
  }
}

TEST_F(ViewTree, RelocateLimitsTheSizeByMovingTheRightAndBottomEdges) {
  TProbeView* Child = TProbeView::Make(Rect(3, 3, 10, 10));
  Root->Insert(Child);
  // The width of 0 becomes 1 and the height of 294 becomes 132, while the top left corner stays at
  // (5, 6). That puts the far edges at 6 and 138.
  Child->Relocate(Rect(5, 6, 5, 300));
  EXPECT_TRUE(Child->GetBounds().Equals(Rect(5, 6, 6, 138)));
}

// --- Focus and state ---

TEST_F(ViewTree, FocusSelectsTheWholeOwnerChainAndPutsFocusGained) {
  // Root has no owner that could pass the focus to it, so the flags are set by hand; children
  // become focused only under a focused owner.
  Root->State |= vsFocused | vsSelected;
  TProbeView* WindowA = AddSelectable();
  TProbeView* WindowB = AddSelectable();
  TProbeView* Control = TProbeView::MakeSelectable(Rect(1, 1, 3, 2));
  WindowA->Insert(Control);
  // The insertions above already queued focus events. Emptying the queue leaves just those caused
  // by Focus.
  EventQueueCount = 0;

  ASSERT_TRUE(Control->Focus());
  EXPECT_EQ(Root->Current, WindowA);
  EXPECT_TRUE(WindowA->HasState(vsFocused));
  EXPECT_TRUE(Control->HasState(vsFocused | vsSelected));
  EXPECT_FALSE(WindowB->HasState(vsFocused) || WindowB->HasState(vsSelected));

  // Each view that became focused put a cmdFocusGained with itself as Target and Info.
  std::vector<TView*> Gained;
  TEventRecord Event;
  for (TakeQueuedEvent(Event, ekAnyKind); Event.Kind != ekNone; TakeQueuedEvent(Event, ekAnyKind)) {
    ASSERT_EQ(Event.Kind, ekCommand);
    ASSERT_EQ(Event.Message.Command, cmdFocusGained);
    EXPECT_EQ(reinterpret_cast<TView*>(Event.Message.Info), Event.Target);
    Gained.push_back(Event.Target);
  }
  // The order matters: an owner gains the focus before the child inside it.
  EXPECT_EQ(Gained, (std::vector<TView*>{WindowA, Control}));

  ASSERT_TRUE(Control->Focus()) << "already focused";
  EXPECT_EQ(EventQueueCount, 0);
}

TEST_F(ViewTree, FocusIsRefusedForViewsThatCannotBeSelected) {
  Root->State |= vsFocused | vsSelected;
  TProbeView* Plain = TProbeView::Make(Rect(0, 0, 5, 5));
  Root->Insert(Plain);
  EXPECT_FALSE(Plain->Focus());
  EXPECT_FALSE(Root->SetCurrent(Plain));
  TProbeView* Disabled = TProbeView::MakeSelectable(Rect(0, 0, 5, 5));
  // Set before Insert, which would otherwise select the view and leave Current non-null.
  Disabled->State |= vsDisabled;
  Root->Insert(Disabled);
  EXPECT_FALSE(Disabled->Focus());
  EXPECT_EQ(Root->Current, nullptr);
  TProbeView* Loose = TProbeView::MakeSelectable(Rect(0, 0, 5, 5));
  EXPECT_FALSE(Loose->Select()) << "no owner";
  delete Loose;
}

TEST_F(ViewTree, ToFrontSelectionRaisesTheView) {
  TProbeView* Back = AddSelectable();
  // Set after insertion, so that the raise seen below comes from Select. The next child then takes
  // index 0 and pushes Back to 1.
  Back->SelectOptions |= soToFront;
  AddSelectable();
  ASSERT_EQ(Root->IndexOf(Back), 1);
  ASSERT_TRUE(Back->Select());
  EXPECT_EQ(Root->IndexOf(Back), 0);
}

TEST_F(ViewTree, ExposedAndActiveFollowDownTheTree) {
  TProbeView* Window = TProbeView::Make(Rect(0, 0, 20, 10));
  Root->Insert(Window);
  TProbeView* Shown = TProbeView::Make(Rect(0, 0, 2, 2));
  TProbeView* Hidden = TProbeView::Make(Rect(0, 0, 2, 2));
  Window->Insert(Shown);
  Window->Insert(Hidden);
  Hidden->Hide();
  Root->SetState(vsExposed | vsActive, true);
  EXPECT_TRUE(Shown->HasState(vsExposed | vsActive));
  EXPECT_FALSE(Hidden->IsExposed()) << "only visible children are exposed";
  // Unlike vsExposed, vsActive reaches hidden children as well.
  EXPECT_TRUE(Hidden->HasState(vsActive));
}

TEST_F(ViewTree, HintContextComesFromTheFocusedChainOrTheRunningMenu) {
  Root->State |= vsFocused | vsSelected;
  Root->HintContext = 1;
  TProbeView* Window = AddSelectable();
  Window->HintContext = 2;
  TProbeView* Control = TProbeView::MakeSelectable(Rect(0, 0, 1, 1));
  Window->Insert(Control);
  EXPECT_EQ(Root->GetHintContext(), 2) << "a control without a hint falls back to its owner's";
  Control->HintContext = 3;
  EXPECT_EQ(Root->GetHintContext(), 3);
  MenuActive = 1;
  MenuHint = 9;
  EXPECT_EQ(Root->GetHintContext(), 9);
  // MenuActive is a global that outlives the fixture; left set, it would make later hint lookups
  // answer with the menu's hint.
  MenuActive = 0;
}

// --- Validation and data ---

TEST_F(ViewTree, ValidAsksTheChildrenAndAModalViewNeverLetsTheFocusGo) {
  TProbeView* Agrees = AddSelectable();
  EXPECT_TRUE(Root->Valid(cmdOk));
  Root->State |= vsModal;
  // A modal view refuses this one command by itself. cmdOk still goes to the children, which is
  // why it passes on the next line.
  EXPECT_FALSE(Root->Valid(cmdCanLoseFocus)) << "even though every child agrees";
  EXPECT_TRUE(Root->Valid(cmdOk));
  Root->State &= uint16_t(~vsModal);
  Agrees->Refuses = true;
  EXPECT_FALSE(Root->Valid(cmdOk));
}

TEST_F(ViewTree, FocusNextValidKeepsTheFocusWhenAValidatingChildRefuses) {
  TProbeView* First = AddSelectable();
  TProbeView* Second = AddSelectable();
  Second->SelectOptions |= soValidate;
  Second->Refuses = true;
  EXPECT_FALSE(Root->FocusNextValid(false));
  // Second is current as the last one inserted. FocusNextValid asks it first because of
  // soValidate, and its refusal keeps the selection where it is.
  EXPECT_EQ(Root->Current, Second);
  Second->Refuses = false;
  EXPECT_TRUE(Root->FocusNextValid(false));
  EXPECT_EQ(Root->Current, First);
}

// A share of 2 bytes through the 32-bit shortcut; a larger share has none.
class TWordView : public TView {
 public:
  uint16_t Word = 0;
  // The size DataSize reports, separate from the two bytes really copied, so that a test can claim
  // a larger share.
  int32_t Bytes = 2;
  int32_t DataSize() override { return Bytes; }
  void GetData(void* Record) override { std::memcpy(Record, &Word, 2); }
  void SetData(const void* Record) override { std::memcpy(&Word, Record, 2); }
};

TEST_F(ViewTree, ValueShortcutCoversSharesOfAtMostFourBytes) {
  TWordView View;
  View.Word = 0x1234;
  EXPECT_EQ(View.GetValue(), 0x1234u);
  EXPECT_TRUE(View.SetValue(0xABCD));
  EXPECT_EQ(View.Word, 0xABCD);
  // Five bytes do not fit a 32-bit value, so GetValue answers 0 and SetValue reports failure.
  View.Bytes = 5;
  EXPECT_EQ(View.GetValue(), 0u);
  EXPECT_FALSE(View.SetValue(1));
}

}  // namespace
