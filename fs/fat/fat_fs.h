// One open FAT file system: the layout worked out from its boot parameters, and the mapping
// between clusters and volume sectors. Everything is read-only.
#pragma once

#include <cstdint>

#include "fs/fat/fat_boot.h"

struct TDisk;
class TExtentMap;

// Clusters whose FAT entries can hold them: values from 0FFFFFF0h on are marks, not links.
constexpr int32_t FatMaxHighestCluster = 0x0FFFFFEF;

struct TFatFs {
  uint32_t BytesPerSector;  // volume sector size B
  uint32_t SectorsPerCluster;
  uint32_t ReservedSectors;
  uint32_t FatCount;
  uint32_t RootEntries;
  uint32_t TotalSectors;   // volume sectors
  uint32_t DeviceSectors;  // the volume's size in device sectors
  uint32_t SectorsPerFat;
  uint16_t SectorsPerTrack;  // of the disk
  uint16_t Heads;
  uint32_t StartSector;  // device sector of volume sector 0
  uint32_t RootCluster;  // FAT32
  TFatType FatType;
  uint32_t BytesPerCluster;
  int32_t FatInUse;   // volume sector of the FAT copy read, -1 for none
  uint8_t CheckFlag;  // FAT16/32 sectors are tested before use
  int32_t RootStart;  // volume sector of the fixed root area or the root cluster; -1 none
  int32_t DataStart;  // volume sector of cluster 2; -1 none
  int32_t ClusterCount;
  int32_t HighestCluster;  // ClusterCount + 1
  TExtentMap* ClusterMap;  // folder map of the volume object, nil until built
  TDisk* Disk;
  uint8_t SearchAllFolders;
  TFatGeometry Geometry;
  uint32_t DeviceSectorSize;  // D, from the disk
};

// A new file system over Disk with Geometry; nil when memory runs out.
TFatFs* OpenFatFs(TDisk& Disk, const TFatGeometry& Geometry);
// Disposes the cluster map and the file system. nil is ignored.
void FreeFatFs(TFatFs* Fs);

// Works out the layout of Fs from Geometry on a disk of DeviceSectorSize-byte sectors. Every
// number is checked before it is used: a sector size that is no power of two from 32 to 32768
// counts as 512, no sectors per cluster as 1, and places that do not fit a sector number leave
// the volume without that area.
void InitFatFs(TFatFs& Fs, const TFatGeometry& Geometry, uint32_t DeviceSectorSize);

// First volume sector of a cluster in 2..highest, else -1.
int32_t FatClusterToSector(const TFatFs& Fs, int32_t Cluster);
// The cluster holding a volume sector, -1 outside the data area.
int32_t FatSectorToCluster(const TFatFs& Fs, int32_t VolumeSector);
// The cluster holding a device position (a device sector and a byte offset from it), -1 outside.
int32_t FatPosToCluster(const TFatFs& Fs, int32_t DeviceSector, int32_t Offset);

// Ceiling of Size / bytes per cluster.
uint32_t FatClustersForSize(const TFatFs& Fs, uint32_t Size);
