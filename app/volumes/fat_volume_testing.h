// Test support for the FAT volume's folder walks, kept apart from the disk test support: the
// file entry's attribute names and the DOS layer's cannot meet in one source file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TFatVolume;

namespace fatvoltest {

// The root's items under Flags (and Mask): "x" in front of a deleted one, "v" of a found one.
std::vector<std::string> ListRoot(TFatVolume& Volume, uint32_t Flags, const char* Mask);
// Every live item's path, depth first through the sub-walks, at most Limit of them.
std::vector<std::string> WalkPaths(TFatVolume& Volume, size_t Limit);
// The items of the panel walk over the volume's rows, each "name start", and whether it took
// several items; "(none)" alone when it opens none.
std::vector<std::string> PanelItems(TFatVolume& Volume, bool& SeveralItems);
// The option bits a panel walk over the focused row leaves in options that held Bits.
int32_t PanelOptionBits(TFatVolume& Volume, int32_t Bits);
// The items of a panel walk restarted with options of Bits and Mask, as ListRoot marks them;
// empty when the restart finds none.
std::vector<std::string> RestartedItems(TFatVolume& Volume, int32_t Bits, const char* Mask);
// The name GetEntryByCluster gives.
std::string NameOfCluster(TFatVolume& Volume, int32_t Parent, int32_t Cluster);

}  // namespace fatvoltest

class TVolumeCommands;
class TFatVolumeCommands;
struct TExtentList;
struct TObjectRef;

namespace fatvoltest {

// The first cluster of what the adapter's SelectItem opens for each item of a walk over the
// folder at Folder (its clusters Extents, taken over), -1 where it opens nothing.
std::vector<int32_t> SelectedStarts(TFatVolumeCommands& Commands, int32_t Parent, int32_t Folder, TExtentList& Extents,
                                    uint32_t Flags);
// The name of the file entry the adapter gives for Ref; "(none)" when it gives none.
std::string ObjectEntryName(TVolumeCommands& Commands, const TObjectRef& Ref);

}  // namespace fatvoltest
