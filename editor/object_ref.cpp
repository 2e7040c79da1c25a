/*
 * Builds, copies, frees and measures object references. The constructors all end in InitObjectRef,
 * which clears the record and fills only the union part chosen by Kind; the other functions test
 * that same Kind before touching the union. Lengths come either in units, whose size depends on
 * the object, or in disk sectors, so the size functions convert between volume and disk sector
 * sizes. A reference owns its extent list or its NTFS file: a second independent one has to come
 * from CopyObjectRef, and FreeObjectRef has to run before a filled one is initialised again.
 */
#include "editor/object_ref.h"

#include <cstring>

#include "disk/disk.h"
#include "fs/fat/fat_fs.h"
#include "fs/ntfs/ntfs_attr.h"
#include "fs/ntfs/ntfs_file.h"
#include "fs/ntfs/ntfs_runlist.h"

uint8_t LastHexTextKind = vkHex;

namespace {

// Falls back to 512 without a disk or while its geometry is still zero, so callers can divide by
// the result.
uint32_t DiskSectorSize(const TObjectRef& Ref) {
  return Ref.Disk == nullptr || Ref.Disk->Geometry.BytesPerSector == 0 ? 512u : Ref.Disk->Geometry.BytesPerSector;
}

// Rounds up: 1000 bytes in sectors of 512 give (1000 + 511) / 512 = 2. The sum is made in 64 bits,
// the result cut to 32.
uint32_t CeilDiv(uint64_t Value, uint32_t Divisor) { return uint32_t((Value + Divisor - 1) / Divisor); }

// Whether the attribute is a non-resident one (its first extent says so).
bool IsNonResident(const TAttrDesc* Attr) { return Attr != nullptr && Attr->NonResident != 0; }

// The volume sector size of an NTFS reference, or the disk's without a volume.
uint32_t NtfsSectorSize(const TObjectRef& Ref) {
  const TNtfsFs* Fs = Ref.Ntfs.NtfsFs;
  return Fs != nullptr && Fs->BytesPerSector != 0 ? Fs->BytesPerSector : DiskSectorSize(Ref);
}

// Prefers the size of the loaded record and falls back to the volume's; 0 when neither is known.
uint32_t RecordSize(const TObjectRef& Ref) {
  if (Ref.Ntfs.File.RecordSize != 0) return Ref.Ntfs.File.RecordSize;
  return Ref.Ntfs.NtfsFs != nullptr ? Ref.Ntfs.NtfsFs->BytesPerMftRecord : 0;
}

// The $BITMAP named as Attr, nil when there is none.
TAttrDesc* SameNamedBitmap(TObjectRef& Ref, const TAttrDesc& Attr) {
  int32_t Index = -1;
  return GetAttrDesc(Ref.Ntfs.File, atBitmap, Attr.Name, Attr.NameLength, Index);
}

}  // namespace

void InitObjectRef(TObjectRef& Ref, TFatFs* FatFs, TNtfsFs* NtfsFs, TDisk* Disk, uint32_t Kind) {
  std::memset(static_cast<void*>(&Ref), 0, sizeof Ref);
  Ref.EntryIndex = -1;
  Ref.Kind = Kind;
  Ref.Disk = Disk;
  if (Kind == okSectors) {
    TSectorRangePart& r = Ref.Range;
    r.RangeDisk = Disk;
    r.UnitSize = int32_t(DiskSectorSize(Ref));
    // On a whole disk units and disk sectors are the same thing, so both counts match. The volume
    // branches below replace them.
    r.DiskSectors = Disk != nullptr ? Disk->Geometry.TotalSectors : 0;
    r.UnitCount = r.DiskSectors;
    // A FAT volume wins when both are given. UnitCount is in volume sectors and DiskSectors in
    // disk sectors: 100 units of 2048 bytes stand for 400 sectors of 512.
    if (FatFs != nullptr) {
      r.RangeFatFs = FatFs;
      r.BaseSector = FatFs->StartSector;
      r.UnitSize = int32_t(FatFs->BytesPerSector);
      r.UnitCount = FatFs->TotalSectors;
      r.DiskSectors = FatFs->DeviceSectors;
    } else if (NtfsFs != nullptr) {
      r.RangeNtfsFs = NtfsFs;
      r.BaseSector = NtfsFs->StartSector;
      r.UnitSize = int32_t(NtfsFs->BytesPerSector);
      r.UnitCount = NtfsFs->TotalSectors;
      r.DiskSectors = NtfsFs->DeviceSectors;
    }
  } else if (Kind == okFatFile) {
    Ref.Fat.FatFs = FatFs;
  } else if (Kind == okNtfsAttr) {
    Ref.Ntfs.RawSectors = 0;
    Ref.Ntfs.NtfsFs = NtfsFs;
    // 0 is a real MFT record number and a real table index, so "none" must be set to -1 after the
    // clearing.
    Ref.Ntfs.ParentRecord = -1;
    Ref.Ntfs.AttrIndex = -1;
  }
}

void InitDiskRangeRef(TObjectRef& Ref, TDisk* Disk) { InitObjectRef(Ref, nullptr, nullptr, Disk, okSectors); }

TObjectRef& ResetObjectRef(TObjectRef& Ref, TDisk* Disk) {
  InitDiskRangeRef(Ref, Disk);
  return Ref;
}

void InitFatVolumeRef(TObjectRef& Ref, TDisk* Disk, TFatFs* Fs, uint32_t Kind) {
  InitObjectRef(Ref, Fs, nullptr, Disk, Kind);
}

void InitNtfsVolumeRef(TObjectRef& Ref, TDisk* Disk, TNtfsFs* Fs, uint32_t Kind) {
  InitObjectRef(Ref, nullptr, Fs, Disk, Kind);
}

void InitNtfsSectorRef(TObjectRef& Ref, TDisk* Disk, TNtfsFs* Fs, uint32_t Sector) {
  // The first comparison keeps the subtraction from wrapping. For a volume at sector 63 with 400
  // device sectors, 462 is the last sector inside.
  if (Fs != nullptr && Sector >= Fs->StartSector && Sector - Fs->StartSector < Fs->DeviceSectors) {
    InitNtfsVolumeRef(Ref, Disk, Fs, okSectors);
    Ref.UnitPos = Sector - Fs->StartSector;
  } else {
    InitDiskRangeRef(Ref, Disk);
    Ref.UnitPos = Sector;
  }
}

bool CopyObjectRef(TObjectRef& Dst, const TObjectRef& Src) {
  // Overwrites Dst without freeing it, so Dst must own nothing on entry. Until the branches below
  // replace them, its pointers are still those of Src.
  std::memcpy(static_cast<void*>(&Dst), &Src, sizeof Dst);
  bool Ok = true;
  if (Src.Kind == okFatFile) {
    ExtentsInit(Dst.Fat.Extents);
    // Without a record buffer the flat copy is taken as complete, with no NTFS file to duplicate.
    Ok = ExtentsCopy(Dst.Fat.Extents, Src.Fat.Extents);
  } else if (Src.Kind == okNtfsAttr && Src.Ntfs.File.RecordBuffer != nullptr) {
    TNtfsAttrPart& d = Dst.Ntfs;
    Ok = CopyNtfsFile(d.File, Src.Ntfs.File);
    if (Ok) {
      // Src's Attr points into Src's table, so the copy finds its own by index. An index of -1 or
      // past the table gives nil, which means the whole record.
      d.Attr = d.AttrIndex >= 0 && d.AttrIndex < d.File.DescCount ? &d.File.Descs[d.AttrIndex] : nullptr;
      if (Src.Ntfs.PartnerAttr != nullptr) {
        int32_t Index = -1;
        const TAttrDesc& p = *Src.Ntfs.PartnerAttr;
        // No index is kept for the partner, so it is looked up in the copied table by type and
        // name.
        d.PartnerAttr = GetAttrDesc(d.File, p.Type, p.Name, p.NameLength, Index);
        if (d.PartnerAttr == nullptr) {
          // The clearing at the end would lose the pointers to the copied file, so it is released
          // first.
          FreeNtfsFile(d.File);
          Ok = false;
        }
      }
    }
  }
  if (!Ok) std::memset(static_cast<void*>(&Dst), 0, sizeof Dst);
  return Ok;
}

void FreeObjectRef(TObjectRef& Ref) {
  if (Ref.Kind == okFatFile) {
    ExtentsFree(Ref.Fat.Extents);
  } else if (Ref.Kind == okNtfsAttr) {
    FreeNtfsFile(Ref.Ntfs.File);
    Ref.Ntfs.File.Descs = nullptr;
  }
  // Leaves Kind 0, which is okSectors and owns nothing, so a second call releases nothing.
  std::memset(static_cast<void*>(&Ref), 0, sizeof Ref);
}

uint32_t ObjectUnitCount(const TObjectRef& Ref) {
  switch (Ref.Kind) {
    case okSectors: return Ref.Range.UnitCount;
    case okFatFile: return Ref.Fat.AllocatedSectors;
    case okNtfsAttr:
      if (Ref.Ntfs.RawSectors == 0) return uint32_t(Ref.Ntfs.UnitCount);
      if (Ref.Ntfs.NtfsFs == nullptr) return uint32_t(Ref.Ntfs.DiskSectors);
      {
        const uint32_t Volume = NtfsSectorSize(Ref);
        const uint32_t Disk = DiskSectorSize(Ref);
        // Converts disk sectors to volume sectors by way of bytes, in 64 bits: 9 disk sectors of
        // 512 are 4608 bytes, or 3 units when the volume's sectors have 2048.
        const uint64_t Bytes = uint64_t(uint32_t(Ref.Ntfs.DiskSectors)) * Disk;
        return CeilDiv(Bytes, Volume);
      }
    default: return 0;
  }
}

int32_t ObjectUnitSize(const TObjectRef& Ref, uint32_t Unit) {
  switch (Ref.Kind) {
    case okSectors: return Ref.Range.UnitSize;
    case okFatFile:
      return Ref.Fat.FatFs != nullptr ? int32_t(Ref.Fat.FatFs->BytesPerSector) : int32_t(DiskSectorSize(Ref));
    case okNtfsAttr:
      if (Ref.Ntfs.RawSectors != 0) return int32_t(NtfsSectorSize(Ref));
      // Unit 0 of a folder index is the MFT record that holds the index root; the index blocks
      // start at unit 1 and have the size in UnitSize.
      if (Ref.Ntfs.IsFolderIndex != 0 && Unit == 0) return int32_t(RecordSize(Ref));
      return Ref.Ntfs.UnitSize;
    default: return 0;
  }
}

bool ObjectHasData(const TObjectRef& Ref) {
  // Non-resident data lies in clusters, which cannot be located without the volume.
  if (Ref.Kind == okNtfsAttr && Ref.Ntfs.NtfsFs == nullptr && IsNonResident(Ref.Ntfs.Attr)) return false;
  return ObjectUnitCount(Ref) != 0;
}

uint32_t ObjectSizeInSectors(const TObjectRef& Ref, bool Allocated) {
  const uint32_t d = DiskSectorSize(Ref);
  switch (Ref.Kind) {
    case okSectors: return Ref.Range.DiskSectors;
    case okFatFile: {
      const uint32_t VolumeSector = Ref.Fat.FatFs != nullptr ? Ref.Fat.FatFs->BytesPerSector : d;
      // Bit 0x10 of the attribute byte marks a folder. FAT keeps 0 in a folder's size field, so
      // its length has to come from the allocation.
      const bool Folder = (Ref.Fat.Entry[11] & 0x10) != 0;
      if (Folder || Allocated) return CeilDiv(uint64_t(Ref.Fat.AllocatedSectors) * VolumeSector, d);
      const uint8_t* e = Ref.Fat.Entry;
      const uint32_t Size = uint32_t(e[28]) | uint32_t(e[29]) << 8 | uint32_t(e[30]) << 16 | uint32_t(e[31]) << 24;
      return CeilDiv(Size, d);
    }
    case okNtfsAttr: {
      const TNtfsAttrPart& n = Ref.Ntfs;
      if (n.RawSectors != 0 || Allocated || n.IsFolderIndex != 0) return uint32_t(n.DiskSectors);
      if (n.Attr == nullptr) return CeilDiv(RecordSize(Ref), d);
      // A negative size counts as empty, and a length too large for int32_t is capped at
      // 0x7FFFFFFF instead of wrapping.
      const int64_t Size = n.Attr->DataSize < 0 ? 0 : n.Attr->DataSize;
      const uint64_t Sectors = (uint64_t(Size) + d - 1) / d;
      return Sectors > 0x7FFFFFFF ? 0x7FFFFFFFu : uint32_t(Sectors);
    }
    default: return 0;
  }
}

// Answers true wherever no bitmap can say otherwise: for other kinds, for raw sectors and for an
// index without a $BITMAP of its name.
bool IndexBlockInUse(TObjectRef& Ref, uint32_t Unit) {
  if (Ref.Kind != okNtfsAttr || Ref.Ntfs.RawSectors != 0) return true;
  TNtfsAttrPart& n = Ref.Ntfs;
  if (n.IsFolderIndex != 0) {
    if (Unit == 0) return true;
    const TAttrDesc* Bitmap = n.PartnerAttr != nullptr ? SameNamedBitmap(Ref, *n.PartnerAttr) : nullptr;
    // Unit 0 is the root and has no bit, so the numbering shifts by one: unit 3 is tested with bit
    // 2.
    return Bitmap == nullptr || TestBitmapBit(n.File, *Bitmap, int64_t(Unit) - 1);
  }
  if (IsNonResident(n.Attr)) {
    const TAttrDesc* Bitmap = SameNamedBitmap(Ref, *n.Attr);
    return Bitmap == nullptr || TestBitmapBit(n.File, *Bitmap, int64_t(Unit));
  }
  return Unit == 0;
}

int32_t ObjectVcnOfCluster(TObjectRef& Ref, int32_t Cluster) {
  if (Ref.Kind == okFatFile) {
    // With a chain whose first run is clusters 10 to 13, cluster 12 gives 2 and cluster 14 gives
    // -1. A result that does not fit int32_t also becomes -1.
    const int64_t Rel = ExtentsToRel(Ref.Fat.Extents, Cluster);
    return Rel < 0 || Rel > 0x7FFFFFFF ? -1 : int32_t(Rel);
  }
  if (Ref.Kind == okNtfsAttr && IsNonResident(Ref.Ntfs.Attr)) return LcnToVcn(Ref.Ntfs.Attr, Cluster);
  return -1;
}
