// The object reference: what a viewer shows and where in it. An object is a range of disk
// sectors, a FAT file or folder, or an NTFS attribute (or a whole MFT record). Viewers see
// it as units (records) of a fixed size; the stream readers see it as disk sectors counted
// from the object's start. A reference is a flat record: it is handed on by a memory copy
// followed by zeroing the source, and the all-zero record is the empty reference.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "disk/extents.h"
#include "fs/ntfs/ntfs_fs.h"

struct TDisk;
struct TFatFs;

// Kinds.
constexpr uint32_t okSectors = 0;
constexpr uint32_t okFatFile = 1;
constexpr uint32_t okNtfsAttr = 2;

// View kinds: the viewer a reference asks for.
constexpr uint8_t vkNone = 0;
constexpr uint8_t vkHex = 5;
constexpr uint8_t vkText = 6;
constexpr uint8_t vkPartTable = 7;
constexpr uint8_t vkFatBoot = 8;
constexpr uint8_t vkFat32Boot = 9;
constexpr uint8_t vkFat32BootCopy = 10;
constexpr uint8_t vkNtfsBoot = 11;
constexpr uint8_t vkNtfsBootCopy = 12;
constexpr uint8_t vkFatDir = 13;
constexpr uint8_t vkFat12Table = 14;
constexpr uint8_t vkFat16Table = 15;
constexpr uint8_t vkFat32Table = 16;
constexpr uint8_t vkMftRecord = 17;
constexpr uint8_t vkNtfsIndex = 18;
constexpr uint8_t vkAttrList = 19;
constexpr uint8_t vkClustersMap = 20;

// The hex/text choice last made in a sector view; file data opens in it.
extern uint8_t LastHexTextKind;

// An object position (unit, byte in unit), an object-relative sector position (sector, byte
// in sector) or an absolute disk position (disk sector, byte in sector). Number -1 is "none":
// outside the object or in a hole.
struct TObjectPos {
  uint32_t Number;
  uint32_t Offset;
};
constexpr uint32_t NoPosition = 0xFFFFFFFF;

// A window of sectors, of a whole disk or of a FAT or NTFS volume.
struct TSectorRangePart {
  TDisk* RangeDisk;
  TFatFs* RangeFatFs;    // set when the window lies in a FAT volume
  TNtfsFs* RangeNtfsFs;  // set when the window lies in an NTFS volume
  uint32_t BaseSector;   // disk sector of the volume start (0 for a whole disk)
  uint32_t FirstUnit;    // first unit of the window, counted from BaseSector
  int32_t UnitSize;      // the disk's sector size, or the volume's
  uint32_t UnitCount;
  uint32_t DiskSectors;  // the window's length in disk sectors
};

struct TFatFilePart {
  uint16_t LongName[260];  // as stored in the folder, not terminated
  int32_t LongNameLength;  // 0 when there is none
  TFatFs* FatFs;
  uint32_t FirstCluster;      // 0: the fixed FAT12/16 root area, or the FAT32 root opened as root
  int32_t ParentCluster;      // 0 root, -1 none found
  TExtentList Extents;        // the cluster chain (owned)
  uint8_t Entry[32];          // the directory entry, on-disk layout
  uint32_t AllocatedSectors;  // volume sectors allocated to the object
};

struct TNtfsAttrPart {
  TNtfsFs* NtfsFs;         // nil for a record read straight from a disk sector
  TNtfsFile File;          // owned: its record buffer and descriptor table belong to the reference
  int32_t ParentRecord;    // the folder through which the file was reached; -1 none
  int32_t AttrIndex;       // of Attr in File's table; -1 when Attr is nil
  TAttrDesc* Attr;         // into File's table; nil = the whole MFT record
  TAttrDesc* PartnerAttr;  // the $INDEX_ALLOCATION that goes with an $INDEX_ROOT
  uint8_t IsFolderIndex;   // Attr is $INDEX_ROOT, PartnerAttr its allocation: one folder index
  int32_t UnitSize;
  int32_t UnitCount;
  int32_t DiskSectors;
  uint8_t RawSectors;  // the clusters behind the attribute, read as sectors
};

struct TObjectRef {
  // Made all zero: the empty reference.
  TObjectRef() { std::memset(static_cast<void*>(this), 0, sizeof *this); }

  uint32_t Kind;
  TDisk* Disk;
  union {
    TSectorRangePart Range;
    TFatFilePart Fat;
    TNtfsAttrPart Ntfs;
  };
  uint32_t UnitPos;     // current unit (record, index block or sector)
  uint32_t ByteOffset;  // inside that unit
  int32_t EntryIndex;   // item to focus inside the unit; -1 none
  uint8_t ViewKind;
};
static_assert(std::is_trivially_copyable_v<TObjectRef>, "references are handed on by memory copies");

// Construction. Each fills the reference given; false leaves it zeroed or as the caller
// gave it, as each says.
// Zeroes Ref, EntryIndex -1, then the kind's fields: a sector range over the whole disk, or
// over the FAT or NTFS volume when one is given; the volume of a FAT file or NTFS attribute.
void InitObjectRef(TObjectRef& Ref, TFatFs* FatFs, TNtfsFs* NtfsFs, TDisk* Disk, uint32_t Kind);
void InitDiskRangeRef(TObjectRef& Ref, TDisk* Disk);
// Zeroes Ref without releasing anything, then a range over the whole disk.
TObjectRef& ResetObjectRef(TObjectRef& Ref, TDisk* Disk);
void InitFatVolumeRef(TObjectRef& Ref, TDisk* Disk, TFatFs* Fs, uint32_t Kind);
void InitNtfsVolumeRef(TObjectRef& Ref, TDisk* Disk, TNtfsFs* Fs, uint32_t Kind);
// A sector of the NTFS volume as a range position; a sector outside it on the whole disk.
void InitNtfsSectorRef(TObjectRef& Ref, TDisk* Disk, TNtfsFs* Fs, uint32_t Sector);

// An independent deep copy (extents duplicated, the NTFS file copied and Attr/PartnerAttr
// re-pointed into the copy). On failure Dst is zeroed and the result is false.
bool CopyObjectRef(TObjectRef& Dst, const TObjectRef& Src);
// Releases what the reference owns and zeroes it; a zeroed reference is left alone.
void FreeObjectRef(TObjectRef& Ref);

// Queries.
uint32_t ObjectUnitCount(const TObjectRef& Ref);
int32_t ObjectUnitSize(const TObjectRef& Ref, uint32_t Unit);
bool ObjectHasData(const TObjectRef& Ref);
// The object's length in disk sectors (the limit of goto, search and write); Allocated counts
// what is allocated rather than the data.
uint32_t ObjectSizeInSectors(const TObjectRef& Ref, bool Allocated);
bool IndexBlockInUse(TObjectRef& Ref, uint32_t Unit);
// The object-relative cluster of a volume cluster; -1 when the object does not use it.
int32_t ObjectVcnOfCluster(TObjectRef& Ref, int32_t Cluster);
