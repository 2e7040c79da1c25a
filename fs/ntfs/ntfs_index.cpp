/*
 * Validates NTFS folder index nodes and walks them as a B-tree, using one node buffer and a stack
 * of frames that remember where each parent was left. Opening a cursor reads the root and seeks
 * down: with a key it stops at a match, at an entry before the key, or where the key is missing;
 * without one it goes to the leftmost leaf. Each later step moves along the node, down a subnode
 * or back up to a reread parent. Nodes are checked before the cursor enters them, so the steps
 * themselves do not test entry lengths again.
 */
#include "disk/disk.h"
#include "fs/ntfs/ntfs_index.h"

#include <cstring>

#include "disk/engine_reports.h"
#include "fs/fs_errors.h"
#include "fs/ntfs/ntfs_attr.h"
#include "fs/ntfs/ntfs_bytes.h"
#include "fs/ntfs/ntfs_record.h"
#include "platform/input/keyboard.h"
#include "platform/memblock.h"
#include "platform/text/codepage.h"

namespace {

// The name as little-endian UTF-16. Lookups pass its length in units, 4, not in bytes.
const uint8_t I30[8] = {'$', 0, 'I', 0, '3', 0, '0', 0};
constexpr uint32_t RootHeader = 0x10, IndxHeader = 0x18;

}  // namespace

bool CheckIndexEntries(const uint8_t* Buffer, uint32_t Size, uint32_t Header) {
  if (uint64_t{Header} + 0x10 > Size) return false;
  const uint8_t* h = Buffer + Header;
  // Offsets are summed in 64 bits, so a huge stored value ends up above Size instead of wrapping
  // round to a small one.
  const uint64_t End = uint64_t{Header} + NtLoad32(h + 4);
  const uint32_t Subnodes = h[0x0C] & 1;
  if (End > Size) return false;
  uint64_t At = uint64_t{Header} + NtLoad32(h);
  while (At + 0x10 <= End) {
    const uint8_t* e = Buffer + At;
    const uint32_t Length = NtLoad16(e + 8), Flags = NtLoad16(e + 0x0C);
    // The minimum length also keeps the loop moving, since a zero length would leave At where it
    // is.
    if (Length % 8 != 0 || Length < 0x10 || At + Length > End || (Flags & IndexEntryHasSubnode) != Subnodes)
      return false;
    // Success needs an end entry that finishes exactly at End. Running out of room without meeting
    // one falls through to false.
    if ((Flags & IndexEntryLast) != 0) return At + Length == End;
    // The key (a $FILE_NAME) and its name lie inside the entry before anything reads them.
    const uint32_t Key = NtLoad16(e + 0x0A);
    // Room wraps round when a subnode entry is shorter than 0x18, but the first test below rejects
    // that entry before Room is compared. For a 0x68-byte leaf entry Room is 0x58; a key of 0x4A
    // holds a name of 4 units (0x42 + 8), while 5 units would need 0x4C and fail.
    const uint32_t Room = Length - 0x10 - (Subnodes != 0 ? 8 : 0);
    if (Length < 0x10 + (Subnodes != 0 ? 8u : 0u) || Key < 0x42 || Key > Room || 0x42 + 2u * e[0x50] > Key)
      return false;
    At += Length;
  }
  return false;
}

int32_t ReadIndexRoot(TNtfsFile& File, uint8_t* Buffer) {
  TTransferBuffer Read{0, Buffer, File.RecordSize};
  const int32_t Error = ReadAttrByName(File, atIndexRoot, I30, 4, 0, Read);
  if (Error != 0) return Error;
  if (Read.Count < 0x20) return fseBadStructure;
  const uint32_t InUse = NtLoad32(Buffer + RootHeader + 4), Allocated = NtLoad32(Buffer + RootHeader + 8);
  // InUse counts from the index header, which lies 16 bytes into the value, so a 1024-byte record
  // allows at most 1008.
  if ((InUse & 0xFFFF) != (Allocated & 0xFFFF) || InUse > File.RecordSize - 16) return fseBadStructure;
  return CheckIndexEntries(Buffer, Read.Count, RootHeader) ? 0 : fseBadStructure;
}

int32_t ReadIndxBlock(TNtfsFile& File, int32_t Vcn, int32_t ClustersPerIndexRecord, uint32_t Size, uint8_t* Buffer) {
  if (Vcn < 0 || ClustersPerIndexRecord <= 0 || Size < 0x40) return fseBadStructure;
  TTransferBuffer Read{0, Buffer, Size};
  // The division turns the VCN into a block number: with 8 clusters per record and 4096-byte
  // blocks, VCN 16 is block 2, at byte 8192.
  const int32_t Error =
      ReadAttrByName(File, atIndexAllocation, I30, 4, int64_t{Vcn / ClustersPerIndexRecord} * Size, Read);
  if (Error != 0) return Error;
  if (Read.Count < Size) return fseIoError;
  // Fixups restore the last two bytes of every sector, and entries may lie across those bytes, so
  // this has to precede the entry check.
  if (!CheckAndApplyFixups(0, Buffer, NtfsIndxSignature, Size)) return fseBadStructure;
  if (NtLoad32(Buffer + IndxHeader + 4) > Size - IndxHeader || NtLoad32(Buffer + IndxHeader + 8) != Size - IndxHeader)
    return fseBadStructure;
  return CheckIndexEntries(Buffer, Size, IndxHeader) ? 0 : fseBadStructure;
}

namespace {

uint32_t EntryFlags(const TNtfsIndexCursor& c) { return NtLoad16(c.Entry + 0x0C); }

// Node must already hold the node that Offset belongs to, because the entry's flags are read at
// once.
void MoveTo(TNtfsIndexCursor& c, uint32_t Offset, int32_t Index) {
  c.Offset = Offset;
  c.EntryIndex = Index;
  c.Entry = c.Node + Offset;
  c.NotLast = (EntryFlags(c) & IndexEntryLast) == 0 ? 1 : 0;
}

int32_t ReadNode(TNtfsIndexCursor& c, int32_t Vcn) {
  if (Vcn < 0) return ReadIndexRoot(*c.File, c.Node);
  return ReadIndxBlock(*c.File, Vcn, c.ClustersPerIndexRecord, c.IndexRecordSize, c.Node);
}

// The header position depends on NodeVcn, so callers update NodeVcn after loading a node and
// before calling this.
uint32_t FirstEntryOffset(const TNtfsIndexCursor& c) {
  const uint32_t Header = c.NodeVcn < 0 ? RootHeader : IndxHeader;
  return Header + NtLoad32(c.Node + Header);
}

int32_t Descend(TNtfsIndexCursor& c) {
  if (c.AllocIndex < 0 || (EntryFlags(c) & IndexEntryHasSubnode) == 0) return fseBadStructure;
  // A sound index has each block under one entry, so a walk enters every block once: more is a
  // cycle, or a block under several entries, whose walk would grow with the paths to it.
  if (c.Entered >= c.BlockCount) return fseBadStructure;
  const uint32_t Length = NtLoad16(c.Entry + 8);
  // The child's VCN is the last 8 bytes of the entry. It is taken before ReadNode, which
  // overwrites the buffer Entry points into.
  const int64_t Sub = NtLoad64(c.Entry + Length - 8);
  if (Sub < 0 || Sub > INT32_MAX) return fseBadStructure;
  if (c.Depth >= c.FrameCapacity) {
    if (!ResizeBlock(c.Frames, int32_t(sizeof(TIndexFrame)) * (c.FrameCapacity + 8))) return fseNoMemory;
    c.FrameCapacity += 8;
  }
  c.Frames[c.Depth] = {c.NodeVcn, c.Offset, c.EntryIndex};
  const int32_t Error = ReadNode(c, int32_t(Sub));
  if (Error != 0) return Error;
  // Depth and NodeVcn change only after a successful read. After a failure Node may no longer
  // match them, so the walk cannot go on from there.
  c.Depth++;
  c.Entered++;
  c.NodeVcn = int32_t(Sub);
  MoveTo(c, FirstEntryOffset(c), 0);
  return 0;
}

int32_t CompareKey(const TNtfsIndexCursor& c) {
  // The end entry has no key and counts as above every name, which sends a search into its
  // subnode.
  if (c.NotLast == 0) return -1;
  const int32_t NoCase = CompareUtf16NoCase(c.Key, reinterpret_cast<const uint16_t*>(c.Entry + 0x52), int(c.KeyLength),
                                            int(c.Entry[0x50]));
  if (NoCase != 0 || c.ExactCase == 0) return NoCase;
  return CompareUtf16Names(c.Key, c.Entry + 0x52, c.KeyLength, c.Entry[0x50]);
}

// A key at or after the entry stops the loop, leaving NtfsIndexNext to step on if it is after. A
// smaller key goes down, and in a leaf it ends with Compare at -1, meaning absent. Without a key
// the loop just goes down to a leaf.
int32_t Seek(TNtfsIndexCursor& c) {
  for (;;) {
    if (c.Key != nullptr) {
      c.Compare = CompareKey(c);
      if (c.Compare >= 0) return 0;
    }
    if ((EntryFlags(c) & IndexEntryHasSubnode) == 0) return 0;
    const int32_t Error = Descend(c);
    if (Error != 0) return Error;
  }
}

// Returns to the entry whose subnode has just been finished, which is its turn in name order. That
// may be the parent's end entry, so callers have to look at NotLast before using a name.
int32_t Ascend(TNtfsIndexCursor& c) {
  const TIndexFrame f = c.Frames[--c.Depth];
  const int32_t Error = ReadNode(c, f.Vcn);
  if (Error != 0) return Error;
  c.NodeVcn = f.Vcn;
  MoveTo(c, f.Offset, f.Entry);
  c.NodesLeft++;
  return 0;
}

}  // namespace

namespace {

bool OpenCursor(TNtfsIndexCursor& Cursor, TNtfsFile& File, const uint16_t* Key, uint32_t KeyLength, bool ExactCase,
                int32_t& Error) {
  std::memset(&Cursor, 0, sizeof Cursor);
  Cursor.File = &File;
  Cursor.Key = Key;
  Cursor.KeyLength = KeyLength;
  Cursor.ExactCase = ExactCase ? 1 : 0;
  Cursor.AllocIndex = -1;
  Cursor.NodeVcn = -1;
  Cursor.RecordSize = File.RecordSize;
  int32_t Index = -1;
  if (FindAttrDesc(File, atIndexRoot, I30, 4, Index) == nullptr) {
    Error = fseNotFound;
    return false;
  }
  uint8_t Head[32];
  TTransferBuffer Read{0, Head, 32};
  Error = ReadAttrByName(File, atIndexRoot, I30, 4, 0, Read);
  if (Error == 0 && Read.Count < 32) Error = fseIoError;
  if (Error != 0) return false;
  Cursor.IndexRecordSize = NtLoad32(Head + 8);
  Cursor.ClustersPerIndexRecord = int32_t(NtLoad32(Head + 0x0C));
  if (Cursor.ClustersPerIndexRecord <= 0 || Cursor.IndexRecordSize % uint32_t(Cursor.ClustersPerIndexRecord) != 0 ||
      Cursor.IndexRecordSize > 0x10000) {
    Error = fseBadStructure;
    return false;
  }
  Cursor.BlockCount = 1;
  TAttrDesc* Alloc = FindAttrDesc(File, atIndexAllocation, I30, 4, Index);
  uint32_t NodeSize = File.RecordSize;
  if (Alloc != nullptr) {
    Cursor.AllocIndex = Index;
    if (Cursor.IndexRecordSize > 0) {
      const int64_t Blocks = Alloc->DataSize / Cursor.IndexRecordSize;
      Cursor.BlockCount = Blocks > INT32_MAX ? INT32_MAX : int32_t(Blocks);
    }
    // Root and blocks share this one buffer, so it takes the larger of the two sizes.
    if (Cursor.IndexRecordSize > NodeSize) NodeSize = Cursor.IndexRecordSize;
  }
  Cursor.Node = static_cast<uint8_t*>(AllocZeroBlock(int32_t(NodeSize)));
  if (Cursor.Node == nullptr) {
    Error = fseNoMemory;
    return false;
  }
  Error = ReadIndexRoot(File, Cursor.Node);
  if (Error == 0) {
    MoveTo(Cursor, FirstEntryOffset(Cursor), 0);
    // A walk without a key never sets Compare again, and NtfsIndexNext refuses to go on unless it
    // is positive.
    Cursor.Compare = 1;
    Error = Seek(Cursor);
  }
  if (Error != 0) {
    NtfsIndexClose(Cursor);
    return false;
  }
  return true;
}

}  // namespace

bool NtfsIndexOpen(TNtfsIndexCursor& Cursor, TNtfsFile& File, const uint16_t* Key, uint32_t KeyLength, int32_t& Error) {
  return OpenCursor(Cursor, File, Key, KeyLength, false, Error);
}

// False with Error 0 means the walk or search is over; false with another Error means a node could
// not be read or was damaged.
bool NtfsIndexNext(TNtfsIndexCursor& Cursor, int32_t& Error) {
  Error = 0;
  if (Cursor.Node == nullptr || Cursor.Compare <= 0) return false;
  if (Cursor.NotLast != 0) {
    MoveTo(Cursor, Cursor.Offset + NtLoad16(Cursor.Entry + 8), Cursor.EntryIndex + 1);
    Error = Seek(Cursor);
    return Error == 0;
  }
  if (Cursor.Depth == 0 || Cursor.Key != nullptr) return false;
  Error = Ascend(Cursor);
  return Error == 0;
}

void NtfsIndexClose(TNtfsIndexCursor& Cursor) {
  FreeBlock(Cursor.Node);
  FreeBlock(Cursor.Frames);
  Cursor.Entry = nullptr;
  Cursor.Depth = Cursor.FrameCapacity = 0;
}

namespace {

TEngineReports& IndexReports(const TNtfsFile& File) {
  return File.Disk != nullptr ? *File.Disk->Reports : QuietReports();
}

// One pass of LocateIndexEntry; true with the cursor (left open) on the entry found.
bool SearchIndex(TNtfsIndexCursor& c, TNtfsFile& File, const uint16_t* Name, uint32_t Length, bool ExactCase) {
  int32_t Error = 0;
  if (!OpenCursor(c, File, Name, Length, ExactCase, Error)) return false;
  while (c.Compare > 0 && !UserBreak && NtfsIndexNext(c, Error)) {
    TFormatArgs Args;
    Args.AddLong(uint32_t(c.NodesLeft));
    // The product is 64-bit so that large counts do not overflow, and a BlockCount of 0 divides by
    // 1.
    Args.AddLong(uint32_t(int64_t{c.NodesLeft} * 100 / (c.BlockCount > 0 ? c.BlockCount : 1)));
    IndexReports(File).Progress(" Index record: %11lu %ld%%  Press <ESC> to cancel", &Args);
  }
  return c.Compare == 0 && !UserBreak;
}

}  // namespace

bool LocateIndexEntry(TNtfsFile& File, const uint16_t* Name, uint32_t Length, int32_t& Node, int32_t& Entry) {
  Node = Entry = -1;
  TNtfsIndexCursor c;
  UserBreak = false;
  // The name in its own letter case first: ignoring case alone would stop at whichever of
  // several such names the descent meets first.
  bool Found = SearchIndex(c, File, Name, Length, true);
  if (!Found && !UserBreak) {
    // Opening zeroes the cursor, so the first pass must give up its blocks before the second
    // begins. With entries ABC and abc, the key Abc matches neither in the first pass and finds
    // ABC in the second.
    NtfsIndexClose(c);
    Found = SearchIndex(c, File, Name, Length, false);
  }
  if (Found) {
    // With 8 clusters per record, VCN 16 is block 2 and so node 3.
    Node = c.NodeVcn < 0 ? 0 : c.NodeVcn / c.ClustersPerIndexRecord + 1;
    Entry = c.EntryIndex;
  }
  IndexReports(File).Progress(nullptr, nullptr);
  NtfsIndexClose(c);
  return Found;
}

TAttrDesc* ChooseFileName(TNtfsFile& File, uint8_t* Buffer) {
  int32_t Chosen = -1;
  uint32_t ChosenSpace = 0;
  for (int32_t i = 0; i < File.DescCount; i++) {
    const TAttrDesc& d = File.Descs[i];
    // Stopping here relies on descriptors being ordered by type, with unnamed ones ahead of named
    // ones.
    if (d.Type > atFileName || (d.Type == atFileName && d.NameLength != 0)) break;
    if (d.Type != atFileName || d.Continuation != 0) continue;
    TTransferBuffer Read{0, Buffer, 1024};
    if (LoadAttrDesc(File, i) != 0 || ReadAttrValue(File, File.Descs[i], 0, Read) != 0 || Read.Count < 0x42) continue;
    const uint32_t Space = Buffer[0x41];
    // Bit 0 marks a Win32 name. For namespaces 0, 2, 1 in turn, each replaces the one before; for
    // 0, 0 the first stays.
    if (Chosen < 0 || (ChosenSpace == 0 && Space != 0) || ((ChosenSpace & 1) == 0 && (Space & 1) != 0)) {
      Chosen = i;
      ChosenSpace = Space;
    }
    if ((ChosenSpace & 1) != 0) break;
  }
  if (Chosen < 0) return nullptr;
  // Later candidates may have overwritten Buffer, so the chosen value is read again.
  TTransferBuffer Read{0, Buffer, 1024};
  ReadAttrValue(File, File.Descs[Chosen], 0, Read);
  return &File.Descs[Chosen];
}
