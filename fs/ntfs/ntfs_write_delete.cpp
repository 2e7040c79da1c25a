/*
 * Removes files from an NTFS volume, and keeps or rebuilds the folder entries that describe them.
 * Deleting works outwards in: the index entries in each parent folder, then the clusters, then the
 * MFT records. MakeEntryTimes gathers the times, sizes and attributes that a folder entry repeats
 * from the file, and is used both to refresh existing entries and to rebuild a whole index.
 * RebuildFolderIndex trusts no old entry: it scans the MFT for names pointing to the folder, sorts
 * them and writes the index anew.
 */
#include "fs/ntfs/ntfs_write_delete.h"

#include <cstring>

#include "disk/disk.h"
#include "disk/engine_reports.h"
#include "fs/fs_errors.h"
#include "fs/ntfs/ntfs_attr.h"
#include "fs/ntfs/ntfs_bytes.h"
#include "fs/ntfs/ntfs_file.h"
#include "fs/ntfs/ntfs_record.h"
#include "fs/ntfs/ntfs_runlist.h"
#include "fs/ntfs/ntfs_write_attr.h"
#include "fs/ntfs/ntfs_write_bitmap.h"
#include "fs/ntfs/ntfs_write_file.h"
#include "fs/ntfs/ntfs_write_index.h"
#include "fs/ntfs/ntfs_write_record.h"
#include "platform/memblock.h"

namespace {

// Four 8-byte times, two 8-byte sizes and 4 bytes of attributes: 32 + 16 + 4, in the order in
// which a $FILE_NAME value holds them after its parent reference.
constexpr uint32_t TimesSize = 52;

// The value of $FILE_NAME descriptor Index (loaded), or nil.
const uint8_t* FileNameValue(TNtfsFile& File, int32_t Index) {
  if (LoadAttrDesc(File, Index) != 0) return nullptr;
  const TAttrDesc& d = File.Descs[Index];
  // 0x42 bytes is the fixed part before the name's characters. The result points into the
  // descriptor's record, so it is valid only while that stays loaded.
  if (d.NonResident != 0 || d.Record == nullptr || d.DataSize < 0x42 ||
      d.ValueOffsetOrRuns + d.DataSize > GetBlockSize(d.Record))
    return nullptr;
  return d.Record + d.ValueOffsetOrRuns;
}

// NameLength is the name of the attribute itself, not of the file; a $FILE_NAME attribute has
// none.
bool IsNameDesc(const TAttrDesc& d) { return d.Type == atFileName && d.NameLength == 0 && d.Continuation == 0; }

// Opens the folder that $FILE_NAME descriptor Index names as the parent.
int32_t OpenParentOfName(TNtfsFile& File, int32_t Index, TNtfsFile& Parent) {
  const uint8_t* Value = FileNameValue(File, Index);
  if (Value == nullptr) return fseBadStructure;
  // Only the low 32 bits of the parent reference, the record number, are used here; its sequence
  // number is not passed on. Callers free Parent even when this fails.
  const int32_t Error = OpenNtfsFile(Parent, *File.Fs, int32_t(NtLoad32(Value)));
  return Error < 0 ? fseNotFound : Error;
}

}  // namespace

int32_t FreeMftRecord(TNtfsFs& Fs, int32_t Number) {
  // Records 0, 1 and 6 are $MFT, its mirror and $Bitmap, without which the volume cannot be used.
  if (Fs.Mft == nullptr || Number < 0 || Number == 0 || Number == 1 || Number == 6) return fseNotFound;
  int32_t Error = SetMftRecordBit(Fs, Number, false);
  auto* Record = static_cast<uint8_t*>(AllocBlock(int32_t(Fs.BytesPerMftRecord)));
  if (Record == nullptr) return fseNoMemory;
  int32_t Read = ReadMftRecord(Fs, Number, Record);
  if (Read == 0) {
    const uint32_t Sequence = NtLoad16(Record + 0x10);
    // The new sequence number makes references to the old file stale. 5 becomes 6, while 0 and
    // 0xFFFF become 1, as 0 is not used as a number.
    NtStore16(Record + 0x10, Sequence == 0 || Sequence >= 0xFFFF ? 1 : Sequence + 1);
    // Bit 0 of the flags says that the record is in use.
    NtStore16(Record + 0x16, NtLoad16(Record + 0x16) & ~1u);
    Read = WriteMftRecord(Fs, Number, Record);
  }
  FreeBlock(Record);
  // An error from the record wins over one from the bitmap bit.
  return Read != 0 ? Read : Error;
}

int32_t RemoveAllNames(TNtfsFile& File) {
  if (File.Fs == nullptr) return fseNotFound;
  int32_t Result = 0;
  for (int32_t i = 0; i < File.DescCount; i++) {
    if (!IsNameDesc(File.Descs[i])) continue;
    TNtfsFile Parent{};
    int32_t Error = OpenParentOfName(File, i, Parent);
    if (Error == 0) Error = RemoveIndexEntry(Parent, File, i);
    FreeNtfsFile(Parent);
    // A name that cannot be removed does not stop the others; the last error is the one returned.
    if (Error != 0) Result = Error;
  }
  return Result;
}

int32_t FreeAttrClusters(TNtfsFile& File, int32_t Index) {
  const TAttrDesc& d = File.Descs[Index];
  if (d.NonResident == 0 || d.AllocatedSize <= 0) return 0;
  int32_t Result = 0;
  for (int32_t Run = 0;; Run++) {
    int32_t Lcn = -1, Length = 0;
    if (!RunlistGetRun(&d, Run, Lcn, Length)) break;
    // Sparse runs have no clusters to free. The descriptor itself is left as it is and still lists
    // its runs, so nothing may be written through it afterwards.
    if (Lcn < 0 || Length <= 0) continue;
    const int32_t Error = FreeClusters(*File.Fs, Lcn, Length);
    if (Error != 0) Result = Error;
  }
  return Result;
}

int32_t FreeAllClusters(TNtfsFile& File) {
  if (File.Fs == nullptr) return fseNotFound;
  int32_t Result = 0;
  for (int32_t i = 0; i < File.DescCount; i++) {
    // A continuation is reached through the first descriptor of its attribute, so freeing it by
    // itself would free its clusters twice.
    if (File.Descs[i].Continuation != 0) continue;
    const int32_t Error = LoadAttrDesc(File, i);
    // Unlike a failed free, an attribute that cannot be loaded ends the loop at once.
    if (Error != 0) return Error;
    const int32_t Freed = FreeAttrClusters(File, i);
    if (Freed != 0) Result = Freed;
  }
  return Result;
}

int32_t FreeFileRecords(TNtfsFile& File) {
  if (File.Fs == nullptr) return fseNotFound;
  int32_t Result = 0;
  for (int32_t i = File.RecordCount - 1; i >= 0; i--) {
    const int32_t Error = FreeMftRecord(*File.Fs, File.Records[i]);
    if (Error != 0) Result = Error;
  }
  return Result;
}

int32_t DeleteFile(TNtfsFile& File) {
  // The order matters: the names are needed to find the parents, and the attribute records to find
  // the clusters, so the MFT records go last. Each step runs even if an earlier one failed, and
  // the error of the latest failing step is returned.
  int32_t Result = RemoveAllNames(File);
  int32_t Error = FreeAllClusters(File);
  if (Error != 0) Result = Error;
  Error = FreeFileRecords(File);
  return Error != 0 ? Error : Result;
}

void MakeEntryTimes(TNtfsFile& File, uint8_t* Times) {
  std::memset(Times, 0, TimesSize);
  uint8_t Info[0x24] = {};
  TTransferBuffer Read{0, Info, sizeof Info};
  // The result is not checked: if the read brings nothing, Info stays zero and so do the times.
  ReadAttrByName(File, atStandardInformation, nullptr, 0, 0, Read);
  std::memcpy(Times, Info, 0x20);
  uint32_t Attributes = NtLoad32(Info + 0x20);
  // Bit 1 of the record flags marks a folder, which the entry shows as an attribute.
  if ((NtLoad16(File.RecordBuffer + 0x16) & 2) != 0) Attributes |= NtfsFolderAttr;
  int32_t Index = -1;
  const TAttrDesc* Data = FindAttrDesc(File, atData, nullptr, 0, Index);
  if (Data != nullptr) {
    // A resident value of 5 bytes is given as 8 allocated and 5 used. Without an unnamed $DATA, as
    // in a folder, both sizes stay 0.
    NtStore64(Times + 0x20, Data->NonResident != 0 ? Data->AllocatedSize : (Data->DataSize + 7) & ~int64_t{7});
    NtStore64(Times + 0x28, Data->DataSize);
  }
  NtStore32(Times + 0x30, Attributes);
}

int32_t UpdateNtfsParentEntries(TNtfsFile& File) {
  if (File.Fs == nullptr) return fseNotFound;
  uint8_t Times[TimesSize];
  // Made once, since all names of the file share the same times and sizes.
  MakeEntryTimes(File, Times);
  int32_t Result = 0;
  bool Any = false;
  for (int32_t i = 0; i < File.DescCount; i++) {
    if (!IsNameDesc(File.Descs[i])) continue;
    Any = true;
    TNtfsFile Parent{};
    int32_t Error = OpenParentOfName(File, i, Parent);
    // Each parent needs its own entry, because the entry holds the name used in that folder.
    uint8_t* Entry = Error == 0 ? MakeIndexEntry(File, i, Times) : nullptr;
    if (Error == 0 && Entry == nullptr) {
      FreeNtfsFile(Parent);
      return fseNoMemory;
    }
    if (Error == 0) Error = UpdateIndexEntry(Parent, Entry);
    FreeBlock(Entry);
    FreeNtfsFile(Parent);
    if (Error != 0) Result = Error;
  }
  // A file with no name has no entry to update, which is reported and not taken as success.
  return Any ? Result : fseNotFound;
}

namespace {

// The names of record Number (in Record, fixed up) whose parent is Folder, into List.
int32_t CollectNames(TNtfsFile& Folder, int32_t Number, uint8_t* Record, TIndexEntryList& List) {
  TNtfsFs& Fs = *Folder.Fs;
  // Names held in an extension record belong to its base record, which the entry must name.
  const int64_t Base = NtLoad64(Record + 0x20) & 0xFFFFFFFFFFFF;
  const bool Extension = Base != 0;
  uint8_t Times[TimesSize];
  bool HaveTimes = false;
  const uint8_t* Cursor = Record;
  uint32_t Bytes = Fs.BytesPerMftRecord;
  int32_t Result = 0;
  for (const uint8_t* a = FirstAttrRecord(Cursor, Bytes); Cursor != nullptr; a = NextAttrRecord(Cursor, Bytes)) {
    // The loop ends by Cursor, not by a, so a null record is just passed over. Only resident,
    // unnamed $FILE_NAME attributes count.
    if (a == nullptr || NtLoad32(a) != atFileName || a[8] != 0 || a[9] != 0) continue;
    const uint32_t Length = NtLoad32(a + 0x10), Offset = NtLoad16(a + 0x14);
    if (Length < 0x42 || Offset + Length > NtLoad32(a + 4)) continue;
    const uint8_t* Value = a + Offset;
    // The name's characters must fit too: 5 of them need 0x42 + 10 = 0x4C bytes.
    if (0x42 + 2u * Value[0x40] > Length || int32_t(NtLoad32(Value)) != Folder.RecordNumber) continue;
    if (!Extension && !HaveTimes) {
      TNtfsFile File{};
      // The times are read once per record, and only if a name matches. The temporary file gets a
      // copy, because the walk goes on in Record.
      auto* Copy = static_cast<uint8_t*>(CloneBlock(Record));
      if (Copy == nullptr) return fseNoMemory;
      InitNtfsFile(File, &Fs, Fs.Disk, Number, -1, Copy, Fs.BytesPerMftRecord, true);
      MakeEntryTimes(File, Times);
      FreeNtfsFile(File);
      HaveTimes = true;
    }
    // A value of 0x4C bytes with the 0x10-byte entry header takes 0x5C, rounded up to 0x60.
    const uint32_t EntryLength = (0x10 + Length + 7) & ~7u;
    auto* e = static_cast<uint8_t*>(AllocZeroBlock(int32_t(EntryLength)));
    if (e == nullptr) return fseNoMemory;
    if (Extension) {
      // The whole base reference is taken, with its sequence number; below, the two parts are
      // stored separately.
      NtStore64(e, NtLoad64(Record + 0x20));
    } else {
      NtStore32(e, uint32_t(Number));
      NtStore16(e + 6, NtLoad16(Record + 0x10));
    }
    NtStore16(e + 8, EntryLength);
    NtStore16(e + 0x0A, Length);
    std::memcpy(e + 0x10, Value, Length);
    // 0x18 is the entry header plus the 8-byte parent reference. For a name from an extension
    // record the times already in the value stay.
    if (HaveTimes) std::memcpy(e + 0x18, Times, TimesSize);
    // The list is sorted afterwards.
    if (!AppendEntry(List, e)) {
      // Once appended, the entry belongs to the list; until then it must be released here.
      ReleaseBlock(e);
      return fseNoMemory;
    }
  }
  return Result;
}

}  // namespace

int32_t RebuildFolderIndex(TNtfsFile& Folder) {
  if (Folder.Fs == nullptr || !PrepareNtfsWrite(*Folder.Fs)) return fseNotFound;
  TNtfsFs& Fs = *Folder.Fs;
  TEngineReports& Reports = Fs.Disk != nullptr ? *Fs.Disk->Reports : QuietReports();
  uint16_t* Upcase = LoadNtfsUpcase(Fs);
  int32_t Root = -1;
  int32_t Result = 0;
  if (FindAttrDesc(Folder, atIndexRoot, nullptr, 0, Root),
      GetAttrDesc(Folder, atIndexRoot, u"$I30", 4, Root) == nullptr) {
    const int32_t Error = AddEmptyIndexRoot(Folder);
    if (Error != 0) {
      FreeBlock(Upcase);
      return fseNotFound;
    }
  } else {
    // A damaged root is replaced by an empty one of the volume's shape.
    uint8_t Value[0x30];
    InitIndexRootValue(Fs, Value);
    uint8_t Head[0x10];
    TTransferBuffer Read{0, Head, sizeof Head};
    // The old index record size is kept only if it agrees with the volume. This has to be read
    // before the root is overwritten below.
    if (ReadAttrValue(Folder, Folder.Descs[Root], 0, Read) == 0 && Read.Count == sizeof Head &&
        NtLoad32(Head + 8) == Fs.BytesPerIndexRecord && Head[0x0C] != 0)
      std::memcpy(Value + 8, Head + 8, 8);
    int32_t Error = SetNtfsAttrSize(Folder, Root, sizeof Value);
    TTransferBuffer Write{1, Value, sizeof Value};
    if (Error == 0) Error = WriteNtfsAttrValue(Folder, Root, 0, Write);
    if (Error != 0) {
      FreeBlock(Upcase);
      return Error;
    }
  }
  TIndexEntryList List;
  auto* Record = static_cast<uint8_t*>(AllocBlock(int32_t(Fs.BytesPerMftRecord)));
  if (Record == nullptr) Result = fseNoMemory;
  for (uint32_t n = 0; Record != nullptr && n < Fs.MftRecordCount; n++) {
    if (n % 64 == 0) {
      TFormatArgs Args;
      Args.AddLong(n);
      // The product is made in 64 bits, as a large record number times 100 would overflow 32.
      Args.AddLong(uint32_t(uint64_t{n} * 100 / Fs.MftRecordCount));
      Reports.Progress("mft record: %ld  %ld%%", &Args);
    }
    const int32_t Error = ReadMftRecord(Fs, int32_t(n), Record);
    if (Error != 0) {
      // A free record that was never written is no error.
      if (Error != fseBadStructure) Result = Error;
      continue;
    }
    if ((NtLoad16(Record + 0x16) & 1) == 0) continue;
    const int32_t Collected = CollectNames(Folder, int32_t(n), Record, List);
    if (Collected == fseNoMemory) {
      Result = Collected;
      break;
    }
  }
  Reports.Progress(nullptr, nullptr);
  FreeBlock(Record);
  // Index order; of entries for one name, the first found stays.
  TIndexEntryList Sorted;
  for (int32_t i = 0; Result != fseNoMemory && i < List.Count; i++) {
    const int32_t Error = InsertSortedEntry(Sorted, List.Entries[i], Upcase, true);
    // The entry now belongs to Sorted, so its place in List is cleared to keep it from being freed
    // twice. Duplicates stay in List and are freed with it.
    if (Error == 0) List.Entries[i] = nullptr;
    else if (Error == fseNoMemory) Result = Error;
  }
  FreeIndexEntryList(List);
  // Sets the folder flag in case the damaged record had lost it.
  NtStore16(Folder.RecordBuffer + 0x16, NtLoad16(Folder.RecordBuffer + 0x16) | 2);
  // After running out of memory the list may lack names, so no index is written from it; after a
  // mere read error it is.
  if (Result != fseNoMemory) {
    const int32_t Error = WriteFolderIndex(Folder, Sorted);
    if (Error != 0) Result = Error;
  }
  FreeIndexEntryList(Sorted);
  FreeBlock(Upcase);
  return Result;
}
