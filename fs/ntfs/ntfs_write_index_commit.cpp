// Writing a changed index tree. Everything that can fail without writing (sizing, taking
// clusters, reading the bytes about to be overwritten) comes first; then the changed blocks,
// the block bitmap and the folder's records are written. When a write fails, the blocks, the
// bitmap and the records written before it get their old bytes back and the clusters taken
// are given back, so that the folder's index reads as it did.
#include <cstring>

#include "fs/fs_errors.h"
#include "fs/ntfs/ntfs_attr.h"
#include "fs/ntfs/ntfs_bytes.h"
#include "fs/ntfs/ntfs_file.h"
#include "fs/ntfs/ntfs_runlist.h"
#include "fs/ntfs/ntfs_write_attr.h"
#include "fs/ntfs/ntfs_write_index_tree.h"
#include "fs/ntfs/ntfs_write_record.h"
#include "platform/memblock.h"

namespace {

const uint16_t I30[4] = {'$', 'I', '3', '0'};

// One block to write: where, and its bytes before (nil for a block appended by the change).
struct TBlockWrite {
  const TIndexNode* Node;
  int64_t Offset;
  uint8_t* Original;
};

// What a failed commit must undo.
struct TUndo {
  TBlockWrite* Blocks = nullptr;  // sized block
  int32_t BlockCount = 0;
  int32_t Written = 0;
  uint8_t* OldMap = nullptr;  // the bitmap's bytes, when they live in clusters
  uint32_t OldMapSize = 0;
  bool MapWritten = false;
  uint8_t** Records = nullptr;  // the folder's records as they were, when their flush began
  int32_t RecordCount = 0;
  bool Flushing = false;
  ~TUndo() {
    for (int32_t i = 0; i < BlockCount; i++) ReleaseBlock(Blocks[i].Original);
    FreeBlock(Blocks);
    FreeBlock(OldMap);
    for (int32_t i = 0; i < RecordCount; i++) ReleaseBlock(Records[i]);
    FreeBlock(Records);
  }
};

// The descriptor of the folder's $I30 attribute of Type, or -1. Looked up before every use:
// sizing and writing may load extents and so move the descriptors after them.
int32_t DescOf(TNtfsFile& Folder, uint32_t Type) {
  int32_t Index = -1;
  return GetAttrDesc(Folder, Type, I30, 4, Index) != nullptr ? Index : -1;
}

int32_t EndVcnOf(TNtfsFile& Folder, int32_t Index) {
  if (Index < 0 || LoadAttrDesc(Folder, Index) != 0 || Folder.Descs[Index].NonResident == 0) return 0;
  return AttrEndVcn(&Folder.Descs[Index]);
}

int32_t ReadBytes(TNtfsFile& Folder, int32_t Index, int64_t Offset, uint32_t Count, uint8_t*& Out) {
  Out = static_cast<uint8_t*>(AllocZeroBlock(int32_t(Count > 0 ? Count : 1)));
  if (Out == nullptr) return fseNoMemory;
  TTransferBuffer Read{0, Out, Count};
  const int32_t Error = ReadAttrValue(Folder, Folder.Descs[Index], Offset, Read);
  if (Error != 0) return Error;
  return Read.Count < Count ? fseIoError : 0;
}

// The blocks to write, with the bytes of those inside the clusters the allocation had (Room
// bytes), as stored, also where they lie past its data.
int32_t PlanBlocks(TIndexTree& t, int64_t Room, TUndo& Undo) {
  Undo.Blocks = static_cast<TBlockWrite*>(AllocZeroBlock(int32_t(sizeof(TBlockWrite)) * t.NodeCount));
  if (Undo.Blocks == nullptr) return fseNoMemory;
  for (int32_t i = 1; i < t.NodeCount; i++) {
    const TIndexNode& n = *t.Nodes[i];
    if (!n.Dirty || n.Freed) continue;
    if (IndexNodeUsed(t, n) > t.BlockSize) return fseBadStructure;  // entries too long for the blocks
    TBlockWrite& b = Undo.Blocks[Undo.BlockCount++];
    b.Node = &n;
    b.Offset = n.Vcn / t.Units * int64_t{t.BlockSize};
    if (b.Offset + t.BlockSize > Room) continue;
    const int32_t Alloc = DescOf(*t.Folder, atIndexAllocation);
    if (Alloc < 0) return fseNotFound;
    b.Original = static_cast<uint8_t*>(AllocBlock(int32_t(t.BlockSize)));
    if (b.Original == nullptr) return fseNoMemory;
    const uint32_t Cluster = t.Folder->Fs->BytesPerCluster;
    TTransferBuffer Read{0, b.Original, t.BlockSize};
    const int32_t Error =
        ReadNonResident(t.Folder->Fs, t.Folder->Descs[Alloc], b.Offset / Cluster, uint32_t(b.Offset % Cluster), Read);
    if (Error != 0) return Error;
    if (Read.Count < t.BlockSize) return fseIoError;
  }
  return 0;
}

int32_t SaveRecords(TNtfsFile& Folder, TUndo& Undo) {
  Undo.Records = static_cast<uint8_t**>(AllocZeroBlock(int32_t(sizeof(uint8_t*)) * (Folder.RecordCount + 1)));
  if (Undo.Records == nullptr) return fseNoMemory;
  for (int32_t i = 0; i < Folder.RecordCount; i++) {
    Undo.Records[i] = static_cast<uint8_t*>(AllocBlock(int32_t(Folder.Fs->BytesPerMftRecord)));
    if (Undo.Records[i] == nullptr) return fseNoMemory;
    Undo.RecordCount = i + 1;
    const int32_t Error = ReadMftRecord(*Folder.Fs, Folder.Records[i], Undo.Records[i]);
    if (Error != 0) return Error;
  }
  return 0;
}

void Rollback(TIndexTree& t, TUndo& Undo) {
  TNtfsFile& Folder = *t.Folder;
  int32_t Alloc = -1;
  for (int32_t i = Undo.Written - 1; i >= 0; i--)
    if (Undo.Blocks[i].Original != nullptr && (Alloc = DescOf(Folder, atIndexAllocation)) >= 0)
      WriteAttrBytes(Folder, Alloc, Undo.Blocks[i].Offset, Undo.Blocks[i].Original, t.BlockSize);
  const int32_t Bits = DescOf(Folder, atBitmap);
  if (Undo.MapWritten && Undo.OldMap != nullptr && Bits >= 0)
    WriteAttrBytes(Folder, Bits, 0, Undo.OldMap, Undo.OldMapSize);
  for (int32_t i = 0; Undo.Flushing && i < Undo.RecordCount; i++) {
    // The record goes back with its own update sequence number (the write advances the one
    // it finds), so that its bytes on disk are those it had.
    uint8_t* r = Undo.Records[i];
    const uint32_t Offset = NtLoad16(r + 4), Number = NtLoad16(r + Offset);
    NtStore16(r + Offset, Number > 1 ? Number - 1 : 0xFFFE);
    WriteMftRecord(*Folder.Fs, Folder.Records[i], r);
  }
}

}  // namespace

int32_t CommitIndexTree(TIndexTree& t) {
  if (t.MapMissing) return fseNotFound;
  TNtfsFile& Folder = *t.Folder;
  const uint32_t RootSize = IndexNodeUsed(t, *t.Nodes[0]);
  auto* Value = static_cast<uint8_t*>(AllocZeroBlock(int32_t(RootSize)));
  auto* Buffer = static_cast<uint8_t*>(AllocBlock(int32_t(t.BlockSize)));
  int32_t Root = -1, Alloc = -1, Bits = -1;
  int32_t Error = Value == nullptr || Buffer == nullptr ? fseNoMemory : 0;
  if (Error == 0 && FindAttrDesc(Folder, atIndexRoot, I30, 4, Root) == nullptr) Error = fseNotFound;
  if (Error == 0) LayOutIndexNode(t, *t.Nodes[0], Value);
  int32_t AllocEnd = 0, BitsEnd = 0;
  int64_t Room = 0;  // the bytes of the allocation's clusters before the change
  if (t.HasAllocation) {
    const int32_t Alloc0 = DescOf(Folder, atIndexAllocation);
    if (Alloc0 >= 0 && Folder.Descs[Alloc0].NonResident != 0) Room = Folder.Descs[Alloc0].AllocatedSize;
    AllocEnd = EndVcnOf(Folder, DescOf(Folder, atIndexAllocation));
    BitsEnd = EndVcnOf(Folder, DescOf(Folder, atBitmap));
  } else if (Error == 0 && t.Blocks > 0) {
    // The first blocks: the root gives up its entries first, to make room for the allocation.
    Error = SetNtfsAttrSize(Folder, Root, RootSize);
    if (Error == 0) Error = AddIndexAllocation(Folder, t.BlockSize);
  }
  if (Error == 0 && t.Blocks > 0) {
    if (GetAttrDesc(Folder, atIndexAllocation, I30, 4, Alloc) == nullptr) Error = fseNotFound;
    else if (t.Blocks * t.BlockSize > Folder.Descs[Alloc].DataSize)
      Error = SetNtfsAttrSize(Folder, Alloc, t.Blocks * t.BlockSize);
  }
  TUndo Undo;
  if (Error == 0 && t.Blocks > 0) Error = PlanBlocks(t, Room, Undo);
  Bits = DescOf(Folder, atBitmap);
  if (Error == 0 && t.MapDirty && Bits >= 0 && Folder.Descs[Bits].NonResident != 0) {
    Undo.OldMapSize = uint32_t(Folder.Descs[Bits].DataSize);
    Error = ReadBytes(Folder, Bits, 0, Undo.OldMapSize, Undo.OldMap);
  }
  for (; Error == 0 && Undo.Written < Undo.BlockCount; Undo.Written++) {
    const TBlockWrite& b = Undo.Blocks[Undo.Written];
    LayOutIndexNode(t, *b.Node, Buffer);
    ApplyUpdateSequence(Buffer, t.BlockSize);
    Alloc = DescOf(Folder, atIndexAllocation);
    Error = Alloc < 0 ? fseNotFound : WriteAttrBytes(Folder, Alloc, b.Offset, Buffer, t.BlockSize);
  }
  if (Error == 0 && t.MapDirty) {
    if ((Bits = DescOf(Folder, atBitmap)) < 0) Error = fseNotFound;
    else Undo.MapWritten = true;
    if (Error == 0) Error = WriteAttrBytes(Folder, Bits, 0, t.Map, t.MapSize);
  }
  if (Error == 0 && (Root = DescOf(Folder, atIndexRoot)) < 0) Error = fseNotFound;
  if (Error == 0) Error = SetNtfsAttrSize(Folder, Root, RootSize);
  if (Error == 0 && (Root = DescOf(Folder, atIndexRoot)) < 0) Error = fseNotFound;
  if (Error == 0) Error = WriteAttrBytes(Folder, Root, 0, Value, RootSize);
  if (Error == 0) Error = SaveRecords(Folder, Undo);
  if (Error == 0) {
    Undo.Flushing = true;
    Error = FlushNtfsFileRecords(Folder);
  }
  if (Error != 0) {
    Rollback(t, Undo);
    if ((Alloc = DescOf(Folder, atIndexAllocation)) >= 0) FreeGrownClusters(Folder, Alloc, AllocEnd);
    if ((Bits = DescOf(Folder, atBitmap)) >= 0) FreeGrownClusters(Folder, Bits, BitsEnd);
  }
  FreeBlock(Value);
  FreeBlock(Buffer);
  return Error;
}
