/*
 * Builds new MFT records in memory and links them into a volume. A new file or folder first gets a
 * record number, from the MFT's allocated slack, from a clear bit in $MFT's $BITMAP, or by growing
 * the MFT; then its bit is set, its record laid out, and its attributes and folder entry added.
 * Fs.MftRecordCount, the DataSize of $MFT's $DATA and the bitmap are shared by these steps and
 * must agree. Errors come back as fse codes, 0 meaning success.
 */
#include "fs/ntfs/ntfs_write_file.h"

#include <cstring>

#include "disk/disk.h"
#include "disk/engine_reports.h"
#include "fs/fs_errors.h"
#include "fs/ntfs/ntfs_attr.h"
#include "fs/ntfs/ntfs_bytes.h"
#include "fs/ntfs/ntfs_file.h"
#include "fs/ntfs/ntfs_record.h"
#include "fs/ntfs/ntfs_write_attr.h"
#include "fs/ntfs/ntfs_write_bitmap.h"
#include "fs/ntfs/ntfs_write_delete.h"
#include "fs/ntfs/ntfs_write_index.h"
#include "fs/ntfs/ntfs_write_record.h"
#include "platform/memblock.h"

namespace {

// The bitmap search starts at byte FirstUserRecord / 8, so this must stay a multiple of 8: 24 / 8
// is exactly byte 3.
constexpr int32_t FirstUserRecord = 24;
constexpr uint32_t FixupStride = 512;
constexpr uint32_t StdInfoSize = 48;
constexpr uint32_t TimesSize = 52;

// Gives -1 when there is no $MFT or it has no unnamed $DATA. The index is looked up at each use
// instead of being kept, so callers do not depend on the order of Descs staying the same.
int32_t MftDataIndex(TNtfsFs& Fs) {
  int32_t Index = -1;
  return Fs.Mft != nullptr && GetAttrDesc(*Fs.Mft, atData, nullptr, 0, Index) != nullptr ? Index : -1;
}

int32_t MftBitmapIndex(TNtfsFs& Fs) {
  int32_t Index = -1;
  return Fs.Mft != nullptr && GetAttrDesc(*Fs.Mft, atBitmap, nullptr, 0, Index) != nullptr ? Index : -1;
}

}  // namespace

void InitNewFileRecord(uint8_t* Buffer, const TNtfsFs& Fs, int32_t Number, uint16_t Sequence) {
  const uint32_t Size = Fs.BytesPerMftRecord;
  std::memset(Buffer, 0, Size);
  const uint8_t* Model = Fs.Mft != nullptr ? Fs.Mft->RecordBuffer : nullptr;
  // The layout is copied from the volume's own record 0; without one, or with any offset but 2Ah,
  // the update sequence goes at 30h.
  const uint32_t u = Model != nullptr && NtLoad16(Model + 4) == 0x2A ? 0x2A : 0x30;
  // k is one update sequence number plus one saved word per 512 bytes, and a is the first multiple
  // of 8 behind them. For 1024 bytes and u = 30h, k is 3 and 30h + 6 = 36h rounds up to a = 38h.
  const uint32_t k = Size / FixupStride + 1, a = (u + 2 * k + 7) & ~7u;
  NtStore32(Buffer, NtfsFileSignature);
  NtStore16(Buffer + 4, u);
  NtStore16(Buffer + 6, k);
  NtStore16(Buffer + 0x10, Sequence);
  NtStore16(Buffer + 0x12, 1);
  NtStore16(Buffer + 0x14, a);
  NtStore16(Buffer + 0x16, 1);
  // The used size counts the end marker as 8 bytes, though only 4 of them are written.
  NtStore32(Buffer + 0x18, a + 8);
  NtStore32(Buffer + 0x1C, Size);
  // With the sequence at 2Ah, offset 2Ch is already its first saved word, so the record number has
  // no place there.
  if (u >= 0x30) NtStore32(Buffer + 0x2C, uint32_t(Number));
  NtStore16(Buffer + u, 1);
  NtStore32(Buffer + a, 0xFFFFFFFF);
}

int32_t FindFreeMftRecord(TNtfsFs& Fs, int32_t& Number) {
  Number = -1;
  if (MftDataIndex(Fs) < 0) return fseNotFound;
  const int32_t Bits = MftBitmapIndex(Fs);
  if (Bits < 0) return fseNotFound;
  uint8_t Window[1024];
  // Each window of 1024 bytes covers 8192 records. One that cannot be read is passed over and the
  // search goes on behind it.
  for (int64_t Byte = FirstUserRecord / 8; Byte * 8 < Fs.MftRecordCount; Byte += sizeof Window) {
    TTransferBuffer Read{0, Window, sizeof Window};
    if (ReadAttrValue(*Fs.Mft, Fs.Mft->Descs[Bits], Byte, Read) != 0) continue;
    for (uint32_t i = 0; i < Read.Count; i++) {
      if (Window[i] == 0xFF) continue;
      for (int b = 0; b < 8; b++) {
        // Byte 3 with bit 2 is record 26. Bits from MftRecordCount on stand for no record, so
        // meeting one ends the search even if it is clear.
        const int64_t n = (Byte + i) * 8 + b;
        if (n >= Fs.MftRecordCount) return fseNoSpace;
        if ((Window[i] >> b & 1) == 0) {
          Number = int32_t(n);
          return 0;
        }
      }
    }
    if (Read.Count < sizeof Window) break;
  }
  return fseNoSpace;
}

int32_t SetMftRecordBit(TNtfsFs& Fs, int32_t Number, bool Set) {
  const int32_t Bits = MftBitmapIndex(Fs);
  if (Bits < 0 || Number < 0) return fseNotFound;
  uint8_t Byte = 0;
  TTransferBuffer Read{0, &Byte, 1};
  // The bitmap is changed by reading one byte, altering one bit and writing the byte back, which
  // leaves the other seven records' bits alone. Record 26 is bit 2 of byte 3, mask 04h. A short
  // transfer counts as an I/O error.
  int32_t Error = ReadAttrValue(*Fs.Mft, Fs.Mft->Descs[Bits], Number / 8, Read);
  if (Error != 0) return Error;
  if (Read.Count < 1) return fseIoError;
  if (Set) Byte |= uint8_t(1 << (Number % 8));
  else Byte &= uint8_t(~(1 << (Number % 8)));
  TTransferBuffer Write{1, &Byte, 1};
  Error = WriteNtfsAttrValue(*Fs.Mft, Bits, Number / 8, Write);
  if (Error != 0) return Error;
  if (Write.Count < 1) return fseIoError;
  return FlushNtfsFileRecords(*Fs.Mft);
}

int32_t ExtendMft(TNtfsFs& Fs) {
  int32_t Data = MftDataIndex(Fs);
  if (Data < 0 || Fs.Bitmap == nullptr) return fseNotFound;
  const int64_t Size = Fs.BytesPerMftRecord, B = Fs.BytesPerCluster;
  TAttrDesc* d = &Fs.Mft->Descs[Data];
  if (d->DataSize + Size > d->AllocatedSize) {
    int64_t Longest = 0;
    const int64_t Free = CountFreeClusters(*Fs.Bitmap, Longest);
    if (Free == 0) return fseNoSpace;
    // A thousandth of the free clusters, at least one; the division comes first, so fewer than
    // 1000 free clusters give one cluster.
    int64_t Growth = Free / 1000 * B;
    if (Growth < B) Growth = B;
    const int64_t Unit = 8 * Size > B ? 8 * Size : B;
    // Rounded up to whole units of 8 records or one cluster, whichever is larger. With 1024-byte
    // records, 4096-byte clusters, 65536 bytes allocated and 500 clusters free, 65536 + 4096
    // rounds up to 73728.
    int64_t Target = (d->AllocatedSize + Growth + Unit - 1) / Unit * Unit;
    // The growth must be one run: the longest free one, or the MFT zone behind the MFT.
    const int64_t ZoneBytes = (int64_t{Fs.MftZoneEnd} - Fs.MftZoneFirst) * B;
    const int64_t Room = Longest * B > ZoneBytes ? Longest * B : ZoneBytes;
    // Rounding down to fit the room can leave too little for even one record; the next line then
    // asks for just the clusters that record needs.
    if (Room < Target - d->AllocatedSize) Target = (Room + d->AllocatedSize) / Unit * Unit;
    if (Target < d->DataSize + Size) Target = (d->DataSize + Size + B - 1) / B * B;
    int64_t Grown = Target;
    const int32_t Error = GrowAttrAllocation(*Fs.Mft, Data, Grown, acExactCount);
    if (Error != 0) return Error;
    SetMftZone(Fs);
    d = &Fs.Mft->Descs[Data];
  }
  d->DataSize += Size;
  Fs.MftRecordCount++;
  // The size already includes the new record, so its number is one less than the count: 65536 /
  // 1024 - 1 = 63.
  const int32_t Number = int32_t(d->DataSize / Size - 1);
  // $MFT's $BITMAP covers the new record, in steps of 8 bytes.
  const int32_t Bits = MftBitmapIndex(Fs);
  int32_t Error = Bits < 0 ? fseNotFound : 0;
  if (Error == 0 && Fs.Mft->Descs[Bits].DataSize * 8 < Fs.MftRecordCount) {
    // Adds 1 to 8 zero bytes, ending on a multiple of 8: 8 becomes 16, and so does 13. Zero bits
    // leave the new records free.
    const int64_t Old = Fs.Mft->Descs[Bits].DataSize, New = (Old + 8) / 8 * 8;
    uint8_t Zeros[8] = {};
    TTransferBuffer Write{1, Zeros, uint32_t(New - Old)};
    Error = WriteNtfsAttrValue(*Fs.Mft, Bits, Old, Write);
    if (Error == 0 && Fs.Mft->Descs[Bits].DataSize * 8 < Fs.MftRecordCount) Error = fseNotFound;
  }
  d = &Fs.Mft->Descs[MftDataIndex(Fs)];
  if (Error != 0) {
    // Only the size and the count are taken back; clusters gained above stay allocated and serve
    // as slack for a later call.
    d->DataSize -= Size;
    Fs.MftRecordCount--;
    return Error;
  }
  d->State = 2;
  auto* Record = static_cast<uint8_t*>(AllocBlock(int32_t(Size)));
  if (Record == nullptr) Error = fseNoMemory;
  if (Error == 0) {
    // A free record, with a sequence number a rebuild takes for a file's.
    InitNewFileRecord(Record, Fs, Number, 1);
    NtStore16(Record + 0x16, 0);
    Error = WriteMftRecord(Fs, Number, Record);
  }
  FreeBlock(Record);
  if (Error == 0) Error = FlushNtfsFileRecords(*Fs.Mft);
  return Error;
}

int64_t DefaultFileTime() { return 0x01C60E664EE94000; }  // 2006-01-01 00:00:00 UTC

int32_t AddStdInfo(TNtfsFile& File, uint32_t Attributes) {
  uint8_t Info[StdInfoSize] = {'M', 'a', 'v', 'r', 'e', 'n', 'a', 0};
  // The loop starts at 1 because the first 8 bytes, where the creation time belongs, hold the text
  // tag; the other three times follow at 8, 10h and 18h.
  for (int i = 1; i < 4; i++) NtStore64(Info + 8 * i, DefaultFileTime());
  NtStore32(Info + 0x20, Attributes & ~NtfsFolderAttr);
  int32_t Index = -1;
  return AddResidentAttr(File, atStandardInformation, nullptr, 0, Info, StdInfoSize, Index);
}

int32_t AddFileName(TNtfsFile& File, TNtfsFile& Parent, uint32_t Length, uint8_t Namespace, const uint16_t* Name,
                    const uint8_t* Times) {
  if (Length == 0 || Length > 255) return fseNotFound;
  uint8_t Value[0x42 + 2 * 255] = {};
  // The parent reference is the record number in the low bytes and the sequence number in the top
  // 16 bits; bytes 4 and 5 stay zero.
  NtStore32(Value, uint32_t(Parent.RecordNumber));
  NtStore16(Value + 6, Parent.SequenceNumber);
  if (Times != nullptr) std::memcpy(Value + 8, Times, TimesSize);
  Value[0x40] = uint8_t(Length);
  Value[0x41] = Namespace;
  std::memcpy(Value + 0x42, Name, 2 * Length);
  int32_t Index = -1;
  // The attribute must exist before the folder entry, since AddIndexEntry is given its index in
  // File. An 8-unit name makes a value of 42h + 16 = 52h bytes.
  int32_t Error = AddResidentAttr(File, atFileName, nullptr, 0, Value, 0x42 + 2 * Length, Index);
  if (Error != 0) return Error;
  Error = AddIndexEntry(Parent, File, Index, Times);
  // The folder's index is as it was; the user may keep the file all the same, listed in no
  // folder and reached through its MFT record only (a check of the volume lists it again).
  TDisk* Disk = File.Fs != nullptr ? File.Fs->Disk : nullptr;
  if (Error != 0 && Disk != nullptr && Disk->Reports != nullptr && Disk->Reports->Ask(qnAddFileName, nullptr) == anYes)
    return 0;
  return Error;
}

int32_t AddEmptyData(TNtfsFile& File) {
  int32_t Index = -1;
  return AddResidentAttr(File, atData, nullptr, 0, nullptr, 0, Index);
}

int32_t NewFileRecord(TNtfsFile& Parent, TNtfsFile& File, const uint16_t* Name, uint32_t Length, uint32_t Attributes) {
  // File is cleared without being freed, so the caller must pass one that owns nothing.
  std::memset(&File, 0, sizeof File);
  TNtfsFs* Fs = Parent.Fs;
  if (Fs == nullptr || !PrepareNtfsWrite(*Fs)) return fseNotFound;
  const int32_t Data = MftDataIndex(*Fs);
  if (Data < 0) return fseNotFound;
  // A name the folder lists in any letter case is refused before a record is taken.
  int32_t Error = 0;
  if (FindNtfsName(Parent, Name, Length, Error) >= 0) return fseExists;
  if (Error != 0) return Error;
  const int64_t Size = Fs->BytesPerMftRecord;
  int32_t Number = -1;
  // Slack is preferred to free records further down. If extending fails here, its error is dropped
  // and the bitmap is searched instead.
  if (Fs->Mft->Descs[Data].DataSize + Size <= Fs->Mft->Descs[Data].AllocatedSize) {
    const uint32_t Count = Fs->MftRecordCount;
    Error = ExtendMft(*Fs);
    if (Error == 0 && Fs->MftRecordCount == Count + 1) Number = int32_t(Count);
  }
  if (Number < 0) {
    Error = FindFreeMftRecord(*Fs, Number);
    if (Error == fseNoSpace) {
      Error = ExtendMft(*Fs);
      if (Error == 0) Error = FindFreeMftRecord(*Fs, Number);
    }
  }
  if (Error != 0) return Error;
  auto* Buffer = static_cast<uint8_t*>(AllocBlock(int32_t(Size)));
  if (Buffer == nullptr) return fseNoMemory;
  Error = ReadMftRecord(*Fs, Number, Buffer);
  // A record the bitmap calls free must not be in use.
  if (Error == 0 && (NtLoad16(Buffer + 0x16) & 1) != 0) Error = fseBadStructure;
  // The old sequence number carries over only from a record that read without error; otherwise it
  // is 0 and becomes 1 below.
  uint16_t Sequence = Error == 0 ? uint16_t(NtLoad16(Buffer + 0x10)) : 0;
  if (Error == fseBadStructure && (NtLoad16(Buffer + 0x16) & 1) == 0) Error = 0;  // a torn free record
  if (Error != 0) {
    ReleaseBlock(Buffer);
    return Error;
  }
  if (Sequence == 0) Sequence = 1;
  Error = SetMftRecordBit(*Fs, Number, true);
  if (Error != 0) {
    ReleaseBlock(Buffer);
    return Error;
  }
  // From here on File owns Buffer, so later failures go through FreeNtfsFile and no longer through
  // ReleaseBlock.
  InitNtfsFile(File, Fs, Fs->Disk, Number, -1, Buffer, uint32_t(Size), false);
  Error = AddExtRecord(File, Number);
  InitNewFileRecord(File.RecordBuffer, *Fs, Number, Sequence);
  File.SequenceNumber = Sequence;
  if (Error == 0) Error = AddStdInfo(File, Attributes);
  uint8_t Times[TimesSize];
  if (Error == 0) {
    // Needs the $STANDARD_INFORMATION just added. The attributes are then stored again in the last
    // 4 of the 52 bytes, because AddStdInfo strips the folder flag and the folder entry needs it.
    MakeEntryTimes(File, Times);
    NtStore32(Times + 0x30, Attributes);
    Error = AddFileName(File, Parent, Length, 0, Name, Times);
  }
  if (Error != 0) {
    FreeNtfsFile(File);
    SetMftRecordBit(*Fs, Number, false);
  }
  return Error;
}

int32_t CreateNtfsFile(TNtfsFile& Parent, TNtfsFile& File, const uint16_t* Name, uint32_t Length) {
  // AddFileName refuses the same lengths, but only after a record has been taken; checking here
  // leaves the MFT untouched.
  if (Length == 0 || Length > 255) return fseNotFound;
  int32_t Error = NewFileRecord(Parent, File, Name, Length, NtfsArchiveAttr);
  if (Error != 0) return Error;
  Error = AddEmptyData(File);
  if (Error != 0) FreeNtfsFile(File);
  return Error;
}

int32_t CreateFolder(TNtfsFile& Parent, const uint16_t* Name, uint32_t Length, TNtfsFile& Folder) {
  if (Length == 0 || Length > 255) return fseNotFound;
  int32_t Error = NewFileRecord(Parent, Folder, Name, Length, NtfsFolderAttr);
  if (Error != 0) return Error;
  Error = AddEmptyIndexRoot(Folder);
  if (Error == 0) {
    // Flag 2 marks a folder and joins the in-use flag 1, giving 3.
    NtStore16(Folder.RecordBuffer + 0x16, NtLoad16(Folder.RecordBuffer + 0x16) | 2);
    Error = FlushNtfsFileRecords(Parent);
  }
  if (Error == 0) Error = FlushNtfsFileRecords(Folder);
  if (Error != 0) FreeNtfsFile(Folder);
  return Error;
}
