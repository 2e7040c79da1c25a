// Windows: views with a title, an optional frame, an optional menu bar and the window
// commands (close, zoom, minimize, maximize, restore, move, resize). The base of dialogs,
// drop-down boxes, the files and editor windows and the main window. A window with a menu bar
// turns the keys none of its views used into menu commands.
#pragma once

#include <cstdint>

#include "platform/screen/screen_rect.h"
#include "ui/view.h"

struct TMenu;
struct TMenuItem;

// Frame parts, in the window's own coordinates; PartAt gives the first that holds a point.
constexpr int32_t wpTopLeft = 1;
constexpr int32_t wpBottomLeft = 2;
constexpr int32_t wpBottomRight = 3;
constexpr int32_t wpTopRight = 4;
constexpr int32_t wpTop = 5;
constexpr int32_t wpLeft = 6;
constexpr int32_t wpBottom = 7;
constexpr int32_t wpRight = 8;
constexpr int32_t wpMinimize = 9;
constexpr int32_t wpMaximize = 10;
constexpr int32_t wpClose = 11;
constexpr int32_t wpTitle = 12;
constexpr int32_t wpMenuBar = 13;

// The event mask of a window: presses, keys, commands, notifications and its own end.
constexpr uint16_t WindowEventMask = ekMouseDown | ekKeyDown | ekCommand | ekNotify | ekEndModal;

class TWindow : public TView {
 public:
  uint8_t WindowFlags = 0;  // wo bits
  TMenu* Menu = nullptr;    // the menu bar, owned
  bool Maximized = false;
  const char* Title = nullptr;  // not owned: the creator keeps it alive
  TCellRect SavedBounds{};      // where Restore goes back to

  // Value is not used. Options voTitleRow (and voMenuRow with a menu bar), selectable and
  // brought to the front, movable and resizable as Flags say. Subtypes add frame, shadow and
  // other options afterwards.
  bool Init(const TCellRect& Bounds, const char* WindowTitle, uint8_t Flags, uint32_t Value = 0);

  // Leaves the owner, then disposes the menu bar; the title is not freed.
  ~TWindow() override;
  void Draw(TDrawRegion& Region) override;
  void HandleEvent(TEventRecord& Event) override;
  // The router first; then what nobody used goes to the menu bar: a click on it, Alt pressed
  // and released alone, a bar item's &-letter, or a hot key of the menu.
  void DispatchEvent(TEventRecord& Event) override;
  // vsActive follows vsFocused and cannot be set directly; the title bar shows the change.
  void SetState(uint16_t Bits, bool Enable) override;
  // Min: room for the frame, title and menu rows and 5 columns of title; max: the owner's
  // layout area (the window's own size without an owner).
  void GetSizeLimits(TCellPoint& Min, TCellPoint& Max) override;
  // cmdClose needs woClosable; command 0 is always valid.
  bool Valid(uint32_t Command) override;

  // --- New virtual operations ---

  // The menu bar of a new window; none in the base.
  virtual TMenu* InitMenuBar();
  // Disposes of the window (once the routing that is under way has unwound).
  virtual void Close();
  virtual void Minimize();
  // Fills the owner's client area; Restore goes back to SavedBounds.
  virtual void Maximize();
  virtual void Restore();
  virtual void Zoom();
  // The title cut to Max characters into Buffer (which holds Max + 1); an empty text when
  // there is none. True.
  virtual bool GetTitle(char* Buffer, int32_t Max);

  // --- Frame parts ---

  void GetPartRect(int32_t Part, TCellRect& Rect);
  int32_t PartAt(TCellPoint Point);
  void RedrawPart(int32_t Part);
  // The menu bar's rectangle on screen.
  TCellRect MenuBarScreenRect();
  // Runs the menu bar with Event as its first event (Kind 0: none) and queues the chosen
  // command as {ekCommand, the command, Info self}. False without a menu.
  bool RunMenuBar(TEventRecord& Event);
  // Runs the menu bar from Item highlighted, with no box open (Alt alone; F10 with the item
  // chosen last, FindMenuDefault). False without a menu.
  bool RunMenuBarFrom(TMenuItem* Item);

 private:
  // A move or resize within the owner's client area (the own extent without an owner) and
  // the window's size limits.
  void DragWindow(const TEventRecord& Event, uint8_t Mode);
  bool OwnsWindowCommand(const TEventRecord& Event) const;
  bool HandleWindowCommand(TEventRecord& Event);
  bool HandleWindowKey(TEventRecord& Event);
  void HandleWindowMouse(TEventRecord& Event);
  // Alt pressed alone: true when its release followed and the bar was run.
  bool RunMenuOnAltRelease();
};
