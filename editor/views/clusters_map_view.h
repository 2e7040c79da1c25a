// The clusters map: every cluster of the open volume as one cell, its symbol telling how the
// chain of its owner goes on from it (next cluster, a jump forward or back, the end, free,
// bad, reserved), its colours whether the allocation information agrees and whether it
// belongs to the object under the cursor. The map keeps that object, the marked object, as a
// second reference that follows the cursor: the owner of the cluster, or the cluster's raw
// sectors when nothing owns it. Its extents are highlighted and Enter opens it.
#pragma once

#include <cstdint>

#include "editor/object_editor.h"

class TVolumeLink;

// Chain values beyond any cluster number, as the volumes report them.
constexpr int64_t ChainEndValue = 0x0FFFFFFF;
constexpr int64_t ChainEndFirst = 0x0FFFFFF8;
constexpr int64_t ChainBadValue = 0x0FFFFFF7;
constexpr int64_t ChainReservedFirst = 0x0FFFFFF0;

// The map's symbols (code page 866).
constexpr uint8_t cmsChainEnd = ']';
constexpr uint8_t cmsBad = 'x';
constexpr uint8_t cmsReserved = 'R';
constexpr uint8_t cmsFree = 0xF9;
constexpr uint8_t cmsReservedFree = '/';
constexpr uint8_t cmsNext = 0xF9;
constexpr uint8_t cmsJumpForward = 0x10;
constexpr uint8_t cmsJumpBack = 0x11;
constexpr uint8_t cmsPrevious = 0x1B;
constexpr uint8_t cmsSelfOrOverlap = 0x1D;
constexpr uint8_t cmsOneCluster = '|';
constexpr uint8_t cmsChainStart = '[';

// Colours the map sets over the row's colour.
constexpr uint8_t cmaBad = 0x0C;
constexpr uint8_t cmaOverlapForeground = 0x0C;
constexpr uint8_t cmaDisagrees = 0x2C;
constexpr uint8_t cmaMarkedBright = 0x89;
constexpr uint8_t cmaCursor = 0xF9;

// One cluster as the map shows it.
struct TMapCell {
  uint8_t Symbol;
  uint8_t Attr;
};

// What drawing one cluster needs to know about it.
struct TMapCellInput {
  int64_t Cluster;
  int64_t Next;      // the chain value: what follows the cluster in its owner's chain, 0 free
  int64_t Previous;  // the chain value of the cluster before it (0 for cluster 0)
  bool Reserved;     // inside the volume's reserved range
  bool HasState;     // the volume has allocation information
  int32_t State;     // its run state (csFree, csUsed, csBad) when it has
  bool Marked;       // inside the marked object's current extent
  bool Cursor;       // the cursor cluster of a focused map
};

// The symbol and colour of one cluster over the row colour Base.
TMapCell ClusterMapCell(const TMapCellInput& In, uint8_t Base);

class TClustersMapView : public TObjectEditor {
 public:
  int32_t LastCluster = 0;
  int32_t CurrentCluster = 0;
  int32_t MarkedVcn = -1;       // CurrentCluster's place in the marked object; -1 not in it
  TObjectRef MarkedRef{};       // ViewKind 0: none
  TVolumeLink* Link = nullptr;  // opens owners and raw clusters; nullptr none

  // Source's entry index is the cluster to show; OnVolume the volume the map draws.
  bool Init(const TCellRect& Bounds, TObjectRef* Source, TVolume* OnVolume = nullptr);
  ~TClustersMapView() override;

  void Draw(TDrawRegion& Region) override;
  void SetBounds(const TCellRect& Bounds) override;
  void SetState(uint16_t Bits, bool Enable) override;
  uint32_t RecordCount() override;
  int32_t RecordSize(uint32_t Record) override;
  int32_t ItemOffset(uint32_t Record, int32_t Item) override;
  int32_t ItemAtOffset(uint32_t Record, int32_t Offset) override;
  void OpenItem(TEventRecord& Event) override;
  void CursorMoved() override;
  int32_t ItemCount(uint32_t Record) override;
  void GetTitle(char* Text, int32_t Room) override;

  // What follows Cluster in its owner's chain by the volume's own chains: Cluster + 1 inside a
  // run, the next fragment's start at a jump, ChainEndValue at the end, 0 when free.
  int64_t ChainValue(int32_t Cluster);
  // The chain value of Cluster as drawn: from the volume's extent map once the map has runs
  // (0 where none covers the cluster), ChainValue before its first run or without one.
  int64_t DrawnChainValue(int32_t Cluster);
  // The extent of the marked object that holds Cluster or, failing that, the first one after
  // it, in volume clusters [Start, End); false when there is none.
  bool MarkedExtentAt(int32_t Cluster, int64_t& Start, int64_t& End);

 private:
  void Layout();
  uint8_t Marking = 0;  // MarkOwner is at work

  // Marks Cluster's owner, or its raw sectors; the map is drawn again when the mark changes.
  void MarkOwner(int32_t Cluster);
  void MarkOwnerNow(int32_t Cluster);
};
