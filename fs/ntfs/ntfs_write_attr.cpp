/*
 * Resizes and fills NTFS attribute values by changing a file's descriptors in memory. A write
 * enters at WriteNtfsAttrValue, which calls SetNtfsAttrSize when the bytes do not fit; that
 * rebuilds the resident record, or moves the value into clusters and lets GrowAttrAllocation add
 * runs taken by AllocClusters. A resident resize and a growth are both checked with MaxRecordUsed
 * and undone when the MFT record would overflow. State 2 marks a descriptor as changed. Taking
 * clusters writes $Bitmap through WriteAttrByName, so this code is entered again for the bitmap
 * while another file is growing.
 */
#include "fs/ntfs/ntfs_write_attr.h"

#include <cstring>

#include "fs/fs_errors.h"
#include "fs/ntfs/ntfs_attr.h"
#include "fs/ntfs/ntfs_bytes.h"
#include "fs/ntfs/ntfs_runlist.h"
#include "fs/ntfs/ntfs_runlist_edit.h"
#include "fs/ntfs/ntfs_write_bitmap.h"
#include "platform/memblock.h"

namespace {

constexpr int64_t SizeLimit = int64_t{1} << 32;  // sizes are handled in 32 bits

// Rounds up to the 8-byte boundary that attribute records keep: 13 gives 16, and 16 stays 16.
uint32_t Round8(uint32_t n) { return (n + 7) & ~7u; }

// Byte 9 of a record counts the name's UTF-16 characters: a name of 5 takes 10 bytes, padded to
// 16.
uint32_t NameBytes(const uint8_t* Record) { return Round8(2 * uint32_t(Record[9])); }

// Whether the attribute can be written at all.
bool IsWritable(const TAttrDesc& d) { return d.Flags == 0 && d.AllocatedSize < SizeLimit; }

int64_t ClusterBytes(const TNtfsFile& File) { return File.Fs != nullptr ? File.Fs->BytesPerCluster : 0; }

// Frees the clusters of the runs from VCN Vcn on.
void FreeRunsFrom(TNtfsFile& File, const TAttrDesc* First, int32_t Vcn) {
  int32_t Lcn = -1, Left = 0;
  // Lcn and Left are freed just as this lookup gives them, so they have to describe the part of
  // the run from Vcn on; the runs after it are freed whole.
  int32_t Run = FindRunOfVcn(First, Vcn, Lcn, Left);
  while (Run >= 0) {
    // A sparse run has a negative LCN and owns no clusters. The result of the free is dropped, so
    // the loop goes on to the next run after a failure.
    if (Lcn >= 0 && Left > 0) FreeClusters(*File.Fs, Lcn, Left);
    Run++;
    if (!RunlistGetRun(First, Run, Lcn, Left)) break;
  }
}

// Fills the descriptor from a new resident record copy of it.
void TakeResidentRecord(TAttrDesc& d, uint8_t* Record) {
  // The old record goes first, so Record must not be the block that d already holds.
  FreeBlock(d.Record);
  d.Record = Record;
  d.LoadedExtents = 1;
  d.ValueOffsetOrRuns = int32_t(NtLoad16(Record + 0x14));
  const uint32_t v = NtLoad32(Record + 0x10);
  d.DataSize = d.InitializedSize = v;
  // The record length less the value offset is the padded value: 5 bytes of data count as 8
  // allocated. An empty value counts as 0.
  d.AllocatedSize = v == 0 ? 0 : int64_t{NtLoad32(Record + 4)} - d.ValueOffsetOrRuns;
  d.State = 2;
}

// Zeros Count bytes of a non-resident value from Offset on, through its runs.
int32_t ZeroNonResident(TNtfsFs& Fs, const TAttrDesc& d, int64_t Offset, int64_t Count) {
  static const uint8_t Zeros[4096] = {};
  while (Count > 0) {
    const uint32_t Piece = Count < int64_t{sizeof Zeros} ? uint32_t(Count) : uint32_t(sizeof Zeros);
    // The cast only satisfies the buffer's type: with the leading 1 the transfer is a write, which
    // takes bytes from Zeros.
    TTransferBuffer Part{1, const_cast<uint8_t*>(Zeros), Piece};
    // ReadNonResident moves data in both directions, as the buffer says. The offset is split into
    // a VCN and a byte within that cluster: 10000 with 4096-byte clusters is VCN 2, byte 1808.
    const int32_t Error =
        ReadNonResident(&Fs, d, Offset / Fs.BytesPerCluster, uint32_t(Offset % Fs.BytesPerCluster), Part);
    if (Error != 0) return Error;
    if (Part.Count < Piece) return fseIoError;
    Offset += Piece;
    Count -= Piece;
  }
  return 0;
}

}  // namespace

uint32_t RecordUsedSize(const TNtfsFile& File, int32_t Number) {
  // The word at 0x14 is the offset of the first attribute, hence the header size; it is taken from
  // File's own buffer for any Number. A header of 56 with attribute records of 96 and 72 bytes
  // gives 56 + 96 + 72 + 8 = 232.
  uint32_t Used = File.RecordSize >= 0x18 ? NtLoad16(File.RecordBuffer + 0x14) : 0;
  for (int32_t i = 0; i < File.DescCount; i++) {
    const TAttrDesc& d = File.Descs[i];
    if (d.HoldingRecord != Number || d.State == 3) continue;
    // A loaded attribute is measured by its record in memory, which may have changed length since
    // it was read; for one not loaded the descriptor's length has to do.
    Used += d.Record != nullptr ? NtLoad32(d.Record + 4) : d.RecordLength;
  }
  return Used + 8;
}

uint32_t MaxRecordUsed(const TNtfsFile& File) {
  // The file's main record is measured by itself first, so the result also holds while the Records
  // list is empty.
  uint32_t Most = RecordUsedSize(File, File.RecordNumber);
  for (int32_t i = 0; i < File.RecordCount; i++) {
    const uint32_t Used = RecordUsedSize(File, File.Records[i]);
    if (Used > Most) Most = Used;
  }
  return Most;
}

uint8_t* MakeResidentRecord(const uint8_t* Record, uint32_t ValueLength) {
  // For a name of 4 characters and a value of 0x30 bytes this is 0x18 + 8 + 0x30 = 0x50, with the
  // value at 0x20.
  const uint32_t Name = NameBytes(Record), Length = 0x18 + Name + Round8(ValueLength);
  auto* r = static_cast<uint8_t*>(AllocZeroBlock(int32_t(Length)));
  if (r == nullptr) return nullptr;
  std::memcpy(r, Record, 0x18);
  NtStore32(r + 4, Length);
  r[8] = 0;
  NtStore16(r + 0x0A, 0x18);
  NtStore16(r + 0x0C, 0);
  if (Record[9] != 0) std::memcpy(r + 0x18, Record + NtLoad16(Record + 0x0A), 2 * uint32_t(Record[9]));
  NtStore32(r + 0x10, ValueLength);
  NtStore16(r + 0x14, 0x18 + Name);
  if (Record[8] == 0) {
    // The copy is limited three ways: by the new length, by the old length, and by what the block
    // really holds behind the value offset, so a record with a wrong length is not read past its
    // end. A longer new value ends in zeros from the zeroed block.
    uint32_t Old = NtLoad32(Record + 0x10);
    const uint32_t OldOffset = NtLoad16(Record + 0x14), Have = uint32_t(GetBlockSize(Record));
    if (Old > ValueLength) Old = ValueLength;
    if (OldOffset > Have) Old = 0;
    else if (Old > Have - OldOffset) Old = Have - OldOffset;
    std::memcpy(r + 0x18 + Name, Record + OldOffset, Old);
  } else {
    // In a non-resident record these two bytes are the top of the starting VCN; in a resident one
    // they are the indexed flag and padding, so they must not be carried over.
    r[0x16] = 0;
    r[0x17] = 0;
  }
  return r;
}

uint8_t* MakeNonResidentRecord(const uint8_t* Record) {
  const bool Compressed = (NtLoad16(Record + 0x0C) & 1) != 0;
  // A compressed record has one more 8-byte size field in its header. The extra 1 is the zero byte
  // that ends an empty run list: without a name, 0x40 + 1 is rounded up to 0x48.
  const uint32_t Header = Compressed ? 0x48 : 0x40, Name = NameBytes(Record), Length = Round8(Header + Name + 1);
  auto* r = static_cast<uint8_t*>(AllocZeroBlock(int32_t(Length)));
  if (r == nullptr) return nullptr;
  std::memcpy(r, Record, 0x10);
  NtStore32(r + 4, Length);
  r[8] = 1;
  NtStore16(r + 0x0A, Record[9] != 0 ? Header : 0);
  if (Record[9] != 0) std::memcpy(r + Header, Record + NtLoad16(Record + 0x0A), 2 * uint32_t(Record[9]));
  NtStore64(r + 0x10, 0);
  // The last VCN is one less than the cluster count, so -1 stands for no clusters.
  NtStore64(r + 0x18, -1);
  NtStore16(r + 0x20, Header + Name);
  return r;
}

int32_t GrowAttrAllocation(TNtfsFile& File, int32_t Index, int64_t& Size, uint32_t Flags) {
  TAttrDesc& d = File.Descs[Index];
  // Flags passes to AllocClusters. Size is only changed on success, and the data size is left to
  // the caller.
  if (!IsWritable(d)) return fseNotSupported;
  if (d.NonResident == 0 || File.Fs == nullptr) return fseNotFound;
  if (Size <= d.AllocatedSize) return 0;
  if (Size >= SizeLimit) return fseNotSupported;
  if (d.LoadedExtents <= 0) return fseNotFound;
  const int64_t B = ClusterBytes(File);
  const int32_t End = AttrEndVcn(&d);
  // The loaded runs must cover exactly the allocated size. Otherwise some extents are not loaded,
  // and new runs would be appended at the wrong VCN.
  if (int64_t{End} * B != d.AllocatedSize) return fseNotFound;
  // Rounds the shortage up to clusters: from 8192 to 10000 with 4096-byte clusters is 1808 bytes,
  // so 1 cluster, and Size comes back as 12288.
  const int64_t Want = (Size - d.AllocatedSize + B - 1) / B;
  if (Want == 0) return 0;
  // The extents of one attribute lie next to each other in Descs, and new runs go into the last
  // loaded one.
  TAttrDesc& Last = (&d)[d.LoadedExtents - 1];
  // Growing changes the run list in this record, so a copy is kept to go back to; the fields saved
  // next belong to the same state.
  uint8_t* Saved = static_cast<uint8_t*>(CloneBlock(Last.Record));
  if (Saved == nullptr) return fseNoMemory;
  const int32_t SavedRuns = d.ValueOffsetOrRuns, SavedLastRuns = Last.RunCount, SavedState = Last.State;
  // One run of the whole length where there is one; else the longest runs there are, one by
  // one, so that a file is never refused while the volume has room for it.
  int32_t Error = 0;
  int64_t Left = Want;
  while (Left > 0 && Error == 0) {
    const int32_t Now = AttrEndVcn(&d);
    const int32_t Behind = Now > 0 ? VcnToLcn(&d, Now - 1) : -1;
    // Asks for the cluster right behind the last one, so that the run can simply be lengthened. An
    // attribute without clusters, or one ending in a sparse run, gives no hint.
    const int32_t Hint = Behind >= 0 ? Behind + 1 : -1;
    int32_t Start = Hint, Count = int32_t(Left);
    Error = AllocClusters(*File.Fs, Start, Count, Flags | acExactCount);
    // The first call may have changed neither or both of Start and Count, so both are set again.
    // Without the exact flag a shorter run may come back, and the loop asks again for the rest; a
    // caller that fixed the start gets no second try.
    if (Error == fseNoSpace && (Flags & acAtStart) == 0) {
      Start = Hint, Count = int32_t(Left);
      Error = AllocClusters(*File.Fs, Start, Count, Flags & ~acExactCount);
    }
    if (Error != 0) break;
    // Lengthening the last run needs no new entry in the run list, which keeps the attribute
    // record small.
    const bool Ok = Start == Hint && Now > 0 ? ExtendAttrLastRun(&d, Count) : AppendAttrRun(&d, Start, Count);
    if (!Ok) {
      // This run is in no run list yet, so the cleanup below would not find it.
      FreeClusters(*File.Fs, Start, Count);
      Error = fseNotFound;
      break;
    }
    Left -= Count;
  }
  // Many short runs can make the list longer than the MFT record has room for, even though the
  // clusters were found.
  if (Error == 0 && MaxRecordUsed(File) > File.RecordSize) Error = fseNoRoom;
  if (Error != 0) {
    // The new clusters are listed only in the grown record, so they are freed before the saved one
    // is put back.
    FreeRunsFrom(File, &d, End);
    FreeBlock(Last.Record);
    Last.Record = Saved;
    d.ValueOffsetOrRuns = SavedRuns;
    Last.RunCount = SavedLastRuns;
    Last.State = SavedState;
    return Error;
  }
  ReleaseBlock(Saved);
  d.AllocatedSize += Want * B;
  d.State = 2;
  Size = d.AllocatedSize;
  return 0;
}

int32_t MakeAttrNonResident(TNtfsFile& File, int32_t Index, int64_t Size) {
  TAttrDesc& d = File.Descs[Index];
  if (d.Record == nullptr || d.NonResident != 0 || File.Fs == nullptr) return fseNotFound;
  uint8_t* Form = MakeNonResidentRecord(d.Record);
  if (Form == nullptr) return fseNoMemory;
  // Old still owns the resident record until the very end, which makes the way back a plain copy.
  const TAttrDesc Old = d;
  InitAttrDescFromRecord(d, Form, Old.RecordOffset, Old.RecordLength);
  d.State = 2;
  d.ExtentCount = 1;
  int32_t Error = 0;
  if (!AddAttrExtent(&d, Form, QuietReports())) {
    ReleaseBlock(Form);
    Error = fseNoMemory;
  }
  int64_t Grown = Size;
  if (Error == 0) Error = GrowAttrAllocation(File, Index, Grown, acExactCount);
  if (Error == 0 && MaxRecordUsed(File) > File.RecordSize) Error = fseNoRoom;
  // The value is copied only once its clusters exist. The new form starts with a data size of 0,
  // and this write raises the data and initialised sizes to the old length.
  if (Error == 0 && Old.DataSize > 0) {
    TTransferBuffer Value{1, Old.Record + Old.ValueOffsetOrRuns, uint32_t(Old.DataSize)};
    Error = WriteNtfsAttrValue(File, Index, 0, Value);
  }
  if (Error != 0) {
    // The runs are needed to free the clusters, so this comes before the extents are unloaded.
    if (d.LoadedExtents > 0) FreeRunsFrom(File, &d, 0);
    UnloadAttrExtents(&d);
    d = Old;
    return Error;
  }
  uint8_t* OldRecord = Old.Record;
  FreeBlock(OldRecord);
  return 0;
}

int32_t MakeAttrResidentEmpty(TNtfsFile& File, int32_t Index) {
  TAttrDesc& d = File.Descs[Index];
  // No clusters are freed here: the runs must have been cut to nothing before, as SetNtfsAttrSize
  // does.
  if (d.DataSize != 0) return fseNotSupported;
  if (d.NonResident == 0) return 0;
  const uint8_t* Form = d.LoadedExtents > 0 ? d.Record : nullptr;
  if (Form == nullptr) return fseNotFound;
  uint8_t* r = MakeResidentRecord(Form, 0);
  if (r == nullptr) return fseNoMemory;
  UnloadAttrExtents(&d);
  const uint32_t Offset = d.RecordOffset, Length = d.RecordLength;
  InitAttrDescFromRecord(d, r, Offset, Length);
  TakeResidentRecord(d, r);
  (void)File;
  return 0;
}

int32_t SetNtfsAttrSize(TNtfsFile& File, int32_t Index, int64_t Size) {
  if (Index < 0 || Index >= File.DescCount || Size < 0) return fseNotFound;
  TAttrDesc& d = File.Descs[Index];
  if (Size == d.DataSize) return 0;
  if (!IsWritable(d) || Size >= SizeLimit) return fseNotSupported;
  if (d.NonResident == 0) {
    int32_t Error = fseNoRoom;
    if (d.Record == nullptr) return fseNotFound;
    if (Size <= File.RecordSize) {
      uint8_t* r = MakeResidentRecord(d.Record, uint32_t(Size));
      if (r == nullptr) return fseNoMemory;
      const TAttrDesc Old = d;
      // The new record is put in place just to be measured by MaxRecordUsed. Either way the old
      // one goes back: to be kept, or to be freed by TakeResidentRecord.
      d.Record = r;
      if (MaxRecordUsed(File) > File.RecordSize) {
        ReleaseBlock(r);
        d = Old;
      } else {
        d.Record = Old.Record;
        TakeResidentRecord(d, r);
        return 0;
      }
    }
    // Other attribute types are not moved into clusters; for them a full record is the end.
    if (d.Type != atData && d.Type != atBitmap) return Error;
    Error = MakeAttrNonResident(File, Index, Size);
    if (Error != 0) return Error;
    // The second pass takes the non-resident branch, where the space is already there and only the
    // sizes are left to set.
    return SetNtfsAttrSize(File, Index, Size);
  }
  if (File.Fs == nullptr) return fseNotFound;
  const int64_t B = ClusterBytes(File);
  if (Size < d.DataSize) {
    if (d.LoadedExtents == 0) return fseNotFound;
    // Cutting works on a single run list, so an attribute spread over several extents is refused.
    if (d.ExtentCount != 1 || d.LoadedExtents != 1) return fseNotSupported;
    // Clusters still needed, rounded up: 5000 bytes in 4096-byte clusters keep 2, and a size of 0
    // keeps none.
    const int64_t Keep = (Size + B - 1) / B;
    if (Keep * B < d.AllocatedSize) {
      // The cut is tried on a copy first, so that no cluster is freed for a list that cannot
      // be cut.
      uint8_t* Trial = static_cast<uint8_t*>(CloneBlock(d.Record));
      int32_t Kept = 0;
      const int32_t Cut = Trial == nullptr ? fseNoMemory : TruncateRunPairs(Trial, int32_t(Keep), Kept);
      FreeBlock(Trial);
      if (Cut != 0) return Cut;
      // Freed while the list still names these clusters; after the cut they could no longer be
      // found.
      FreeRunsFrom(File, &d, int32_t(Keep));
      if (!TruncateAttrRuns(&d, int32_t(Keep))) return fseNotFound;
      d.AllocatedSize = Keep * B;
      if (d.DataSize > d.AllocatedSize) d.DataSize = d.AllocatedSize;
    }
  } else {
    int64_t Grown = Size;
    const int32_t Error = GrowAttrAllocation(File, Index, Grown, acExactCount);
    if (Error != 0) return Error;
  }
  d.DataSize = Size;
  // Growing leaves the initialised size alone, so WriteNtfsAttrValue can tell which bytes were
  // never written and must read as zeros.
  if (d.InitializedSize > Size) d.InitializedSize = Size;
  d.State = 2;
  return Size == 0 ? MakeAttrResidentEmpty(File, Index) : 0;
}

int32_t WriteNtfsAttrValue(TNtfsFile& File, int32_t Index, int64_t Offset, TTransferBuffer& Buffer) {
  Buffer.Write = 1;
  if (Index < 0 || Index >= File.DescCount || Offset < 0) {
    Buffer.Count = 0;
    return -1;
  }
  if (Buffer.Count == 0) return 0;
  if (!IsWritable(File.Descs[Index]) || Offset + Buffer.Count >= SizeLimit) {
    Buffer.Count = 0;
    return fseNotSupported;
  }
  int64_t n = Buffer.Count;
  int32_t SizeError = 0;
  {
    TAttrDesc& d = File.Descs[Index];
    // For clusters the room is the whole allocation, so a write into the slack behind the data
    // needs no resize.
    const int64_t Room = d.NonResident != 0    ? d.AllocatedSize
                         : d.Record != nullptr ? int64_t{GetBlockSize(d.Record)} - d.ValueOffsetOrRuns
                                               : 0;
    // A resident value is resized even when the bytes would fit in its padding, because the length
    // stored in the record is set only by building a new one.
    if (Offset + n > Room || (d.NonResident == 0 && Offset + n > d.DataSize)) {
      const int64_t Before = d.DataSize;
      SizeError = Offset + n > Before ? SetNtfsAttrSize(File, Index, Offset + n) : 0;
      if (SizeError != 0) {
        const TAttrDesc& Now = File.Descs[Index];
        const int64_t Inside = Now.NonResident != 0 ? Now.AllocatedSize : Now.DataSize;
        if (Offset >= Inside) {
          Buffer.Count = 0;
          return SizeError;
        }
        // When growth fails, the part that fits is still written and the sizing error is returned
        // with it: 500 bytes at 8000 in an allocation of 8192 become 192.
        n = Inside - Offset;
      }
    }
  }
  TAttrDesc& d = File.Descs[Index];
  int32_t Error = 0;
  if (d.NonResident == 0) {
    // Checked again against the block itself, as the copy below trusts the sizes.
    if (d.Record == nullptr || d.ValueOffsetOrRuns + Offset + n > GetBlockSize(d.Record)) {
      Buffer.Count = 0;
      return fseNotFound;
    }
    std::memcpy(d.Record + d.ValueOffsetOrRuns + Offset, Buffer.Data, size_t(n));
    Buffer.Data += n;
    d.State = 2;
  } else {
    if (File.Fs == nullptr) {
      Buffer.Count = 0;
      return fseNotFound;
    }
    // What lay between the initialised size and Offset read as zeros: it must stay so.
    if (d.InitializedSize < Offset) {
      // With 1000 bytes initialised and a write at 6000, 5000 zero bytes go out first. The
      // initialised size moves only after they are written.
      Error = ZeroNonResident(*File.Fs, d, d.InitializedSize, Offset - d.InitializedSize);
      if (Error != 0) {
        Buffer.Count = 0;
        return Error;
      }
      d.InitializedSize = Offset;
      d.State = 2;
    }
    TTransferBuffer Part{1, Buffer.Data, uint32_t(n)};
    Error = ReadNonResident(File.Fs, d, Offset / File.Fs->BytesPerCluster, uint32_t(Offset % File.Fs->BytesPerCluster),
                            Part);
    Buffer.Data = Part.Data;
    n = Part.Count;
  }
  // n is what was really transferred, so a short write raises the sizes no further than that.
  // After an error the initialised size stays, and the bytes beyond it count as unwritten.
  if (Offset + n > d.DataSize) d.DataSize = Offset + n, d.State = 2;
  if (Offset + n > d.InitializedSize && Error == 0) d.InitializedSize = Offset + n, d.State = 2;
  if (d.NonResident == 0) d.InitializedSize = d.DataSize;
  Buffer.Count = uint32_t(n);
  return Error != 0 ? Error : SizeError;
}

int32_t WriteAttrByName(TNtfsFile& File, uint32_t Type, const void* Name, uint32_t NameLength, int64_t Offset,
                        TTransferBuffer& Buffer) {
  Buffer.Write = 1;
  // UseAttrByName gets WriteNtfsAttrValue as the operation to run on the attribute it finds, so
  // the same sizing and error rules hold here.
  return UseAttrByName(File, Type, Name, NameLength, Offset, Buffer, WriteNtfsAttrValue);
}

int32_t AddResidentAttr(TNtfsFile& File, uint32_t Type, const uint16_t* Name, uint32_t NameLength, const void* Value,
                        uint32_t ValueLength, int32_t& Index) {
  if (Name == nullptr) NameLength = 0;
  // A name's length is stored in one byte, hence 255. The record must reach past 0x28, where the
  // next attribute number is read and raised below.
  if (File.RecordCount > 1 || ValueLength > File.RecordSize || NameLength > 255 || File.RecordSize < 0x30)
    return fseNotSupported;
  const uint32_t NameSize = Round8(2 * NameLength), Length = 0x18 + NameSize + Round8(ValueLength);
  if (RecordUsedSize(File, File.RecordNumber) + Length > File.RecordSize) return fseNoRoom;
  auto* r = static_cast<uint8_t*>(AllocZeroBlock(int32_t(Length)));
  if (r == nullptr) return fseNoMemory;
  const uint16_t Instance = uint16_t(NtLoad16(File.RecordBuffer + 0x28));
  NtStore32(r, Type);
  NtStore32(r + 4, Length);
  r[9] = uint8_t(NameLength);
  NtStore16(r + 0x0A, 0x18);
  NtStore16(r + 0x0E, Instance);
  NtStore32(r + 0x10, ValueLength);
  NtStore16(r + 0x14, 0x18 + NameSize);
  // Marks the value as indexed, since file names are also kept in the parent folder's index.
  if (Type == atFileName) r[0x16] = 1;
  if (NameLength > 0) std::memcpy(r + 0x18, Name, 2 * NameLength);
  if (ValueLength > 0) std::memcpy(r + 0x18 + NameSize, Value, ValueLength);
  bool Existed = false;
  const int32_t Error = AddAttrDesc(File, Type, Name, NameLength, 0, Index, Existed, true);
  // An attribute of this type and name may already be there; then the new record is dropped and
  // the instance counter is not used up.
  if (Error != 0 || Existed) {
    ReleaseBlock(r);
    return Error != 0 ? Error : fseExists;
  }
  NtStore16(File.RecordBuffer + 0x28, uint32_t(Instance) + 1);
  TAttrDesc& d = File.Descs[Index];
  d.OwnerRecordSector = -1;
  // Makes RecordUsedSize count the new attribute in the file's own record.
  d.HoldingRecord = File.RecordNumber;
  d.LastError = 0;
  InitAttrDescFromRecord(d, r, 0, 0);
  TakeResidentRecord(d, r);
  d.Record = r;
  return 0;
}
