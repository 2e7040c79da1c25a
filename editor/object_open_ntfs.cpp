/*
 * Turns a record number, a device sector or an index entry into a TObjectRef that can be walked in
 * units. The openers funnel down one path: load a TNtfsFile, find the attribute in it, pair a
 * folder's index root with its allocation, and let InitNtfsAttrRef fill the ref. The ref takes
 * over a copy of the file object, so an opener that loaded the file itself frees it on failure and
 * leaves it alone on success. InitNtfsAttrRef resets ViewKind, so the callers that want a view set
 * it afterwards.
 */
#include <algorithm>
#include <cstring>

#include "disk/disk.h"
#include "disk/sector_io.h"
#include "editor/object_open.h"
#include "fs/ntfs/ntfs_attr.h"
#include "fs/ntfs/ntfs_bytes.h"
#include "fs/ntfs/ntfs_file.h"
#include "fs/ntfs/ntfs_index.h"
#include "fs/ntfs/ntfs_raw.h"
#include "platform/memblock.h"

namespace {

const uint16_t kI30[] = {'$', 'I', '3', '0'};
constexpr uint32_t kIndexFlag = 0x10000000;  // file attribute: a folder with an index
constexpr uint32_t kLargestRecord = 65536;

// Falls back to 512 for a null disk or a zero geometry, so the divisions by this size in SetUnits
// cannot divide by zero.
uint32_t DiskSectorSize(const TDisk* Disk) {
  return Disk == nullptr || Disk->Geometry.BytesPerSector == 0 ? 512u : Disk->Geometry.BytesPerSector;
}

// Rounds up, so a started unit counts as a whole one: CeilDiv(1025, 512) is 3.
uint32_t CeilDiv(uint64_t Value, uint64_t Divisor) {
  return Divisor == 0 ? 0 : uint32_t((Value + Divisor - 1) / Divisor);
}

// Clusters the attribute's allocation spans.
uint64_t EndVcn(const TNtfsFs& Fs, const TAttrDesc& Attr) {
  // A negative size must be caught before the cast, which would turn it into a huge cluster count.
  return Fs.BytesPerCluster == 0 || Attr.AllocatedSize <= 0 ? 0 : uint64_t(Attr.AllocatedSize) / Fs.BytesPerCluster;
}

// The unit and sector counts are signed 32-bit fields; a larger value is held at the maximum
// instead of wrapping to a negative count.
int32_t Clip31(uint64_t Value) { return Value > 0x7FFFFFFF ? 0x7FFFFFFF : int32_t(Value); }

// Chooses among three layouts: a folder index (record plus allocation), a single record, and the
// clusters of a non-resident attribute. File, Attr, PartnerAttr and IsFolderIndex must be set in n
// before the call.
void SetUnits(TNtfsAttrPart& n, uint32_t d) {
  const TNtfsFs* Fs = n.NtfsFs;
  const TAttrDesc* Attr = n.Attr;
  const uint32_t R = n.File.RecordSize != 0 ? n.File.RecordSize : (Fs != nullptr ? Fs->BytesPerMftRecord : 0);
  if (n.IsFolderIndex != 0 && Fs != nullptr && Fs->BytesPerIndexRecord != 0) {
    const uint64_t End = EndVcn(*Fs, *n.PartnerAttr);
    n.UnitSize = int32_t(Fs->BytesPerIndexRecord);
    // The extra unit is the file record, which is unit 0; index records start at unit 1. With
    // 4096-byte clusters and index records and two clusters allocated, UnitCount is 3; for a
    // 1024-byte record and 512-byte sectors, DiskSectors is 2 + 16 = 18.
    n.UnitCount = Clip31(End * Fs->BytesPerCluster / Fs->BytesPerIndexRecord + 1);
    n.DiskSectors = Clip31(uint64_t(R / d) + End * Fs->BytesPerCluster / d);
    return;
  }
  // A resident value lives inside its file record, so the object is that one record. A missing
  // volume or cluster size ends here too, before anything is divided by it.
  if (Attr == nullptr || Attr->NonResident == 0 || Fs == nullptr || Fs->BytesPerCluster == 0) {
    n.UnitSize = int32_t(R);
    n.UnitCount = 1;
    n.DiskSectors = int32_t(CeilDiv(R, d));
    return;
  }
  // The unnamed data of records 0 and 1 ($MFT and its mirror) is counted in file records instead
  // of sectors. OpenMftRecord relies on this when it uses a record number as UnitPos.
  const bool MftData =
      Attr->Type == atData && Attr->NameLength == 0 && (n.File.RecordNumber == 0 || n.File.RecordNumber == 1);
  const uint32_t u = MftData && Fs->BytesPerMftRecord != 0 ? Fs->BytesPerMftRecord : Fs->BytesPerSector;
  const uint64_t End = EndVcn(*Fs, *Attr);
  const uint32_t C = Fs->BytesPerCluster;
  n.UnitSize = int32_t(u);
  // A unit may be smaller or larger than a cluster. Three 4096-byte clusters in 1024-byte units
  // give 12; five 512-byte clusters give CeilDiv(5, 2) = 3 units.
  n.UnitCount = Clip31(u == 0 ? 0 : C % u == 0 ? End * C / u : CeilDiv(End, u / C));
  n.DiskSectors = Clip31(End * C / d);
}

// The root and allocation of an index pair around the attribute at Index; the indices of
// the two (-1 where absent) after every lookup is done, since a lookup may move the table.
void PairIndex(TNtfsFile& File, int32_t& Index, int32_t& Partner) {
  Partner = -1;
  // Found refers into the table itself, so its fields are copied out here and the reference is not
  // used once a lookup has run.
  const TAttrDesc& Found = File.Descs[Index];
  const uint32_t Type = Found.Type;
  const uint16_t* Name = Found.Name;
  const uint32_t Length = Found.NameLength;
  int32_t Other = -1;
  if (Type == atIndexAllocation) {
    if (GetAttrDesc(File, atIndexRoot, Name, Length, Other) != nullptr) {
      // The root has to come first, because InitNtfsAttrRef recognises a folder index only as root
      // plus allocation partner. An allocation without a root in this file stays alone, with
      // Partner -1.
      Partner = Index;
      Index = Other;
    }
  } else if (Type == atIndexRoot) {
    if (GetAttrDesc(File, atIndexAllocation, Name, Length, Other) != nullptr) Partner = Other;
  }
}

// Index is a local copy that PairIndex may switch to the root. The descriptor addresses are taken
// only after that, once the table has stopped moving.
bool OpenDescAt(TNtfsFile& File, int32_t ParentRecord, int32_t Index, bool Pair, TObjectRef& Ref) {
  int32_t Partner = -1;
  if (Pair) PairIndex(File, Index, Partner);
  return InitNtfsAttrRef(File, ParentRecord, &File.Descs[Index], Partner >= 0 ? &File.Descs[Partner] : nullptr, Index,
                         Ref);
}

// The FILE record at a device sector as a file object of record number -1. The record's size
// comes from its own update sequence (512-byte strides), not from the disk's sector size.
bool ReadRecordAtSector(TNtfsFs* Fs, TDisk& Disk, int32_t Sector, TNtfsFile& File) {
  if (Sector < 0) return false;
  const uint32_t d = DiskSectorSize(&Disk);
  auto* Head = static_cast<uint8_t*>(AllocBlock(int32_t(d)));
  if (Head == nullptr) return false;
  const bool Read = ReadSectors(Disk, uint32_t(Sector), 0, Head, d) == 0;
  // Offset 6 of a FILE record holds the length of its update sequence: one entry for the number
  // itself and one per 512-byte stride, so a 1024-byte record has 3.
  const uint32_t Count = NtLoad16(Head + 6);
  ReleaseBlock(Head);
  // At least one stride is required, and the upper limit is 65536 / 512 + 1 = 129 entries, which
  // keeps the record within the buffer allocated below.
  if (!Read || Count < 2 || Count > kLargestRecord / 512 + 1) return false;
  // The size is reported only by the read, so the block starts at the largest record and is shrunk
  // to fit afterwards.
  auto* Buffer = static_cast<uint8_t*>(AllocBlock(int32_t(kLargestRecord)));
  if (Buffer == nullptr) return false;
  uint32_t Size = 0;
  if (ReadRawFileRecords(uint32_t(Sector), Disk, Buffer, Size, 1) < 1 || Size == 0 ||
      !ResizeBlock(Buffer, int32_t(Size))) {
    ReleaseBlock(Buffer);
    return false;
  }
  // Buffer passes to File here and is not released on this path. Record number -1 makes NtfsPos in
  // object_pos.cpp locate the record by its sector instead of through $MFT.
  InitNtfsFile(File, Fs, &Disk, -1, Sector, Buffer, Size, true);
  return true;
}

}  // namespace

// A null Attr stands for the whole record. Attr and Partner are stored as pointers, so the
// descriptor table they point into has to stay in place as long as the ref is used.
bool InitNtfsAttrRef(TNtfsFile& File, int32_t ParentRecord, TAttrDesc* Attr, TAttrDesc* Partner, int32_t AttrIndex,
                     TObjectRef& Ref) {
  InitNtfsVolumeRef(Ref, File.Disk, File.Fs, okNtfsAttr);
  TNtfsAttrPart& n = Ref.Ntfs;
  n.File = File;
  n.ParentRecord = ParentRecord;
  n.Attr = Attr;
  n.AttrIndex = Attr == nullptr ? -1 : AttrIndex;
  n.IsFolderIndex =
      Attr != nullptr && Attr->Type == atIndexRoot && Partner != nullptr && Partner->Type == atIndexAllocation;
  n.PartnerAttr = Partner;
  // Comes after the assignments above because SetUnits reads them, and it dereferences PartnerAttr
  // whenever IsFolderIndex is set.
  SetUnits(n, DiskSectorSize(File.Disk));
  if (Attr != nullptr && Attr->NonResident == 0) {
    Ref.EntryIndex = -1;
    // Places the cursor on the first value byte within the record: an attribute at 0x98 whose
    // value starts at 0x18 gives 0xB0.
    Ref.ByteOffset = Attr->RecordOffset + uint32_t(Attr->ValueOffsetOrRuns);
  }
  Ref.ViewKind = vkNone;
  return true;
}

// Leaves File to the caller on failure. Pairing is on, so asking for either half of an index
// yields the root with its allocation when both exist.
bool OpenNtfsAttrOfFile(TNtfsFile& File, int32_t ParentRecord, uint32_t Type, const uint16_t* Name, uint32_t NameLength,
                        TObjectRef& Ref) {
  int32_t Index = -1;
  const TAttrDesc* Found = GetAttrDesc(File, Type, Name, NameLength, Index);
  // An attribute with no data counts as not found, which lets the callers fall back to showing the
  // record.
  if (Found == nullptr || Found->DataSize == 0) return false;
  return OpenDescAt(File, ParentRecord, Index, true, Ref);
}

// Picks out one exact attribute by the record that holds it and its instance number, for cases
// where type and name are not enough. Unlike OpenNtfsAttrOfFile, it accepts an attribute with no
// data.
bool OpenNtfsAttrByInstance(TNtfsFile& File, int32_t ParentRecord, int32_t HoldingRecord, uint16_t Instance,
                            bool PairIndex, TObjectRef& Ref) {
  int32_t Index = -1;
  if (FindAttrByInstance(File, HoldingRecord, Instance, Index) == nullptr) return false;
  if (FindAttrBaseDesc(File, Index) == nullptr || LoadAttrDesc(File, Index) != 0) return false;
  return OpenDescAt(File, ParentRecord, Index, PairIndex, Ref);
}

bool OpenNtfsAttrOfRecord(TNtfsFs& Fs, int32_t ParentRecord, int32_t Record, uint32_t Type, const uint16_t* Name,
                          uint32_t NameLength, TObjectRef& Ref) {
  TNtfsFile File{};
  if (OpenNtfsFile(File, Fs, Record) != 0) {
    // Frees after a failed open as well, since the open may have got part of the way.
    FreeNtfsFile(File);
    return false;
  }
  if (OpenNtfsAttrOfFile(File, ParentRecord, Type, Name, NameLength, Ref)) return true;
  FreeNtfsFile(File);
  return false;
}

// Opens the data of $MFT (record 0, parent 5, the root folder) and moves to the wanted record, so
// its neighbours can be reached too. Without a record number it shows the bare sector.
bool OpenMftRecord(TNtfsFs* Fs, TDisk* Disk, int32_t Record, int32_t Sector, TObjectRef& Ref) {
  if (Record == -1) {
    if (Sector == -1) return false;
    InitNtfsSectorRef(Ref, Disk, Fs, uint32_t(Sector));
  } else {
    if (Fs == nullptr || Fs->Mft == nullptr || Record < 0 || uint32_t(Record) >= Fs->MftRecordCount) return false;
    if (!OpenNtfsAttrOfRecord(*Fs, 5, 0, atData, nullptr, 0, Ref)) return false;
    Ref.UnitPos = uint32_t(Record);
  }
  Ref.ViewKind = vkMftRecord;
  return true;
}

// In contrast to OpenMftRecord, the object is this single record: a null Attr gives a UnitCount of
// 1.
bool OpenMftRecordAlone(TNtfsFs* Fs, TDisk* Disk, int32_t ParentRecord, int32_t Record, int32_t Sector,
                        TObjectRef& Ref) {
  TNtfsFile File{};
  if (Record >= 0) {
    if (Fs == nullptr || OpenNtfsFile(File, *Fs, Record) != 0) {
      FreeNtfsFile(File);
      return false;
    }
  } else if (Disk == nullptr || !ReadRecordAtSector(Fs, *Disk, Sector, File)) {
    // Nothing to free: ReadRecordAtSector fills File only as its last step.
    return false;
  }
  InitNtfsAttrRef(File, ParentRecord, nullptr, nullptr, -1, Ref);
  Ref.ViewKind = vkMftRecord;
  return true;
}

bool OpenNtfsAttrAtSector(TNtfsFs* Fs, TDisk* Disk, int32_t Sector, uint32_t Type, const uint16_t* Name,
                          uint32_t NameLength, TObjectRef& Ref) {
  TNtfsFile File{};
  if (Disk == nullptr || !ReadRecordAtSector(Fs, *Disk, Sector, File)) return false;
  if (OpenNtfsAttrOfFile(File, -1, Type, Name, NameLength, Ref)) return true;
  FreeNtfsFile(File);
  return false;
}

bool OpenNtfsFolderIndex(TNtfsFs& Fs, int32_t ParentRecord, int32_t Record, TObjectRef& Ref) {
  if (!OpenNtfsAttrOfRecord(Fs, ParentRecord, Record, atIndexRoot, kI30, 4, Ref)) return false;
  // Replaces the -1 that InitNtfsAttrRef sets for a resident root.
  Ref.EntryIndex = 0;
  Ref.ViewKind = vkNtfsIndex;
  return true;
}

bool OpenNtfsData(TNtfsFs& Fs, int32_t ParentRecord, int32_t Record, TObjectRef& Ref) {
  if (!OpenNtfsAttrOfRecord(Fs, ParentRecord, Record, atData, nullptr, 0, Ref)) return false;
  Ref.ViewKind = LastHexTextKind;
  return true;
}

// Opens a folder with the cursor on the entry of ChildName. The unnamed child record number is not
// used; the name alone finds the entry.
bool OpenNtfsFolderAt(TNtfsFs& Fs, int32_t FolderRecord, int32_t, const uint16_t* ChildName, uint32_t NameLength,
                      TObjectRef& Ref) {
  TNtfsFile File{};
  int32_t Node = 0, Entry = 0;
  if (OpenNtfsFile(File, Fs, FolderRecord) != 0 || !LocateIndexEntry(File, ChildName, NameLength, Node, Entry)) {
    FreeNtfsFile(File);
    return false;
  }
  int32_t Index = -1;
  const bool HasAllocation = GetAttrDesc(File, atIndexAllocation, kI30, 4, Index) != nullptr;
  if (!OpenNtfsAttrOfFile(File, -1, HasAllocation ? atIndexAllocation : atIndexRoot, kI30, 4, Ref)) {
    FreeNtfsFile(File);
    return false;
  }
  // Node serves directly as a unit number: 0 is the record with the root, 1 the first index
  // record.
  Ref.UnitPos = uint32_t(Node);
  Ref.EntryIndex = Entry + 1;
  Ref.ViewKind = vkNtfsIndex;
  return true;
}

bool OpenNtfsParentAt(TNtfsFs& Fs, int32_t ParentRecord, int32_t Record, TObjectRef& Ref) {
  TNtfsFile File{};
  uint8_t Value[1024] = {};
  const bool Named = OpenNtfsFile(File, Fs, Record) == 0 && ChooseFileName(File, Value) != nullptr;
  // The file can go in both outcomes, because the name and parent are read from the local copy in
  // Value.
  FreeNtfsFile(File);
  if (!Named) return false;
  // Takes the low 32 bits of the parent reference that opens a file name value; the sequence
  // number in its top 16 bits is left out.
  if (ParentRecord == -1) ParentRecord = int32_t(NtLoad32(Value));
  // The length is a single byte, so at most 255 characters: they fit Name exactly and end at byte
  // 0x42 + 510 = 576 of Value.
  const uint32_t Length = Value[0x40];
  uint16_t Name[255];
  for (uint32_t i = 0; i < Length; ++i) Name[i] = uint16_t(NtLoad16(Value + 0x42 + 2 * i));
  return OpenNtfsFolderAt(Fs, ParentRecord, Record, Name, Length, Ref);
}

// Tries the record number first, then the sector, and last the plain record. At a sector the
// allocation goes before the root, so a record holding only the allocation still opens, and a
// small folder without one opens by its root.
bool OpenNtfsFolderOrRecord(TNtfsFs* Fs, TDisk* Disk, int32_t ParentRecord, int32_t Record, int32_t Sector,
                            TObjectRef& Ref) {
  if (Record >= 0 && Fs != nullptr && Fs->Mft != nullptr && OpenNtfsFolderIndex(*Fs, ParentRecord, Record, Ref))
    return true;
  if (Sector >= 0 && (OpenNtfsAttrAtSector(Fs, Disk, Sector, atIndexAllocation, kI30, 4, Ref) ||
                      OpenNtfsAttrAtSector(Fs, Disk, Sector, atIndexRoot, kI30, 4, Ref))) {
    Ref.ViewKind = vkNtfsIndex;
    return true;
  }
  return OpenMftRecord(Fs, Disk, Record, Sector, Ref);
}

bool OpenNtfsDataOrRecord(TNtfsFs* Fs, TDisk* Disk, int32_t ParentRecord, int32_t Record, int32_t Sector,
                          TObjectRef& Ref, bool Alone) {
  // A given sector takes precedence over the record number, the reverse of OpenNtfsFolderOrRecord.
  // With a sector, the record number is not tried for data.
  const bool Data = Sector >= 0 ? OpenNtfsAttrAtSector(Fs, Disk, Sector, atData, nullptr, 0, Ref)
                                : Record >= 0 && Fs != nullptr && OpenNtfsData(*Fs, ParentRecord, Record, Ref);
  if (Data) {
    Ref.ViewKind = LastHexTextKind;
    return true;
  }
  return Alone ? OpenMftRecordAlone(Fs, Disk, ParentRecord, Record, Sector, Ref)
               : OpenMftRecord(Fs, Disk, Record, Sector, Ref);
}

// Replaces Ref by the object an index entry points to. Volume, folder and disk are saved before
// FreeObjectRef, and Ref stays released if the call fails. IndexEntry is read after that release,
// so it must not lie in memory that Ref owns.
bool OpenNtfsIndexEntry(const uint8_t* IndexEntry, TObjectRef& Ref) {
  TNtfsFs* Fs = Ref.Kind == okNtfsAttr ? Ref.Ntfs.NtfsFs : Ref.Kind == okSectors ? Ref.Range.RangeNtfsFs : nullptr;
  const int32_t Folder = Ref.Kind == okNtfsAttr ? Ref.Ntfs.File.RecordNumber : -1;
  TDisk* Disk = Ref.Disk;
  FreeObjectRef(Ref);
  if (Fs == nullptr) return false;
  const int32_t Record = int32_t(NtLoad32(IndexEntry));
  // The entry header takes 0x10 bytes and the flags sit at 0x38 of the file name behind it, hence
  // 0x48.
  const bool IsFolder = (NtLoad32(IndexEntry + 0x48) & kIndexFlag) != 0;
  if (IsFolder ? OpenNtfsFolderIndex(*Fs, Folder, Record, Ref) : OpenNtfsData(*Fs, Folder, Record, Ref)) return true;
  return OpenMftRecord(Fs, Disk, Record, -1, Ref);
}
