/*
 * Works out where the areas of a FAT volume lie and converts between clusters, volume sectors and
 * device positions. InitFatFs has to run first: the conversions rely on the sector sizes,
 * DataStart and HighestCluster it leaves in Fs. Sums are done in 64 bits, and a place that does
 * not fit a signed 32-bit sector number becomes -1, which the conversions pass on as "none".
 */
#include "fs/fat/fat_fs.h"

namespace {

// A volume sector number, or -1 when it does not fit the signed 32-bit sector numbers.
int32_t SectorOrNone(int64_t Sector) { return Sector >= 0 && Sector <= INT32_MAX ? int32_t(Sector) : -1; }

}  // namespace

void InitFatFs(TFatFs& Fs, const TFatGeometry& Geometry, uint32_t DeviceSectorSize) {
  // The map and the disk outlive the reset. Everything else in Fs is cleared, also the fields that
  // are not set again here, such as Heads and SectorsPerTrack.
  TExtentMap* Map = Fs.ClusterMap;
  TDisk* Disk = Fs.Disk;
  Fs = TFatFs{};
  Fs.ClusterMap = Map;
  Fs.Disk = Disk;
  Fs.Geometry = Geometry;

  uint32_t B = Geometry.BytesPerSector;
  if (B < 32 || B > 32768 || (B & (B - 1)) != 0) B = 512;
  const uint32_t D = DeviceSectorSize != 0 ? DeviceSectorSize : 512;
  Fs.BytesPerSector = B;
  Fs.DeviceSectorSize = D;
  Fs.SectorsPerCluster = Geometry.SectorsPerCluster != 0 ? Geometry.SectorsPerCluster : 1;
  Fs.ReservedSectors = Geometry.ReservedSectors;
  Fs.FatCount = Geometry.FatCount;
  Fs.RootEntries = Geometry.RootEntries;
  Fs.TotalSectors = Geometry.TotalSectors;
  Fs.SectorsPerFat = Geometry.SectorsPerFat;
  Fs.StartSector = Geometry.StartSector;
  Fs.RootCluster = Geometry.RootCluster;
  Fs.FatType = Geometry.FatType;

  int64_t DeviceSectors;
  // Volume sectors smaller than device sectors are rounded up: 20 sectors of 512 bytes on a
  // 4096-byte disk give k = 8 and (20 + 7) / 8 = 3 device sectors.
  if (B < D) {
    const uint32_t k = D / B;
    DeviceSectors = (int64_t{Fs.TotalSectors} + k - 1) / k;
  } else {
    DeviceSectors = int64_t{Fs.TotalSectors} * (B / D);
  }
  Fs.DeviceSectors = DeviceSectors > UINT32_MAX ? UINT32_MAX : uint32_t(DeviceSectors);

  // Option n picks the nth FAT copy, counted from 0: with 1 reserved sector and 9 sectors per FAT,
  // option 1 reads from sector 10.
  if (Geometry.FatCopyOption == fcNoFat || Geometry.FatCopyOption < 0) Fs.FatInUse = -1;
  else Fs.FatInUse = SectorOrNone(int64_t{Fs.ReservedSectors} + int64_t{Fs.SectorsPerFat} * Geometry.FatCopyOption);
  Fs.CheckFlag = Fs.FatType != ftFat12 && Geometry.CheckFatSectors != 0;

  const int64_t RootStart = int64_t{Fs.ReservedSectors} + int64_t{Fs.SectorsPerFat} * Fs.FatCount;
  const int64_t DataStart = RootStart + FatRootSectors(Fs.RootEntries, B);
  Fs.RootStart = SectorOrNone(RootStart);
  Fs.DataStart = SectorOrNone(DataStart);
  int64_t Clusters = 0;
  // A last partial cluster is dropped: 1000 sectors with data from sector 33 and 4 per cluster
  // give 967 / 4 = 241 clusters, the highest being 242. Without a data area the count stays 0 and
  // the highest is 1, so no cluster passes the range checks below.
  if (Fs.DataStart >= 0 && DataStart < Fs.TotalSectors) Clusters = (Fs.TotalSectors - DataStart) / Fs.SectorsPerCluster;
  // Beyond the largest link value no cluster can be reached through the FAT.
  if (Clusters > FatMaxHighestCluster - 1) Clusters = FatMaxHighestCluster - 1;
  Fs.ClusterCount = int32_t(Clusters);
  Fs.HighestCluster = Fs.ClusterCount + 1;
  // A FAT32 root is an ordinary cluster chain, so its start is counted from the data area, which
  // has to be known by now.
  if (Fs.FatType == ftFat32 && Fs.RootCluster > 1)
    Fs.RootStart =
        Fs.DataStart < 0 ? -1 : SectorOrNone(DataStart + int64_t{Fs.SectorsPerCluster} * (Fs.RootCluster - 2));

  Fs.BytesPerCluster = Fs.SectorsPerCluster * B;
  Fs.SearchAllFolders = Geometry.SearchAllFolders != 0;
}

int32_t FatClusterToSector(const TFatFs& Fs, int32_t Cluster) {
  if (Cluster < 2 || Cluster > Fs.HighestCluster || Fs.DataStart < 0) return -1;
  return SectorOrNone(Fs.DataStart + int64_t{Cluster - 2} * Fs.SectorsPerCluster);
}

int32_t FatSectorToCluster(const TFatFs& Fs, int32_t VolumeSector) {
  if (Fs.DataStart < 0 || VolumeSector < Fs.DataStart) return -1;
  // With data from sector 100 and 4 sectors per cluster, sector 105 lies in cluster 2 + 5 / 4 = 3.
  const int64_t Cluster = 2 + int64_t{VolumeSector - Fs.DataStart} / Fs.SectorsPerCluster;
  return Cluster <= Fs.HighestCluster ? int32_t(Cluster) : -1;
}

int32_t FatPosToCluster(const TFatFs& Fs, int32_t DeviceSector, int32_t Offset) {
  // Going through a byte position serves both sector sizes: device sector 3 of 4096 bytes on a
  // volume at 0 is byte 12288, volume sector 24 of 512 bytes.
  const int64_t Byte = (int64_t{DeviceSector} - Fs.StartSector) * Fs.DeviceSectorSize + Offset;
  if (DeviceSector < 0 || Byte < 0) return -1;
  const int64_t VolumeSector = Byte / Fs.BytesPerSector;
  return VolumeSector <= INT32_MAX ? FatSectorToCluster(Fs, int32_t(VolumeSector)) : -1;
}

uint32_t FatClustersForSize(const TFatFs& Fs, uint32_t Size) {
  // The sum is made in 64 bits, since a size near 4 GB would wrap in 32. Size 0 needs no cluster.
  return uint32_t((uint64_t{Size} + Fs.BytesPerCluster - 1) / Fs.BytesPerCluster);
}
