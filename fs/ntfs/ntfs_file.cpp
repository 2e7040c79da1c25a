/*
 * Reads MFT records through $MFT's own data and turns them into open files, each with a table of
 * attribute descriptors. OpenNtfsFile reads and checks the base record, then InitNtfsFile hands it
 * to ParseFileRecord, which first follows the attribute list to learn of extension records and
 * then fills the table from each record it can read. Fs.Mft has to be open before other records
 * can be read. Records 0, 1 and 6 come from the volume's open objects where there are any. A file
 * owns its buffer and tables until FreeNtfsFile.
 */
#include "fs/ntfs/ntfs_file.h"

#include <cstring>

#include "fs/fs_errors.h"
#include "fs/ntfs/ntfs_attr.h"
#include "fs/ntfs/ntfs_bytes.h"
#include "fs/ntfs/ntfs_record.h"
#include "platform/memblock.h"

bool CheckFileRecord(const TNtfsFs& Fs, uint8_t* Buffer) {
  return CheckAndApplyFixups(0, Buffer, NtfsFileSignature, Fs.BytesPerMftRecord);
}

namespace {

// The open object that serves record Number, if any.
const TNtfsFile* SystemFileOfRecord(const TNtfsFs& Fs, int32_t Number) {
  // Null also when the object is not open yet; the record is then read from disk like the others.
  return Number == 0 ? Fs.Mft : Number == 1 ? Fs.MftMirr : Number == 6 ? Fs.Bitmap : nullptr;
}

}  // namespace

int32_t ReadMftRecord(TNtfsFs& Fs, int32_t Number, uint8_t* Buffer) {
  if (Fs.Mft == nullptr || Number < 0 || uint32_t(Number) >= Fs.MftRecordCount) return fseNotFound;
  const TNtfsFile* Open = SystemFileOfRecord(Fs, Number);
  if (Open != nullptr) {
    std::memcpy(Buffer, Open->RecordBuffer, Fs.BytesPerMftRecord);
    return 0;
  }
  TTransferBuffer Read{0, Buffer, Fs.BytesPerMftRecord};
  // Widened before multiplying, since record 4194304 of 1024 bytes already starts at 2^32.
  const int32_t Error = ReadAttrByName(*Fs.Mft, atData, nullptr, 0, int64_t{Number} * Fs.BytesPerMftRecord, Read);
  if (Error != 0) return Error;
  // A read that runs past the end of the data can succeed with a smaller count, so success alone
  // does not prove a whole record.
  if (Read.Count < Fs.BytesPerMftRecord) return fseIoError;
  return CheckFileRecord(Fs, Buffer) ? 0 : fseBadStructure;
}

// Returns how many good records lie in Buffer from First on, stopping before the first bad one. A
// 0 for a valid First means that this record itself is unusable; the caller can step over it and
// go on with the next.
int32_t ReadMftRecords(TNtfsFs& Fs, int32_t First, int32_t Count, uint8_t* Buffer) {
  if (Fs.Mft == nullptr || First < 0 || uint32_t(First) >= Fs.MftRecordCount || Count <= 0) return 0;
  const uint32_t Size = Fs.BytesPerMftRecord;
  if (uint32_t(Count) > Fs.MftRecordCount - uint32_t(First)) Count = int32_t(Fs.MftRecordCount - uint32_t(First));
  // Keeps the byte count within int32_t: with 1024-byte records at most 2097151 are read at once.
  if (int64_t{Count} * Size > INT32_MAX) Count = int32_t(INT32_MAX / Size);
  TTransferBuffer Read{0, Buffer, uint32_t(Count) * Size};
  // The result is not looked at, because the delivered count decides: 5000 bytes of 1024-byte
  // records still give 4 whole ones.
  ReadAttrByName(*Fs.Mft, atData, nullptr, 0, int64_t{First} * Size, Read);
  if (Read.Count < uint32_t(Count) * Size) Count = int32_t(Read.Count / Size);
  for (int32_t i = 0; i < Count; i++) {
    uint8_t* Record = Buffer + size_t(i) * Size;
    const TNtfsFile* Open = SystemFileOfRecord(Fs, First + i);
    if (Open != nullptr) std::memcpy(Record, Open->RecordBuffer, Size);
    else if (!CheckFileRecord(Fs, Record)) return i;
  }
  return Count;
}

// File takes over Buffer, which FreeNtfsFile later frees. The old contents of File are wiped
// without being released, so it must not own anything on entry.
int32_t InitNtfsFile(TNtfsFile& File, TNtfsFs* Fs, TDisk* Disk, int32_t Number, int32_t RecordSector, uint8_t* Buffer,
                     uint32_t Size, bool Parse) {
  std::memset(&File, 0, sizeof File);
  File.Fs = Fs;
  File.Disk = Disk;
  File.RecordNumber = Number;
  File.RecordSector = RecordSector;
  File.RecordBuffer = Buffer;
  File.RecordSize = Size;
  File.SequenceNumber = Size >= 0x12 ? uint16_t(NtLoad16(Buffer + 0x10)) : 0;
  if (Parse) ParseFileRecord(File);
  return 0;
}

int32_t AddExtRecord(TNtfsFile& File, int32_t Number) {
  for (int32_t i = 0; i < File.RecordCount; i++)
    if (File.Records[i] == Number) return 0;
  // The table grows by eight slots whenever the count reaches a multiple of eight: at 0 to 8
  // slots, at 8 to 16.
  if (File.RecordCount % 8 == 0 && !ResizeBlock(File.Records, int32_t(sizeof(int32_t)) * (File.RecordCount + 8)))
    return fseNoMemory;
  File.Records[File.RecordCount++] = Number;
  return 0;
}

// Instance numbers are unique only within one record, hence the pair. Record -1 stands for the
// file's own record. Index is set only on a match, and the pointer holds only until a descriptor
// is added.
TAttrDesc* FindAttrByInstance(TNtfsFile& File, int32_t Record, uint16_t Instance, int32_t& Index) {
  if (Record == -1) Record = File.RecordNumber;
  for (int32_t i = 0; i < File.DescCount; i++)
    if (File.Descs[i].HoldingRecord == Record && File.Descs[i].Instance == Instance) {
      Index = i;
      return &File.Descs[i];
    }
  return nullptr;
}

// Bytes goes in as the length of Entries and comes back as the length of the unparsed tail, which
// ParseAttrList carries into its next window.
int32_t ParseAttrListEntries(TNtfsFile& File, const uint8_t* Entries, uint32_t& Bytes) {
  // An entry's fields end with the attribute instance at 18h.
  constexpr uint32_t LeastEntry = 0x1A;
  while (Bytes >= LeastEntry) {
    const uint32_t Length = NtLoad16(Entries + 4);
    // A length below the least would misread the entry, and zero would never advance; a length
    // above Bytes means that the entry continues in the next window.
    if (Length < LeastEntry || Length > Bytes) break;
    const int32_t Record = int32_t(NtLoad32(Entries + 0x10));
    int32_t Error = AddExtRecord(File, Record);
    if (Error != 0) return Error;
    const uint32_t NameLength = Entries[6], NameOffset = Entries[7];
    // Names are UTF-16, two bytes a character: 4 characters at 1Ah end at 22h, which fits an entry
    // of 28h. An entry whose name overruns gets no descriptor, but its record is still noted.
    if (NameLength == 0 || NameOffset + 2 * NameLength <= Length) {
      const int32_t Vcn = int32_t(NtLoad32(Entries + 8));
      int32_t Index = -1;
      bool Existed = false;
      Error = AddAttrDesc(File, NtLoad32(Entries), NameLength > 0 ? Entries + NameOffset : nullptr, NameLength, Vcn,
                          Index, Existed, false);
      if (Error != 0) return Error;
      TAttrDesc& d = File.Descs[Index];
      d.HoldingRecord = Record;
      d.Instance = uint16_t(NtLoad16(Entries + 0x18));
      d.Continuation = Vcn != 0 ? 1 : 0;
      d.State = 0;
      d.LastError = 0;
    }
    Entries += Length;
    Bytes -= Length;
  }
  return 0;
}

namespace {

constexpr uint32_t ListWindow = 1024;

// The entries of the loaded list descriptor, window by window. Every entry adds a descriptor,
// which may move the list's own in the table: it is looked up again for each window.
void ParseAttrList(TNtfsFile& File) {
  // Twice the window, because up to 1023 carried bytes may precede the 1024 newly read.
  uint8_t Window[2 * ListWindow];
  uint32_t Carried = 0;
  for (int64_t Offset = 0;; Offset += ListWindow) {
    int32_t Index = -1;
    const TAttrDesc* List = FindAttrDesc(File, atAttributeList, nullptr, 0, Index);
    if (List == nullptr || Offset >= List->DataSize) break;
    TTransferBuffer Read{0, Window + Carried, ListWindow};
    if (ReadAttrValue(File, *List, Offset, Read) != 0 || Read.Count == 0) break;
    uint32_t Bytes = Carried + Read.Count;
    if (ParseAttrListEntries(File, Window, Bytes) != 0) break;
    if (Bytes >= ListWindow) break;  // an entry no window holds
    // Moves the unparsed tail to the front: with 10 bytes carried, 1024 read and 30 left over, it
    // starts at 1004. The two areas may overlap.
    std::memmove(Window, Window + Carried + Read.Count - Bytes, Bytes);
    Carried = Bytes;
  }
}

// Descriptors for the attribute records of record Number held in Record.
void AddRecordAttrs(TNtfsFile& File, int32_t Number, const uint8_t* Record, bool HasList) {
  const uint8_t* Cursor = Record;
  uint32_t Bytes = File.RecordSize;
  for (const uint8_t* a = FirstAttrRecord(Cursor, Bytes); Cursor != nullptr; a = NextAttrRecord(Cursor, Bytes)) {
    // A null attribute with Cursor still set is stepped over; only a null Cursor ends the walk.
    // The list attribute has been handled by ParseFileRecord.
    if (a == nullptr || NtLoad32(a) == atAttributeList) continue;
    const uint16_t Instance = uint16_t(NtLoad16(a + 0x0E));
    const bool NonResident = a[8] != 0;
    const int32_t Vcn = NonResident ? int32_t(NtLoad32(a + 0x10)) : 0;
    int32_t Index = -1;
    // With a list, the descriptor usually exists from its entry and is completed here; otherwise
    // one is added.
    if (!HasList || FindAttrByInstance(File, Number, Instance, Index) == nullptr) {
      bool Existed = false;
      if (AddAttrDesc(File, NtLoad32(a), a[9] > 0 ? a + NtLoad16(a + 0x0A) : nullptr, a[9], Vcn, Index, Existed,
                      false) != 0)
        return;
    }
    TAttrDesc& d = File.Descs[Index];
    d.HoldingRecord = Number;
    d.Instance = Instance;
    d.Continuation = NonResident && Vcn != 0 ? 1 : 0;
    d.OwnerRecordSector = File.RecordSector;
    d.State = 0;
    d.LastError = 0;
    InitAttrDescFromRecord(d, a, uint32_t(a - Record), NtLoad32(a + 4));
  }
}

}  // namespace

void ParseFileRecord(TNtfsFile& File) {
  if (AddExtRecord(File, File.RecordNumber) != 0) return;
  // Zero at 20h marks a base record. Lists found in other records are ignored.
  const bool Base = File.RecordSize >= 0x28 && NtLoad32(File.RecordBuffer + 0x20) == 0;
  bool HasList = false;
  const uint8_t* Cursor = File.RecordBuffer;
  uint32_t Bytes = File.RecordSize;
  for (const uint8_t* a = FirstAttrRecord(Cursor, Bytes); Cursor != nullptr; a = NextAttrRecord(Cursor, Bytes)) {
    if (a == nullptr) continue;
    // Attributes are stored in ascending type order, so no list can follow a higher type.
    if (NtLoad32(a) > atAttributeList) break;
    if (NtLoad32(a) != atAttributeList || !Base || HasList) continue;
    int32_t Index = -1;
    bool Existed = false;
    if (AddAttrDesc(File, atAttributeList, nullptr, 0, 0, Index, Existed, false) != 0) return;
    TAttrDesc& d = File.Descs[Index];
    d.HoldingRecord = File.RecordNumber;
    InitAttrDescFromRecord(d, a, uint32_t(a - File.RecordBuffer), NtLoad32(a + 4));
    if (LoadAttrDesc(File, Index) == 0) {
      ParseAttrList(File);
      // Parsing the list may have moved the table, so d is stale and the descriptor is looked up
      // again.
      if (FindAttrDesc(File, atAttributeList, nullptr, 0, Index) != nullptr) UnloadAttrDesc(File.Descs[Index]);
    }
    HasList = true;
  }
  uint8_t* Scratch = nullptr;
  for (int32_t i = 0; i < File.RecordCount; i++) {
    const int32_t Number = File.Records[i];
    const uint8_t* Record = File.RecordBuffer;
    if (Number != File.RecordNumber) {
      if (!HasList || File.Fs == nullptr) continue;
      // Allocated at the first extension record and reused. ReadMftRecord fills BytesPerMftRecord
      // bytes, so RecordSize must not be smaller.
      if (Scratch == nullptr) Scratch = static_cast<uint8_t*>(AllocBlock(int32_t(File.RecordSize)));
      if (Scratch == nullptr || ReadMftRecord(*File.Fs, Number, Scratch) != 0) continue;
      Record = Scratch;
    }
    AddRecordAttrs(File, Number, Record, HasList);
  }
  FreeBlock(Scratch);
}

namespace {

// The first descriptor holding descriptor i's copy of its name, which owns it. The extents of
// an attribute share one copy, and a damaged list may put other descriptors between them.
int32_t NameOwner(const TNtfsFile& File, int32_t i) {
  int32_t j = 0;
  while (File.Descs[j].Name != File.Descs[i].Name) j++;
  return j;
}

bool OwnsName(const TNtfsFile& File, int32_t i) { return File.Descs[i].Name != nullptr && NameOwner(File, i) == i; }

}  // namespace

void FreeNtfsFile(TNtfsFile& File) {
  for (int32_t i = 0; i < File.DescCount; i++) {
    FreeBlock(File.Descs[i].Record);
    // The released pointer stays in the table on purpose: later descriptors sharing the name still
    // find this one as owner. Clearing it would make the next sharer release the name again.
    if (OwnsName(File, i)) ReleaseBlock(File.Descs[i].Name);
  }
  FreeBlock(File.Descs);
  FreeBlock(File.Records);
  FreeBlock(File.RecordBuffer);
  File.DescCount = File.RecordCount = 0;
}

bool CopyNtfsFile(TNtfsFile& Copy, const TNtfsFile& File) {
  Copy = File;
  Copy.RecordBuffer = static_cast<uint8_t*>(CloneBlock(File.RecordBuffer));
  Copy.Records = static_cast<int32_t*>(CloneBlock(File.Records));
  Copy.Descs = static_cast<TAttrDesc*>(CloneBlock(File.Descs));
  bool Ok = Copy.RecordBuffer != nullptr && (File.Records == nullptr || Copy.Records != nullptr) &&
            (File.Descs == nullptr || Copy.Descs != nullptr);
  if (Copy.Descs == nullptr) Copy.DescCount = 0;
  // Nothing of File's may stay behind in the copy, or freeing a failed copy would free it.
  for (int32_t i = 0; i < Copy.DescCount; i++) Copy.Descs[i].Record = nullptr, Copy.Descs[i].Name = nullptr;
  for (int32_t i = 0; i < Copy.DescCount; i++) {
    const TAttrDesc& s = File.Descs[i];
    TAttrDesc& d = Copy.Descs[i];
    if (s.Record != nullptr) {
      d.Record = static_cast<uint8_t*>(CloneBlock(s.Record));
      Ok = Ok && d.Record != nullptr;
    }
    if (OwnsName(File, i)) {
      d.Name = static_cast<uint16_t*>(CloneBlock(s.Name));
      Ok = Ok && d.Name != nullptr;
    } else if (s.Name != nullptr) {
      // The owner has a lower index, so its name has already been cloned.
      d.Name = Copy.Descs[NameOwner(File, i)].Name;
    }
  }
  if (!Ok) FreeNtfsFile(Copy);
  return Ok;
}

int32_t OpenNtfsFile(TNtfsFile& File, TNtfsFs& Fs, int32_t Number) {
  std::memset(&File, 0, sizeof File);
  if (Fs.Mft == nullptr) return -1;
  if (Number == 0 || Number == 1 || Number == 6) {
    // The caller gets a copy of its own, so freeing it leaves the volume's object intact.
    const TNtfsFile* Open = Number == 0 ? Fs.Mft : Number == 1 ? Fs.MftMirr : Fs.Bitmap;
    if (Open == nullptr) return fseNotFound;
    return CopyNtfsFile(File, *Open) ? 0 : fseNoMemory;
  }
  auto* Buffer = static_cast<uint8_t*>(AllocBlock(int32_t(Fs.BytesPerMftRecord)));
  if (Buffer == nullptr) return fseNoMemory;
  const int32_t Error = ReadMftRecord(Fs, Number, Buffer);
  if (Error != 0) {
    ReleaseBlock(Buffer);
    return Error;
  }
  return InitNtfsFile(File, &Fs, Fs.Disk, Number, -1, Buffer, Fs.BytesPerMftRecord, true);
}
