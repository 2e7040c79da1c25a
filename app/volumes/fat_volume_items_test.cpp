// The walks of fat_volume_testing.h (this file holds no tests of its own).
#include "app/volumes/fat_volume.h"
#include "app/volumes/fat_volume_testing.h"
#include "app/volumes/fat_volume_commands.h"
#include "app/volumes/volume_commands.h"
#include "editor/object_ref.h"
#include "fs/file_entry.h"
#include "fs/walk_options.h"

namespace fatvoltest {

namespace {

// An open walk already stands on its first item, with Entry filled, so the loop records before it
// advances. A deleted item is marked "x" and a found folder "v". Running out of items does not
// close the walk, so that is done here.
std::vector<std::string> Items(TVolume& V, TVolumeIterator* Iter, TFileEntry& Entry) {
  std::vector<std::string> Out;
  if (Iter == nullptr) return Out;
  do {
    const std::string Mark = (Entry.Attributes & faDeleted) != 0 ? "x" : (Entry.Attributes & faVirtual) != 0 ? "v" : "";
    Out.push_back(Mark + Entry.Name);
  } while (V.NextItem(Iter, Entry));
  V.CloseIterator(Iter);
  return Out;
}

// Lists depth first, each folder before its contents. Limit counts the paths of all levels
// together, which also ends the recursion on folders that lead back to themselves. An empty
// subfolder gives a null walk, which returns at once.
void Walk(TVolume& V, TVolumeIterator* Iter, TFileEntry& Entry, const std::string& Path, size_t Limit,
          std::vector<std::string>& Out) {
  if (Iter == nullptr) return;
  do {
    const std::string Item = Path + Entry.Name;
    Out.push_back(Item);
    TFileEntry Sub;
    if ((Entry.Attributes & faEntryFolder) != 0 && Out.size() < Limit)
      Walk(V, V.OpenSubIterator(Iter, ifLive, nullptr, Sub), Sub, Item + "/", Limit, Out);
  } while (Out.size() < Limit && V.NextItem(Iter, Entry));
  V.CloseIterator(Iter);
}

}  // namespace

std::vector<std::string> ListRoot(TFatVolume& Volume, uint32_t Flags, const char* Mask) {
  TFileEntry Entry;
  // Entry is passed by reference, so Items sees the first item that OpenIterator wrote into it.
  return Items(Volume, Volume.OpenIterator(Flags, Mask, Entry), Entry);
}

std::vector<std::string> WalkPaths(TFatVolume& Volume, size_t Limit) {
  TFileEntry Entry;
  std::vector<std::string> Out;
  Walk(Volume, Volume.OpenIterator(ifLive, nullptr, Entry), Entry, "", Limit, Out);
  return Out;
}

std::vector<std::string> PanelItems(TFatVolume& Volume, bool& SeveralItems) {
  TFileEntry Entry;
  TFatFolderIter* Iter = Volume.OpenPanelIterator(SeveralItems, &Entry);
  if (Iter == nullptr) return {"(none)"};
  std::vector<std::string> Out;
  // With the parent row focused the walk is returned before it has read a row, so there is no
  // current item to list and the result stays empty, unlike the "(none)" of a walk that did not
  // open.
  if (!SeveralItems) {
    do {
      Out.push_back(std::string(Entry.Name) + " " + std::to_string(Volume.GetItemNumber(AsVolumeIter(Iter))) +
                    ((Entry.Attributes & faVirtual) != 0 ? " v" : ""));
    } while (Volume.NextItem(AsVolumeIter(Iter), Entry));
  }
  Volume.CloseIterator(AsVolumeIter(Iter));
  return Out;
}

// Returns the option bits as the panel walk leaves them, or -1 when no walk opens. A focused
// deleted row, for example, comes back with roDeleted set and roFound cleared.
int32_t PanelOptionBits(TFatVolume& Volume, int32_t Bits) {
  TRecoveryOptions Options{};
  Options.OptionBits = Bits;
  bool Several = false;
  TFileEntry Entry;
  TFatFolderIter* Iter = Volume.OpenPanelIterator(Several, &Entry, &Options);
  if (Iter == nullptr) return -1;
  Volume.CloseIterator(AsVolumeIter(Iter));
  return Options.OptionBits;
}

std::vector<std::string> RestartedItems(TFatVolume& Volume, int32_t Bits, const char* Mask) {
  bool Several = false;
  TFileEntry Entry;
  TVolumeIterator* Iter = AsVolumeIter(Volume.OpenPanelIterator(Several, &Entry));
  if (Iter == nullptr) return {"(none)"};
  TRecoveryOptions Options{};
  Options.OptionBits = Bits;
  Options.MaskFilter = Mask;
  // A failed restart has already closed the walk, so closing it again here would free it twice.
  if (!Volume.RestartIterator(Iter, &Options, Entry)) return {};  // closed by the volume
  return Items(Volume, Iter, Entry);
}

std::string NameOfCluster(TFatVolume& Volume, int32_t Parent, int32_t Cluster) {
  TFileEntry Entry;
  if (!Volume.GetEntryByCluster(Parent, Cluster, Entry)) return "(none)";
  return Entry.Name;
}

}  // namespace fatvoltest

namespace fatvoltest {

std::vector<int32_t> SelectedStarts(TFatVolumeCommands& Commands, int32_t Parent, int32_t Folder, TExtentList& Extents,
                                    uint32_t Flags) {
  std::vector<int32_t> Out;
  TFatVolume& Volume = Commands.Fat();
  TFileEntry Entry;
  // The walk takes the extent list over, so the caller's list is empty afterwards and is not freed
  // by the caller.
  TFatFolderIter* Iter = Volume.OpenFolderIterator(Parent, Folder, &Extents, false, Flags, nullptr, true, -1, &Entry);
  if (Iter == nullptr) return Out;
  do {
    const bool Opened = Commands.SelectItem(AsVolumeIter(Iter));
    // An item that cannot be opened is recorded as -1, which keeps the results in step with the
    // items of the walk.
    Out.push_back(Opened ? int32_t(ExtentsToAbs(Commands.ObjectRef->Fat.Extents, 0)) : -1);
    // Each opened reference is released before the next item is selected.
    FreeObjectRef(*Commands.ObjectRef);
  } while (Volume.NextItem(AsVolumeIter(Iter), Entry));
  Volume.CloseIterator(AsVolumeIter(Iter));
  return Out;
}

std::string ObjectEntryName(TVolumeCommands& Commands, const TObjectRef& Ref) {
  TFileEntry Entry;
  if (!Commands.GetObjectEntry(Ref, Entry)) return "(none)";
  return Entry.Name;
}

}  // namespace fatvoltest
