/*
 * Builds the in-memory state of an NTFS volume from its boot parameters, and converts between
 * clusters and sectors. OpenNtfsFs derives the layout, reads MFT record 0 directly from its
 * cluster, and hands it to LoadSystemFiles, which sets up the $MFT object before reading records 1
 * and 6. The three file objects share one block that starts at Fs->Mft, and CloseNtfsFs releases
 * them through that pointer. Once the volume structure is allocated, later failures still return
 * it, with the pointers that could not be filled left null.
 */
#include "fs/ntfs/ntfs_volume.h"

#include <cstring>

#include "disk/disk.h"
#include "disk/engine_reports.h"
#include "fs/extent_map.h"
#include "fs/fs_errors.h"
#include "fs/ntfs/ntfs_attr.h"
#include "fs/ntfs/ntfs_file.h"
#include "fs/ntfs/ntfs_runlist.h"
#include "platform/memblock.h"

const char NtfsMftRecordErrorText[] = "MFT record error";
const char NtfsLoadMftErrorText[] = "Could not load MFT";
const char NtfsLoadMirrErrorText[] = "Error loading MFTMirr";
const char NtfsLoadBitmapErrorText[] = "Error loading Bitmap";

namespace {

// Rounds down; 0 and 1 both give 0.
int32_t Log2(uint32_t v) {
  int32_t n = 0;
  while (v > 1) v >>= 1, n++;
  return n;
}

bool PowerOfTwo(uint32_t v) { return v != 0 && (v & (v - 1)) == 0; }

void DeriveNtfsLayout(TNtfsFs& Fs, const TNtfsBootParams& p, uint32_t D) {
  const uint32_t Codes[7] = {atStandardInformation, atAttributeList,   atFileName, atData,
                             atIndexRoot,           atIndexAllocation, atBitmap};
  std::memcpy(Fs.TypeCodes, Codes, sizeof Codes);
  Fs.BytesPerSector = p.BytesPerSector;
  Fs.SectorsPerCluster = p.SectorsPerCluster;
  Fs.BytesPerCluster = Fs.BytesPerSector * Fs.SectorsPerCluster;
  Fs.BytesPerMftRecord = p.BytesPerMftRecord;
  Fs.BytesPerIndexRecord = p.BytesPerIndexRecord;
  const uint32_t B = Fs.BytesPerCluster;
  Fs.ClustersPerMftRecord = B == 0 ? 0 : int32_t(p.BytesPerMftRecord / B);
  // A record smaller than a cluster is stored as a negative power of two, as in the boot sector:
  // 1024 bytes give 2 with 512-byte clusters and -10 with 4096-byte ones.
  if (Fs.ClustersPerMftRecord == 0) Fs.ClustersPerMftRecord = -Log2(p.BytesPerMftRecord);
  Fs.ClustersPerIndexRecord = B == 0 ? 0 : int32_t(p.BytesPerIndexRecord / B);
  Fs.IndexRecordUnits = uint32_t(Fs.ClustersPerIndexRecord);
  if (Fs.ClustersPerIndexRecord == 0) {
    Fs.ClustersPerIndexRecord = -Log2(p.BytesPerIndexRecord);
    // Units are then sectors instead of clusters: a 4096-byte index record in a 64 KiB cluster of
    // 512-byte sectors counts 8.
    Fs.IndexRecordUnits = Fs.BytesPerSector == 0 ? 0 : p.BytesPerIndexRecord / Fs.BytesPerSector;
  }
  Fs.TotalSectors = p.TotalSectors;
  const uint32_t S = Fs.BytesPerSector;
  // Volume sectors smaller than device sectors are rounded up: 257 of 512 bytes occupy 33 device
  // sectors of 4096. The 64-bit sum keeps the rounding from overflowing.
  if (S == 0 || D == 0) Fs.DeviceSectors = 0;
  else if (S < D) Fs.DeviceSectors = uint32_t((uint64_t{p.TotalSectors} + D / S - 1) / (D / S));
  else Fs.DeviceSectors = uint32_t(uint64_t{p.TotalSectors} * (S / D));
  // The mirror starts with a copy of record 0, so it can stand in for a missing MFT position.
  Fs.MftCluster = p.MftCluster != 0 ? p.MftCluster : p.MftMirrCluster;
}

// One system file from its record; false when the record cannot be read.
bool LoadSystemFile(TNtfsFs& Fs, TNtfsFile& File, int32_t Number) {
  auto* Buffer = static_cast<uint8_t*>(AllocBlock(int32_t(Fs.BytesPerMftRecord)));
  if (Buffer == nullptr || ReadMftRecord(Fs, Number, Buffer) != 0) {
    ReleaseBlock(Buffer);
    return false;
  }
  InitNtfsFile(File, &Fs, Fs.Disk, Number, -1, Buffer, Fs.BytesPerMftRecord, true);
  return true;
}

// Takes over Record0: it is released here until InitNtfsFile attaches it to Files[0], and by
// FreeNtfsFile from then on.
void LoadSystemFiles(TNtfsFs& Fs, uint8_t* Record0) {
  // Zero-filled, because CloseNtfsFs frees all three entries even when record 1 or 6 could not be
  // loaded.
  auto* Files = static_cast<TNtfsFile*>(AllocZeroBlock(int32_t(3 * sizeof(TNtfsFile))));
  if (Files == nullptr) {
    ReleaseBlock(Record0);
    Fs.Disk->Reports->Status(NtfsLoadMftErrorText, nullptr);
    return;
  }
  InitNtfsFile(Files[0], &Fs, Fs.Disk, 0, -1, Record0, Fs.BytesPerMftRecord, true);
  int32_t Index = -1;
  TAttrDesc* Data = FindAttrDesc(Files[0], atData, nullptr, 0, Index);
  if (Data == nullptr || Data->NonResident == 0 || LoadAttrDesc(Files[0], Index) != 0) {
    FreeNtfsFile(Files[0]);
    ReleaseBlock(Files);
    Fs.Disk->Reports->Status(NtfsLoadMftErrorText, nullptr);
    return;
  }
  Fs.Mft = &Files[0];
  const int64_t Count = Files[0].Descs[Index].DataSize / Fs.BytesPerMftRecord;
  // Limited to INT32_MAX because record numbers are passed as int32_t.
  Fs.MftRecordCount = Count < 0 ? 0 : Count > INT32_MAX ? uint32_t(INT32_MAX) : uint32_t(Count);
  if (LoadSystemFile(Fs, Files[1], 1)) Fs.MftMirr = &Files[1];
  else Fs.Disk->Reports->Status(NtfsLoadMirrErrorText, nullptr);
  if (LoadSystemFile(Fs, Files[2], 6)) Fs.Bitmap = &Files[2];
  else Fs.Disk->Reports->Status(NtfsLoadBitmapErrorText, nullptr);
}

}  // namespace

TNtfsFs* OpenNtfsFs(TDisk& Disk, const TNtfsBootParams& Params, bool NoMft) {
  auto* Fs = static_cast<TNtfsFs*>(AllocZeroBlock(int32_t(sizeof(TNtfsFs))));
  if (Fs == nullptr) return nullptr;
  Fs->Boot = Params;
  Fs->StartSector = Params.StartSector;
  Fs->Disk = &Disk;
  Fs->DeviceSectorSize = Disk.Geometry.BytesPerSector;
  DeriveNtfsLayout(*Fs, Params, Fs->DeviceSectorSize);
  // Checked after the layout is derived, which copes with zero sizes, and before the record size
  // is used for an allocation and as a divisor.
  const bool Usable = PowerOfTwo(Fs->BytesPerSector) && Fs->SectorsPerCluster != 0 &&
                      PowerOfTwo(Fs->BytesPerMftRecord) && Fs->BytesPerMftRecord >= 512 &&
                      Fs->BytesPerMftRecord <= 65536;
  if (Fs->MftCluster == 0 || !Usable) NoMft = true;
  if (NoMft) return Fs;
  auto* Record = static_cast<uint8_t*>(AllocBlock(int32_t(Fs->BytesPerMftRecord)));
  if (Record == nullptr) return Fs;
  TTransferBuffer Read{0, Record, Fs->BytesPerMftRecord};
  // Record 0 is read by cluster because the runlist that locates other records is inside it.
  if (ClusterIo(*Fs, int32_t(Fs->MftCluster), 0, Read) != 0 || !CheckFileRecord(*Fs, Record)) {
    Disk.Reports->Status(NtfsMftRecordErrorText, nullptr);
    ReleaseBlock(Record);
    return Fs;
  }
  LoadSystemFiles(*Fs, Record);
  return Fs;
}

void CloseNtfsFs(TNtfsFs* Fs) {
  if (Fs == nullptr) return;
  delete Fs->MftClusterMap;
  FreeBlock(Fs->Scratch);
  if (Fs->Mft != nullptr) {
    TNtfsFile* Files = Fs->Mft;
    // The files go first, since they lie in the block released next and point to Fs.
    for (int i = 0; i < 3; i++) FreeNtfsFile(Files[i]);
    ReleaseBlock(Files);
  }
  ReleaseBlock(Fs);
}

int32_t NtfsClusterToVolSector(const TNtfsFs& Fs, int32_t Cluster) {
  if (Cluster < 0 || Cluster >= NtfsClusterCount(Fs)) return -1;
  const int64_t Sector = int64_t{Fs.SectorsPerCluster} * Cluster;
  return Sector > INT32_MAX ? -1 : int32_t(Sector);
}

int32_t NtfsClusterToDevSector(const TNtfsFs& Fs, int32_t Cluster) {
  // A boot sector of sector size 0 still counts clusters; they have no device sector.
  if (Cluster < 0 || Cluster >= NtfsClusterCount(Fs) || Fs.DeviceSectorSize == 0 || Fs.BytesPerCluster == 0) return -1;
  const uint32_t B = Fs.BytesPerCluster, D = Fs.DeviceSectorSize;
  // With a start sector of 100, cluster 3 of 4096 bytes on 512-byte sectors is 100 + 24. Cluster 9
  // of 512 bytes on 4096-byte sectors is 100 + 1, the sector that contains it.
  const int64_t Sector = (D < B ? int64_t{Cluster} * (B / D) : Cluster / (D / B)) + Fs.StartSector;
  return Sector > INT32_MAX ? -1 : int32_t(Sector);
}

int32_t NtfsPosToCluster(const TNtfsFs& Fs, uint32_t Sector, uint32_t Offset, uint32_t& InCluster) {
  InCluster = 0;
  const uint32_t B = Fs.BytesPerCluster, D = Fs.DeviceSectorSize;
  if (Sector < Fs.StartSector || B == 0 || D == 0) return -1;
  const int64_t r = Sector - Fs.StartSector;
  int64_t Cluster;
  // With 4096-byte clusters and 512-byte device sectors, the ninth sector after the start lies in
  // cluster 1, 512 bytes in. InCluster stays below the cluster size as long as Offset is less than
  // a device sector.
  if (D < B) {
    Cluster = Offset / B + r / (B / D);
    InCluster = Offset % B + D * uint32_t(r % (B / D));
  } else {
    // A 4096-byte device sector holds eight 512-byte clusters, so offset 1030 in the sector after
    // the start is cluster 10, byte 6.
    Cluster = Offset / B + int64_t{D / B} * r;
    InCluster = Offset % B;
  }
  return Cluster < NtfsClusterCount(Fs) ? int32_t(Cluster) : -1;
}
