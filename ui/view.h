// Views: the root of every screen object. A view is a rectangle of cells inside its owner,
// owns an ordered list of child views (index 0 is the front of the z-order) and takes part in
// focus, event routing, painting, modal runs and dialog data transfer.
//
// The painting requests (Redraw, Show, MoveTo, ...) are implemented in view_paint.cpp on top
// of the drawing region (ui/draw_region.h); the event router in dispatch.cpp.
#pragma once

#include <cstdint>

#include "platform/base_object.h"
#include "platform/input/events.h"
#include "platform/screen/screen_rect.h"
#include "ui/view_commands.h"

class TDrawRegion;

// State bits.
constexpr uint16_t vsVisible = 0x001;
constexpr uint16_t vsCursorShown = 0x002;
constexpr uint16_t vsActive = 0x010;
constexpr uint16_t vsSelected = 0x020;
constexpr uint16_t vsFocused = 0x040;
constexpr uint16_t vsDragging = 0x080;
constexpr uint16_t vsDisabled = 0x100;
constexpr uint16_t vsModal = 0x200;
constexpr uint16_t vsExposed = 0x800;  // the view and its whole owner chain are on screen

// Options.
constexpr uint16_t voHScrollBar = 0x001;    // a standard horizontal bar was added
constexpr uint16_t voVScrollBar = 0x002;    // a standard vertical bar was added
constexpr uint16_t voDrawnByOwner = 0x008;  // the owner paints over this view's area
constexpr uint16_t voTitleRow = 0x020;
constexpr uint16_t voMenuRow = 0x040;
constexpr uint16_t voFrame = 0x080;
constexpr uint16_t voShadow = 0x100;  // casts a shadow two columns right and one row down

// Align modes: where a child is laid out inside its owner's client area.
constexpr int32_t laNone = 0;
constexpr int32_t laTop = 1;
constexpr int32_t laBottom = 2;
constexpr int32_t laLeft = 3;
constexpr int32_t laRight = 4;
constexpr int32_t laFill = 5;

// Select options.
constexpr uint16_t soSelectable = 0x01;
constexpr uint16_t soToFront = 0x02;  // becoming selected brings the view to the front
constexpr uint16_t soCentreX = 0x10;  // centred in the owner's area on insertion
constexpr uint16_t soCentreY = 0x20;
constexpr uint16_t soValidate = 0x40;  // the focus leaves only when Valid(cmdCanLoseFocus)

// Drag modes: the kind of drag (DragMode holds the kinds a view accepts), and for a resize
// the edges that stay where they are.
constexpr uint8_t dmMove = 0x01;
constexpr uint8_t dmResize = 0x02;
constexpr uint8_t dmKinds = dmMove | dmResize;
constexpr uint8_t dmKeepLeft = 0x10;
constexpr uint8_t dmKeepTop = 0x20;
constexpr uint8_t dmKeepRight = 0x40;
constexpr uint8_t dmKeepBottom = 0x80;
constexpr uint8_t dmDefault = 0x20;  // DragMode after Init: no kind, so no drag is accepted
// The resize of the keyboard (and of the bottom-right corner): top and left stay.
constexpr uint8_t dmResizeBottomRight = dmResize | dmKeepLeft | dmKeepTop;

// Window options (windows keep them in their WindowFlags).
constexpr uint8_t woMovable = 0x01;
constexpr uint8_t woResizable = 0x02;
constexpr uint8_t woClosable = 0x04;
constexpr uint8_t woMaximizable = 0x08;
constexpr uint8_t woMinimizable = 0x10;

// Size limits of the base view.
constexpr int32_t MinViewSize = 1;
constexpr int32_t MaxViewSize = 132;

// Kept by the menu runner: while MenuActive is set, hints come from the highlighted menu item.
extern uint8_t MenuActive;
extern uint16_t MenuHint;

class TView;
using TViewTest = bool (*)(TView* Child, void* Argument);
using TViewAction = void (*)(TView* Child, void* Argument);

class TView : public TBaseObject {
 public:
  uint16_t EventMask = 0;  // ek kinds that the view's own HandleEvent receives
  uint16_t State = 0;
  TCellPoint Cursor{};  // cursor cell in the view's coordinates
  TView* Owner = nullptr;
  uint16_t Options = 0;
  int32_t Align = laNone;
  uint16_t SelectOptions = 0;
  uint8_t DragMode = 0;
  uint16_t HintContext = 0;
  TCellPoint Origin{};  // top-left corner in the owner's coordinates
  TCellPoint Size{};
  int32_t ChildCount = 0;
  TView** Children = nullptr;  // sized block; capacity in steps of 8; nullptr when empty
  TView* Current = nullptr;

  // All fields 0 except State = vsVisible, DragMode = dmDefault, Origin and Size from Bounds.
  bool Init(const TCellRect& Bounds);

  // --- Virtual operations, in slot order ---

  // Removes the view from its owner, then destroys the children from the back.
  ~TView() override;
  // When Valid(Command) agrees, puts an ekEndModal {Target self, Command, Info self}.
  virtual void EndModal(uint32_t Command);
  // Up the owner chain; the top view fetches any kind without waiting (Kind 0 if none).
  virtual void GetEvent(TEventRecord& Event);
  // Up the owner chain; the top view queues the event.
  virtual void PutEvent(const TEventRecord& Event);
  // Paints the view's own surface; the base fills it with background 7.
  virtual void Draw(TDrawRegion& Region);
  // Origin and Size only.
  virtual void SetBounds(const TCellRect& Bounds);
  // A synchronous request; 0 in the base.
  virtual uint32_t HandleRequest(uint32_t Code, uintptr_t Argument1, uintptr_t Argument2);
  // The view's own handler; receives the kinds in EventMask. Empty in the base.
  virtual void HandleEvent(TEventRecord& Event);
  // Execute offers every event here first. Empty in the base.
  virtual void PreviewEvent(TEventRecord& Event);
  // The router (dispatch.cpp).
  virtual void DispatchEvent(TEventRecord& Event);
  virtual void SetState(uint16_t Bits, bool Enable);
  // Called by SetState when vsActive changes. Empty in the base.
  virtual void ActiveChanged(bool Active);
  virtual void GetSizeLimits(TCellPoint& Min, TCellPoint& Max);
  // Bytes of the view's share of a dialog data record; 0 in the base.
  virtual int32_t DataSize();
  virtual void GetData(void* Record);
  virtual void SetData(const void* Record);
  // The 32-bit shortcut for shares of at most 4 bytes.
  virtual uint32_t GetValue();
  virtual bool SetValue(uint32_t Value);
  // False for cmdCanLoseFocus while modal; else true unless a child refuses.
  virtual bool Valid(uint32_t Command);
  // The modal loop; returns the command that ended it.
  virtual uint32_t Execute();
  // The extent less frame, title and menu rows and the aligned children.
  virtual void GetClientRect(TCellRect& Rect);
  virtual uint16_t GetHintContext();

  // --- Geometry ---

  TCellRect GetExtent() const { return {{0, 0}, Size}; }
  TCellRect GetBounds() const { return {Origin, {Origin.X + Size.X, Origin.Y + Size.Y}}; }
  TCellPoint LocalToGlobal(TCellPoint Point) const;
  TCellPoint GlobalToLocal(TCellPoint Point) const;
  bool HasState(uint16_t Bits) const { return (State & Bits) == Bits; }
  bool IsExposed() const { return (State & vsExposed) != 0; }
  // Visible, selectable and not disabled.
  bool CanBeSelected() const;
  // Sets or clears vsDisabled and repaints, when the view is not so already.
  void SetEnabled(bool Enable);

  // --- The child list ---

  // Places the child by its Align mode, inserts it at the front and selects it. Returns the
  // child, or nullptr when it could not be inserted (the caller still owns it then).
  TView* Insert(TView* Child);
  // A child without owner at a z-order index (beyond the count: the back). False for nullptr,
  // a child that has an owner, or when the list cannot grow.
  bool InsertAt(TView* Child, int32_t Index);
  // Removes a child; never fails for a child in the list (no allocation is needed).
  void Delete(TView* Child);
  int32_t IndexOf(const TView* Child) const;
  TView* ChildAt(int32_t Index) const;
  TView* FindChild(TViewTest Test, void* Argument) const;
  TView* FindChildFromBack(TViewTest Test, void* Argument) const;
  void ForEachChild(TViewAction Action, void* Argument);

  // --- Focus ---

  bool SetCurrent(TView* Child);
  bool Select();
  bool Focus();
  // Backward false: toward the child inserted after the current one.
  void FocusNext(bool Backward);
  bool FocusNextValid(bool Backward);

  // --- Layout ---

  // Index -1: the area after frame, title and menu rows; else also less the aligned children
  // behind Index.
  void GetLayoutRect(int32_t Index, TCellRect& Rect);
  void SetBoundsAndRealign(const TCellRect& Bounds);
  // Sizes limited to GetSizeLimits; repaints through the owner.
  void Relocate(const TCellRect& Bounds);
  void MoveTo(int32_t X, int32_t Y);
  // Interactive move (dmMove) or resize (dmResize with dmKeep* edges) by mouse or keys.
  void DragView(const TEventRecord& Event, uint8_t Mode, const TCellRect& Limits, TCellPoint MinSize,
                TCellPoint MaxSize);

  // --- Painting (view_paint.cpp) ---

  // A region over Rect (view coordinates) with everything in front of the view excluded, at
  // every level of the owner chain; nullptr when not exposed or not in the owner's list.
  TDrawRegion* OpenRegion(const TCellRect& Rect);
  // A region for the view's own surface inside Rect: children excluded, visible list built,
  // the cursor taken over when focused; nullptr when the view is not exposed.
  TDrawRegion* BeginDraw(const TCellRect& Rect);
  // Places the text cursor, then releases the region.
  void EndDraw(TDrawRegion* Region);
  void GetVisibleRect(const TDrawRegion* Region, TCellRect& Rect);
  // Own surface only.
  void Redraw();
  void RedrawRect(const TCellRect& Rect);
  // The view with its children.
  void RedrawAll();
  void RedrawAllRect(const TCellRect& Rect);
  void Show();
  void Hide();
  // Z-order changes with repainting.
  void BringToFront();
  void MoveChildTo(TView* Child, int32_t Index);
  // Moves a child keeping its size; copies the screen cells when nothing obscures them.
  void MoveChild(TView* Child, int32_t X, int32_t Y);
  void RelocateChild(TView* Child, const TCellRect& Bounds);
  // Moves what is shown at From (view coordinates) to Rect.A, painting only what is new.
  void ScrollRect(const TCellRect& Rect, TCellPoint From);
  // Stores the cursor cell; with a region the hardware cursor follows when it is released.
  void SetCursor(int32_t X, int32_t Y, TDrawRegion* Region);
  // Paints the view and its children into a region of its owner (or of itself when it has
  // no owner) whose Origin and Clip are already this view's.
  void PaintTree(TDrawRegion& Region);

  // --- Modal runs and events ---

  // Runs View modally inside this view; cmdCancel for nullptr.
  uint32_t ExecModal(TView* View);
  // FetchEvent of any kind, waiting.
  void WaitEvent(TEventRecord& Event);
  // While a mouse button is held: waits for an event of Mask or a release. False at once
  // when no button is held.
  bool NextMouseEvent(TEventRecord& Event, uint32_t Mask);
  // Kind 0 and Target self: the event is consumed.
  void MarkHandled(TEventRecord& Event);
  void QueueToSelf(uint32_t Kind, uint32_t Command, uintptr_t Info);
  void DeliverToOwner(uint32_t Kind, uint32_t Command, uintptr_t Info);

  // Creates and inserts a standard TScrollBar (voVScrollBar or voHScrollBar) along the client
  // area's right column or bottom row; nullptr on failure. Defined with the scroll bar.
  TView* AddStandardScrollBar(uint16_t BarOption);

  // Set by DisposeView while the view waits to be freed.
  TView* NextDisposed = nullptr;

 private:
  bool StoreChild(TView* Child, int32_t Index);
  void RemoveChild(int32_t Index);
  // The extent less frame, title and menu rows.
  TCellRect FrameArea() const;
  void AlignChildren();
  void CentreChild(TView* Child);
  // The parts of PaintTree: the own surface, and the children from index First to the back.
  void PaintSurface(TDrawRegion& Region);
  void PaintChildren(TDrawRegion& Region, int32_t First);
  void PaintInsertedChild(TView* Child);
  void LimitAlignedEdge(TView* Child, TCellRect& Bounds);
  void EraseChild(TView* Child);
  void DarkenShadow(TView* Child);
};

// Frees a view, removing it from its owner first. Inside the dispatch of an event the view
// is only removed, and freed when the outermost dispatch has unwound, so that a view may
// dispose of itself from its own handler.
void DisposeView(TView* View);
