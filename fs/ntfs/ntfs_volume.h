// Opening an NTFS volume: its layout, MFT record 0 and the $MFT, $MFTMirr and $Bitmap objects
// it keeps open; conversions between device positions and clusters.
#pragma once

#include <cstdint>

#include "fs/ntfs/ntfs_fs.h"

extern const char NtfsMftRecordErrorText[];   // "MFT record error"
extern const char NtfsLoadMftErrorText[];     // "Could not load MFT"
extern const char NtfsLoadMirrErrorText[];    // "Error loading MFTMirr"
extern const char NtfsLoadBitmapErrorText[];  // "Error loading Bitmap"

// The volume of Params on Disk; nil when memory runs out. A volume whose MFT cannot be loaded
// still opens, without file objects. A record size that is no power of two in 512..65536
// leaves the volume without an MFT.
TNtfsFs* OpenNtfsFs(TDisk& Disk, const TNtfsBootParams& Params, bool NoMft);
void CloseNtfsFs(TNtfsFs* Fs);

int32_t NtfsClusterToVolSector(const TNtfsFs& Fs, int32_t Cluster);
int32_t NtfsClusterToDevSector(const TNtfsFs& Fs, int32_t Cluster);
int32_t NtfsPosToCluster(const TNtfsFs& Fs, uint32_t Sector, uint32_t Offset, uint32_t& InCluster);
