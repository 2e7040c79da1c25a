/*
 * Keeps a file's attributes in one table sorted by type, name and start VCN, and fills its entries
 * on demand from MFT records. AddAttrDesc inserts a row per extent; a later extent is tied to the
 * first one by a shared name pointer and the first one's ExtentCount. A row can load only after
 * its record offset has been filled in. LoadAttrDesc works on the first extent, which gathers
 * copies of the attribute records of its continuations. Adding a row may move the table and shifts
 * the rows behind it, so earlier pointers and indices must be looked up again.
 */
#include "disk/disk.h"
#include "fs/ntfs/ntfs_attr.h"

#include <cstring>

#include "fs/fs_errors.h"
#include "fs/ntfs/ntfs_bytes.h"
#include "fs/ntfs/ntfs_file.h"
#include "fs/ntfs/ntfs_record.h"
#include "fs/ntfs/ntfs_runlist.h"
#include "platform/memblock.h"

namespace {

// Negative, zero or positive as the descriptor's name sorts before, with or after Name; a null
// Name counts as the empty one, whatever its length says.
int32_t CompareDescName(const TAttrDesc& d, const void* Name, uint32_t Length) {
  return CompareUtf16Names(d.Name, Name, d.NameLength, Name == nullptr ? 0 : Length);
}

}  // namespace

int32_t AddAttrDesc(TNtfsFile& File, uint32_t Type, const void* Name, uint32_t NameLength, int32_t StartVcn,
                    int32_t& Index, bool& Existed, bool Find) {
  Existed = false;
  if (Name == nullptr) NameLength = 0;
  int32_t At = File.DescCount, FirstExtent = -1;
  for (int32_t i = 0; i < File.DescCount; i++) {
    const TAttrDesc& d = File.Descs[i];
    const int32_t Names = d.Type == Type ? CompareDescName(d, Name, NameLength) : 0;
    if (d.Type == Type && Names == 0) {
      // Start VCN 0 sorts ahead of the later extents, so the first extent is met before the
      // insertion point and its index stays valid after the rows behind it move.
      if (d.StartVcn == 0 && d.Continuation == 0) FirstExtent = i;
      if (Find && d.StartVcn == StartVcn) {
        Index = i;
        Existed = true;
        return 0;
      }
    }
    // The new row goes before the first one that sorts higher; rows equal in all three parts stay
    // ahead of it.
    if (d.Type > Type || (d.Type == Type && (Names > 0 || (Names == 0 && d.StartVcn > StartVcn)))) {
      At = i;
      break;
    }
  }
  // Capacity is not stored: it is implied by the count being a multiple of 8, so the table must
  // grow in steps of 8 everywhere.
  if (File.DescCount % 8 == 0 && !ResizeBlock(File.Descs, int32_t(sizeof(TAttrDesc)) * (File.DescCount + 8)))
    return fseNoMemory;
  TAttrDesc New{};
  New.OwnerRecordSector = File.RecordSector;
  New.HoldingRecord = File.RecordNumber;
  New.StartVcn = StartVcn;
  New.Type = Type;
  New.NameLength = uint8_t(NameLength);
  // A continuation borrows the name block of the first extent, so that block has one owner and
  // must be freed once. Without a first extent in the table the row becomes a base of its own,
  // with its own name copy.
  if (StartVcn != 0 && FirstExtent >= 0) {
    New.Name = File.Descs[FirstExtent].Name;
    New.Continuation = 1;
    File.Descs[FirstExtent].ExtentCount++;
  } else {
    New.ExtentCount = 1;
    if (NameLength > 0) {
      New.Name = static_cast<uint16_t*>(AllocBlock(int32_t(2 * NameLength)));
      if (New.Name == nullptr) return fseNoMemory;
      std::memcpy(New.Name, Name, 2 * NameLength);
    }
  }
  std::memmove(File.Descs + At + 1, File.Descs + At, sizeof(TAttrDesc) * size_t(File.DescCount - At));
  File.Descs[At] = New;
  File.DescCount++;
  Index = At;
  return 0;
}

// Relies on the table order to stop early: a higher type, or a higher name within the type, means
// that the attribute is absent. Index is written only on a match.
TAttrDesc* FindAttrDesc(TNtfsFile& File, uint32_t Type, const void* Name, uint32_t NameLength, int32_t& Index) {
  for (int32_t i = 0; i < File.DescCount; i++) {
    TAttrDesc& d = File.Descs[i];
    if (d.Continuation != 0) continue;
    if (d.Type > Type) return nullptr;
    if (d.Type < Type) continue;
    const int32_t Names = CompareDescName(d, Name, NameLength);
    if (Names > 0) return nullptr;
    if (Names == 0) {
      Index = i;
      return &d;
    }
  }
  return nullptr;
}

// Record is overwritten without being freed, so the descriptor must not hold a loaded copy at this
// point.
void InitAttrDescFromRecord(TAttrDesc& Desc, const uint8_t* Attr, uint32_t Offset, uint32_t Length) {
  Desc.Instance = uint16_t(NtLoad16(Attr + 0x0E));
  Desc.NonResident = Attr[8] != 0 ? 1 : 0;
  Desc.Flags = uint16_t(NtLoad16(Attr + 0x0C));
  Desc.LoadedExtents = 0;
  Desc.Record = nullptr;
  Desc.RecordOffset = Offset;
  Desc.RecordLength = Length;
  Desc.RunCount = 0;
  if (Desc.NonResident == 0) {
    const uint32_t ValueLength = NtLoad32(Attr + 0x10), ValueOffset = NtLoad16(Attr + 0x14);
    Desc.ValueOffsetOrRuns = int32_t(ValueOffset);
    Desc.DataSize = Desc.InitializedSize = ValueLength;
    const bool NameBehind = Attr[9] != 0 && NtLoad16(Attr + 0x0A) > ValueOffset;
    // For a resident value this is the room up to the end of the record: length 0x60 with the
    // value at 0x18 gives 72 bytes. If the name lies behind the value, growing into that room
    // would overwrite it, so only the value's own length counts.
    Desc.AllocatedSize = ValueLength == 0 || NameBehind ? ValueLength : int64_t{Length} - ValueOffset;
    Desc.CompressionUnit = 0;
    Desc.Indexed = uint16_t(Attr[0x16]);
  } else {
    Desc.AllocatedSize = NtLoad64(Attr + 0x28);
    Desc.DataSize = NtLoad64(Attr + 0x30);
    Desc.InitializedSize = NtLoad64(Attr + 0x38);
    Desc.CompressionUnit = NtLoad16(Attr + 0x22);
    Desc.ValueOffsetOrRuns = 0;
  }
}

void UnloadAttrDesc(TAttrDesc& Desc) {
  if (Desc.NonResident != 0) {
    UnloadAttrExtents(&Desc);
  } else {
    FreeBlock(Desc.Record);
    Desc.LoadedExtents = 0;
  }
  Desc.State = 0;
}

namespace {

// The attribute record of Desc in its holding record Holding, when it still matches Desc.
const uint8_t* MatchingRecord(const TAttrDesc& Desc, const uint8_t* Holding, uint32_t RecordSize) {
  // Offset 0 marks a descriptor that no record has supplied; the upper bound keeps the reads below
  // inside the holding record.
  if (Desc.RecordOffset == 0 || Desc.RecordOffset >= RecordSize) return nullptr;
  const uint8_t* a = Holding + Desc.RecordOffset;
  const uint32_t Bytes = RecordSize - Desc.RecordOffset;
  if (!IsValidAttrRecord(a, Bytes) || NtLoad16(a + 0x0E) != Desc.Instance || NtLoad32(a + 4) != Desc.RecordLength ||
      NtLoad32(a) != Desc.Type || !IsAttrOfType(a, Desc.Type, Desc.Name, Desc.NameLength))
    return nullptr;
  // A resident value has no VCN range, so it can only match a descriptor that starts at 0.
  if (a[8] != 0 ? AttrRecordStartVcn(a) != Desc.StartVcn : Desc.StartVcn != 0) return nullptr;
  return a;
}

uint8_t* CopyOf(const uint8_t* a, uint32_t Length) {
  auto* Copy = static_cast<uint8_t*>(AllocBlock(int32_t(Length)));
  if (Copy != nullptr) std::memcpy(Copy, a, Length);
  return Copy;
}

// Checks each extent's record against its descriptor and hands a copy to the first extent. Scratch
// is allocated once, when an extent lies outside the file's own record, and reused for the others;
// the caller frees it on every outcome.
int32_t LoadExtents(TNtfsFile& File, int32_t Index, uint8_t*& Scratch) {
  TAttrDesc& First = File.Descs[Index];
  if (First.ExtentCount < 1 || Index + First.ExtentCount > File.DescCount) return fseNotFound;
  const int32_t Last = First.NonResident != 0 ? Index + First.ExtentCount - 1 : Index;
  for (int32_t i = Index; i <= Last; i++) {
    TAttrDesc& d = File.Descs[i];
    // Comparing name pointers is enough, because continuations share the first extent's block; a
    // different pointer means that the rows have run into another attribute.
    if (i > Index && (d.Type != First.Type || d.Name != First.Name)) return fseNotFound;
    const uint8_t* Holding = File.RecordBuffer;
    if (d.HoldingRecord != File.RecordNumber) {
      if (File.Fs == nullptr) return fseNotFound;
      if (Scratch == nullptr) Scratch = static_cast<uint8_t*>(AllocBlock(int32_t(File.RecordSize)));
      if (Scratch == nullptr) return fseNoMemory;
      const int32_t Error = ReadMftRecord(*File.Fs, d.HoldingRecord, Scratch);
      if (Error != 0) return Error;
      Holding = Scratch;
    }
    const uint8_t* a = MatchingRecord(d, Holding, File.RecordSize);
    if (a == nullptr) return fseNotFound;
    // The first extent sets up the sizes and clears the counters, so it must come before any
    // continuation is added.
    if (i == Index) {
      if (First.NonResident != 0 && File.Fs == nullptr) return fseNotFound;
      uint8_t* Copy = CopyOf(a, d.RecordLength);
      if (Copy == nullptr) return fseNoMemory;
      InitAttrDescFromRecord(First, Copy, d.RecordOffset, d.RecordLength);
      if (First.NonResident == 0) {
        First.Record = Copy;
        First.LoadedExtents = 1;
      } else if (!AddAttrExtent(&First, Copy, File.Disk != nullptr ? *File.Disk->Reports : QuietReports())) {
        ReleaseBlock(Copy);
        return fseNotFound;
      }
      // Set before the remaining extents are read; when one of them fails, LoadAttrDesc resets it
      // by unloading.
      First.State = 1;
    } else if (RunlistRunCount(&First) > 0 && AttrEndVcn(&First) <= d.StartVcn) {
      uint8_t* Copy = CopyOf(a, d.RecordLength);
      if (Copy == nullptr) return fseNoMemory;
      // A successful add takes over the copy; a refused one is released here and the loop goes on,
      // leaving the gap to the count check at the end.
      if (!AddAttrExtent(&First, Copy, File.Disk != nullptr ? *File.Disk->Reports : QuietReports())) ReleaseBlock(Copy);
    }
  }
  // Catches skipped and refused extents: with ExtentCount 3 and two loaded, the result is
  // fseNotFound.
  return First.LoadedExtents == (First.NonResident != 0 ? First.ExtentCount : 1) ? 0 : fseNotFound;
}

}  // namespace

int32_t LoadAttrDesc(TNtfsFile& File, int32_t Index) {
  if (Index < 0 || Index >= File.DescCount) return fseNotFound;
  TAttrDesc& d = File.Descs[Index];
  if (d.State != 0) return 0;
  // A continuation cannot be loaded alone, since the run list is kept in the first extent.
  if (d.Continuation != 0 || d.RecordOffset == 0) return d.LastError = fseNotFound;
  uint8_t* Scratch = nullptr;
  const int32_t Error = LoadExtents(File, Index, Scratch);
  FreeBlock(Scratch);
  if (Error != 0) {
    // Drops whatever was loaded before the error, so a descriptor is either complete or unloaded
    // and a later call starts afresh.
    UnloadAttrDesc(d);
    d.LastError = Error;
  }
  return Error;
}

// When the attribute exists but does not load, the result is nil although Index has moved to it;
// the descriptor's LastError then tells why.
TAttrDesc* GetAttrDesc(TNtfsFile& File, uint32_t Type, const void* Name, uint32_t NameLength, int32_t& Index) {
  TAttrDesc* d = FindAttrDesc(File, Type, Name, NameLength, Index);
  return d != nullptr && LoadAttrDesc(File, Index) == 0 ? d : nullptr;
}

TAttrDesc* FindAttrBaseDesc(TNtfsFile& File, int32_t& Index) {
  if (Index < 0 || Index >= File.DescCount) return nullptr;
  int32_t Steps = 0, i = Index;
  while (i > 0 && File.Descs[i].Continuation != 0) i--, Steps++;
  // One step back needs at least two extents: from row 3 to row 2, ExtentCount 2 passes and 1 does
  // not.
  if (File.Descs[i].ExtentCount <= Steps) return nullptr;
  Index = i;
  return &File.Descs[i];
}

// Bit 19 is bit 3 of byte 2. A negative bit, a read error or a read past the end also gives false,
// so false alone does not prove that the bit is clear.
bool TestBitmapBit(TNtfsFile& File, const TAttrDesc& Desc, int64_t Bit) {
  uint8_t Byte = 0;
  TTransferBuffer Read{0, &Byte, 1};
  return Bit >= 0 && ReadAttrValue(File, Desc, Bit / 8, Read) == 0 && Read.Count == 1 && (Byte >> (Bit % 8) & 1) != 0;
}

// Buffer must hold RecordSize bytes. The file's own record is copied from memory, so changes made
// there but not yet written are included.
int32_t ReadAttrOwnerRecord(TNtfsFile& File, const TAttrDesc* Desc, uint8_t* Buffer) {
  const int32_t Record = Desc != nullptr ? Desc->HoldingRecord : File.RecordNumber;
  if (Record == File.RecordNumber) {
    std::memcpy(Buffer, File.RecordBuffer, File.RecordSize);
    return 0;
  }
  return File.Fs != nullptr ? ReadMftRecord(*File.Fs, Record, Buffer) : fseNotFound;
}
