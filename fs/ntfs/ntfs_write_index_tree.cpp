#include "fs/ntfs/ntfs_write_index_tree.h"

#include <cstring>

#include "fs/fs_errors.h"
#include "fs/ntfs/ntfs_attr.h"
#include "fs/ntfs/ntfs_bytes.h"
#include "fs/ntfs/ntfs_file.h"
#include "fs/ntfs/ntfs_index.h"
#include "fs/ntfs/ntfs_runlist.h"
#include "fs/ntfs/ntfs_write_attr.h"
#include "fs/ntfs/ntfs_write_bitmap.h"
#include "fs/ntfs/ntfs_write_index.h"
#include "fs/ntfs/ntfs_write_record.h"
#include "platform/memblock.h"
#include "platform/text/codepage.h"

namespace {

const uint16_t I30[4] = {'$', 'I', '3', '0'};
constexpr uint32_t RootHeader = 0x10, IndxHeader = 0x18;
constexpr uint32_t FixupStride = 512;  // the update sequence guards every 512 bytes
constexpr uint32_t MaxBitmapBytes = 1u << 20;

uint32_t EntryLength(const uint8_t* e) { return NtLoad16(e + 8); }
const uint16_t* EntryName(const uint8_t* e) { return reinterpret_cast<const uint16_t*>(e + 0x52); }
uint32_t EntryNameLength(const uint8_t* e) { return e[0x50]; }
int64_t EntryReference(const uint8_t* e) { return NtLoad64(e); }

int32_t CompareEntryTo(const TIndexTree& t, const uint8_t* e, const uint16_t* Name, uint32_t Length) {
  return CompareNtfsNames(EntryName(e), EntryNameLength(e), Name, Length, t.Upcase);
}

bool SameNameNoCase(const TIndexTree& t, const uint8_t* a, const uint8_t* b) {
  return CompareUtf16NoCase(EntryName(a), EntryName(b), int(EntryNameLength(a)), int(EntryNameLength(b)), t.Upcase) ==
         0;
}

TIndexNode& NodeAt(TIndexTree& t, const TIndexPath& p, int32_t Level) { return *t.Nodes[p.Node[Level]]; }

// Room for one more item in a node.
bool ReserveItem(TIndexNode& n) {
  if (n.Items != nullptr && GetBlockSize(n.Items) >= int32_t(sizeof(TIndexItem)) * (n.Count + 1)) return true;
  return ResizeBlock(n.Items, int32_t(sizeof(TIndexItem)) * (n.Count + 16));
}

bool InsertItem(TIndexNode& n, int32_t At, TIndexItem Item) {
  if (!ReserveItem(n)) return false;
  std::memmove(n.Items + At + 1, n.Items + At, sizeof(TIndexItem) * size_t(n.Count - At));
  n.Items[At] = Item;
  n.Count++;
  n.Dirty = true;
  return true;
}

// Takes item At out of the node; its entry goes to the caller.
TIndexItem TakeItem(TIndexNode& n, int32_t At) {
  const TIndexItem Item = n.Items[At];
  std::memmove(n.Items + At, n.Items + At + 1, sizeof(TIndexItem) * size_t(n.Count - At - 1));
  n.Count--;
  n.Dirty = true;
  return Item;
}

void ReleaseNode(TIndexNode* n) {
  if (n == nullptr) return;
  for (int32_t i = 0; i < n->Count; i++) ReleaseBlock(n->Items[i].Entry);
  ReleaseBlock(n->Items);
  ReleaseBlock(n);
}

// A new node of the tree; its index in Nodes, or -1 when memory runs out.
int32_t AddNode(TIndexTree& t, int64_t Vcn) {
  if (t.NodeCount % 16 == 0 && !ResizeBlock(t.Nodes, int32_t(sizeof(TIndexNode*)) * (t.NodeCount + 16))) return -1;
  auto* n = static_cast<TIndexNode*>(AllocZeroBlock(int32_t(sizeof(TIndexNode))));
  if (n == nullptr) return -1;
  n->Vcn = Vcn;
  n->EndChild = -1;
  t.Nodes[t.NodeCount] = n;
  return t.NodeCount++;
}

// The entries of the node whose index header is at Header (a chain CheckIndexEntries passed).
int32_t ParseNode(const uint8_t* Buffer, uint32_t Header, TIndexNode& n) {
  const uint8_t* h = Buffer + Header;
  const bool Interior = (h[0x0C] & 1) != 0;
  for (uint32_t At = Header + NtLoad32(h);;) {
    const uint8_t* e = Buffer + At;
    const uint32_t Length = EntryLength(e);
    const int64_t Child = Interior ? NtLoad64(e + Length - 8) : -1;
    if (Interior && (Child < 0 || Child > INT32_MAX)) return fseBadStructure;
    if ((NtLoad16(e + 0x0C) & IndexEntryLast) != 0) {
      n.EndChild = Child;
      return 0;
    }
    uint8_t* Copy = MakeLeafEntry(e);
    if (Copy == nullptr || !InsertItem(n, n.Count, {Copy, Child})) {
      ReleaseBlock(Copy);
      return fseNoMemory;
    }
    At += Length;
  }
}

bool BitSet(const TIndexTree& t, int64_t Block) {
  return Block / 8 < t.MapSize && (t.Map[Block / 8] >> (Block % 8) & 1) != 0;
}

// The node of block Vcn, read when it is not in memory yet.
int32_t GetNode(TIndexTree& t, int64_t Vcn, int32_t& Index) {
  for (int32_t i = 1; i < t.NodeCount; i++)
    if (t.Nodes[i]->Vcn == Vcn && !t.Nodes[i]->Freed) {
      Index = i;
      return 0;
    }
  // A subnode must name a block of the allocation that the bitmap calls in use.
  if (Vcn % t.Units != 0 || Vcn / t.Units >= t.OldBlocks || (!t.MapMissing && !BitSet(t, Vcn / t.Units)))
    return fseBadStructure;
  auto* Buffer = static_cast<uint8_t*>(AllocBlock(int32_t(t.BlockSize)));
  if (Buffer == nullptr) return fseNoMemory;
  int32_t Error = ReadIndxBlock(*t.Folder, int32_t(Vcn), t.Units, t.BlockSize, Buffer);
  if (Error == 0 && NtLoad64(Buffer + 0x10) != Vcn) Error = fseBadStructure;
  if (Error == 0) {
    Index = AddNode(t, Vcn);
    Error = Index < 0 ? fseNoMemory : ParseNode(Buffer, IndxHeader, *t.Nodes[Index]);
  }
  FreeBlock(Buffer);
  return Error;
}

}  // namespace

uint32_t IndexNodeUsed(const TIndexTree& t, const TIndexNode& n) {
  const uint32_t Extra = n.EndChild >= 0 ? 8 : 0;
  uint32_t Used = n.Vcn < 0 ? RootHeader + 0x10 : IndxHeader + IndxFirstEntryOffset(t.BlockSize);
  for (int32_t i = 0; i < n.Count; i++) Used += EntryLength(n.Items[i].Entry) + Extra;
  return Used + 0x10 + Extra;
}

void LayOutIndexNode(const TIndexTree& t, const TIndexNode& n, uint8_t* Out) {
  const uint32_t Header = n.Vcn < 0 ? RootHeader : IndxHeader;
  if (n.Vcn < 0) {
    // The root keeps its own header (indexed type, collation, block geometry).
    InitIndexRootValue(*t.Folder->Fs, Out);
    std::memcpy(Out, t.RootHead, RootHeader);
  } else {
    InitIndxBlock(Out, t.BlockSize, *t.Folder->Fs, int32_t(n.Vcn));
  }
  const bool Interior = n.EndChild >= 0;
  uint32_t At = Header + NtLoad32(Out + Header);
  for (int32_t i = 0; i < n.Count; i++) At = PutIndexEntry(Out, At, n.Items[i].Entry, Interior ? n.Items[i].Child : -1);
  At = PutIndexEndEntry(Out, At, n.EndChild);
  NtStore32(Out + Header + 4, At - Header);
  if (n.Vcn < 0) NtStore32(Out + Header + 8, At - Header);
  Out[Header + 0x0C] = Interior ? 1 : 0;
}

namespace {

int32_t RootIndex(TIndexTree& t) {
  int32_t Index = -1;
  return GetAttrDesc(*t.Folder, atIndexRoot, I30, 4, Index) != nullptr ? Index : -1;
}

// Steps the path into the subnode at the position taken in its last node.
int32_t EnterSubnode(TIndexTree& t, TIndexPath& p) {
  if (p.Depth >= IndexTreeMaxDepth) return fseBadStructure;
  const TIndexNode& n = NodeAt(t, p, p.Depth - 1);
  const int32_t Slot = p.Slot[p.Depth - 1];
  const int32_t Error = GetNode(t, Slot < n.Count ? n.Items[Slot].Child : n.EndChild, p.Node[p.Depth]);
  if (Error == 0) p.Depth++;
  return Error;
}

// Whether the root must give its entries to a block. Without blocks it grows in the folder's
// record while that has room; with blocks it holds nothing but its end entry.
int32_t RootOverflows(TIndexTree& t, bool& Over) {
  const TIndexNode& r = *t.Nodes[0];
  Over = false;
  if (t.HasAllocation || t.Blocks > 0 || r.EndChild >= 0) {
    Over = r.Count > 0;
    return 0;
  }
  const int32_t Root = RootIndex(t);
  if (Root < 0) return fseNotFound;
  const uint32_t Size = IndexNodeUsed(t, r);
  if (Size <= t.Folder->Descs[Root].DataSize) return 0;
  const int32_t Error = SetNtfsAttrSize(*t.Folder, Root, Size);
  if (Error == fseNoRoom) Over = true;
  return Error == fseNoRoom ? 0 : Error;
}

// Takes a free block (a clear bit, else one appended to the allocation): its node's index.
int32_t TakeBlock(TIndexTree& t, int32_t& Index) {
  int64_t Block = 0;
  while (Block < t.Blocks && BitSet(t, Block)) Block++;
  if ((Block + 1) * t.Units > INT32_MAX) return fseNoSpace;
  if (Block / 8 >= t.MapSize) {
    // The bitmap grows by 8 bytes at a time.
    if (t.MapSize + 8 > MaxBitmapBytes || !ResizeBlock(t.Map, int32_t(t.MapSize + 8))) return fseNoMemory;
    std::memset(t.Map + t.MapSize, 0, 8);
    t.MapSize += 8;
  }
  t.Map[Block / 8] |= uint8_t(1 << (Block % 8));
  t.MapDirty = true;
  if (Block == t.Blocks) t.Blocks++;
  Index = AddNode(t, Block * t.Units);
  if (Index < 0) return fseNoMemory;
  t.Nodes[Index]->Dirty = true;
  return 0;
}

void FreeNodeBlock(TIndexTree& t, TIndexNode& n) {
  n.Freed = true;
  const int64_t Block = n.Vcn / t.Units;
  if (Block / 8 < t.MapSize) t.Map[Block / 8] &= uint8_t(~(1 << (Block % 8)));
  t.MapDirty = true;
}

// The root's entries move into a new block, the root keeping only its end entry leading there;
// the path gains that block as its level 1.
int32_t SplitRoot(TIndexTree& t, TIndexPath& p) {
  if (p.Depth >= IndexTreeMaxDepth) return fseBadStructure;
  int32_t b = -1;
  const int32_t Error = TakeBlock(t, b);
  if (Error != 0) return Error;
  TIndexNode &r = *t.Nodes[0], &n = *t.Nodes[b];
  n.Items = r.Items;
  n.Count = r.Count;
  n.EndChild = r.EndChild;
  r.Items = nullptr;
  r.Count = 0;
  r.EndChild = n.Vcn;
  r.Dirty = true;
  std::memmove(p.Node + 1, p.Node, sizeof(int32_t) * size_t(p.Depth));
  std::memmove(p.Slot + 1, p.Slot, sizeof(int32_t) * size_t(p.Depth));
  p.Node[1] = b;
  p.Node[0] = 0;
  p.Slot[0] = 0;
  p.Depth++;
  return 0;
}

// Block Level of the path splits: the entries from the first one starting in its second half
// move to a new block, the entry before them moves up into the parent, before the parent's
// pointer, which then leads to the new block.
int32_t SplitBlock(TIndexTree& t, TIndexPath& p, int32_t Level) {
  TIndexNode& n = NodeAt(t, p, Level);
  if (n.Count < 2) return fseBadStructure;
  const uint32_t Half = IndexNodeUsed(t, n) / 2, Extra = n.EndChild >= 0 ? 8 : 0;
  uint32_t Start = IndxHeader + IndxFirstEntryOffset(t.BlockSize);
  int32_t Split = n.Count - 1;
  for (int32_t i = 0; i < n.Count; i++) {
    if (Start >= Half) {
      Split = i;
      break;
    }
    Start += EntryLength(n.Items[i].Entry) + Extra;
  }
  if (Split < 1) Split = 1;
  TIndexNode& Parent = NodeAt(t, p, Level - 1);
  if (!ReserveItem(Parent)) return fseNoMemory;
  int32_t b = -1;
  const int32_t Error = TakeBlock(t, b);
  if (Error != 0) return Error;
  TIndexNode& Upper = *t.Nodes[b];
  for (int32_t i = Split; i < n.Count; i++)
    if (!InsertItem(Upper, Upper.Count, n.Items[i])) {
      Upper.Count = 0;  // the entries are still the old block's
      return fseNoMemory;
    }
  Upper.EndChild = n.EndChild;
  const TIndexItem Median = {n.Items[Split - 1].Entry, n.Vcn};
  n.EndChild = n.Items[Split - 1].Child;
  n.Count = Split - 1;
  n.Dirty = true;
  const int32_t Slot = p.Slot[Level - 1];
  if (Slot < Parent.Count) Parent.Items[Slot].Child = Upper.Vcn;
  else Parent.EndChild = Upper.Vcn;
  InsertItem(Parent, Slot, Median);  // room reserved above
  p.Depth = Level;
  return 0;
}

// Splits from Level up while a node is over-full.
int32_t FixOverflow(TIndexTree& t, TIndexPath& p, int32_t Level) {
  for (;;) {
    int32_t Error = 0;
    if (Level == 0) {
      bool Over = false;
      Error = RootOverflows(t, Over);
      if (Error != 0 || !Over) return Error;
      Error = SplitRoot(t, p);
      Level = 1;
    } else {
      if (IndexNodeUsed(t, NodeAt(t, p, Level)) <= t.BlockSize) return 0;
      Error = SplitBlock(t, p, Level);
      Level--;
    }
    if (Error != 0) return Error;
  }
}

// From the last node of the path down to the leaf where Entry belongs. A name equal to Entry's
// but for letter case is always a neighbour of that place, so it is met on the way: a new name
// must differ from it in more than case; an entry moved within the tree (AnyCase) keeps the
// case variants other writers make side by side.
int32_t Descend(TIndexTree& t, TIndexPath& p, const uint8_t* Entry, bool AnyCase) {
  for (;;) {
    TIndexNode& n = NodeAt(t, p, p.Depth - 1);
    int32_t Slot = 0;
    while (Slot < n.Count && CompareEntryTo(t, n.Items[Slot].Entry, EntryName(Entry), EntryNameLength(Entry)) < 0)
      Slot++;
    if (Slot < n.Count && CompareEntryTo(t, n.Items[Slot].Entry, EntryName(Entry), EntryNameLength(Entry)) == 0)
      return fseExists;
    if (!AnyCase && ((Slot < n.Count && SameNameNoCase(t, n.Items[Slot].Entry, Entry)) ||
                     (Slot > 0 && SameNameNoCase(t, n.Items[Slot - 1].Entry, Entry))))
      return fseExists;
    p.Slot[p.Depth - 1] = Slot;
    if (n.EndChild < 0) return 0;
    const int32_t Error = EnterSubnode(t, p);
    if (Error != 0) return Error;
  }
}

// Inserts Entry (which the tree then owns, also on failure) from node Level of the path down.
int32_t InsertFrom(TIndexTree& t, TIndexPath& p, int32_t Level, uint8_t* Entry, bool AnyCase) {
  p.Depth = Level + 1;
  int32_t Error = Descend(t, p, Entry, AnyCase);
  const int32_t Leaf = p.Depth - 1;
  if (Error == 0 && !InsertItem(NodeAt(t, p, Leaf), p.Slot[Leaf], {Entry, -1})) Error = fseNoMemory;
  if (Error != 0) {
    ReleaseBlock(Entry);
    return Error;
  }
  return FixOverflow(t, p, Leaf);
}

// After node Level of the path lost an entry: an emptied block is freed, and the parent entry
// that led to it, having lost its subtree, moves down into the parent's other subtrees.
int32_t FixEmpty(TIndexTree& t, TIndexPath& p, int32_t Level) {
  for (;;) {
    TIndexNode& n = NodeAt(t, p, Level);
    if (n.Count > 0 || n.EndChild >= 0 || Level == 0) return 0;
    FreeNodeBlock(t, n);
    Level--;
    TIndexNode& Parent = NodeAt(t, p, Level);
    Parent.Dirty = true;
    if (Parent.Count == 0) {
      Parent.EndChild = -1;  // its only subnode is gone; the root becomes an empty leaf
      continue;
    }
    const int32_t Slot = p.Slot[Level];
    uint8_t* Again = nullptr;
    if (Slot < Parent.Count) {
      Again = TakeItem(Parent, Slot).Entry;
    } else {
      const TIndexItem Last = TakeItem(Parent, Parent.Count - 1);
      Parent.EndChild = Last.Child;
      Again = Last.Entry;
    }
    return InsertFrom(t, p, Level, Again, true);
  }
}

// Searches the subtree of the last node of the path, in index order, for a name equal to
// Name but for case and referring to Reference (-1: any).
bool ScanForName(TIndexTree& t, TIndexPath& p, const uint16_t* Name, uint32_t Length, int64_t Reference,
                 int32_t& Error) {
  const int32_t Level = p.Depth - 1;
  for (int32_t Slot = 0; Error == 0; Slot++) {
    TIndexNode& n = NodeAt(t, p, Level);
    p.Slot[Level] = Slot;
    p.Depth = Level + 1;
    if (n.EndChild >= 0) {
      // A sound index has each block under one entry: entering more blocks than there are
      // means a block under several entries, whose scan would grow with the paths to it.
      Error = ++t.Scanned > t.OldBlocks ? fseBadStructure : EnterSubnode(t, p);
      if (Error != 0) return false;
      if (ScanForName(t, p, Name, Length, Reference, Error)) return true;
      p.Depth = Level + 1;
    }
    TIndexNode& Same = NodeAt(t, p, Level);
    if (Slot >= Same.Count) return false;
    const uint8_t* e = Same.Items[Slot].Entry;
    if (CompareUtf16NoCase(EntryName(e), Name, int(EntryNameLength(e)), int(Length), t.Upcase) == 0 &&
        (Reference == -1 || EntryReference(e) == Reference))
      return true;
  }
  return false;
}

}  // namespace

uint8_t* MakeLeafEntry(const uint8_t* e) {
  const uint32_t Key = NtLoad16(e + 0x0A), Length = (0x10 + Key + 7) & ~7u;
  auto* Copy = static_cast<uint8_t*>(AllocZeroBlock(int32_t(Length)));
  if (Copy == nullptr) return nullptr;
  std::memcpy(Copy, e, 8);
  NtStore16(Copy + 8, Length);
  NtStore16(Copy + 0x0A, Key);
  std::memcpy(Copy + 0x10, e + 0x10, Key);
  return Copy;
}

uint32_t PutIndexEntry(uint8_t* Node, uint32_t At, const uint8_t* Entry, int64_t Child) {
  const uint32_t Length = EntryLength(Entry);
  std::memcpy(Node + At, Entry, Length);
  if (Child < 0) return At + Length;
  NtStore16(Node + At + 8, Length + 8);
  NtStore16(Node + At + 0x0C, NtLoad16(Node + At + 0x0C) | IndexEntryHasSubnode);
  NtStore64(Node + At + Length, Child);
  return At + Length + 8;
}

uint32_t PutIndexEndEntry(uint8_t* Node, uint32_t At, int64_t Child) {
  std::memset(Node + At, 0, Child >= 0 ? 0x18 : 0x10);
  NtStore16(Node + At + 8, Child >= 0 ? 0x18 : 0x10);
  NtStore16(Node + At + 0x0C, IndexEntryLast | (Child >= 0 ? IndexEntryHasSubnode : 0));
  if (Child >= 0) NtStore64(Node + At + 0x10, Child);
  return At + (Child >= 0 ? 0x18 : 0x10);
}

uint32_t IndxFirstEntryOffset(uint32_t Size) {
  const uint32_t k = Size / FixupStride + 1;
  return (2 * k + 0x17) & ~7u;
}

int32_t WriteAttrBytes(TNtfsFile& File, int32_t Index, int64_t Offset, uint8_t* Bytes, uint32_t Count) {
  TTransferBuffer Write{1, Bytes, Count};
  const int32_t Error = WriteNtfsAttrValue(File, Index, Offset, Write);
  if (Error != 0) return Error;
  return Write.Count < Count ? fseIoError : 0;
}

int32_t AddIndexAllocation(TNtfsFile& Folder, uint32_t BlockSize) {
  int32_t Alloc = -1, Bits = -1;
  const uint8_t Zeros[8] = {};
  int32_t Error = AddResidentAttr(Folder, atIndexAllocation, I30, 4, nullptr, 0, Alloc);
  if (Error == 0) Error = AddResidentAttr(Folder, atBitmap, I30, 4, Zeros, 8, Bits);
  if (Error != 0) return Error;
  if (FindAttrDesc(Folder, atIndexAllocation, I30, 4, Alloc) == nullptr) return fseNotFound;
  return MakeAttrNonResident(Folder, Alloc, BlockSize);
}

void FreeGrownClusters(TNtfsFile& Folder, int32_t Index, int32_t From) {
  const TAttrDesc* d = &Folder.Descs[Index];
  if (d->NonResident == 0 || d->LoadedExtents <= 0) return;
  int32_t Lcn = -1, Left = 0;
  for (int32_t Run = FindRunOfVcn(d, From, Lcn, Left); Run >= 0;) {
    if (Lcn >= 0 && Left > 0) FreeClusters(*Folder.Fs, Lcn, Left);
    if (!RunlistGetRun(d, ++Run, Lcn, Left)) break;
  }
}

int32_t OpenIndexTree(TIndexTree& t, TNtfsFile& Folder, const uint16_t* Upcase) {
  t = TIndexTree{};
  if (Folder.Fs == nullptr) return fseNotFound;
  t.Folder = &Folder;
  t.Upcase = Upcase;
  if (!CopyNtfsFile(t.Saved, Folder)) return fseNoMemory;
  auto* Value = static_cast<uint8_t*>(AllocBlock(int32_t(Folder.RecordSize)));
  int32_t Error = Value == nullptr ? fseNoMemory : ReadIndexRoot(Folder, Value);
  if (Error == 0) {
    t.BlockSize = NtLoad32(Value + 8);
    t.Units = int32_t(NtLoad32(Value + 0x0C) & 0xFF);
    if (t.BlockSize < 0x200 || t.BlockSize > 0x10000 || t.BlockSize % FixupStride != 0 || t.Units <= 0)
      Error = fseBadStructure;
  }
  if (Error == 0) std::memcpy(t.RootHead, Value, RootHeader);
  if (Error == 0) Error = AddNode(t, -1) == 0 ? ParseNode(Value, RootHeader, *t.Nodes[0]) : fseNoMemory;
  FreeBlock(Value);
  int32_t Alloc = -1, Bits = -1;
  if (Error == 0 && GetAttrDesc(Folder, atIndexAllocation, I30, 4, Alloc) != nullptr) {
    t.HasAllocation = true;
    t.OldBlocks = t.Blocks = Folder.Descs[Alloc].DataSize / t.BlockSize;
    // Without a sound block bitmap the index can still be searched, but not changed.
    const TAttrDesc* b = GetAttrDesc(Folder, atBitmap, I30, 4, Bits);
    t.MapMissing = b == nullptr || b->DataSize * 8 < t.OldBlocks || b->DataSize > MaxBitmapBytes;
    if (!t.MapMissing) {
      t.MapSize = uint32_t(b->DataSize);
      t.Map = static_cast<uint8_t*>(AllocZeroBlock(int32_t(t.MapSize > 0 ? t.MapSize : 1)));
      TTransferBuffer Read{0, t.Map, t.MapSize};
      Error = t.Map == nullptr ? fseNoMemory : ReadAttrValue(Folder, Folder.Descs[Bits], 0, Read);
      if (Error == 0 && Read.Count < t.MapSize) Error = fseIoError;
    }
  } else if (Error == 0 && t.Nodes[0]->EndChild >= 0) {
    Error = fseBadStructure;  // subnodes without blocks
  }
  if (Error != 0) CloseIndexTree(t, false);
  return Error;
}

void CloseIndexTree(TIndexTree& t, bool KeepFolder) {
  for (int32_t i = 0; i < t.NodeCount; i++) ReleaseNode(t.Nodes[i]);
  FreeBlock(t.Nodes);
  FreeBlock(t.Map);
  if (t.Folder != nullptr && !KeepFolder && t.Saved.Fs != nullptr) {
    FreeNtfsFile(*t.Folder);
    *t.Folder = t.Saved;
  } else {
    FreeNtfsFile(t.Saved);
  }
  t = TIndexTree{};
}

int32_t InsertIndexItem(TIndexTree& t, uint8_t* Entry, bool AnyCase) {
  TIndexPath p;
  p.Node[0] = 0;
  return InsertFrom(t, p, 0, Entry, AnyCase);
}

bool FindIndexItem(TIndexTree& t, const uint16_t* Name, uint32_t Length, int64_t Reference, bool ExactCase,
                   TIndexPath& p, int32_t& Error) {
  Error = 0;
  p.Depth = 1;
  p.Node[0] = 0;
  t.Scanned = 0;
  if (!ExactCase) return ScanForName(t, p, Name, Length, Reference, Error);
  for (;;) {
    TIndexNode& n = NodeAt(t, p, p.Depth - 1);
    int32_t Slot = 0, Order = 1;
    while (Slot < n.Count && (Order = CompareEntryTo(t, n.Items[Slot].Entry, Name, Length)) < 0) Slot++;
    p.Slot[p.Depth - 1] = Slot;
    if (Slot < n.Count && Order == 0) return Reference == -1 || EntryReference(n.Items[Slot].Entry) == Reference;
    if (n.EndChild < 0) return false;
    Error = EnterSubnode(t, p);
    if (Error != 0) return false;
  }
}

TIndexItem& IndexItemAt(TIndexTree& t, const TIndexPath& p) {
  return NodeAt(t, p, p.Depth - 1).Items[p.Slot[p.Depth - 1]];
}

void MarkIndexNodeChanged(TIndexTree& t, const TIndexPath& p) { NodeAt(t, p, p.Depth - 1).Dirty = true; }

int32_t RemoveIndexItem(TIndexTree& t, TIndexPath& p) {
  const int32_t Level = p.Depth - 1;
  TIndexNode& n = NodeAt(t, p, Level);
  if (n.EndChild < 0) {
    ReleaseBlock(TakeItem(n, p.Slot[Level]).Entry);
    return FixEmpty(t, p, Level);
  }
  // An inner entry gives way to its in-order predecessor, the last entry of the last leaf of
  // its subtree; the leaf loses that entry as any leaf does.
  const uint8_t* Inner = n.Items[p.Slot[Level]].Entry;
  uint16_t Name[256];
  const uint32_t Length = EntryNameLength(Inner);
  std::memcpy(Name, EntryName(Inner), 2 * Length);
  const int64_t Reference = EntryReference(Inner);
  TIndexPath Down = p;
  int64_t Child = n.Items[p.Slot[Level]].Child;
  for (;;) {
    if (Down.Depth >= IndexTreeMaxDepth) return fseBadStructure;
    const int32_t Error = GetNode(t, Child, Down.Node[Down.Depth]);
    if (Error != 0) return Error;
    TIndexNode& Below = *t.Nodes[Down.Node[Down.Depth]];
    Down.Slot[Down.Depth++] = Below.Count;
    if (Below.EndChild < 0) break;
    Child = Below.EndChild;
  }
  TIndexNode& Leaf = NodeAt(t, Down, Down.Depth - 1);
  if (Leaf.Count == 0) return fseBadStructure;
  uint8_t* Predecessor = TakeItem(Leaf, Leaf.Count - 1).Entry;
  int32_t Error = FixEmpty(t, Down, Down.Depth - 1);
  // The inner entry is found again: the emptying may have moved it down into a leaf.
  TIndexPath Again;
  if (Error == 0 && !FindIndexItem(t, Name, Length, Reference, true, Again, Error) && Error == 0) Error = fseNotFound;
  if (Error != 0) {
    ReleaseBlock(Predecessor);
    return Error;
  }
  TIndexNode& Holder = NodeAt(t, Again, Again.Depth - 1);
  if (Holder.EndChild < 0) {
    ReleaseBlock(TakeItem(Holder, Again.Slot[Again.Depth - 1]).Entry);
    Error = FixEmpty(t, Again, Again.Depth - 1);
    if (Error != 0) {
      ReleaseBlock(Predecessor);
      return Error;
    }
    return InsertIndexItem(t, Predecessor, true);
  }
  TIndexItem& Item = IndexItemAt(t, Again);
  ReleaseBlock(Item.Entry);
  Item.Entry = Predecessor;
  Holder.Dirty = true;
  return FixOverflow(t, Again, Again.Depth - 1);
}
