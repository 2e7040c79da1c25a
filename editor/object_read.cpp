/*
 * Reads bytes from an opened object: a sector range, a FAT file or an NTFS attribute.
 * ReadObjectSectors takes a position in the object's stream, picks the reader by Ref.Kind and
 * reports the bytes delivered in Transferred. ReadObjectUnit loads one unit, pads what a read
 * leaves short with zeros and narrows First and End to the bytes that carry content. NTFS reads go
 * through ReadNtfs, which splits a request at the end of the file record, to ReadNtfsPiece, which
 * chooses raw sectors, the fixed-up record or the attribute value.
 */
#include "editor/object_read.h"

#include <algorithm>
#include <cstring>

#include "disk/disk.h"
#include "disk/extents.h"
#include "disk/sector_io.h"
#include "editor/object_pos.h"
#include "fs/fat/fat_file_io.h"
#include "fs/fat/fat_fs.h"
#include "fs/fs_errors.h"
#include "fs/ntfs/ntfs_attr.h"
#include "platform/memblock.h"

namespace {

uint32_t DiskSectorSize(const TObjectRef& Ref) {
  return Ref.Disk == nullptr || Ref.Disk->Geometry.BytesPerSector == 0 ? 512u : Ref.Disk->Geometry.BytesPerSector;
}

// Builds the little-endian value byte by byte, so neither alignment nor the host's byte order
// matters.
uint32_t Load32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t Load16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// The loaded file's own size wins over the volume's. If neither is known it is 0, and the record
// readers then deliver nothing.
uint32_t RecordSize(const TObjectRef& Ref) {
  if (Ref.Ntfs.File.RecordSize != 0) return Ref.Ntfs.File.RecordSize;
  return Ref.Ntfs.NtfsFs != nullptr ? Ref.Ntfs.NtfsFs->BytesPerMftRecord : 0;
}

int32_t ReadRange(TObjectRef& Ref, uint64_t p, uint32_t Count, uint8_t* Buffer, uint32_t& Transferred) {
  const uint32_t d = DiskSectorSize(Ref);
  const uint64_t End = uint64_t(Ref.Range.DiskSectors) * d;
  // Reading at or past the end is no error: the result is fseOk with Transferred left at 0.
  if (p >= End) return fseOk;
  Count = uint32_t(std::min<uint64_t>(Count, End - p));
  // A null Buffer skips the disk and only reports how many bytes the range has from p on.
  if (Buffer != nullptr) {
    TObjectPos Disk{};
    // Mapping the start is enough, because a sector range is contiguous on the device.
    ObjectToDiskSector(Ref, {uint32_t(p / d), uint32_t(p % d)}, Disk);
    if (Disk.Number == NoPosition || Ref.Disk == nullptr) return fseNotFound;
    if (ReadSectors(*Ref.Disk, Disk.Number, Disk.Offset, Buffer, Count) != 0) {
      Transferred = Count;
      return fseNotFound;
    }
  }
  Transferred = Count;
  return fseOk;
}

// Byte 11 of a directory entry holds the attributes, and 0x10 marks a folder.
bool IsFatFolder(const TObjectRef& Ref) { return (Ref.Fat.Entry[11] & 0x10) != 0; }

int32_t ReadFat(TObjectRef& Ref, uint64_t p, uint32_t Count, uint8_t* Buffer, uint32_t& Transferred) {
  if (Ref.Fat.FatFs == nullptr || p > 0xFFFFFFFF) return fseNotFound;
  // A FAT folder's entry carries no useful size, so only files are cut off at the size stored at
  // offset 28.
  if (!IsFatFolder(Ref)) {
    const uint32_t Size = Load32(Ref.Fat.Entry + 28);
    if (p >= Size) return fseOk;
    Count = uint32_t(std::min<uint64_t>(Count, Size - p));
  }
  // Count goes in as the request and comes back as the number of bytes done.
  TTransferBuffer t{0, Buffer, Count};
  const int32_t Error = FatFileIo(*Ref.Fat.FatFs, Ref.Fat.Extents, uint32_t(p), t);
  Transferred = t.Count;
  if (Error != 0 || IsFatFolder(Ref) || t.Count >= Count) return Error;
  // The engine stopped short without an error: what is missing reads as zeros.
  std::memset(Buffer + t.Count, 0, Count - t.Count);
  // Transferred covers the zeros as well, so fseIoError is the only sign that the tail did not
  // come from the disk.
  Transferred = Count;
  return fseIoError;
}

// Bytes of the record that holds Attr (the file's own record for nil), fixed up.
int32_t ReadRecordBytes(TObjectRef& Ref, const TAttrDesc* Attr, uint64_t p, uint32_t Count, uint8_t* Buffer,
                        uint32_t& Transferred) {
  const uint32_t R = RecordSize(Ref);
  if (p >= R) return fseOk;
  Count = uint32_t(std::min<uint64_t>(Count, R - p));
  // The whole record is loaded even for a few bytes, since the fix-up applies to a complete
  // record; the wanted slice is copied out of it.
  auto* Record = static_cast<uint8_t*>(AllocBlock(int32_t(R)));
  if (Record == nullptr) return fseNoMemory;
  const int32_t Error = ReadAttrOwnerRecord(Ref.Ntfs.File, Attr, Record);
  std::memcpy(Buffer, Record + p, Count);
  ReleaseBlock(Record);
  Transferred = Count;
  return Error;
}

// Raw mode: the sectors behind the record or the clusters behind the attribute.
int32_t ReadRaw(TObjectRef& Ref, const TAttrDesc* Attr, uint64_t Stream, uint64_t p, uint32_t Count, uint8_t* Buffer,
                uint32_t& Transferred) {
  // Two offsets are in play: p counts within the record or attribute, while Stream counts within
  // the whole object, which is what ObjectToDiskSector expects.
  const uint32_t d = DiskSectorSize(Ref);
  if (Attr != nullptr && Attr->NonResident != 0) {
    TNtfsFs* Fs = Ref.Ntfs.NtfsFs;
    if (Fs == nullptr || Fs->BytesPerCluster == 0) return fseNotFound;
    TTransferBuffer t{0, Buffer, Count};
    const int32_t Error =
        ReadNonResident(Fs, *Attr, int64_t(p / Fs->BytesPerCluster), uint32_t(p % Fs->BytesPerCluster), t);
    Transferred = t.Count;
    return Error;
  }
  const uint32_t R = RecordSize(Ref);
  if (p >= R) return fseOk;
  Count = uint32_t(std::min<uint64_t>(Count, R - p));
  TObjectPos Disk{};
  ObjectToDiskSector(Ref, {uint32_t(Stream / d), uint32_t(Stream % d)}, Disk);
  if (Disk.Number == NoPosition || Ref.Disk == nullptr) return fseNotFound;
  Transferred = Count;
  // Reads straight from the device, so the update sequence marks stay visible as they are stored.
  return ReadSectors(*Ref.Disk, Disk.Number, Disk.Offset, Buffer, Count) != 0 ? fseIoError : fseOk;
}

// One piece of an NTFS object's stream: the part of the record, or of one attribute.
int32_t ReadNtfsPiece(TObjectRef& Ref, uint64_t Stream, uint32_t Count, uint8_t* Buffer, uint32_t& Transferred) {
  TNtfsAttrPart& n = Ref.Ntfs;
  const TAttrDesc* Attr = n.Attr;
  uint64_t p = Stream;
  const uint64_t R = RecordSize(Ref);
  if (n.IsFolderIndex != 0 && p >= R) {
    p -= R;
    Attr = n.PartnerAttr;
  }
  if (n.RawSectors != 0) return ReadRaw(Ref, Attr, Stream, p, Count, Buffer, Transferred);
  // For a folder index, the part below R is the entire record rather than just the value of the
  // root, so it is read as record bytes.
  if (Attr == nullptr || (n.IsFolderIndex != 0 && Attr == n.Attr))
    return ReadRecordBytes(Ref, n.Attr, p, Count, Buffer, Transferred);
  TTransferBuffer t{0, Buffer, Count};
  const int32_t Error = ReadAttrValue(n.File, *Attr, int64_t(p), t);
  Transferred = t.Count;
  return Error;
}

int32_t ReadNtfs(TObjectRef& Ref, uint64_t p, uint32_t Count, uint8_t* Buffer, uint32_t& Transferred) {
  const uint64_t R = RecordSize(Ref);
  // A folder index read that starts in the record goes on into the allocation.
  if (Ref.Ntfs.IsFolderIndex != 0 && p < R && p + Count > R) {
    uint32_t First = 0;
    const uint32_t InRecord = uint32_t(R - p);
    const int32_t Error = ReadNtfsPiece(Ref, p, InRecord, Buffer, First);
    uint32_t Second = 0;
    const int32_t Later = ReadNtfsPiece(Ref, R, Count - InRecord, Buffer + InRecord, Second);
    Transferred = First + Second;
    // The second piece is attempted even if the first failed; the earlier error is the one
    // reported.
    return Error != 0 ? Error : Later;
  }
  return ReadNtfsPiece(Ref, p, Count, Buffer, Transferred);
}

}  // namespace

int32_t ReadObjectSectors(TObjectRef& Ref, TObjectPos SectorPos, uint32_t Count, uint8_t* Buffer,
                          uint32_t& Transferred) {
  Transferred = 0;
  const uint64_t p = uint64_t(SectorPos.Number) * DiskSectorSize(Ref) + SectorPos.Offset;
  // Ranges come before the null check because ReadRange can answer without a buffer; for the other
  // kinds a null buffer ends with nothing transferred.
  if (Ref.Kind == okSectors) return ReadRange(Ref, p, Count, Buffer, Transferred);
  if (Buffer == nullptr) return fseOk;
  if (Ref.Kind == okFatFile) return ReadFat(Ref, p, Count, Buffer, Transferred);
  if (Ref.Kind == okNtfsAttr) return ReadNtfs(Ref, p, Count, Buffer, Transferred);
  return fseNotFound;
}

// Buffer must hold Size bytes. The content lies in [First, End), which is the full unit unless a
// case below narrows it.
int32_t ReadObjectUnit(TObjectRef& Ref, uint32_t Unit, uint8_t* Buffer, uint32_t Size, uint32_t& First, uint32_t& End) {
  First = 0;
  End = Size;
  uint32_t Transferred = 0;
  TObjectPos Pos{};
  switch (Ref.Kind) {
    case okSectors: {
      ObjectPosToSectorPos(Ref, Unit, 0, Pos);
      if (Pos.Number == NoPosition) return fseNotFound;
      const int32_t Error = ReadObjectSectors(Ref, Pos, Size, Buffer, Transferred);
      if (Transferred < Size) std::memset(Buffer + Transferred, 0, Size - Transferred);
      return Error;
    }
    case okFatFile: {
      TFatFs* Fs = Ref.Fat.FatFs;
      if (Fs == nullptr) return fseNotFound;
      // A unit of a FAT object is one volume sector, and the offset must fit the 32 bits FatFileIo
      // takes.
      const uint64_t At = uint64_t(Unit) * Fs->BytesPerSector;
      if (At > 0xFFFFFFFF) return fseNotFound;
      TTransferBuffer t{0, Buffer, Size};
      int32_t Error = FatFileIo(*Fs, Ref.Fat.Extents, uint32_t(At), t);
      if (Error == 0 && t.Count < Size) Error = fseIoError;
      if (t.Count < Size) std::memset(Buffer + t.Count, 0, Size - t.Count);
      if (!IsFatFolder(Ref)) {
        const uint32_t FileSize = Load32(Ref.Fat.Entry + 28);
        // A file of 1300 bytes in 512-byte sectors has its unit 2 at byte 1024, so End is 276; a
        // unit past the end of the file gets 0. Folders keep the full Size.
        End = At >= FileSize ? 0 : uint32_t(std::min<uint64_t>(Size, FileSize - At));
      }
      return Error;
    }
    case okNtfsAttr: break;
    default: return fseNotFound;
  }
  TNtfsAttrPart& n = Ref.Ntfs;
  const TAttrDesc* Attr = n.Attr;
  // These units are read through the object's stream: raw mode, non-resident values, and the index
  // records of a folder index. Unit 0 of a folder index is its file record and goes the other way
  // below.
  const bool Stream = n.RawSectors != 0 || (Attr != nullptr && Attr->NonResident != 0 && n.IsFolderIndex == 0) ||
                      (n.IsFolderIndex != 0 && Unit >= 1);
  if (Stream) {
    ObjectPosToSectorPos(Ref, Unit, 0, Pos);
    if (Pos.Number == NoPosition) {
      // With no position there is nothing to read, so the unit is shown as zeros and End = 0 marks
      // it as empty.
      std::memset(Buffer, 0, Size);
      End = 0;
      return fseIoError;
    }
    const int32_t Error = ReadObjectSectors(Ref, Pos, Size, Buffer, Transferred);
    if (Transferred < Size) std::memset(Buffer + Transferred, 0, Size - Transferred);
    // In raw mode the bytes are not interpreted, so End stays at Size.
    if (n.RawSectors == 0) {
      const TAttrDesc* Value = n.IsFolderIndex != 0 ? n.PartnerAttr : Attr;
      const bool MftData = Value != nullptr && Value->Type == atData && Value->NameLength == 0 &&
                           (n.File.RecordNumber == 0 || n.File.RecordNumber == 1);
      // Offset 24 of a file record holds its used length; what follows is slack. The size check
      // keeps the four bytes at 24 to 27 inside the unit.
      if (MftData && Size >= 28) End = std::min(End, Load32(Buffer + 24));
      // The used length at offset 28 of an index record counts from the index header at 24, so 24
      // is added: a stored 512 gives End 536.
      if (Value != nullptr && Value->Type == atIndexAllocation && Size >= 30)
        End = std::min(End, Load16(Buffer + 28) + 24u);
    }
    return Error;
  }
  // A resident value, a whole record or the root of a folder index: the holding record.
  const uint32_t R = RecordSize(Ref);
  // Asks for at least one byte, so an unknown record size ends in fseNotFound with a zeroed buffer
  // and does not depend on a zero-sized allocation.
  auto* Record = static_cast<uint8_t*>(AllocBlock(int32_t(R == 0 ? 1 : R)));
  if (Record == nullptr) return fseNoMemory;
  const int32_t Error = R == 0 ? fseNotFound : ReadAttrOwnerRecord(n.File, Attr, Record);
  std::memset(Buffer, 0, Size);
  // Copies the shorter of the two, so a record larger than the unit is cut and a smaller one keeps
  // zeros behind it.
  std::memcpy(Buffer, Record, std::min(Size, R));
  ReleaseBlock(Record);
  if (Attr != nullptr) {
    // Narrows the range to the value: an attribute at 256 with its value at 24 and 72 bytes of
    // data gives First 280 and End 352. Both are clamped to Size, the sum is made in 64 bits so it
    // cannot wrap, and a negative size counts as empty.
    First = std::min<uint32_t>(Size, Attr->RecordOffset + uint32_t(Attr->ValueOffsetOrRuns));
    End = uint32_t(std::min<uint64_t>(Size, uint64_t(First) + uint64_t(Attr->DataSize < 0 ? 0 : Attr->DataSize)));
  }
  return Error;
}
