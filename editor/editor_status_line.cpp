// The editor window's status line, the clusters-map info line and the view caption on the
// window's bottom frame edge.
#include <cstring>

#include "disk/disk.h"
#include "disk/size_text.h"
#include "editor/editor_window.h"
#include "editor/object_editor.h"
#include "editor/object_pos.h"
#include "fs/volume.h"
#include "partitions/partition_info.h"
#include "partitions/partition_scan.h"
#include "platform/base_object.h"
#include "platform/text/format.h"
#include "platform/text/format_args.h"
#include "platform/text/messages.h"
#include "ui/draw_region.h"

namespace {

constexpr int MsgViewCaption = 418;
// Longest row text in characters; the row buffers add one byte for the closing zero.
constexpr int32_t StatusTextMax = 255;

// Writes Format, filled from Args, at Column of Row.
void WriteAt(TDrawRegion& Region, int32_t Column, int32_t Row, int32_t Width, const char* Format,
             const TFormatArgs& Args) {
  char Text[StatusTextMax + 1];
  FormatText(Text, Format, Args, StatusTextMax);
  // A column at or past Width leaves no cells to write, so a narrow window drops that field whole.
  if (Column >= Width) return;
  Region.WriteText({{Column, Row}, {Width, Row + 1}}, Text, int32_t(std::strlen(Text)));
}

// The same value twice, in hexadecimal and in decimal.
template <typename T>
void WriteTwiceAt(TDrawRegion& Region, int32_t Column, int32_t Width, const char* Format, T Value) {
  TFormatArgs Args;
  if constexpr (sizeof(T) == 8) {
    Args.AddQWord(Value);
    Args.AddQWord(Value);
  } else {
    Args.AddLong(Value);
    Args.AddLong(Value);
  }
  WriteAt(Region, Column, 0, Width, Format, Args);
}

// " Sec:...=... " then the offset and the object offset: the first row.
void DrawPositionRow(TDrawRegion& Region, TEditorWindow& Window, int32_t Width) {
  if (Window.PhysSector == -1) return;
  const uint32_t Sector = uint32_t(Window.PhysSector);
  // The fields start where the longest one before them ends: " Sec:" takes at most 27 characters
  // with a ten-digit decimal, so 1 + 27 = 28, and " Pos:" takes 17 with a four-digit decimal, so
  // 28 + 17 = 45.
  WriteTwiceAt(Region, 1, Width, " Sec:0x%08lx=%lu ", Sector);
  WriteTwiceAt(Region, 28, Width, " Pos:0x%04lx=%lu ", Window.PhysOffset);
  TObjectEditor* Viewer = Window.Viewer;
  if (Viewer == nullptr || Viewer->Ref.Disk == nullptr) return;
  TObjectPos At{};
  ObjectPosToSectorPos(Viewer->Ref, Viewer->Ref.UnitPos, Viewer->Ref.ByteOffset, At);
  if (At.Number == NoPosition) return;
  // The product is taken in 64 bits, as it passes 32 bits from sector 8388608 on at 512 bytes
  // each. Number 3 with offset 16 gives 3 * 512 + 16 = 1552, shown as 610 in hexadecimal.
  const uint64_t Offset = uint64_t(At.Number) * Viewer->Ref.Disk->Geometry.BytesPerSector + At.Offset;
  WriteTwiceAt(Region, 45, Width, " OPos:0x%011Ix=%Iu ", Offset);
}

// What holds the sector: the open volume's position text, else the partition item.
void DrawPlaceRow(TDrawRegion& Region, TEditorWindow& Window, int32_t Width) {
  if (Window.PhysSector == -1) return;
  const uint32_t Sector = uint32_t(Window.PhysSector);
  char Text[StatusTextMax + 1] = " ";
  if (Window.EditorVolume != nullptr) {
    uint32_t First = 0, Count = 0;
    Window.EditorVolume->GetExtent(First, Count);
    // Subtracting First avoids the sum First + Count, which could wrap. With First 2048 and Count
    // 1000, sector 3047 passes (999 < 1000) and 3048 falls through to the partition text.
    if (Sector >= First && Sector - First < Count) {
      Window.EditorVolume->PositionText(Text + 1, {Sector, Window.PhysOffset});
      Region.WriteText({{0, 1}, {Width, 2}}, Text, int32_t(std::strlen(Text)));
      return;
    }
  }
  TDisk* Disk = Window.EditorDisk;
  TPartitionInfo* Partitions = Window.EditorPartitions;
  // The record must be scanned and belong to this disk, or its items would describe other sectors;
  // the row then stays blank.
  if (Disk == nullptr || Partitions == nullptr || Partitions->Disk != Disk || !Partitions->Scanned) return;
  const int32_t Index = FindVolumeAtSector(*Partitions, Sector);
  if (Index < 0 || Index >= Partitions->ItemCount) return;
  const TPartitionItem& Item = Partitions->Items[Index];
  char SizeText[32];
  FormatSize(SizeText, Item.SectorCount, Disk->Geometry.BytesPerSector, 8);
  TFormatArgs Args;
  Args.AddText(SizeText);
  Args.AddLong(Item.Start);
  // The sector counted from the partition's start: sector 100 in an item starting at 63 shows as
  // 37.
  Args.AddLong(Sector - Item.Start);
  WriteAt(Region, 0, 1, Width, " Partition [%S at %lu]  sec:%lu", Args);
}

}  // namespace

void TInfoLine::Draw(TDrawRegion& Region) {
  Region.Colour = InfoLineAttr;
  // The high four bits of the attribute are the background, so 70h fills with colour 7.
  Region.FillRect(GetExtent(), uint8_t(InfoLineAttr >> 4));
  if (Text != nullptr) Region.WriteText(GetExtent(), Text, int32_t(std::strlen(Text)));
}

bool TEditorStatusLine::Init(const TCellRect& Bounds, TEditorWindow* Host) {
  if (!TView::Init(Bounds)) return false;
  Window = Host;
  return true;
}

void TEditorStatusLine::Draw(TDrawRegion& Region) {
  Region.Colour = EditorStatusAttr;
  Region.FillRect(GetExtent(), uint8_t(EditorStatusAttr >> 4));
  if (Window == nullptr) return;
  DrawPositionRow(Region, *Window, Size.X);
  // A line one row high shows the position alone.
  if (Size.Y > 1) DrawPlaceRow(Region, *Window, Size.X);
}

void TEditorWindow::Draw(TDrawRegion& Region) {
  // The frame goes first, since the caption is written over its bottom edge.
  TWindow::Draw(Region);
  if (Size.X <= 10 || Viewer == nullptr) return;
  char ViewTitle[MaxTextColumns + 1] = {};
  Viewer->GetTitle(ViewTitle, Size.X - 5 < MaxTextColumns ? Size.X - 5 : MaxTextColumns);
  if (ViewTitle[0] == 0) return;
  char Caption[2 * MaxTextColumns + 4];
  TFormatArgs Args;
  Args.AddText(Msg(MsgViewCaption));
  Args.AddText(ViewTitle);
  FormatText(Caption, " %S%S ", Args, int32_t(sizeof Caption) - 1);
  const int32_t Length = int32_t(std::strlen(Caption));
  const int32_t Row = Size.Y - 1;
  // End is exclusive and stops before the right corner. A 20-character caption ends at column 21
  // in an 80-column window; in a 15-column one End is 14 and 13 characters are written.
  const int32_t End = Size.X - 1 < 1 + Length ? Size.X - 1 : 1 + Length;
  Region.Colour = uint8_t((PlainFrameAttr & 0xF0) | ViewCaptionAttr);
  Region.WriteText({{1, Row}, {End, Row + 1}}, Caption, End - 1);
}
