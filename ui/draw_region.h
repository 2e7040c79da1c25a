// The drawing region: the only way views put cells on the screen. A region knows the part of
// the screen a view may paint (the clip less every view in front of it), the shadows cast on
// it, the colours and where the text cursor goes. Its output operations clip to the visible
// rectangles, darken shadowed cells and write through the screen-buffer primitives.
//
// Regions nest; the outermost is one static instance and holds a screen update open over
// the whole screen, so everything painted reaches video memory in one flush when it closes.
//
// The region knows rectangles only, never views: how a view tree fills its lists is in
// view_paint.cpp.
#pragma once

#include <cstdint>

#include "platform/base_object.h"
#include "platform/enum_flags.h"
#include "platform/screen/screen.h"

struct TMenu;

// Capacities of the region's lists. They are checked: a full list never overflows; what
// cannot be recorded makes painting do less rather than paint over a view in front.
constexpr int32_t MaxCoveredRects = 2048;
constexpr int32_t MaxVisibleRects = 256;
constexpr int32_t MaxShadowRects = 128;

// Colour: low byte the attribute; KeepBackgroundAttr (100h) transparent text; bits 16-23 the
// hot-letter attribute.
constexpr uint32_t DefaultRegionColour = 0x00760070;
constexpr uint32_t MakeRegionColour(uint8_t Attr, uint8_t HotAttr) { return uint32_t(HotAttr) << 16 | Attr; }

// Framework attributes.
constexpr uint8_t ShadowAttr = 0x08;
constexpr uint8_t DefaultBackground = 7;
constexpr uint8_t PlainFrameAttr = 0x8F;
constexpr uint8_t TitleActiveAttr = 0xF0;
constexpr uint8_t TitleInactiveAttr = 0xF8;
constexpr uint32_t MenuBarColour = MakeRegionColour(0xF0, 0xF4);
constexpr uint32_t MenuBarHighlightColour = MakeRegionColour(0x0F, 0x0C);
constexpr uint8_t ButtonShadowAttr = 0x70;
// Height of title and menu rows; also lays out the title buttons.
constexpr int32_t TitleBarMetric = 1;

// A shadow falls two columns right and one row down of the view casting it.
constexpr int32_t ShadowDX = 2;
constexpr int32_t ShadowDY = 1;

// Box characters: top-left, top, top-right, left, right, bottom-left, bottom, bottom-right.
struct TBoxChars {
  uint8_t C[8];
};
extern const TBoxChars DoubleLineBox;
extern const TBoxChars SingleLineBox;

// DrawButton styles: the look in the low 2 bits, flags above.
enum TButtonStyle : uint8_t {
  bsFlat = 0,
  bsRaised = 1,
  bsPressed = 2,
  bsLookMask = 3,
  bsDefaultLook = 4,
  bsCursorAtText = 8,  // CursorPos goes to the caption's first cell
};
DEFINE_ENUM_FLAGS(TButtonStyle)

// The counts, clip, colours and visible list of a region, to be put back after painting a
// part of a tree. The covered and shadow entries stay in the region (later ones only append),
// but a part builds its own visible list over the region's, so the mark keeps a copy.
struct TRegionMark {
  int32_t CoveredFloor;
  int32_t CoveredCount;
  int32_t VisibleCount;
  int32_t ShadowCount;
  TCellRect Clip;
  TCellPoint Origin;
  uint32_t Colour;
  TCellRect Visible[MaxVisibleRects];  // the first VisibleCount are set
};

class TDrawRegion : public TBaseObject {
 public:
  uint32_t Colour = DefaultRegionColour;
  int32_t CoveredCount = 0;
  TCellRect Covered[MaxCoveredRects];  // screen rectangles not to paint
  int32_t VisibleCount = 0;
  TCellRect Visible[MaxVisibleRects];  // disjoint screen rectangles that may be painted
  int32_t ShadowCount = 0;
  TCellRect Shadows[MaxShadowRects];  // screen rectangles of shadows cast by views in front
  TCellPoint Origin{};                // screen cell of the painting view's (0, 0)
  TCellRect Clip{};                   // screen rectangle being painted
  TCellPoint CursorPos{};             // screen cell of the painting view's text cursor
  bool CursorWanted = false;
  int32_t CoveredFloor = 0;  // entries below it belong to an outer Mark

  // Back to the state of a fresh region over Clip (screen coordinates).
  void Reset(const TCellRect& NewClip);

  // --- The lists (screen coordinates) ---

  // Rect clipped to Clip; nothing when empty or inside an entry; replaces an entry from
  // Start on that lies inside it; else appended. A full list widens its last entry to take
  // Rect in, so that what must not be painted stays covered. Start -1: CoveredFloor.
  void AddCovered(const TCellRect& Rect, int32_t Start = -1);
  // Uncovers Rect: each entry from Start on that meets it is replaced by its pieces outside
  // Rect. An entry whose pieces do not fit in the list stays whole. Start -1: CoveredFloor.
  void SubtractCovered(const TCellRect& Rect, int32_t Start = -1);
  // False (the shadow is not darkened) when the list is full.
  bool AddShadow(const TCellRect& Rect);
  // Splits Clip less the covered area into disjoint rectangles, then shrinks Clip to their
  // bounding box. A full list leaves the rest unpainted.
  void BuildVisibleList();
  // True when Rect (screen) lies wholly inside the visible rectangles.
  bool ShowsWhole(const TCellRect& Rect) const;
  // True when no covered entry meets Rect.
  bool Uncovered(const TCellRect& Rect) const;
  // Moves or hides the hardware cursor after painting (see the .cpp).
  void PlaceCursor();

  // The state to come back to after painting part of a tree. The covered entries present
  // are protected until Restore: later additions append rather than replace them, so that
  // Restore finds them as they were.
  TRegionMark Mark();
  void Restore(const TRegionMark& Saved);

  // --- Output (coordinates relative to Origin) ---

  // Blanks in (Background << 4) | the Colour's foreground.
  void FillRect(const TCellRect& Rect, uint8_t Background);
  void FillRectXY(int32_t X, int32_t Y, int32_t Width, int32_t Height, uint8_t Background);
  // One line on Rect's first row. A leading 03h centres the rest and leaves the margins;
  // else the cells right of the text are filled unless the Colour is transparent.
  // Length 0: the text's length.
  void WriteText(const TCellRect& Rect, const char* Text, int32_t Length = 0);
  // Str: length byte, then the characters. An empty string fills the rect's first row.
  void WriteTextStr(const TCellRect& Rect, const uint8_t* Str);
  // As WriteText with '&' hot letters in the hot attribute.
  void WriteHotText(const TCellRect& Rect, const char* Text, int32_t Length = 0);
  void WriteHotTextStr(const TCellRect& Rect, const uint8_t* Str);
  // A block of Width x Height cells, Width a row.
  void WriteCells(int32_t X, int32_t Y, int32_t Width, int32_t Height, const TCell* Cells);
  // The same row of Width cells on each of Rows lines.
  void WriteCellRow(int32_t X, int32_t Y, int32_t Width, int32_t Rows, const TCell* Cells);
  // Lines broken at the rect's width (blanks outside double quotes, CR); stops at its bottom.
  void WriteWrapped(const TCellRect& Rect, const char* Text);
  // A box in the Colour's attribute; Margin above 1 puts a blank outside each side. Title
  // (nullptr for none) centred in the top row, cut to width - 4.
  void DrawBox(const TCellRect& Rect, int32_t Margin, const TBoxChars& Chars, const char* Title);
  void DrawLineBox(const TCellRect& Rect, const char* Title, bool Single);
  void DrawSingleFrame(const TCellRect& Rect);
  // B3h down a rect taller than wide, else C4h across.
  void DrawSeparator(const TCellRect& Rect);
  // Colour: a region colour (attribute and hot attribute) for the face and the caption.
  void DrawButton(const TCellRect& Rect, uint32_t ButtonColour, const char* Text, TButtonStyle Style);
  // WindowFlags: the wo bits of the window.
  void DrawTitleBar(const TCellRect& Rect, const char* Title, uint8_t WindowFlags, bool Active);
  // The named items of Menu side by side from the rect's left edge, " Name " each, the one
  // highlighted while the menu runs in the highlight colours.
  void DrawMenuBar(const TCellRect& Rect, const TMenu& Menu);
};

// Open regions; 0 when none.
extern int32_t RegionNesting;

// At nesting 0 the static region (and a screen update over the whole screen); deeper a new
// region, nullptr when memory is short. Clip in screen coordinates, limited to the screen.
TDrawRegion* AcquireDrawRegion(const TCellRect& Clip);
// Closing the outermost region closes the screen update: the changes reach video memory.
void ReleaseDrawRegion(TDrawRegion* Region);
