// Fuzz target: the NTFS volume object over a whole volume from arbitrary bytes (sector 0 its
// boot sector): the folder tree built from every MFT record, walked from its top level through
// every node, and the root folder walked through its index, with every item's entry built; and
// the map of clusters to their MFT records, read from the runs of every record in use.
#include <cstdint>
#include <vector>

#include "app/volumes/ntfs_volume.h"
#include "fuzz/ntfs_fuzz_volume.h"
#include "platform/base_object.h"
#include "platform/text/messages.h"

namespace {

using namespace ntfsfuzz;

constexpr int32_t kItemsWalked = 4096;

// The items of a walk and of the nodes below them, at most Budget in all.
void WalkTree(TNtfsVolume& Volume, TNtfsFolderIter* Iter, TNtfsFileEntry& First, int32_t& Budget, int Depth) {
  if (Iter == nullptr) return;
  TFileEntry Entry;
  do {
    if (--Budget <= 0) break;
    if (Depth < 64 && Iter->ItemNode >= 0) {
      TNtfsFileEntry Sub;
      WalkTree(Volume, Volume.OpenTreeIterator(Iter->ItemNode, nfAll, nullptr, &Sub), Sub, Budget, Depth + 1);
    }
  } while (Volume.NextItem(AsVolumeIter(Iter), Entry));
  Volume.GetItemEntry(AsVolumeIter(Iter), Entry);
  Volume.CloseIterator(AsVolumeIter(Iter));
  (void)First;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Bytes, size_t Size) {
  if (Size < 512 || Size > (16u << 20)) return 0;
  Messages = MessagesEnglish;
  TOpenVolume Open(std::vector<uint8_t>(Bytes, Bytes + Size));
  if (Open.Fs == nullptr) return 0;
  TNtfsVolume* Volume = NewObject<TNtfsVolume>(Open.Fs);
  if (Volume == nullptr) return 0;
  Open.Fs = nullptr;  // the volume closes it
  Volume->CurrentMft = NtfsRootRecord;
  Volume->BuildFolderTree();
  Volume->BuildExtentMap();
  int32_t Budget = kItemsWalked;
  TNtfsFileEntry First;
  WalkTree(*Volume, Volume->OpenTreeIterator(-1, nfAll, nullptr, &First), First, Budget, 0);
  TFileEntry Entry;
  if (TVolumeIterator* Root = Volume->OpenIterator(nfAll, nullptr, Entry); Root != nullptr) {
    int32_t Items = kItemsWalked;
    while (--Items > 0 && Volume->NextItem(Root, Entry)) {}
    Volume->CloseIterator(Root);
  }
  delete Volume;
  return 0;
}
