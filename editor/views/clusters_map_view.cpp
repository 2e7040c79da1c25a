// The clusters map: the cells of the clusters, the marked object that follows the cursor,
// and the layout of one cluster a cell.
#include "editor/views/clusters_map_view.h"

#include <algorithm>
#include <climits>
#include <cstdio>

#include "editor/editor_commands.h"
#include "editor/editor_draw.h"
#include "editor/volume_link.h"
#include "fs/extent_map.h"
#include "fs/ntfs/ntfs_runlist.h"
#include "fs/volume.h"
#include "platform/input/events.h"
#include "platform/text/messages.h"
#include "ui/draw_region.h"

namespace {

// Turns chain values, allocation states and the marked object's extents into coloured cells, one
// per cluster. Draw walks the visible clusters in ascending order, carries each chain value
// forward as the next cell's Previous, and leaves symbol and colour to ClusterMapCell. The chain
// values come from the volume's extent map when it has runs, otherwise from the volume's own
// chains. Cursor moves and gained focus go through MarkOwner, which replaces MarkedRef when the
// cluster lies outside it. SourceRef doubles as a mailbox: raw clusters arrive through it and
// OpenItem sends a copy of the mark out through it.
constexpr int MsgClustersMap = 425;
constexpr int32_t MapMargin = 3;  // the columns left of and right of the cells, the scroll bar's included

// Exchanges background and foreground: 0x8F becomes 0xF8. The cast drops the bits shifted beyond
// the byte.
uint8_t SwapNibbles(uint8_t Attr) { return uint8_t(Attr << 4 | Attr >> 4); }

}  // namespace

// The colour is built in layers, later ones overriding earlier: chain, allocation, mark, cursor.
// The reversal of used clusters comes last and so affects them all: a marked used cluster goes
// from 0x8F to 0x89 and ends as 0x98.
TMapCell ClusterMapCell(const TMapCellInput& In, uint8_t Base) {
  const int64_t c = In.Cluster;
  int64_t n = In.Next < 0 ? 0 : In.Next;
  uint8_t Attr = Base;
  uint8_t Symbol;
  // The special values are tested from specific to general. ChainBadValue lies above
  // ChainReservedFirst, so testing it later would draw a bad cluster as reserved.
  if (n == ChainBadValue) {
    Symbol = cmsBad;
    Attr = cmaBad;
    n = 0;  // a bad cluster is free for the colours
  } else if (n >= ChainEndFirst) {
    Symbol = cmsChainEnd;
  } else if (n >= ChainReservedFirst) {
    Symbol = cmsReserved;
  } else if (n == 0) {
    Symbol = In.Reserved ? cmsReservedFree : cmsFree;
  } else if (n == c + 1) {
    Symbol = cmsNext;
  } else if (n == c) {
    Symbol = cmsSelfOrOverlap;
    Attr = WithForeground(Attr, cmaOverlapForeground);
  } else if (n == c - 1) {
    Symbol = cmsPrevious;
  } else {
    Symbol = n > c ? cmsJumpForward : cmsJumpBack;
  }
  if (In.HasState) {
    // Disagreement goes both ways: no chain but not free, or chained but free. The first shows as
    // 0x2C, the second as 0xC2 after the reversal.
    if ((n == 0) != (In.State == csFree)) Attr = cmaDisagrees;
    // Must follow the disagreement test, which has just coloured this cluster too because csBad is
    // not csFree.
    if (n == 0 && (In.State & csBad) != 0) {
      Attr = cmaBad;
      Symbol = cmsBad;
    }
  }
  // A foreground of 0x0F would vanish on the 0x0F background, so it gets its own pair. Other
  // foregrounds are kept: 0x2C becomes 0xFC.
  if (In.Marked) Attr = (Attr & 0x0F) == 0x0F ? cmaMarkedBright : uint8_t(0xF0 | (Attr & 0x0F));
  if (In.Cursor) Attr = cmaCursor;
  // A chain starts where the cluster before does not lead into this one.
  if (n != 0 && (n == c + 1 || n == ChainEndValue) && (c == 0 || In.Previous != c)) {
    // With the chain 6 -> 9 -> 7, cluster 7 gets the one-cluster symbol although it ends a longer
    // chain, because cluster 6 leads to 9. Jumps keep their arrows even at a chain's start, and
    // end marks other than ChainEndValue keep the end symbol.
    Symbol = n == ChainEndValue ? cmsOneCluster : cmsChainStart;
  }
  // Used clusters stand out in reverse.
  if (n != 0) Attr = SwapNibbles(Attr);
  return {Symbol, Attr};
}

bool TClustersMapView::Init(const TCellRect& Bounds, TObjectRef* Source, TVolume* OnVolume) {
  const int32_t Shown = Source != nullptr ? Source->EntryIndex : 0;
  if (!TObjectEditor::Init(Bounds, Source, 0, 0)) return false;
  SingleRecord = 1;
  Volume = OnVolume;
  // Never negative, so the clamp below has a valid range and the map has at least one cell, even
  // without a volume.
  LastCluster = Volume != nullptr ? std::max(Volume->LastCluster(), 0) : 0;
  InitDiskRangeRef(MarkedRef, Ref.Disk);
  MarkedVcn = -1;
  // Must precede the divisions by PerLine() below, as it sets the number of cells a line.
  Layout();
  CurrentCluster = std::clamp(Shown, 0, LastCluster);
  Ref.EntryIndex = CurrentCluster;
  CursorLine = CurrentCluster / PerLine();
  CursorColumn = CurrentCluster % PerLine();
  return true;
}

TClustersMapView::~TClustersMapView() { FreeObjectRef(MarkedRef); }

// A width of 40 gives 37 cells a line. The minimum of one keeps the line divisions from dividing
// by zero in a very narrow view.
void TClustersMapView::Layout() {
  ItemWidth = 1;
  FirstItemX = 1;
  ItemsPerLine = std::max(Size.X - MapMargin, 1);
}

// The whole map is a single record whose item index is the cluster number. Items have no byte
// positions, so sizes and offsets are 0.
uint32_t TClustersMapView::RecordCount() { return 1; }
int32_t TClustersMapView::RecordSize(uint32_t) { return 0; }
int32_t TClustersMapView::ItemOffset(uint32_t, int32_t) { return 0; }
int32_t TClustersMapView::ItemAtOffset(uint32_t, int32_t) { return 0; }
int32_t TClustersMapView::ItemCount(uint32_t) { return LastCluster + 1; }

void TClustersMapView::GetTitle(char* Text, int32_t Room) {
  if (Text == nullptr || Room <= 0) return;
  std::snprintf(Text, size_t(Room), "%s", Msg(MsgClustersMap));
}

void TClustersMapView::SetBounds(const TCellRect& Bounds) {
  // The cluster at the start of the top line stays at the top.
  const int64_t TopCluster = int64_t(std::max(TopLine, 0)) * PerLine();
  const bool HadTop = TopLine >= 0;
  TObjectEditor::SetBounds(Bounds);
  Layout();
  // A negative TopLine means the header row is in view and is left as it was.
  if (HadTop) TopLine = int32_t(TopCluster / PerLine());
  CursorLine = CurrentItem() / PerLine();
  CursorColumn = CurrentItem() % PerLine();
}

void TClustersMapView::SetState(uint16_t Bits, bool Enable) {
  const bool WasFocused = HasState(vsFocused);
  TObjectEditor::SetState(Bits, Enable);
  // A map opened on a cluster marks its owner as soon as it takes the focus.
  if (!WasFocused && HasState(vsFocused) && Volume != nullptr) {
    MarkOwner(CurrentCluster);
    DeliverToOwner(ekCommand, cmdViewerMoved, uintptr_t(this));
  }
}

// Without focus the map just tracks the cluster; SetState looks up the owner once the focus
// arrives.
void TClustersMapView::CursorMoved() {
  TObjectEditor::CursorMoved();
  CurrentCluster = CurrentItem();
  if (!HasState(vsFocused) || Volume == nullptr) return;
  MarkOwner(CurrentCluster);
}

void TClustersMapView::MarkOwner(int32_t Cluster) {
  // Opening an owner may show a progress window, which takes the focus and gives it back:
  // the focus coming back must not open the owner again inside this one.
  if (Marking) return;
  Marking = 1;
  MarkOwnerNow(Cluster);
  // MarkOwnerNow has an early return, so the flag is cleared here, where each of its paths comes
  // back.
  Marking = 0;
}

void TClustersMapView::MarkOwnerNow(int32_t Cluster) {
  MarkedVcn = -1;
  if (MarkedRef.ViewKind != vkNone) {
    // A cluster inside the marked object needs only a new MarkedVcn, which spares opening the
    // owner again.
    const int32_t Vcn = ObjectVcnOfCluster(MarkedRef, Cluster);
    if (Vcn >= 0) {
      MarkedRef.UnitPos = 0;
      MarkedRef.ByteOffset = 0;
      MarkedRef.EntryIndex = -1;
      MarkedVcn = Vcn;
      return;
    }
  }
  TObjectRef Found;
  if (Link != nullptr && Link->OpenClusterOwner(Found, Cluster)) {
    FreeObjectRef(MarkedRef);
    MarkedRef = Found;  // taken over
  } else {
    // Releases whatever a failed open left in Found before the raw sectors are tried.
    FreeObjectRef(Found);
    FreeObjectRef(MarkedRef);
    if (Link != nullptr && SourceRef != nullptr) {
      FreeObjectRef(*SourceRef);
      Link->GotoCluster(Cluster);
    }
    if (SourceRef != nullptr && SourceRef->ViewKind != vkNone) {
      // Ownership moves with the assignment. SourceRef is then reset without being freed, so that
      // two references do not hold the same resources.
      MarkedRef = *SourceRef;
      *SourceRef = TObjectRef();
    } else {
      FreeObjectRef(MarkedRef);
      // With no reference to take over, the mark becomes a plain disk range with a view kind set,
      // so it does not count as missing.
      InitDiskRangeRef(MarkedRef, Ref.Disk);
      MarkedRef.ViewKind = LastHexTextKind;
    }
  }
  MarkedVcn = ObjectVcnOfCluster(MarkedRef, Cluster);
  Redraw();
}

// The event is marked handled only after the copy succeeds and the command is posted; on the
// earlier returns it stays unhandled.
void TClustersMapView::OpenItem(TEventRecord& Event) {
  if (MarkedRef.ViewKind == vkNone || ObjectUnitCount(MarkedRef) == 0 || SourceRef == nullptr) return;
  FreeObjectRef(*SourceRef);
  if (!CopyObjectRef(*SourceRef, MarkedRef)) return;
  PostEvent(ekCommand, cmdOpenPendingMode2, uintptr_t(SourceRef));
  MarkHandled(Event);
}

int64_t TClustersMapView::ChainValue(int32_t Cluster) {
  if (Volume == nullptr) return 0;
  int32_t Next = Cluster, Position = -1;
  // Asks for at most two clusters, enough to tell whether the next one is contiguous. Next has
  // then moved past the pair, so the answer is Cluster + 1: for 3 -> 4 -> 5, cluster 3 gives 4. A
  // free run leaves Next at 0 and falls through.
  const int32_t Run = Volume->GetChainRun(Next, Position, 2, crAny);
  if (Run > 1 && Next != 0) return int64_t(Cluster) + 1;
  return Next < 0 ? 0 : Next;
}

int64_t TClustersMapView::DrawnChainValue(int32_t Cluster) {
  TExtentMap* Map = Volume != nullptr ? Volume->GetExtentMap() : nullptr;
  // FAT clusters 0 and 1 are never mapped: the FAT itself tells what they hold.
  if (Map == nullptr || Map->Count == 0 || (Volume->Kind == volFat && Cluster < 2)) return ChainValue(Cluster);
  const int32_t Position = Map->FindFloorLast(Cluster);
  const int32_t Entry = Map->EntryAtPos(Position);
  const int64_t Start = Map->GetField(Entry, emStart);
  const int64_t End = Start + Map->GetField(Entry, emLength);
  // Before the map's first run the volume's own chains tell; past it, a cluster no run covers
  // belongs to no object: free by its chain, so that clusters allocated to nothing show up
  // against the allocation information.
  if (Cluster < Start) return Position == 0 ? ChainValue(Cluster) : 0;
  if (Cluster >= End) return 0;
  if (Position + 1 < Map->Count) {
    const int64_t NextStart = Map->GetField(Map->EntryAtPos(Position + 1), emStart);
    // Returning the cluster itself makes ClusterMapCell draw the overlap symbol. With runs 10-19
    // and 15-16, cluster 14 gives 14. A run that merely adjoins starts at End and does not count.
    if (NextStart <= int64_t(Cluster) + 1 && NextStart < End) return Cluster;  // two runs overlap
  }
  if (int64_t(Cluster) + 1 < End) return int64_t(Cluster) + 1;
  // On the run's last cluster, the map is asked from the run's start for what follows the whole
  // run: another fragment or an end mark.
  int32_t Next = int32_t(Start), Hint = Entry;
  Map->NextRun(Next, Hint, 1, emAnyRun);
  return Next < 0 ? 0 : Next;
}

bool TClustersMapView::MarkedExtentAt(int32_t Cluster, int64_t& Start, int64_t& End) {
  // INT64_MAX stands for nothing found, and any real run compares as nearer.
  Start = End = INT64_MAX;
  const auto Consider = [&](int64_t RunStart, int64_t Count) {
    // Drops runs without a place on the volume (negative start), empty ones and those that end
    // before Cluster.
    if (RunStart < 0 || Count <= 0 || RunStart + Count <= Cluster) return;
    // A run holding the cluster wins; otherwise the nearest one after it.
    const bool Holds = RunStart <= Cluster;
    const bool Held = Start <= Cluster;
    if (Held && !Holds) return;
    // Runs need not be in disk order. For 6, 9, 7 and cluster 7, the run at 9 is taken first, then
    // the one at 7 replaces it because it holds the cluster.
    if ((Holds && !Held) || RunStart < Start) {
      Start = RunStart;
      End = RunStart + Count;
    }
  };
  if (MarkedRef.Kind == okFatFile) {
    const TExtentList& List = MarkedRef.Fat.Extents;
    for (int32_t i = 0; i < List.Count; ++i) Consider(List.Runs[i].Start, List.Runs[i].Count);
  } else if (MarkedRef.Kind == okNtfsAttr && MarkedRef.Ntfs.Attr != nullptr && MarkedRef.Ntfs.Attr->NonResident != 0) {
    // Only a non-resident attribute has a runlist; a resident one keeps its data inside the file
    // record.
    const int32_t Runs = RunlistRunCount(MarkedRef.Ntfs.Attr);
    for (int32_t i = 0; i < Runs; ++i) {
      int32_t Lcn = -1, Length = 0;
      if (RunlistGetRun(MarkedRef.Ntfs.Attr, i, Lcn, Length)) Consider(Lcn, Length);
    }
  }
  return Start != INT64_MAX;
}

void TClustersMapView::Draw(TDrawRegion& Region) {
  TDrawArea Area;
  if (!GetDrawArea(Region, Area) || Area.FromRow >= Area.ToRow) return;
  const TCellRect& Client = Area.Client;
  const int32_t Width = Area.Width, FromRow = Area.FromRow, ToRow = Area.ToRow;
  const uint8_t* Colors = GetColors();
  const uint8_t LineAttr = Colors[ecRecordLines];
  const bool Focused = HasState(vsFocused);
  const int64_t n = PerLine();
  // Row y shows line TopLine + y; line -1 is the record's header row, blank here.
  const auto LineOfRow = [&](int32_t Y) { return int64_t(TopLine) + (Y - Client.A.Y); };
  const int64_t FirstLine = std::max<int64_t>(LineOfRow(FromRow), 0);
  const int64_t c0 = FirstLine * n;
  const int64_t LastShown = std::min<int64_t>(LastCluster, (LineOfRow(ToRow - 1) + 1) * n - 1);

  int32_t ReservedFirst = 0, ReservedCount = 0;
  // This local hides the HasState method from here on, which is why Focused is read earlier.
  const bool HasState = Volume != nullptr && Volume->HasAllocationInfo();
  if (Volume != nullptr) Volume->GetReservedClusters(ReservedFirst, ReservedCount);
  // A partial redraw can start mid-chain, so the cluster before the first drawn one is looked up
  // to decide whether a chain starts there.
  int64_t Previous = c0 > 0 && c0 <= LastCluster ? DrawnChainValue(int32_t(c0 - 1)) : 0;
  if (Previous == ChainBadValue) Previous = 0;
  int32_t RunState = csFree;
  int64_t StateEnd = c0;  // asked at the first cluster
  int64_t MarkStart = INT64_MAX, MarkEnd = INT64_MIN;
  bool MarkLooked = false;

  TCell Row[MaxTextColumns];
  for (int32_t Y = FromRow; Y < ToRow; ++Y) {
    const int64_t Line = LineOfRow(Y);
    if (Line < 0) {
      FillCells(Row, ' ', uint8_t(0x80 | (LineAttr & 0x0F)), Width);
      Region.WriteCellRow(Client.A.X, Y, Width, 1, Row);
      continue;
    }
    uint8_t Attr = LineAttr;
    if (!IsGrid() && Line == CursorLine && BlockEmpty()) Attr = CursorAttr(LineAttr, Colors[ecCursor], Focused);
    FillCells(Row, ' ', Attr, Width);
    const int64_t First = Line * n;
    // Shortens the last line; past the last cluster Count is zero or negative, so the row stays
    // blank.
    const int64_t Count = std::min<int64_t>(n, int64_t(LastCluster) + 1 - First);
    for (int64_t i = 0; i < Count; ++i) {
      const int64_t c = First + i;
      if (HasState && c >= StateEnd) {
        int32_t Length = 0;
        // One query covers a stretch of equal state, limited to the clusters shown. A length of 0
        // still counts as this one cluster.
        RunState = Volume->GetClusterRunState(int32_t(c), int32_t(LastShown - c + 1), Length);
        StateEnd = c + std::max(Length, 1);
      }
      // The extent is looked up again only when the walk reaches its end. When none is left, both
      // bounds become INT64_MAX and the search stops for this draw.
      if (!MarkLooked || c >= MarkEnd) {
        MarkLooked = true;
        if (!MarkedExtentAt(int32_t(c), MarkStart, MarkEnd)) MarkStart = MarkEnd = INT64_MAX;
      }
      TMapCellInput In{};
      In.Cluster = c;
      In.Next = DrawnChainValue(int32_t(c));
      In.Previous = Previous;
      In.Reserved = c >= ReservedFirst && c < int64_t(ReservedFirst) + ReservedCount;
      In.HasState = HasState;
      In.State = RunState;
      In.Marked = c >= MarkStart && c < MarkEnd;
      In.Cursor = Focused && c == CurrentCluster;
      const TMapCell Cell = ClusterMapCell(In, Attr);
      const int64_t X = FirstItemX + i;
      // Cells beyond the drawn width are skipped, but the loop goes on so that Previous stays
      // right for the next line.
      if (X < Width) Row[X] = TCell(Cell.Attr << 8 | Cell.Symbol);
      Previous = In.Next == ChainBadValue || In.Next < 0 ? 0 : In.Next;
    }
    Region.WriteCellRow(Client.A.X, Y, Width, 1, Row);
  }
}
