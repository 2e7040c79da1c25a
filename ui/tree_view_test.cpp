/*
 * Drives the tree view with an in-memory tree whose nodes the tests edit directly. The walk tests
 * call the counting and lookup methods on a tree that no desktop holds; the fixture tests insert
 * it into one, send mouse presses and read back characters, attributes and the focus rectangle.
 * Both lean on one sample tree of six rows, so expected rows and columns follow from its shape.
 * ItemCount is a stored count: after nodes or states change it stays stale until UpdateRange runs.
 */
#include "ui/tree_view.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "platform/input/mouse.h"
#include "ui/view_testing.h"

namespace {

using view_testing::Rect;

// Children points at nodes without owning them; the tree's Nodes container holds those that Add
// makes.
struct TNode {
  std::string Name;
  int32_t State = nsLeaf;
  std::vector<TNode*> Children;
};

// A tree of TNodes under Root; toggling flips a node between expanded and collapsed.
class TNodeTree : public TTreeView {
 public:
  // Answers for the nullptr node. Unless its state is nsExpanded the walk stops before asking for
  // a child.
  TNode Root{"", nsExpanded, {}};
  int32_t HugeTopLevel = 0;  // > 0: that many leaves stand in for Root's children
  std::vector<TNode*> Toggled;

  int32_t GetNodeState(void* Node) override { return Node == nullptr ? Root.State : Of(Node)->State; }
  int32_t GetChildCount(void* Node) override {
    if (Node == nullptr && HugeTopLevel > 0) return HugeTopLevel;
    return int32_t((Node == nullptr ? &Root : Of(Node))->Children.size());
  }
  void* GetChild(int32_t, void* Parent, int32_t Index) override {
    // One node serves for all indexes, which works because a walk keeps its place by index in the
    // path, not by node pointer.
    if (Parent == nullptr && HugeTopLevel > 0) return &Leaf;
    return (Parent == nullptr ? &Root : Of(Parent))->Children[size_t(Index)];
  }
  void GetNodeText(char* Text, int32_t, void* Node, int32_t MaxLength, char*, uint32_t&) override {
    // MaxLength leaves out the NUL, hence the + 1; a longer name is cut.
    std::snprintf(Text, size_t(MaxLength) + 1, "%s", Of(Node)->Name.c_str());
  }
  bool ToggleNode(int32_t, void* Node) override {
    Toggled.push_back(Of(Node));
    Of(Node)->State = Of(Node)->State == nsExpanded ? nsCollapsed : nsExpanded;
    // The flip adds or removes rows, so the range is recounted before the repaint.
    UpdateRange();
    Redraw();
    return true;
  }

  TNode* Add(TNode* Parent, const std::string& Name, int32_t NodeState = nsLeaf) {
    Nodes.push_back({Name, NodeState, {}});
    (Parent == nullptr ? &Root : Parent)->Children.push_back(&Nodes.back());
    return &Nodes.back();
  }

 private:
  static TNode* Of(void* Node) { return static_cast<TNode*>(Node); }
  // A deque, because push_back leaves its existing elements in place. Add hands out pointers to
  // them and stores them in Children, and a growing vector would leave those dangling.
  std::deque<TNode> Nodes;
  TNode Leaf{"leaf", nsLeaf, {}};
};

// A (expanded: A1, A2 (collapsed: A2a)), B, C (expanded: C1): rows A A1 A2 B C C1.
TNodeTree* MakeSampleTree(const TCellRect& Bounds) {
  TNodeTree* Tree = NewObject<TNodeTree>(Bounds, 0, hbVertical);
  TNode* A = Tree->Add(nullptr, "A", nsExpanded);
  Tree->Add(A, "A1");
  TNode* A2 = Tree->Add(A, "A2", nsCollapsed);
  Tree->Add(A2, "A2a");
  Tree->Add(nullptr, "B");
  TNode* C = Tree->Add(nullptr, "C", nsExpanded);
  Tree->Add(C, "C1");
  Tree->UpdateRange();
  return Tree;
}

// Shared scratch space: a walk refills it from level 0, so nothing carries over between calls.
TTreePath Path;

TEST(TreeWalkTest, RowsAreTheVisibleNodesDepthFirst) {
  TNodeTree* Tree = MakeSampleTree(Rect(0, 0, 31, 10));
  EXPECT_EQ(Tree->CountVisible(), 6);
  EXPECT_EQ(Tree->ItemCount, 6);
  struct TCase {
    int32_t Row;
    const char* Name;  // nullptr: no node
    int32_t Depth;
  };
  const TCase Cases[] = {{0, "A", 1}, {1, "A1", 2}, {2, "A2", 2},    {3, "B", 1},
                         {4, "C", 1}, {5, "C1", 2}, {6, nullptr, 0}, {-1, nullptr, 0}};
  for (const TCase& Case : Cases) {
    // Starts at a value no case expects, so a lookup that failed to write Depth would show up even
    // for the rows without a node.
    int32_t Depth = -1;
    auto* Node = static_cast<TNode*>(Tree->FindRowNode(Case.Row, Path, Depth));
    if (Case.Name == nullptr) {
      EXPECT_EQ(Node, nullptr) << Case.Row;
    } else {
      ASSERT_NE(Node, nullptr) << Case.Row;
      EXPECT_EQ(Node->Name, Case.Name);
    }
    EXPECT_EQ(Depth, Case.Depth) << Case.Row;
  }
  // The count ends at the first row no deeper than the start: B on row 3 is back at depth 1.
  EXPECT_EQ(Tree->CountSubtreeRows(0, Path, 100), 3) << "A, A1, A2";
  EXPECT_EQ(Tree->CountSubtreeRows(0, Path, 2), 2);
  EXPECT_EQ(Tree->CountSubtreeRows(2, Path, 100), 1) << "A2 is collapsed";
  EXPECT_EQ(Tree->CountSubtreeRows(4, Path, 100), 2);
  EXPECT_EQ(Tree->CountSubtreeRows(9, Path, 100), 1) << "a row without node";
  delete Tree;
}

TEST(TreeWalkTest, AFocusPastTheRowsIsPulledBack) {
  TNodeTree* Tree = MakeSampleTree(Rect(0, 0, 31, 10));
  Tree->Focused = 5;
  // The walk now ends with Row at 4, the number of rows left, so a focus of 5 becomes 4 - 1 = 3,
  // which is B.
  Tree->Root.Children.pop_back();  // C and C1 are gone, the range not updated yet
  int32_t Depth = 0;
  EXPECT_EQ(Tree->FindRowNode(5, Path, Depth), nullptr);
  EXPECT_EQ(Tree->Focused, 3);
  delete Tree;
}

TEST(TreeWalkTest, ARootThatIsNotExpandedHasNoRows) {
  TNodeTree* Tree = MakeSampleTree(Rect(0, 0, 31, 10));
  Tree->Root.State = nsCollapsed;
  EXPECT_EQ(Tree->CountVisible(), 0);
  Tree->UpdateRange();
  EXPECT_EQ(Tree->ItemCount, 0);
  delete Tree;
}

TEST(TreeWalkTest, NodesBelowTheDeepestLevelAreShownCollapsed) {
  TNodeTree* Tree = NewObject<TNodeTree>(Rect(0, 0, 31, 10), 0, hbVertical);
  TNode* Parent = nullptr;
  // A single chain of 1074 expanded nodes. The node at depth 1024 fills the path, so the walk
  // cannot enter it and climbs out, leaving rows 0 to 1023.
  for (int32_t Level = 0; Level < MaxTreeDepth + 50; ++Level) Parent = Tree->Add(Parent, "n", nsExpanded);
  EXPECT_EQ(Tree->CountVisible(), MaxTreeDepth);
  int32_t Depth = 0;
  EXPECT_NE(Tree->FindRowNode(MaxTreeDepth - 1, Path, Depth), nullptr);
  EXPECT_EQ(Depth, MaxTreeDepth);
  delete Tree;
}

TEST(TreeWalkTest, CountingStopsAtTheLimit) {
  TNodeTree* Tree = NewObject<TNodeTree>(Rect(0, 0, 31, 10), 0, hbVertical);
  // UpdateRange is not called here, since it would walk all of these rows. Row 5 is a leaf
  // followed by a row of equal depth, so its subtree counts 1 whatever the limit.
  Tree->HugeTopLevel = 0x7FFFFFFF;
  EXPECT_EQ(Tree->CountRows(1000), 1000);
  EXPECT_EQ(Tree->CountSubtreeRows(5, Path, 1000), 1);
  delete Tree;
}

class TreeViewTest : public view_testing::DesktopTest {
 protected:
  TNodeTree* AddTree(int32_t Height = 10) {
    TNodeTree* Tree = MakeSampleTree(Rect(0, 0, 31, Height));
    Desktop.Insert(Tree);
    return Tree;
  }
  // Returns whether the event was used up. The release is queued beforehand, so a handler that
  // reads on for the end of the press can find it; the button state and queue are cleared
  // afterwards for the next press.
  bool Press(TTreeView* Tree, int32_t X, int32_t Y, bool Double = false) {
    QueueEvent(view_testing::MouseEvent(ekMouseUp, X, Y));
    MouseButtons = 1;
    TEventRecord Event = view_testing::MouseEvent(ekMouseDown, X, Y);
    Event.Mouse.Double = Double ? 1 : 0;
    Tree->HandleEvent(Event);
    MouseButtons = 0;
    EventQueueCount = 0;
    return Event.Kind == 0;
  }
};

TEST_F(TreeViewTest, RowsShowBranchesAndMarkers) {
  TNodeTree* Tree = AddTree();
  // A2 is at depth 2, so its lines take columns 0 to 3, the marker 4 to 6 and the text with its
  // two blanks 7 to 10.
  Tree->FocusItem(2, false);
  const std::string Leaf = "\xC4\xC4 ";
  EXPECT_EQ(RowText(0, 0, 8), " \xC3[-] A ");
  EXPECT_EQ(RowText(1, 0, 10), " \xB3 \xC3" + Leaf + " A1");
  EXPECT_EQ(RowText(2, 0, 10), " \xB3 \xC0[+] A2");
  EXPECT_EQ(RowText(3, 0, 7), " \xC3" + Leaf + " B");
  EXPECT_EQ(RowText(4, 0, 7), " \xC0[-] C");
  EXPECT_EQ(RowText(5, 0, 10), "   \xC0" + Leaf + " C1") << "C has no sibling below: no line";
  EXPECT_EQ(RowText(6, 0, 30), std::string(30, ' '));
  for (int32_t X = 0; X < 7; ++X) EXPECT_EQ(AttrAt(X, 2), TreeLinesAttr) << X;
  for (int32_t X = 7; X < 11; ++X) EXPECT_EQ(AttrAt(X, 2), ListFocusedColour) << X;
  for (int32_t X = 11; X < 30; ++X) EXPECT_EQ(AttrAt(X, 2), ListNormalColour) << "the rest in background 8: " << X;
  EXPECT_EQ(AttrAt(8, 3), ListNormalColour);
  EXPECT_EQ(AttrAt(3, 6), ListNormalColour) << "rows below the tree in background 8";
  // The row is in the high byte, the column in the low one.
  EXPECT_EQ(TextCursorPos, (2 << 8) | 5) << "the marker's second cell";
  EXPECT_TRUE(Tree->FocusRect.Equals(Rect(4, 2, 30, 3)));
}

TEST_F(TreeViewTest, AClickOnTheMarkerTogglesTheNode) {
  TNodeTree* Tree = AddTree();
  // The list moves the focus to row 2 first and FocusRect is recomputed before the hit test, so
  // one press both focuses and toggles.
  EXPECT_TRUE(Press(Tree, 5, 2));  // A2's "[+]", row not focused yet
  ASSERT_EQ(Tree->Toggled.size(), 1u);
  EXPECT_EQ(Tree->Toggled[0]->Name, "A2");
  EXPECT_EQ(Tree->ItemCount, 7);
  // Three levels give six cells of lines: A has siblings below, A2 has none and leaves blanks, and
  // A2a is a last child.
  EXPECT_EQ(RowText(3, 0, 13), " \xB3   \xC0\xC4\xC4  A2a");
  EXPECT_TRUE(Press(Tree, 9, 2));  // on the text: no toggle
  EXPECT_EQ(Tree->Toggled.size(), 1u);
}

TEST_F(TreeViewTest, ADoubleClickTogglesOnlyTheFocusedNode) {
  TNodeTree* Tree = AddTree();
  // Column 8 lies right of A's marker (2 to 4), so only the double click can toggle, and it does
  // so only when the list leaves the press unused.
  Press(Tree, 8, 0, true);  // the first press on A only focuses it
  EXPECT_TRUE(Tree->Toggled.empty());
  EXPECT_TRUE(Press(Tree, 8, 0, true));
  ASSERT_EQ(Tree->Toggled.size(), 1u);
  EXPECT_EQ(Tree->Toggled[0]->Name, "A");
  EXPECT_EQ(Tree->ItemCount, 4) << "A collapsed: A, B, C and C1";
}

TEST_F(TreeViewTest, TheFocusRectFollowsScrolling) {
  TNodeTree* Tree = AddTree(3);
  Tree->FocusItem(1, true);
  EXPECT_TRUE(Tree->FocusRect.Equals(Rect(4, 1, 30, 2)));
  // With the view scrolled by 2, row 1 would land on line -1, outside the client area, and the
  // rectangle stays empty.
  Tree->VScrollAction(saThumbReleased, 2, nullptr);
  EXPECT_TRUE(Tree->FocusRect.Empty()) << "the row is above the view now";
}

}  // namespace
