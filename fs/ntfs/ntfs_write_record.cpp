/*
 * Carries changed attribute descriptors of a file back into its MFT records on disk. A flush first
 * checks the whole descriptor list, then takes each record that holds a change, rebuilds its
 * attribute area in a buffer, and passes it on to be stamped with an update sequence and written
 * to $MFT and, for the first records, the mirror. Descriptor states drive this: 2 is a changed
 * attribute, 3 a removed one, and other states mean the bytes in the record stay.
 */
#include "fs/ntfs/ntfs_write_record.h"

#include <cstring>

#include "fs/fs_errors.h"
#include "fs/ntfs/ntfs_attr.h"
#include "fs/ntfs/ntfs_bytes.h"
#include "fs/ntfs/ntfs_file.h"
#include "fs/ntfs/ntfs_record.h"
#include "fs/ntfs/ntfs_write_attr.h"
#include "platform/memblock.h"

namespace {

const TNtfsFile* SystemFileOfRecord(const TNtfsFs& Fs, int32_t Number) {
  return Number == 0 ? Fs.Mft : Number == 1 ? Fs.MftMirr : Number == 6 ? Fs.Bitmap : nullptr;
}

// Writes the record into the $DATA of File at Number record sizes.
int32_t WriteRecordInto(TNtfsFile& File, uint32_t Size, int32_t Number, uint8_t* Buffer) {
  TTransferBuffer Write{1, Buffer, Size};
  // The product is taken in 64 bits: record 5000000 of 1024 bytes lies at 5120000000, past 32
  // bits.
  const int32_t Error = WriteAttrByName(File, atData, nullptr, 0, int64_t{Number} * Size, Write);
  if (Error != 0) return Error;
  return Write.Count < Size ? fseIoError : 0;
}

// Lays the descriptors held in record Number out in Record and writes it.
int32_t LayOutRecord(TNtfsFile& File, int32_t Number, uint8_t* Record) {
  // Descriptors must come in the order their attributes have in the record, as Position walks both
  // together. Example: with 400 bytes in use End is 392; an attribute at 152 growing from 96 to
  // 120 bytes moves the 144 bytes at 248 to 272, End becomes 416 and the used size 424.
  const uint32_t Size = File.RecordSize;
  uint32_t Position = NtLoad16(Record + 0x14);
  uint32_t InUse = NtLoad32(Record + 0x18);
  if (Position < 0x18 || InUse < Position + 8 || InUse > Size) return fseNotFound;
  uint32_t End = InUse - 8;  // where the end marker stands
  for (int32_t i = 0; i < File.DescCount; i++) {
    TAttrDesc& d = File.Descs[i];
    if (d.HoldingRecord != Number) continue;
    if (d.State != 2 && d.State != 3) {
      // Still holds after an earlier attribute changed size, because the shift below also corrects
      // the later offsets.
      if (d.RecordOffset != Position) return fseNotFound;
      Position += d.RecordLength;
      continue;
    }
    // Length 0 marks an attribute not yet in the record; it is inserted at Position.
    if (d.RecordLength != 0 && d.RecordOffset != Position) return fseNotFound;
    const uint32_t Old = d.RecordLength;
    const uint32_t New = d.State == 3 ? 0 : NtLoad32(d.Record + 4);
    // The sizes belong to the first extent alone, so continuation extents are left without them.
    if (d.State == 2 && d.NonResident != 0 && d.StartVcn == 0 && d.Continuation == 0) {
      NtStore64(d.Record + 0x28, d.AllocatedSize);
      NtStore64(d.Record + 0x30, d.DataSize);
      NtStore64(d.Record + 0x38, d.InitializedSize);
    }
    // Signed 64-bit arithmetic keeps a shrinking attribute from wrapping; the 8 bytes are the end
    // marker's.
    if (int64_t{End} + New - Old + 8 > Size || Position + Old > End) return fseNotFound;
    if (New != Old) {
      std::memmove(Record + Position + New, Record + Position + Old, End - Position - Old);
      for (int32_t j = 0; j < File.DescCount; j++) {
        TAttrDesc& e = File.Descs[j];
        if (j != i && e.HoldingRecord == Number && e.RecordLength != 0 && e.RecordOffset >= Position + Old)
          e.RecordOffset = e.RecordOffset + New - Old;
      }
      End = End + New - Old;
    }
    if (New > 0) std::memcpy(Record + Position, d.Record, New);
    d.RecordOffset = New > 0 ? Position : 0;
    // A removed attribute ends with length 0, so the next flush no longer counts it as a change.
    d.RecordLength = New;
    Position += New;
    if (d.State == 2) d.State = 1;
  }
  // Bytes left before the end marker would be an attribute without a descriptor; such a record is
  // not written.
  if (Position != End) return fseNotFound;
  NtStore32(Record + End, 0xFFFFFFFF);
  NtStore32(Record + End + 4, 0);
  if (End + 8 < InUse) std::memset(Record + End + 8, 0, InUse - End - 8);
  NtStore32(Record + 0x18, End + 8);
  return WriteMftRecord(*File.Fs, Number, Record);
}

}  // namespace

void ApplyUpdateSequence(uint8_t* Record, uint32_t Size) {
  const uint32_t Offset = NtLoad16(Record + 4), Count = NtLoad16(Record + 6);
  if (Count < 2 || Offset + 2 * Count > Size) return;
  // Count includes the number itself: 1024 bytes with Count 3 give a stride of 512, and the words
  // at 510 and 1022 are swapped out.
  const uint32_t Stride = Size / (Count - 1);
  uint32_t Number = NtLoad16(Record + Offset) + 1;
  if (Number == 0xFFFF || Number > 0xFFFF) Number = 1;
  NtStore16(Record + Offset, Number);
  for (uint32_t i = 1; i < Count; i++) {
    uint8_t* Last = Record + i * Stride - 2;
    Record[Offset + 2 * i] = Last[0];
    Record[Offset + 2 * i + 1] = Last[1];
    NtStore16(Last, Number);
  }
}

int32_t WriteMftRecord(TNtfsFs& Fs, int32_t Number, uint8_t* Buffer) {
  if (Fs.Mft == nullptr || Number < 0 || uint32_t(Number) >= Fs.MftRecordCount) return fseNotFound;
  const TNtfsFile* Open = SystemFileOfRecord(Fs, Number);
  // A copy from elsewhere would leave the open object's buffer outdated, and its next flush would
  // undo the change.
  if (Open != nullptr && Open->RecordBuffer != Buffer) return fseNotFound;
  const uint32_t Size = Fs.BytesPerMftRecord;
  ApplyUpdateSequence(Buffer, Size);
  int32_t Error = WriteRecordInto(*Fs.Mft, Size, Number, Buffer);
  // The mirror holds the first records as the MFT does; they must never differ.
  int32_t Index = -1;
  const TAttrDesc* Mirror = Fs.MftMirr != nullptr ? FindAttrDesc(*Fs.MftMirr, atData, nullptr, 0, Index) : nullptr;
  // With 1024-byte records and a 4096-byte mirror, record 3 ends at 4096 and is mirrored, record 4
  // is not.
  if (Error == 0 && Mirror != nullptr && int64_t{Number + 1} * Size <= Mirror->DataSize)
    Error = WriteRecordInto(*Fs.MftMirr, Size, Number, Buffer);
  // Runs after a failed write too, since the caller keeps working in this buffer.
  CheckFileRecord(Fs, Buffer);
  return Error;
}

int32_t FlushNtfsFileRecords(TNtfsFile& File) {
  if (File.Fs == nullptr || File.RecordBuffer == nullptr || File.RecordSize != File.Fs->BytesPerMftRecord ||
      GetBlockSize(File.RecordBuffer) < int32_t(File.RecordSize))
    return fseNotFound;
  bool Modified = false;
  for (int32_t i = 0; i < File.DescCount; i++) {
    const TAttrDesc& d = File.Descs[i];
    // Checked for the whole list before the first record is written.
    if (d.State == 2 && d.Record == nullptr) return fseNotFound;
    if (d.State == 2 || (d.State == 3 && d.RecordLength != 0)) Modified = true;
  }
  if (!Modified) return 0;
  if (MaxRecordUsed(File) > File.RecordSize) return fseNotSupported;
  uint8_t* Scratch = nullptr;
  int32_t Result = 0;
  for (int32_t r = 0; r < File.RecordCount && Result == 0; r++) {
    const int32_t Number = File.Records[r];
    bool Holds = false;
    for (int32_t i = 0; i < File.DescCount; i++) {
      const TAttrDesc& d = File.Descs[i];
      if (d.HoldingRecord == Number && (d.State == 2 || (d.State == 3 && d.RecordLength != 0))) Holds = true;
    }
    if (!Holds) continue;
    uint8_t* Record = File.RecordBuffer;
    // The file's own record is edited in its lasting buffer; the others are read into one shared
    // scratch block.
    if (Number != File.RecordNumber) {
      if (Scratch == nullptr) Scratch = static_cast<uint8_t*>(AllocBlock(int32_t(File.RecordSize)));
      if (Scratch == nullptr) {
        Result = fseNoMemory;
        break;
      }
      Result = ReadMftRecord(*File.Fs, Number, Scratch);
      if (Result != 0) break;
      Record = Scratch;
    }
    Result = LayOutRecord(File, Number, Record);
  }
  FreeBlock(Scratch);
  return Result;
}
