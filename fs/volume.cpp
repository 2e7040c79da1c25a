/*
 * Gives the neutral answers of a volume that knows nothing of its contents: one sector, no boot
 * copy, no allocation data, no folder walks. Volume kinds override the virtual methods they can
 * answer better. PositionText ties two of these together, asking GetExtent whether a sector
 * belongs to the volume and DescribeSector for its text. The tree methods work on the volume's own
 * Tree, which the destructor clears.
 */
#include "fs/volume.h"

#include "platform/text/format.h"

bool TVolume::Init() {
  Kind = volBase;
  LastError = 0;
  return true;
}

TVolume::~TVolume() { ClearTree(); }

char* TVolume::DescribeSector(char* Text, TDevicePos) {
  *Text = '\0';
  return Text;
}

char* TVolume::PositionText(char* Text, TDevicePos Pos) {
  uint32_t First = 0;
  uint32_t Count = 0;
  // With First 0xFFFFFFF0 and Count 16, sector 0xFFFFFFFF gives an offset of 15, which is inside;
  // First + Count would have wrapped to 0.
  GetExtent(First, Count);
  // Compared as an offset from the first sector, so an extent reaching the top of the
  // 32-bit range cannot wrap.
  if (Pos.Sector < First || Pos.Sector - First >= Count) {
    TFormatArgs Args;
    Args.AddLong(Pos.Sector);
    return FormatText(Text, "-%lu-", Args, PositionTextMax);
  }
  return DescribeSector(Text, Pos);
}

void TVolume::GetExtent(uint32_t& FirstSector, uint32_t& SectorCount) {
  FirstSector = 0;
  SectorCount = 1;
}

int32_t TVolume::LastCluster() { return 0; }
int32_t TVolume::BootCopySector() { return -1; }
int32_t TVolume::PosToCluster(TDevicePos) { return -1; }

// Without allocation information everything is free.
int32_t TVolume::GetChainRun(int32_t& Cluster, int32_t& MapPosition, int32_t Limit, int32_t Mode) {
  MapPosition = -1;
  // There is no chain to follow, so a chain request gets an empty run and Cluster -1. Other modes
  // get Limit clusters from 0, whatever Cluster was: 5 with Limit 40 becomes cluster 0 and a
  // length of 40.
  if (Mode == crChain) {
    Cluster = -1;
    return 0;
  }
  Cluster = 0;
  return Limit;
}

void TVolume::GetReservedClusters(int32_t& First, int32_t& Count) {
  First = 0;
  Count = 0;
}

bool TVolume::HasAllocationInfo() { return false; }

int32_t TVolume::GetClusterRunState(int32_t, int32_t Limit, int32_t& Length) {
  Length = Limit;
  return csFree;
}

bool TVolume::HasExtentMap() { return false; }
void TVolume::BuildExtentMap() {}
TExtentMap* TVolume::GetExtentMap() { return nullptr; }

void TVolume::GetMapEntryInfo(int32_t, int32_t& Fragment, int32_t& Start, int32_t& Length, int32_t& ChainOffset,
                              int32_t& OwnerFirst, int32_t& ChainHead) {
  Fragment = -1;
  Start = 0;
  Length = 0;
  ChainOffset = 0;
  OwnerFirst = -1;
  ChainHead = -1;
}

bool TVolume::GetItemEntry(TVolumeIterator*, TFileEntry&) { return false; }
bool TVolume::GetEntryByCluster(int32_t, int32_t, TFileEntry&) { return false; }
TVolumeIterator* TVolume::OpenIterator(uint32_t, const char*, TFileEntry&) { return nullptr; }
bool TVolume::NextItem(TVolumeIterator*, TFileEntry&) { return false; }
bool TVolume::SelectItem(TVolumeIterator*) { return false; }
int32_t TVolume::GetItemNumber(TVolumeIterator*) { return 0; }
bool TVolume::CloseIterator(TVolumeIterator*) { return false; }
bool TVolume::RestartIterator(TVolumeIterator*, const TRecoveryOptions*, TFileEntry&) { return false; }
TVolumeIterator* TVolume::OpenSubIterator(TVolumeIterator*, uint32_t, const char*, TFileEntry&) { return nullptr; }

// The :: is needed here and in the calls below: inside the class the plain name finds the member,
// whose parameters differ, and the call would not compile.
void TVolume::ClearTree() { ::ClearTree(Tree); }

int32_t TVolume::FindTreeNode(uint32_t Record, int16_t Tag) const { return ::FindTreeNode(Tree, Record, Tag); }

int32_t TVolume::AddTreeNode(uint32_t Record, TTreeLink Link, uint32_t Flags, TAddTreeResult& Result) {
  return ::AddTreeNode(Tree, Record, Link, Flags, Result);
}

void TVolume::AddTreeChild(int32_t Node, int32_t Child) { ::AddTreeChild(Tree, Node, Child); }
void TVolume::AddTreeLink(int32_t Node, TTreeLink Link) { ::AddTreeLink(Tree, Node, Link); }
