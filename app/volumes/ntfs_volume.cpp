// The NTFS volume's answers about sectors and clusters, and how its keys find records.
#include "app/volumes/ntfs_volume.h"

#include <cstring>

#include "fs/fs_errors.h"
#include "fs/ntfs/ntfs_attr.h"
#include "fs/ntfs/ntfs_bytes.h"
#include "fs/ntfs/ntfs_cluster_owner.h"
#include "fs/ntfs/ntfs_file.h"
#include "fs/ntfs/ntfs_free_clusters.h"
#include "fs/ntfs/ntfs_raw.h"
#include "fs/ntfs/ntfs_volume.h"
#include "platform/memblock.h"
#include "platform/text/format.h"
#include "platform/text/messages.h"

namespace {

constexpr int MsgVolumeSector = 512;
constexpr int MsgClusterSector = 516;
constexpr uint32_t RecordIsFolder = 0x0002;  // FILE record flags at +16h

}  // namespace

// Ownership of Served passes only on success; a null one is refused before the base class is set
// up. The -1 values mean no current folder until the opener sets one.
bool TNtfsVolume::Init(TNtfsFs* Served) {
  if (Served == nullptr) return false;
  TVolume::Init();
  Kind = volNtfs;
  Fs = Served;
  CurrentMft = -1;
  CurrentKeyKind = -1;
  CurrentKeyNumber = -1;
  return true;
}

TNtfsVolume::~TNtfsVolume() {
  FreeHeldFolder();
  ReleaseBuffers();
  if (Fs != nullptr) CloseNtfsFs(Fs);
  MatchedCount = 0;
}

// Drops the folder tree but not the held folder or the matched fragments. Clearing TopBuilt with
// the counts is what makes a later listing read the records again.
void TNtfsVolume::ReleaseBuffers() {
  FreeBlock(TopNodes);
  TopCount = TopCapacity = 0;
  TopBuilt = 0;
  FreeBlock(Visited);
  VisitedBits = 0;
  FreeBlock(Unplaced);
  UnplacedCount = UnplacedCapacity = 0;
  ClearTree();
}

void TNtfsVolume::FreeHeldFolder() {
  if (HeldFolderOpen) FreeNtfsFile(HeldFolder);
  HeldFolderOpen = 0;
}

char* TNtfsVolume::DescribeSector(char* Text, TDevicePos Pos) {
  *Text = '\0';
  if (Pos.Sector < Fs->StartSector) return Text;
  const uint64_t s = Pos.Sector - Fs->StartSector;
  const uint32_t D = Fs->DeviceSectorSize != 0 ? Fs->DeviceSectorSize : 512;
  const uint32_t B = Fs->BytesPerSector != 0 ? Fs->BytesPerSector : 512;
  // Device and volume sectors may differ in size. With D 512 and B 4096, eight device sectors make
  // one volume sector, so s = 17 gives v = 2; with D 2048 and B 512, s = 3 and offset 1024 give 3
  // * 4 + 2 = 14.
  const uint64_t v = D < B ? s / (B / D) + Pos.Offset / B : s * (D / B) + Pos.Offset / B;
  TFormatArgs Head;
  Head.AddLong(uint32_t(v));
  char* End = FormatText(Text, Msg(MsgVolumeSector), Head, PositionTextMax);
  uint32_t InCluster = 0;
  const int32_t Cluster = NtfsPosToCluster(*Fs, Pos.Sector, Pos.Offset, InCluster);
  if (Cluster < 0) return End;
  TFormatArgs Args;
  Args.AddLong(uint32_t(Cluster));
  Args.AddLong(InCluster / B);
  End = FormatText(End, Msg(MsgClusterSector), Args, PositionTextMax - int32_t(End - Text));
  // Only $MFT's own runs answer here: a sector text never starts a scan of every record.
  int32_t Record = -1, Instance = -1;
  // A result of 0 means $MFT's own data holds the cluster; Record is then the record stored at
  // that byte, not the owner.
  if (MftClusterToRecord(Fs, Cluster, InCluster, Record, Instance, false) == 0 && Record >= 0) {
    TFormatArgs Mft;
    Mft.AddLong(uint32_t(Record));
    End = FormatText(End, " (MFT %ld)", Mft, PositionTextMax - int32_t(End - Text));
  }
  return End;
}

void TNtfsVolume::GetExtent(uint32_t& FirstSector, uint32_t& SectorCount) {
  FirstSector = Fs->StartSector;
  SectorCount = Fs->DeviceSectors;
}

int32_t TNtfsVolume::LastCluster() {
  if (Fs->SectorsPerCluster == 0) return -1;
  // The volume's last sector is kept for the boot copy and so left out: 8001 sectors at 8 per
  // cluster give 8000 / 8 - 1 = 999.
  return int32_t((Fs->TotalSectors - 1) / Fs->SectorsPerCluster) - 1;
}

int32_t TNtfsVolume::BootCopySector() { return int32_t(Fs->TotalSectors - 1); }

int32_t TNtfsVolume::PosToCluster(TDevicePos Pos) {
  uint32_t InCluster = 0;
  return NtfsPosToCluster(*Fs, Pos.Sector, Pos.Offset, InCluster);
}

int32_t TNtfsVolume::GetChainRun(int32_t& Cluster, int32_t& MapPosition, int32_t Limit, int32_t Mode) {
  return TVolume::GetChainRun(Cluster, MapPosition, Limit, Mode);
}

void TNtfsVolume::GetReservedClusters(int32_t& First, int32_t& Count) {
  First = int32_t(Fs->MftZoneFirst);
  // MftZoneEnd is exclusive, so 100 to 300 is 200 clusters; an empty or reversed zone counts 0
  // instead of wrapping below zero.
  Count = Fs->MftZoneEnd > Fs->MftZoneFirst ? int32_t(Fs->MftZoneEnd - Fs->MftZoneFirst) : 0;
}

bool TNtfsVolume::HasAllocationInfo() {
  if (Fs->Bitmap == nullptr) return false;
  int32_t Index = -1;
  return FindAttrDesc(*Fs->Bitmap, atData, nullptr, 0, Index) != nullptr;
}

int32_t TNtfsVolume::GetClusterRunState(int32_t Cluster, int32_t Limit, int32_t& Length) {
  Length = Limit;
  if (!HasAllocationInfo()) return csFree;
  // A free run that starts at the cluster; a shorter one than Limit is reported as no space,
  // with the run found.
  int32_t Start = Cluster, Count = Limit;
  const int32_t Free = FindFreeClusters(*Fs->Bitmap, Start, Count, ffAtStart | ffFromStart);
  // fseNoSpace is still an answer here: at cluster 100 with Limit 50, a free run of 20 comes back
  // as Count 20 and gives Length 20. Start must not have moved, or the run belongs to a later
  // cluster.
  if ((Free == 0 || Free == fseNoSpace) && Start == Cluster && Count > 0) {
    Length = Count < Limit ? Count : Limit;
    return csFree;
  }
  Start = Cluster;
  Count = 1;
  // The cluster is used, so the next free one ends its run: free at 108 from cluster 100 gives
  // Length 8. If none is found, Length keeps Limit.
  if (FindFreeClusters(*Fs->Bitmap, Start, Count, ffFromStart) == 0 && Start > Cluster)
    Length = Start - Cluster < Limit ? Start - Cluster : Limit;
  return csUsed;
}

bool TNtfsVolume::HasExtentMap() { return Fs->MftClusterMap != nullptr; }
TExtentMap* TNtfsVolume::GetExtentMap() { return Fs->MftClusterMap; }
bool TNtfsVolume::GetEntryByCluster(int32_t, int32_t, TFileEntry&) { return false; }

bool TNtfsVolume::ClusterState(int32_t Cluster) {
  if (!HasAllocationInfo() || Cluster < 0) return false;
  int32_t Index = -1;
  const TAttrDesc* Data = GetAttrDesc(*Fs->Bitmap, atData, nullptr, 0, Index);
  return Data != nullptr && TestBitmapBit(*Fs->Bitmap, *Data, Cluster);
}

void TNtfsVolume::LocateFragmentRecord(int32_t KeyKind, int32_t Number, int32_t& Mft, int32_t& Sector) const {
  Mft = -1;
  Sector = -1;
  if (KeyKind == nkMftRecord || KeyKind == nkVirtualFolder) {
    Mft = Number;
    return;
  }
  if (KeyKind < 1 || KeyKind > MatchedCount || ScanFragments == nullptr || Number < 0) return;
  const TMftFragment& f = ScanFragments[Matched[KeyKind - 1]];
  const int32_t Count = int32_t(f.Count);
  const uint32_t PerRecord = Fs->BytesPerMftRecord / (Fs->DeviceSectorSize != 0 ? Fs->DeviceSectorSize : 512);
  // In a fragment with known numbers the key is an MFT number: with FirstMft 4, StartSector 1000
  // and two sectors a record, Number 6 lies at 1004. Otherwise the key counts records from the
  // fragment's start and Mft stays -1.
  if (f.FirstMft >= 0) {
    if (Number < f.FirstMft || Number - f.FirstMft >= Count) return;
    Mft = Number;
    Sector = int32_t(f.StartSector + uint32_t(Number - f.FirstMft) * PerRecord);
  } else if (Number < Count) {
    Sector = int32_t(f.StartSector + uint32_t(Number) * PerRecord);
  }
}

int32_t TNtfsVolume::LoadRecordFile(TNtfsFile& File, int32_t Mft, int32_t Sector) {
  std::memset(&File, 0, sizeof File);
  if (Sector == -1) {
    if (!HasMft() || Mft < 0) return fseNotFound;
    const int32_t Error = OpenNtfsFile(File, *Fs, Mft);
    if (Error != 0) std::memset(&File, 0, sizeof File);
    return Error < 0 ? fseBadStructure : Error;
  }
  uint32_t Size = Fs->BytesPerMftRecord;
  auto* Buffer = static_cast<uint8_t*>(AllocBlock(int32_t(Size)));
  if (Buffer == nullptr) return fseNoMemory;
  // The buffer was sized for the volume's records, so a record of another size is refused along
  // with a failed read.
  if (ReadRawFileRecords(uint32_t(Sector), *Fs->Disk, Buffer, Size, 1) != 1 || Size != Fs->BytesPerMftRecord) {
    FreeBlock(Buffer);
    return fseBadStructure;
  }
  InitNtfsFile(File, Fs, Fs->Disk, Mft, Sector, Buffer, Size, true);
  return 0;
}

bool TNtfsVolume::IsMftFolderRecord(int32_t N) {
  if (!HasMft() || N < 0 || uint32_t(N) >= Fs->MftRecordCount) return false;
  auto* Buffer = static_cast<uint8_t*>(AllocBlock(int32_t(Fs->BytesPerMftRecord)));
  if (Buffer == nullptr) return false;
  // The in-use flag is not tested, so a deleted folder's record counts as well; a failed read
  // gives false.
  const bool Folder = ReadMftRecord(*Fs, N, Buffer) == 0 && (NtLoad16(Buffer + 0x16) & RecordIsFolder) != 0;
  FreeBlock(Buffer);
  return Folder;
}
