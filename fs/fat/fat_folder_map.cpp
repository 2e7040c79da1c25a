/*
 * Records a folder's cluster chain as fragments in an extent map, and finds the owner of a cluster
 * through the map held by the volume. Once DisposeFatExtentMap has dropped that map, lookups
 * answer -1.
 */
#include "fs/fat/fat_folder_map.h"

#include "fs/extent_map.h"
#include "fs/fat/fat_table.h"

namespace {

constexpr int32_t DefaultChainCap = 4096;

}  // namespace

int32_t MapFolderChain(TExtentMap& Map, TFatFs& Fs, int32_t First, int32_t Owner, int32_t Limit) {
  if (First < 2 || First > Fs.HighestCluster) return -1;
  const int32_t Cap = Limit > 0 ? Limit : DefaultChainCap;
  int32_t FirstEntry = -1, Fragment = 0, Cluster = First, MapPosition = -1;
  int64_t Total = 0;
  for (;;) {
    const int32_t Start = Cluster;
    int32_t Length = FatCountRun(Fs, Cluster, MapPosition, 0, frChain);
    bool Last = Length == 0 || Cluster < 2 || Cluster > Fs.HighestCluster;
    if (Length == 0) Length = 1;
    // The cap also ends a looping chain. With a Limit of 5 and runs of 3 and 4 clusters, the
    // second is cut to 2 and marked last.
    if (Total + Length >= Cap) {
      Length = int32_t(Cap - Total);
      Last = true;
    } else if (Last && Limit > 0) {
      // A known length (a folder's size) outlasts its chain.
      const int64_t Room = int64_t{Fs.HighestCluster} + 1 - Start;
      const int64_t Wanted = Cap - Total;
      Length = int32_t(Wanted < Room ? Wanted : Room);
    }
    // The owner number goes into the first fragment only; later ones carry their index, 1, 2 and
    // so on.
    const int32_t Value =
        (Fragment == 0 ? (Owner & emNumberMask) | emFirstFragment : Fragment) | (Last ? emLastFragment : 0);
    if (Map.Insert(Start, Length, Value) < 0) break;  // the map is full: it stays incomplete
    if (Fragment == 0) FirstEntry = Map.Count - 1;
    Total += Length;
    Fragment++;
    if (Last) break;
  }
  return FirstEntry;
}

int32_t FatOwnerOfCluster(TFatFs& Fs, int32_t Cluster, int32_t& Position, int32_t& Owner) {
  if (Fs.ClusterMap == nullptr) {
    Position = -1;
    Owner = -1;
    return -1;
  }
  Position = -1;
  return Fs.ClusterMap->ChainHead(Cluster, Position, Owner);
}

void DisposeFatExtentMap(TFatFs& Fs) {
  delete Fs.ClusterMap;
  Fs.ClusterMap = nullptr;
}
