// The tree view: a list whose rows are the visible nodes of a tree, walked depth first
// through the expanded nodes, drawn with branch lines and "[+]" / "[-]" markers. Nodes are
// opaque pointers that the descendant owns and describes through the node operations; the
// root (the parent of the top level) is nullptr.
#pragma once

#include <cstdint>

#include "platform/screen/screen_rect.h"
#include "ui/list_view.h"

// Node states.
constexpr int32_t nsLeaf = 0;
constexpr int32_t nsExpanded = 1;
constexpr int32_t nsCollapsed = 2;

// Levels a walk follows; nodes deeper than this are shown collapsed.
constexpr int32_t MaxTreeDepth = 1024;
// The row count UpdateRange gives instead of 7FFFFFFFh, which leaves room for the row
// arithmetic of the list.
constexpr int32_t MaxTreeRows = 0x7FFFFF7B;

// Attributes.
constexpr uint8_t TreeLinesAttr = 0x87;
constexpr uint8_t TreeEmptyBackground = 8;

// Branch characters (code page 866).
constexpr uint8_t TreeBranchChar = 0xC3;      // a sibling follows
constexpr uint8_t TreeLastBranchChar = 0xC0;  // the last sibling
constexpr uint8_t TreeLineChar = 0xB3;        // an ancestor's siblings go on below

// One level of a depth-first walk.
struct TTreePathEntry {
  void* Parent;        // nullptr for the top level
  int32_t ChildCount;  // of Parent
  int32_t Index;       // the child being visited
};
using TTreePath = TTreePathEntry[MaxTreeDepth];

class TTreeView : public TListView {
 public:
  TCellRect FocusRect{};  // the focused row from its marker to the right edge; hits the marker

  void Draw(TDrawRegion& Region) override;
  // A press on the focused row's marker, or a double click the list did not use, toggles the
  // focused node.
  void HandleEvent(TEventRecord& Event) override;
  void VScrollAction(int32_t Action, int32_t Amount, TScrollBar* Bar) override;
  void ScrollToFocused() override;

  // --- Node operations for descendants ---

  virtual int32_t GetNodeState(void* Node);
  // Node nullptr: the top level.
  virtual int32_t GetChildCount(void* Node);
  // Row: the row the child will be shown on.
  virtual void* GetChild(int32_t Row, void* Parent, int32_t Index);
  // Text: room for MaxLength characters and a NUL. Marker (3 cells) and Colour may be changed.
  virtual void GetNodeText(char* Text, int32_t Row, void* Node, int32_t MaxLength, char* Marker, uint32_t& Colour);
  // The marker, a blank, the text and a blank in Rect, the rest of it blank.
  virtual void DrawNode(TDrawRegion& Region, const TCellRect& Rect, int32_t Row, void* Node);
  virtual bool ToggleNode(int32_t Row, void* Node);

  // SetRange with CountVisible.
  void UpdateRange();
  // The tree's rows, at most 7FFFFFFFh; none unless the root reports nsExpanded.
  int32_t CountVisible();
  // The same, stopping at Limit (the walk visits every row it counts).
  int32_t CountRows(int32_t Limit);
  // The node at a row with the path to it (Depth: its level + 1); nullptr when the tree has
  // fewer rows, and then a focus past the last row is pulled back to it.
  void* FindRowNode(int32_t Row, TTreePath& Path, int32_t& Depth);
  // Rows the node at a row and its expanded descendants take, at most Limit; 1 for a row
  // without node.
  int32_t CountSubtreeRows(int32_t Row, TTreePath& Path, int32_t Limit);

 private:
  // FocusRect from the focused row's place, whether or not it was painted.
  void UpdateFocusRect();
};
