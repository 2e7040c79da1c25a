// Until the boot-sector search is in place: it runs and finds nothing, CDs have no track
// table, and no found item is ever placed.
#include "partitions/partition_search.h"

void SearchBootSectors(TPartitionInfo& Info, int32_t Level) {
  if (Level == slTablesOnly || Level == slSavedTables) return;
  if (Info.Source == slSavedTables || Info.Source >= Level) return;
  Info.Source = Level;
}

bool ScanCdTracks(TPartitionInfo&) { return false; }

int32_t AddFoundItem(TPartitionInfo&, int32_t, uint8_t, bool, bool, uint32_t, uint32_t, void*) { return -1; }

int32_t FindFoundItemPosition(const TPartitionInfo& Info, uint32_t) { return Info.ItemCount; }
