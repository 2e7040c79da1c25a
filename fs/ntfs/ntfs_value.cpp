// Reading attribute values: resident, non-resident and compressed.
#include <cstring>

#include "disk/disk.h"
#include "disk/engine_reports.h"
#include "fs/fs_errors.h"
#include "fs/ntfs/ntfs_attr.h"
#include "fs/ntfs/ntfs_lznt1.h"
#include "fs/ntfs/ntfs_runlist.h"
#include "platform/memblock.h"

const char NtfsCompressedErrorText[] = "Reading compressed file error";
const char NtfsNoMemoryText[] = "Not enough memory to decompress";

namespace {

constexpr int64_t UnitClusters = 16;  // a compression unit is always 16 clusters

// Delivers the whole range or nothing. When the record is absent or the range runs past the end of
// its block, the buffer is zeroed and Count drops to 0. The sum is taken in 64 bits so that a
// large offset cannot wrap below the block size.
int32_t ReadResidentValue(const TAttrDesc& Desc, int64_t Offset, TTransferBuffer& Buffer) {
  const int64_t Start = int64_t{Desc.ValueOffsetOrRuns} + Offset;
  if (Desc.Record == nullptr || Start + Buffer.Count > GetBlockSize(Desc.Record)) {
    TransferZeroFill(Buffer, Buffer.Count);
    Buffer.Count = 0;
    return fseNotFound;
  }
  std::memcpy(Buffer.Data, Desc.Record + Start, Buffer.Count);
  Buffer.Data += Buffer.Count;
  return 0;
}

// The clusters with data from the start of compression unit Unit, up to the first hole.
int64_t UnitDataClusters(const TAttrDesc& Desc, int64_t Unit) {
  const int64_t Start = Unit * UnitClusters;
  int64_t Vcn = Start;
  // The second condition keeps the cast to int32_t in the lookup from overflowing.
  while (Vcn < Start + UnitClusters && Vcn <= INT32_MAX) {
    int32_t Lcn = -1, Left = 0;
    // A hole and a VCN without a run both end the data. With runs of 5 clusters and 11 of hole,
    // unit 0 gives 5.
    if (FindRunOfVcn(&Desc, int32_t(Vcn), Lcn, Left) < 0 || Lcn < 0) break;
    // A run can cross into the next unit, so the step is cut at this unit's end: a run with 24
    // clusters left at the unit's start adds just 16.
    Vcn += Left < Start + UnitClusters - Vcn ? Left : Start + UnitClusters - Vcn;
  }
  return Vcn - Start;
}

// Count bytes from byte Offset of the value of a compressed attribute; the range lies within
// the initialised size.
int32_t ReadCompressedAttr(TNtfsFs& Fs, const TAttrDesc& Desc, int64_t Offset, TTransferBuffer& Buffer) {
  // UnitBytes fits the 32-bit casts below because ReadAttrValue refuses clusters above 64 KiB,
  // which keeps a unit within 1 MiB.
  const int64_t B = Fs.BytesPerCluster, UnitBytes = UnitClusters * B;
  // Units that are all hole have no branch in the loop; they rely on this fill, and so does the
  // rest of the range when memory runs out.
  std::memset(Buffer.Data, 0, Buffer.Count);
  int64_t Done = 0;
  uint8_t *Packed = nullptr, *Plain = nullptr;
  int32_t Result = 0;
  while (Done < Buffer.Count) {
    const int64_t Unit = (Offset + Done) / UnitBytes, InUnit = (Offset + Done) % UnitBytes;
    // Each pass stays inside one unit. With 512-byte clusters a unit is 8192 bytes, so 30 bytes
    // from offset 8182 become 10 bytes of unit 0 and 20 of unit 1.
    const int64_t Piece = Buffer.Count - Done < UnitBytes - InUnit ? Buffer.Count - Done : UnitBytes - InUnit;
    const int64_t Data = UnitDataClusters(Desc, Unit);
    // Sixteen data clusters leave no hole, which means the unit is stored plainly and can be read
    // straight into the caller's buffer.
    if (Data >= UnitClusters) {
      TTransferBuffer Part{0, Buffer.Data + Done, uint32_t(Piece)};
      const int32_t Error = ReadNonResident(&Fs, Desc, Unit * UnitClusters, uint32_t(InUnit), Part);
      // An error does not stop the loop: later units are still read, and the last error is the one
      // returned.
      if (Error != 0) Result = Error;
    } else if (Data > 0) {
      // The two work buffers are allocated at the first compressed unit and reused for later ones.
      if (Packed == nullptr) {
        Packed = static_cast<uint8_t*>(AllocBlock(int32_t(UnitBytes)));
        Plain = static_cast<uint8_t*>(AllocBlock(int32_t(UnitBytes)));
        if (Packed == nullptr || Plain == nullptr) {
          Fs.Disk->Reports->Status(NtfsNoMemoryText, nullptr);
          Result = fseNoMemory;
          break;
        }
      }
      TTransferBuffer Part{0, Packed, uint32_t(Data * B)};
      const int32_t Error = ReadNonResident(&Fs, Desc, Unit * UnitClusters, 0, Part);
      if (Error != 0) Result = Error;
      // Decompression has to begin at the unit's start, but it can stop at the last byte needed:
      // 20 bytes from offset 4090 expand 4110 bytes and copy the last 20.
      const uint32_t Wanted = uint32_t(InUnit + Piece);
      const uint32_t Got = DecompressLznt1(Plain, Packed, Wanted, Packed + Data * B);
      // Plain may still hold the previous unit, so whatever the packed data did not fill is
      // cleared before the copy.
      if (Got < Wanted) std::memset(Plain + Got, 0, Wanted - Got);
      std::memcpy(Buffer.Data + Done, Plain + InUnit, size_t(Piece));
    }
    Done += Piece;
  }
  FreeBlock(Packed);
  FreeBlock(Plain);
  Buffer.Data += Buffer.Count;
  return Result;
}

}  // namespace

int32_t ReadNonResident(TNtfsFs* Fs, const TAttrDesc& Desc, int64_t Vcn, uint32_t Offset, TTransferBuffer& Buffer) {
  if (Buffer.Count == 0) return 0;
  if (Desc.NonResident == 0 || Fs == nullptr) {
    Buffer.Count = 0;
    return fseNotFound;
  }
  // Offset may exceed a cluster: VCN 16 with offset 1000 in 512-byte clusters becomes VCN 17,
  // offset 488. The cluster size must not be zero here.
  Vcn += Offset / Fs->BytesPerCluster;
  Offset %= Fs->BytesPerCluster;
  if (Vcn > INT32_MAX) {
    TransferZeroFill(Buffer, Buffer.Count);
    Buffer.Count = 0;
    return 0;
  }
  return TransferAttrClusters(*Fs, &Desc, int32_t(Vcn), Offset, Buffer);
}

// Narrows the request step by step: to the data size, then the allocated size, then the
// initialised size. Bytes beyond each limit are zeroed, and Count ends as the number of bytes that
// belong to the value.
int32_t ReadAttrValue(TNtfsFile& File, const TAttrDesc& Desc, int64_t Offset, TTransferBuffer& Buffer) {
  if (Buffer.Count == 0) return 0;
  uint8_t* const Start = Buffer.Data;
  const uint32_t Wanted = Buffer.Count;
  // Bit 0, compression, is the one flag handled here. Any other, such as sparse (0x8000), is
  // refused with a zeroed buffer.
  if ((Desc.Flags & 0xFFFE) != 0 || Offset < 0) {
    std::memset(Start, 0, Wanted);
    Buffer.Count = 0;
    return Offset < 0 ? fseNotFound : fseNotSupported;
  }
  if (Offset >= Desc.DataSize) {
    std::memset(Start, 0, Wanted);
    Buffer.Count = 0;
    return 0;
  }
  uint32_t n = Wanted;
  if (Offset + n > Desc.DataSize) {
    // For a value of 24576 bytes, a read of 100 at 24566 keeps n = 10 and zeroes the other 90.
    n = uint32_t(Desc.DataSize - Offset);
    std::memset(Start + n, 0, Wanted - n);
  }
  TTransferBuffer Part{0, Start, n};
  int32_t Result = 0;
  if (Desc.NonResident == 0) {
    Result = ReadResidentValue(Desc, Offset, Part);
    Buffer.Count = Result == 0 ? n : 0;
    Buffer.Data = Start + Buffer.Count;
    return Result;
  }
  if (File.Fs == nullptr || File.Fs->BytesPerCluster > 0x10000 || File.Fs->BytesPerCluster == 0) {
    std::memset(Start, 0, Wanted);
    Buffer.Count = 0;
    return fseNotFound;
  }
  // A value never reaches past the clusters allocated to it: a data size above the allocated
  // size is damage of the record (read as it stands, it gives terabytes of zeros), and what
  // lies beyond is no data of the file.
  int32_t Damage = 0;
  const int64_t Allocated = Desc.AllocatedSize > 0 ? Desc.AllocatedSize : 0;
  if (Offset + n > Allocated) {
    const uint32_t Inside = Offset >= Allocated ? 0 : uint32_t(Allocated - Offset);
    std::memset(Start + Inside, 0, n - Inside);
    n = Inside;
    Damage = fseBadStructure;
  }
  const int64_t B = File.Fs->BytesPerCluster;
  // Bytes from the initialised size up to the data size read as zeros without touching the disk.
  // With 1000 initialised bytes, a read of 70000 from 0 takes 1000 from the clusters and still
  // counts 70000.
  const int64_t Init = Desc.InitializedSize < Desc.DataSize ? Desc.InitializedSize : Desc.DataSize;
  const int64_t Below = Offset >= Init ? 0 : (Offset + n <= Init ? n : Init - Offset);
  if (Below > 0) {
    Part.Count = uint32_t(Below);
    Result = (Desc.Flags & 1) != 0 ? ReadCompressedAttr(*File.Fs, Desc, Offset, Part)
                                   : ReadNonResident(File.Fs, Desc, Offset / B, uint32_t(Offset % B), Part);
  }
  std::memset(Start + Below, 0, size_t(n - Below));
  Buffer.Count = n;
  Buffer.Data = Start + n;
  // A read error takes precedence over the damage code.
  return Result != 0 ? Result : Damage;
}

int32_t UseAttrByName(TNtfsFile& File, uint32_t Type, const void* Name, uint32_t NameLength, int64_t Offset,
                      TTransferBuffer& Buffer, TAttrTransfer Transfer) {
  int32_t Index = -1;
  TAttrDesc* d = FindAttrDesc(File, Type, Name, NameLength, Index);
  if (d == nullptr) {
    Buffer.Count = 0;
    return fseNotFound;
  }
  // Noted before loading, so that a descriptor the caller had already loaded stays loaded
  // afterwards.
  const bool LoadedHere = d->State == 0;
  if (LoadedHere) {
    const int32_t Error = LoadAttrDesc(File, Index);
    if (Error != 0) {
      Buffer.Count = 0;
      return Error;
    }
  }
  const int32_t Result = Transfer(File, Index, Offset, Buffer);
  // The descriptor is looked up again by index instead of through d, and is unloaded only if the
  // transfer left it in state 1.
  if (LoadedHere && File.Descs[Index].State == 1) UnloadAttrDesc(File.Descs[Index]);
  return Result;
}

int32_t ReadAttrByName(TNtfsFile& File, uint32_t Type, const void* Name, uint32_t NameLength, int64_t Offset,
                       TTransferBuffer& Buffer) {
  Buffer.Write = 0;
  return UseAttrByName(File, Type, Name, NameLength, Offset, Buffer,
                       [](TNtfsFile& F, int32_t Index, int64_t At, TTransferBuffer& B) {
                         return ReadAttrValue(F, F.Descs[Index], At, B);
                       });
}
