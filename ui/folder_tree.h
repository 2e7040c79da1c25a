// The folder dialog's tree: not a whole folder tree but one path. The root "Drives", below it
// the components of the path one under the other, and under the deepest component its
// subfolders (the drives when the path is empty). Toggling an ancestor goes back up to it,
// toggling a subfolder goes down into it.
#pragma once

#include <cstdint>

#include "platform/dos/dos_find.h"
#include "platform/dos/paths.h"
#include "platform/screen/screen_rect.h"
#include "ui/tree_view.h"

class TFileEntryList;

class TFolderTree : public TTreeView {
 public:
  // Nodes: the address of Root stands for "Drives"; an address inside Path for the component
  // that begins there; any other node is a record of Children.
  uint8_t Root = 0;
  char Path[PathBufferSize] = {};      // each component followed by a backslash (C:\DIR\SUB\), or ""
  int32_t DeepOffset = 0;              // where the deepest component begins, the one whose subfolders are listed
  TFileEntryList* Children = nullptr;  // nullptr until read

  // One column, an empty path, no children.
  bool Init(const TCellRect& Bounds, uint16_t Bars);
  ~TFolderTree() override;

  // Enter and Space toggle the focused row.
  void HandleEvent(TEventRecord& Event) override;
  int32_t GetNodeState(void* Node) override;
  int32_t GetChildCount(void* Node) override;
  void* GetChild(int32_t Row, void* Parent, int32_t Index) override;
  void GetNodeText(char* Text, int32_t Row, void* Node, int32_t MaxLength, char* Marker, uint32_t& Colour) override;
  // Up to the drives, back to an ancestor, one level up from the deepest component, or down
  // into a subfolder (refused with a message when its path would not fit); then the new
  // deepest component's subfolders are read and its row focused.
  bool ToggleNode(int32_t Row, void* Node) override;

  // Children := the subfolders of the deepest component (the drives for an empty path); a
  // folder that cannot be searched has none.
  void LoadChildren();
  // A new path (the deepest component its last one), its subfolders not read, its last row
  // focused.
  void SetPath(const char* Text);

  // The node of the focused row; nullptr for none.
  void* FocusedNode();
  // Offset in Path of a component node; -1 for any other node.
  int32_t ComponentOffset(const void* Node) const;
  bool IsRoot(const void* Node) const { return Node == &Root; }
  // Where the component at Offset ends: at its backslash, or at the end of Path.
  int32_t ComponentEnd(int32_t Offset) const;

 private:
  void DropChildren();
};
