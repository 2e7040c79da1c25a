// The views the framework demo builds its scenes from: a main view with a title row and a
// status row, framed windows that cast shadows, one-line text fields, and a numbered list and
// a small folder tree. Only the framework's own views and drawing are used.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/list_view.h"
#include "ui/tree_view.h"
#include "ui/view.h"

// The whole screen: the scene's name on the top row, the status text on the bottom row, a
// pattern between them (so that shadows show). Alt+X ends the run, F6 moves between windows,
// F4 shows the hidden ones again.
class TDemoMain : public TView {
 public:
  bool Init(const TCellRect& Bounds, const char* Scene);
  void Draw(TDrawRegion& Region) override;
  void HandleEvent(TEventRecord& Event) override;
  void SetStatus(const std::string& Text);

 private:
  std::string Title;
  std::string Status;
};

// The status row of the running scene.
void ShowStatus(const std::string& Text);

class TDemoWindow;
// A scene's own keys for a window; true when the key was used.
using TWindowKeys = bool (*)(TDemoWindow& Window, TKeyCode Key);

// A framed window: a double line while focused, a single one otherwise; brought to the
// front when selected; moved by dragging its top row. Enter and Esc end it while it is
// modal; a window that closes itself ends with Esc and disposes of itself when its own
// ekEndModal comes back through the event loop.
class TDemoWindow : public TView {
 public:
  std::string Title;
  std::vector<std::string> Lines;  // shown from the second row
  bool ClosesItself = false;
  TWindowKeys Keys = nullptr;

  bool Init(const TCellRect& Bounds, const char* WindowTitle);
  void Draw(TDrawRegion& Region) override;
  void HandleEvent(TEventRecord& Event) override;
  void SetState(uint16_t Bits, bool Enable) override;
};

// One line of text after a label; typing appends, Backspace removes. Shows the cursor at the
// end of the text.
class TDemoField : public TView {
 public:
  bool Init(const TCellRect& Bounds, const char* FieldLabel);
  void Draw(TDrawRegion& Region) override;
  void HandleEvent(TEventRecord& Event) override;
  void SetState(uint16_t Bits, bool Enable) override;

 private:
  std::string Label;
  std::string Text;
};

// Items "<prefix> <number>" counted from 0; Enter and a double click are shown on the status
// row, and so is the first row in view after scrolling.
class TDemoList : public TListView {
 public:
  std::string Prefix;

  void GetText(char* Text, int32_t Index, int32_t MaxLength, uint32_t& Colour) override;
  bool ItemEnter(bool Flag) override;
  bool ItemDoubleClick(bool Flag) override;
  void VScrollAction(int32_t Action, int32_t Amount, TScrollBar* Bar) override;
};

// A small fixed folder tree; Enter, a double click and a click on a marker open and close
// the focused folder.
class TDemoTree : public TTreeView {
 public:
  struct TFolder {
    const char* Name;
    int32_t State;
    std::vector<TFolder*> Children;
  };

  bool Init(const TCellRect& Bounds);
  ~TDemoTree() override;
  int32_t GetNodeState(void* Node) override;
  int32_t GetChildCount(void* Node) override;
  void* GetChild(int32_t Row, void* Parent, int32_t Index) override;
  void GetNodeText(char* Text, int32_t Row, void* Node, int32_t MaxLength, char* Marker, uint32_t& Colour) override;
  bool ToggleNode(int32_t Row, void* Node) override;
  bool ItemEnter(bool Flag) override;

 private:
  TFolder* Add(TFolder* Parent, const char* Name, int32_t State);
  TFolder Root{"", nsExpanded, {}};
  std::vector<TFolder*> Owned;
};
