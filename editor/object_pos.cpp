// Every conversion goes through the object's byte stream, in 64-bit arithmetic; a result
// that does not fit a 32-bit sector number is no position.
#include "editor/object_pos.h"

#include "disk/disk.h"
#include "fs/fat/fat_boot.h"
#include "fs/fat/fat_fs.h"
#include "fs/ntfs/ntfs_attr.h"
#include "fs/ntfs/ntfs_runlist.h"
#include "fs/ntfs/ntfs_volume.h"

namespace {

uint32_t DiskSectorSize(const TObjectRef& Ref) {
  return Ref.Disk == nullptr || Ref.Disk->Geometry.BytesPerSector == 0 ? 512u : Ref.Disk->Geometry.BytesPerSector;
}

constexpr TObjectPos None{NoPosition, 0};

// Byte Byte of the device as a position; none past the 32-bit sector range.
TObjectPos DevicePos(uint64_t Byte, uint32_t d) {
  const uint64_t Sector = Byte / d;
  // NoPosition itself is refused too, so a real sector cannot be mistaken for the marker.
  if (Sector >= NoPosition) return None;
  // With 512-byte sectors, byte 1300 becomes sector 2, offset 276.
  return {uint32_t(Sector), uint32_t(Byte % d)};
}

// The folder index's record size R and index record size I.
void IndexSizes(const TObjectRef& Ref, uint64_t& R, uint64_t& I) {
  const TNtfsAttrPart& n = Ref.Ntfs;
  R = n.File.RecordSize != 0 ? n.File.RecordSize : (n.NtfsFs != nullptr ? n.NtfsFs->BytesPerMftRecord : 0);
  I = n.NtfsFs != nullptr ? n.NtfsFs->BytesPerIndexRecord : 0;
}

// Raw mode is left out: its units are sized by ObjectUnitSize and not split into record and index
// records.
bool IsFolderIndexStream(const TObjectRef& Ref) {
  return Ref.Kind == okNtfsAttr && Ref.Ntfs.IsFolderIndex != 0 && Ref.Ntfs.RawSectors == 0;
}

// The disk position of byte p of a non-resident attribute of an NTFS volume.
TObjectPos NonResidentPos(const TNtfsFs& Fs, const TAttrDesc* Attr, uint64_t p, uint32_t d) {
  if (Fs.BytesPerCluster == 0) return None;
  const uint64_t Vcn = p / Fs.BytesPerCluster;
  // VcnToLcn takes a signed 32-bit cluster number, so a larger one has to stop here.
  if (Vcn > 0x7FFFFFFF) return None;
  const int32_t Lcn = VcnToLcn(Attr, int32_t(Vcn));
  if (Lcn < 0) return None;
  const int32_t v = NtfsClusterToVolSector(Fs, Lcn);
  if (v < 0) return None;
  // StartSector counts device sectors of d bytes, but v counts volume sectors, so each has its own
  // factor. With both at 512, StartSector 2048, 4096-byte clusters and p = 5000 in a cluster at v
  // = 16, the result is sector 2065, offset 392.
  return DevicePos(uint64_t(Fs.StartSector) * d + uint64_t(uint32_t(v)) * Fs.BytesPerSector + p % Fs.BytesPerCluster,
                   d);
}

TObjectPos FatPos(const TObjectRef& Ref, uint64_t p, uint32_t d) {
  const TFatFs* Fs = Ref.Fat.FatFs;
  if (Fs == nullptr || Fs->BytesPerSector == 0) return None;
  const uint64_t B = Fs->BytesPerSector;
  const uint64_t Start = uint64_t(Fs->StartSector) * d;
  // First cluster 0 means the root folder on FAT12 and FAT16, which lies in a fixed area before
  // the data and has no cluster chain. On FAT32 the root is an ordinary chain.
  if (Ref.Fat.FirstCluster == 0 && Fs->FatType != ftFat32) {
    // The fixed root area.
    if (Fs->RootStart < 0 || Fs->DataStart < Fs->RootStart) return None;
    if (p / B >= uint64_t(Fs->DataStart - Fs->RootStart)) return None;
    return DevicePos(Start + uint64_t(Fs->RootStart) * B + p, d);
  }
  const uint64_t c = uint64_t(Fs->SectorsPerCluster) * B;
  if (c == 0) return None;
  const int32_t Cluster = ExtentsToAbs(Ref.Fat.Extents, int64_t(p / c));
  if (Cluster < 0) return None;
  const int32_t v = FatClusterToSector(*Fs, Cluster);
  if (v < 0) return None;
  return DevicePos(Start + uint64_t(uint32_t(v)) * B + p % c, d);
}

// Sorts p by where its bytes live: in the clusters of a non-resident attribute, or in a file
// record. A record is then found by its known sector or, failing that, through the data of $MFT.
TObjectPos NtfsPos(const TObjectRef& Ref, uint64_t p, uint32_t d) {
  const TNtfsAttrPart& n = Ref.Ntfs;
  const TAttrDesc* Attr = n.Attr;
  uint64_t R = 0, I = 0;
  IndexSizes(Ref, R, I);
  // The stream of a folder index is the record followed by the allocation, so offsets from R on
  // belong to the partner.
  if (n.IsFolderIndex != 0 && p >= R) {
    p -= R;
    Attr = n.PartnerAttr;
  }
  if (Attr != nullptr && Attr->NonResident != 0)
    return n.NtfsFs == nullptr ? None : NonResidentPos(*n.NtfsFs, Attr, p, d);
  if (p >= R) return None;
  if (Attr != nullptr && Attr->OwnerRecordSector >= 0)
    return DevicePos(uint64_t(uint32_t(Attr->OwnerRecordSector)) * d + p, d);
  if (n.File.RecordNumber == -1) {
    if (n.File.RecordSector < 0) return None;
    return DevicePos(uint64_t(uint32_t(n.File.RecordSector)) * d + p, d);
  }
  // The record lies in $MFT: map its place in $MFT's data.
  const TNtfsFs* Fs = n.NtfsFs;
  if (Fs == nullptr || Fs->Mft == nullptr) return None;
  // An attribute can lie in an extension record, so its holding record goes before the file's own
  // number.
  const int32_t Record = Attr != nullptr ? Attr->HoldingRecord : n.File.RecordNumber;
  if (Record < 0) return None;
  int32_t Index = -1;
  const TAttrDesc* MftData = FindAttrDesc(*Fs->Mft, atData, nullptr, 0, Index);
  if (MftData == nullptr || MftData->NonResident == 0) return None;
  // Record 40 at 1024 bytes each starts at byte 40960 of $MFT, which may itself be fragmented and
  // so goes through its runs.
  return NonResidentPos(*Fs, MftData, uint64_t(uint32_t(Record)) * Fs->BytesPerMftRecord + p, d);
}

}  // namespace

void ObjectPosToSectorPos(const TObjectRef& Ref, uint32_t Unit, uint32_t Byte, TObjectPos& SectorPos) {
  const uint32_t d = DiskSectorSize(Ref);
  uint64_t p = 0;
  if (IsFolderIndexStream(Ref) && Unit >= 1) {
    uint64_t R = 0, I = 0;
    IndexSizes(Ref, R, I);
    // With R = 1024, I = 4096 and 512-byte sectors, unit 2, byte 10 is stream byte 5130: sector
    // 10, offset 10.
    p = R + uint64_t(Unit - 1) * I + Byte;
  } else {
    const int32_t u = ObjectUnitSize(Ref, Unit);
    p = uint64_t(Unit) * uint64_t(u < 0 ? 0 : u) + Byte;
  }
  SectorPos = DevicePos(p, d);
}

// The inverse of ObjectPosToSectorPos. In a folder index, stream byte 5130 leaves 4106 after a
// 1024-byte record, which is unit 1 + 1 = 2, byte 10.
void SectorPosToObjectPos(const TObjectRef& Ref, TObjectPos SectorPos, uint32_t& Unit, uint32_t& Byte) {
  const uint64_t p = uint64_t(SectorPos.Number) * DiskSectorSize(Ref) + SectorPos.Offset;
  uint64_t u = 0;
  uint64_t Rest = p;
  uint64_t First = 0;
  if (IsFolderIndexStream(Ref)) {
    uint64_t R = 0, I = 0;
    IndexSizes(Ref, R, I);
    if (p < R || I == 0) {
      Unit = 0;
      Byte = uint32_t(p);
      return;
    }
    Rest = p - R;
    u = I;
    First = 1;
  } else {
    const int32_t Size = ObjectUnitSize(Ref, 0);
    u = Size <= 0 ? 0 : uint64_t(Size);
  }
  // Without a unit size the whole stream counts as unit 0, which also avoids dividing by zero.
  if (u == 0) {
    Unit = 0;
    Byte = uint32_t(p);
    return;
  }
  const uint64_t n = First + Rest / u;
  Unit = n >= NoPosition ? NoPosition : uint32_t(n);
  Byte = uint32_t(Rest % u);
}

void ObjectToDiskSector(TObjectRef& Ref, TObjectPos SectorPos, TObjectPos& DiskPos) {
  const uint32_t d = DiskSectorSize(Ref);
  const uint64_t p = uint64_t(SectorPos.Number) * d + SectorPos.Offset;
  switch (Ref.Kind) {
    case okSectors: {
      const TSectorRangePart& r = Ref.Range;
      if (p / d >= r.DiskSectors) {
        DiskPos = None;
        return;
      }
      const uint64_t u = r.UnitSize <= 0 ? d : uint64_t(r.UnitSize);
      // BaseSector counts device sectors while FirstUnit counts units: base 63 and first unit 2 of
      // 4096 bytes start at sector 79 with 512-byte sectors.
      DiskPos = DevicePos(uint64_t(r.BaseSector) * d + uint64_t(r.FirstUnit) * u + p, d);
      return;
    }
    case okFatFile: DiskPos = FatPos(Ref, p, d); return;
    case okNtfsAttr: DiskPos = NtfsPos(Ref, p, d); return;
    default: DiskPos = None;
  }
}
