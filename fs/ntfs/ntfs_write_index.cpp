/*
 * Builds, orders and looks up the name entries of a folder's index, and lays a whole index out
 * anew. Two paths lead to the volume. Single changes load the upper-case table, open a TIndexTree,
 * alter it in memory, commit it, and close it before the table is freed. A rebuild takes a sorted
 * TIndexEntryList, tries to fit it in the root value, and otherwise packs it bottom-up into blocks
 * written to the index allocation, with the bitmap and root rewritten to match. Both rest on one
 * name order, so a list or tree sorted any other way would make the searches miss names.
 */
#include "fs/ntfs/ntfs_write_index.h"

#include <algorithm>
#include <cstring>

#include "fs/fs_errors.h"
#include "fs/ntfs/ntfs_attr.h"
#include "fs/ntfs/ntfs_bytes.h"
#include "fs/ntfs/ntfs_file.h"
#include "fs/ntfs/ntfs_index.h"
#include "fs/ntfs/ntfs_record.h"
#include "fs/ntfs/ntfs_runlist.h"
#include "fs/ntfs/ntfs_write_attr.h"
#include "fs/ntfs/ntfs_write_index_tree.h"
#include "fs/ntfs/ntfs_write_record.h"
#include "platform/memblock.h"
#include "platform/text/codepage.h"

namespace {

const uint16_t I30[4] = {'$', 'I', '3', '0'};
// Where the index header starts in a root value and in an INDX block. The offsets and lengths
// inside an index header count from that point, not from the start of the buffer, hence the
// subtractions of these constants below.
constexpr uint32_t RootHeader = 0x10, IndxHeader = 0x18;
constexpr uint32_t RootValueEmpty = 0x30;  // header, index header, end entry
constexpr uint32_t FixupStride = 512;      // the update sequence guards every 512 bytes

uint32_t EntryLength(const uint8_t* e) { return NtLoad16(e + 8); }
// The key starts at 0x10 in an entry and its fixed part takes 0x42 bytes, so the name lies at
// 0x52. Its length, in UTF-16 units and not bytes, is kept at 0x50.
const uint16_t* EntryName(const uint8_t* e) { return reinterpret_cast<const uint16_t*>(e + 0x52); }
uint32_t EntryNameLength(const uint8_t* e) { return e[0x50]; }
int64_t EntryReference(const uint8_t* e) { return NtLoad64(e); }

bool AddToList(TIndexEntryList& List, uint8_t* Entry, int32_t At) {
  // Room grows by 64 pointers whenever Count reaches a multiple of 64: at 64 entries the block is
  // resized for 128. This holds only while Count rises one at a time through here. On failure the
  // list is unchanged and Entry still belongs to the caller.
  if (List.Count % 64 == 0 && !ResizeBlock(List.Entries, int32_t(sizeof(uint8_t*)) * (List.Count + 64))) return false;
  std::memmove(List.Entries + At + 1, List.Entries + At, sizeof(uint8_t*) * size_t(List.Count - At));
  List.Entries[At] = Entry;
  List.Count++;
  return true;
}

int32_t CompareEntries(const uint8_t* a, const uint8_t* b, const uint16_t* Upcase) {
  return CompareNtfsNames(EntryName(a), EntryNameLength(a), EntryName(b), EntryNameLength(b), Upcase);
}

// Where Entry belongs in the sorted list, and whether a name equal but for case is there.
int32_t FindPlace(const TIndexEntryList& List, const uint8_t* Entry, const uint16_t* Upcase, bool& Clash) {
  Clash = false;
  // A binary search for the first listed entry that does not sort before Entry. With a, c, e
  // listed, d gives 2, c gives 1 and f gives 3, which is the end of the list.
  int32_t Low = 0, High = List.Count;
  while (Low < High) {
    const int32_t Mid = (Low + High) / 2;
    if (CompareEntries(List.Entries[Mid], Entry, Upcase) < 0) Low = Mid + 1;
    else High = Mid;
  }
  // Names differing only in case are ordered by their exact units, so Entry may belong before or
  // after its variant. Both neighbours of the place are therefore compared.
  for (int32_t i = Low - 1; i <= Low; i++)
    if (i >= 0 && i < List.Count &&
        CompareUtf16NoCase(EntryName(List.Entries[i]), EntryName(Entry), int(EntryNameLength(List.Entries[i])),
                           int(EntryNameLength(Entry)), Upcase) == 0)
      Clash = true;
  // Names equal but for case sit together; any of them counts.
  for (int32_t i = Low - 1; !Clash && i >= 0; i--) {
    if (CompareUtf16NoCase(EntryName(List.Entries[i]), EntryName(Entry), int(EntryNameLength(List.Entries[i])),
                           int(EntryNameLength(Entry)), Upcase) != 0)
      break;
    Clash = true;
  }
  return Low;
}

// The index geometry of a folder, from its root value.
struct TIndexShape {
  uint32_t BlockSize;
  int32_t Units;  // VCNs per block
};

int32_t ReadShape(TNtfsFile& Folder, TIndexShape& Shape, int32_t& RootIndex) {
  if (GetAttrDesc(Folder, atIndexRoot, I30, 4, RootIndex) == nullptr) return fseNotFound;
  uint8_t Head[RootHeader];
  TTransferBuffer Read{0, Head, RootHeader};
  const int32_t Error = ReadAttrValue(Folder, Folder.Descs[RootIndex], 0, Read);
  if (Error != 0) return Error;
  // A value shorter than its header would leave the geometry fields below unset.
  if (Read.Count < RootHeader) return fseBadStructure;
  Shape.BlockSize = NtLoad32(Head + 8);
  Shape.Units = int32_t(NtLoad32(Head + 0x0C));
  // The size is later a divisor and the length of allocated buffers, and the update sequence works
  // in whole 512-byte strides, so other values are refused here. With zero Units every block would
  // get the same VCN.
  if (Shape.BlockSize < 0x200 || Shape.BlockSize > 0x10000 || Shape.BlockSize % FixupStride != 0 || Shape.Units <= 0)
    return fseBadStructure;
  return 0;
}

// A tree under construction: its blocks, in VCN order.
struct TTree {
  // Owned by the tree and released with it, so the early error returns of WriteBlocks need no
  // cleanup of their own.
  uint8_t** Blocks = nullptr;  // sized block of sized blocks
  int32_t Count = 0;
  ~TTree() {
    for (int32_t i = 0; i < Count; i++) ReleaseBlock(Blocks[i]);
    FreeBlock(Blocks);
  }
};

struct TItem {
  // Borrowed from the entry list, which must outlive the build.
  const uint8_t* Entry;
  int64_t Child;  // the subnode holding the names before Entry; -1 in a leaf level
};

uint8_t* NewBlock(TTree& Tree, const TNtfsFs& Fs, const TIndexShape& Shape) {
  if (Tree.Count % 16 == 0 && !ResizeBlock(Tree.Blocks, int32_t(sizeof(uint8_t*)) * (Tree.Count + 16))) return nullptr;
  auto* b = static_cast<uint8_t*>(AllocZeroBlock(int32_t(Shape.BlockSize)));
  if (b == nullptr) return nullptr;
  // Blocks are numbered in order of creation: with 8 units per block the third one, index 2, gets
  // VCN 16. Count rises only once the block exists, so the destructor meets no empty slot.
  InitIndxBlock(b, Shape.BlockSize, Fs, Tree.Count * Shape.Units);
  Tree.Blocks[Tree.Count++] = b;
  return b;
}

// One level of the tree from Items (and the subnode behind the last, Last): its blocks, and in
// Up the entries that separate them, for the level above. Up.Count 0: one block, the top.
int32_t BuildLevel(TTree& Tree, const TNtfsFs& Fs, const TIndexShape& Shape, const TItem* Items, int32_t Count,
                   int64_t Last, TItem* Up, int32_t& UpCount, int64_t& UpLast) {
  // The leaf level is built with Last -1. Levels above have a subnode behind each entry and behind
  // the end entry, which costs 8 more bytes apiece for its VCN.
  const bool Interior = Last >= 0;
  const uint32_t Extra = Interior ? 8 : 0, End = Interior ? 0x18 : 0x10;
  const uint32_t First = IndxFirstEntryOffset(Shape.BlockSize), Room = Shape.BlockSize - IndxHeader;
  UpCount = 0;
  int32_t i = 0;
  for (;;) {
    uint8_t* b = NewBlock(Tree, Fs, Shape);
    if (b == nullptr) return fseNoMemory;
    const int64_t Vcn = int64_t{Tree.Count - 1} * Shape.Units;
    int32_t Taken = 0;
    // The end entry is counted in advance, so that there is still room for it once the block is
    // packed.
    uint32_t Used = First + End;
    while (i + Taken < Count && Used + EntryLength(Items[i + Taken].Entry) + Extra <= Room)
      Used += EntryLength(Items[i + Taken++].Entry) + Extra;
    // With 10 items of which 9 fit, item 9 would go up and leave nothing for the next block.
    // Taking one back keeps items 0 to 7 here, sends item 8 up and leaves item 9 for the block
    // after.
    if (i + Taken < Count) {
      // The next entry goes up; a block after it must not be left empty.
      if (i + Taken == Count - 1 && Taken > 1) Taken--;
      // Not even one entry fits beside the end entry, so the list cannot be laid out in blocks of
      // this size.
      if (Taken == 0) return fseBadStructure;
    }
    uint32_t At = IndxHeader + First;
    for (int32_t j = i; j < i + Taken; j++) At = PutIndexEntry(b, At, Items[j].Entry, Items[j].Child);
    const bool More = i + Taken < Count;
    // The subnode of the entry going up holds names that sort after the last one kept here and
    // before that entry, so it becomes the end entry's subnode of this block. The final block
    // takes the level's own last subnode instead.
    At = PutIndexEndEntry(b, At, More ? Items[i + Taken].Child : Last);
    NtStore32(b + IndxHeader + 4, At - IndxHeader);
    b[IndxHeader + 0x0C] = Interior ? 1 : 0;
    if (!More) {
      UpLast = Vcn;
      return 0;
    }
    // The entry that rises points to the block just filled, since that block holds the names
    // before it. It is stored only in the level above, so the next block starts one item past it.
    Up[UpCount++] = {Items[i + Taken].Entry, Vcn};
    i += Taken + 1;
  }
}

// The whole tree of List; Top becomes the VCN of its top block.
int32_t BuildTree(TTree& Tree, const TNtfsFs& Fs, const TIndexShape& Shape, const TIndexEntryList& List, int64_t& Top) {
  // One slot more than the entries, so an empty list does not ask for zero bytes. The same two
  // arrays serve all levels, as each level passes up fewer items than it received.
  auto* Items = static_cast<TItem*>(AllocBlock(int32_t(sizeof(TItem)) * (List.Count + 1)));
  auto* Up = static_cast<TItem*>(AllocBlock(int32_t(sizeof(TItem)) * (List.Count + 1)));
  int32_t Error = Items == nullptr || Up == nullptr ? fseNoMemory : 0;
  int32_t Count = List.Count;
  int64_t Last = -1;
  for (int32_t i = 0; Error == 0 && i < Count; i++) Items[i] = {List.Entries[i], -1};
  // Each round builds one level and feeds its separators to the next. With one unit per block,
  // three leaf blocks at VCN 0, 1 and 2 pass up two entries, for 0 and 1, and last subnode 2. The
  // next round fits them in one block at VCN 3, passes nothing up, and Top is 3.
  while (Error == 0) {
    int32_t UpCount = 0;
    int64_t UpLast = -1;
    Error = BuildLevel(Tree, Fs, Shape, Items, Count, Last, Up, UpCount, UpLast);
    if (Error != 0 || UpCount == 0) {
      Top = UpLast;
      break;
    }
    std::swap(Items, Up);
    Count = UpCount;
    Last = UpLast;
  }
  FreeBlock(Items);
  FreeBlock(Up);
  return Error;
}

// The root value of a folder: with Top, only the end entry leading to block Top; else List.
uint8_t* RootValue(const TNtfsFs& Fs, const TIndexShape& Shape, const TIndexEntryList* List, int64_t Top,
                   uint32_t& Size) {
  // 48 bytes when empty, 56 when the end entry carries the VCN of the top block.
  Size = RootValueEmpty + (Top >= 0 ? 8 : 0);
  if (List != nullptr)
    for (int32_t i = 0; i < List->Count; i++) Size += EntryLength(List->Entries[i]);
  auto* v = static_cast<uint8_t*>(AllocZeroBlock(int32_t(Size)));
  if (v == nullptr) return nullptr;
  InitIndexRootValue(Fs, v);
  // The folder's own geometry replaces the volume defaults just set, so the root keeps describing
  // the blocks its allocation already has.
  NtStore32(v + 8, Shape.BlockSize);
  v[0x0C] = uint8_t(Shape.Units);
  uint32_t At = RootHeader + 0x10;
  if (List != nullptr)
    for (int32_t i = 0; i < List->Count; i++) At = PutIndexEntry(v, At, List->Entries[i], -1);
  // Overwrites the end entry that InitIndexRootValue put straight after the header, or follows the
  // listed entries.
  At = PutIndexEndEntry(v, At, Top);
  // The root has no slack: used and allocated length are both the size less the 0x10 header. A
  // root leading to a block gets 0x38 - 0x10 = 0x28.
  NtStore32(v + RootHeader + 4, At - RootHeader);
  NtStore32(v + RootHeader + 8, At - RootHeader);
  v[RootHeader + 0x0C] = Top >= 0 ? 1 : 0;
  return v;
}

// Lays the tree of List out in the blocks of the folder's allocation.
int32_t WriteBlocks(TNtfsFile& Folder, const TIndexShape& Shape, const TIndexEntryList& List) {
  TNtfsFs& Fs = *Folder.Fs;
  TTree Tree;
  int64_t Top = -1;
  // An empty list builds no block. Top stays -1, and the root becomes a lone end entry without a
  // subnode.
  int32_t Error = List.Count > 0 ? BuildTree(Tree, Fs, Shape, List, Top) : 0;
  if (Error != 0) return Error;
  int32_t Alloc = -1, Bits = -1, Root = -1;
  if (GetAttrDesc(Folder, atIndexAllocation, I30, 4, Alloc) == nullptr) return fseNotFound;
  // Whole blocks already in the allocation. It is grown when the tree needs more but not shrunk
  // when it needs fewer; the surplus is cleared at the end.
  const int64_t Had = Folder.Descs[Alloc].DataSize / Shape.BlockSize;
  if (Tree.Count > Had) {
    Error = SetNtfsAttrSize(Folder, Alloc, int64_t{Tree.Count} * Shape.BlockSize);
    if (Error != 0) return Error;
  }
  const int64_t Blocks = Tree.Count > Had ? Tree.Count : Had;
  if (GetAttrDesc(Folder, atBitmap, I30, 4, Bits) == nullptr) {
    // A bitmap that went missing is made again; what it says is written below.
    const uint8_t Zeros[8] = {};
    Error = AddResidentAttr(Folder, atBitmap, I30, 4, Zeros, 8, Bits);
  }
  uint8_t* Map = nullptr;
  uint32_t MapSize = 0;
  if (Error == 0) {
    // One bit per block, rounded up to bytes and then to 8-byte groups: 65 blocks need 9 bytes, so
    // 16. A larger existing bitmap is covered in full, which clears the bits of blocks no longer
    // used.
    const int64_t Need = ((Blocks + 7) / 8 + 7) / 8 * 8;
    MapSize = uint32_t(Need > Folder.Descs[Bits].DataSize ? Need : Folder.Descs[Bits].DataSize);
    Map = static_cast<uint8_t*>(AllocZeroBlock(int32_t(MapSize)));
    if (Map == nullptr) Error = fseNoMemory;
  }
  if (Map != nullptr) {
    // The tree fills the allocation from block 0 without gaps, so the used bits are simply the
    // first ones: 10 blocks give 0xFF, 0x03.
    for (int32_t i = 0; i < Tree.Count; i++) Map[i / 8] |= uint8_t(1 << (i % 8));
    Error = WriteAttrBytes(Folder, Bits, 0, Map, MapSize);
    FreeBlock(Map);
  }
  uint32_t RootSize = 0;
  uint8_t* Value = Error == 0 ? RootValue(Fs, Shape, nullptr, Top, RootSize) : nullptr;
  if (Error == 0 && Value == nullptr) Error = fseNoMemory;
  // The descriptor is looked up again, as its index from before attributes were added or resized
  // is not relied on.
  if (Error == 0 && FindAttrDesc(Folder, atIndexRoot, I30, 4, Root) == nullptr) Error = fseNotFound;
  if (Error == 0) Error = SetNtfsAttrSize(Folder, Root, RootSize);
  if (Error == 0) Error = WriteAttrBytes(Folder, Root, 0, Value, RootSize);
  FreeBlock(Value);
  if (Error != 0) return Error;
  // The blocks no longer used are left empty, so that no stale entry remains in them.
  uint8_t* Empty = static_cast<uint8_t*>(AllocBlock(int32_t(Shape.BlockSize)));
  if (Empty == nullptr) return fseNoMemory;
  for (int64_t i = 0; Error == 0 && i < Blocks; i++) {
    uint8_t* b = i < Tree.Count ? Tree.Blocks[i] : Empty;
    // Set up afresh each round: the VCN differs, and the update sequence was applied to the buffer
    // in the round before.
    if (b == Empty) InitIndxBlock(Empty, Shape.BlockSize, Fs, int32_t(i * Shape.Units));
    // Comes last before the write, because it guards the block's final bytes; a later change to
    // the block would not be covered.
    ApplyUpdateSequence(b, Shape.BlockSize);
    if (FindAttrDesc(Folder, atIndexAllocation, I30, 4, Alloc) == nullptr) Error = fseNotFound;
    else Error = WriteAttrBytes(Folder, Alloc, i * Shape.BlockSize, b, Shape.BlockSize);
  }
  FreeBlock(Empty);
  return Error;
}

}  // namespace

bool AppendEntry(TIndexEntryList& List, uint8_t* Entry) { return AddToList(List, Entry, List.Count); }

int32_t InsertSortedEntry(TIndexEntryList& List, uint8_t* Entry, const uint16_t* Upcase, bool CaseVariants) {
  bool Clash = false;
  const int32_t At = FindPlace(List, Entry, Upcase, Clash);
  // With CaseVariants only an exactly equal name clashes, and the search puts such a name at At
  // itself. If "file" is listed, "FILE" is refused without the flag; with it, it goes in before
  // "file", as its units are smaller.
  if (CaseVariants) Clash = At < List.Count && CompareEntries(List.Entries[At], Entry, Upcase) == 0;
  // On either failure the list has not taken Entry, and the caller must release it.
  if (Clash) return fseExists;
  return AddToList(List, Entry, At) ? 0 : fseNoMemory;
}

void FreeIndexEntryList(TIndexEntryList& List) {
  for (int32_t i = 0; i < List.Count; i++) ReleaseBlock(List.Entries[i]);
  FreeBlock(List.Entries);
  List.Count = 0;
}

uint16_t* LoadNtfsUpcase(TNtfsFs& Fs) {
  TNtfsFile File{};
  // Record 10 is the $UpCase file on an NTFS volume.
  if (OpenNtfsFile(File, Fs, 10) != 0) return nullptr;
  auto* Table = static_cast<uint16_t*>(AllocZeroBlock(2 * VolumeUpcaseUnits));
  if (Table != nullptr) {
    TTransferBuffer Read{0, reinterpret_cast<uint8_t*>(Table), 2 * VolumeUpcaseUnits};
    // A short table is dropped like a failed read, since a partly filled one would put names in a
    // wrong order.
    if (ReadAttrByName(File, atData, nullptr, 0, 0, Read) != 0 || Read.Count < 2 * VolumeUpcaseUnits) FreeBlock(Table);
  }
  FreeNtfsFile(File);
  return Table;
}

int32_t CompareNtfsNames(const uint16_t* A, uint32_t LengthA, const uint16_t* B, uint32_t LengthB,
                         const uint16_t* Upcase) {
  // The exact units decide only between names equal but for case: "abc" comes before "ABD" because
  // C precedes D, although a is the larger unit. Zero therefore means identical names.
  const int NoCase = CompareUtf16NoCase(A, B, int(LengthA), int(LengthB), Upcase);
  return NoCase != 0 ? NoCase : CompareUtf16Names(A, B, LengthA, LengthB);
}

uint8_t* MakeIndexEntry(TNtfsFile& File, int32_t Name, const uint8_t* Times) {
  if (Name < 0 || Name >= File.DescCount) return nullptr;
  const TAttrDesc& d = File.Descs[Name];
  // Only a resident $FILE_NAME with at least the 0x42 bytes before the name can serve as a key. An
  // unfit descriptor gives nil just as a failed allocation does.
  if (d.Type != atFileName || d.NonResident != 0 || d.Record == nullptr || d.DataSize < 0x42 || d.DataSize > 0x242)
    return nullptr;
  // Entries are padded to 8 bytes: a 5-unit name gives a key of 0x42 + 10 = 76 bytes, and 16 + 76
  // = 92 becomes 96. The key length stored below stays unpadded.
  const uint32_t Key = uint32_t(d.DataSize), Length = (0x10 + Key + 7) & ~7u;
  // The value must end within the record's block, or the copy would read past it.
  if (d.ValueOffsetOrRuns + Key > uint32_t(GetBlockSize(d.Record))) return nullptr;
  auto* e = static_cast<uint8_t*>(AllocZeroBlock(int32_t(Length)));
  if (e == nullptr) return nullptr;
  // Record number and sequence number together form the 8-byte file reference, with bytes 4 and 5
  // left zero: record 40 with sequence 3 reads back as 0x0003000000000028.
  NtStore32(e, uint32_t(File.RecordNumber));
  NtStore16(e + 6, File.SequenceNumber);
  NtStore16(e + 8, Length);
  NtStore16(e + 0x0A, Key);
  std::memcpy(e + 0x10, d.Record + d.ValueOffsetOrRuns, Key);
  // The 52 bytes cover 0x18 to 0x4B of the entry: past the parent reference that opens the key,
  // and short of the name length and name, which stay as the record has them.
  if (Times != nullptr) std::memcpy(e + 0x18, Times, 52);
  return e;
}

void InitIndexRootValue(const TNtfsFs& Fs, uint8_t* Buffer) {
  std::memset(Buffer, 0, RootValueEmpty);
  NtStore32(Buffer, atFileName);
  NtStore32(Buffer + 4, 1);
  NtStore32(Buffer + 8, Fs.BytesPerIndexRecord);
  Buffer[0x0C] = uint8_t(Fs.IndexRecordUnits);
  // The first entry follows the 0x10-byte index header directly. With the 0x10-byte end entry,
  // used and allocated length come to 0x20.
  NtStore32(Buffer + RootHeader, 0x10);
  NtStore32(Buffer + RootHeader + 4, 0x20);
  NtStore32(Buffer + RootHeader + 8, 0x20);
  PutIndexEndEntry(Buffer, RootHeader + 0x10, -1);
}

void InitIndxBlock(uint8_t* Buffer, uint32_t Size, const TNtfsFs& Fs, int32_t Vcn) {
  (void)Fs;
  std::memset(Buffer, 0, Size);
  NtStore32(Buffer, NtfsIndxSignature);
  // One word for the sequence number itself and one for each 512-byte stride: a 4096-byte block
  // has 9.
  const uint32_t k = Size / FixupStride + 1, First = IndxFirstEntryOffset(Size);
  NtStore16(Buffer + 4, 0x28);
  NtStore16(Buffer + 6, k);
  NtStore64(Buffer + 0x10, Vcn);
  NtStore32(Buffer + IndxHeader, First);
  // Used so far is the way to the first entry plus a bare end entry. The allocated length is all
  // that follows the block header, 4072 bytes of 4096.
  NtStore32(Buffer + IndxHeader + 4, First + 0x10);
  NtStore32(Buffer + IndxHeader + 8, Size - IndxHeader);
  PutIndexEndEntry(Buffer, IndxHeader + First, -1);
}

int32_t AddEmptyIndexRoot(TNtfsFile& Folder) {
  if (Folder.Fs == nullptr) return fseNotFound;
  uint8_t Value[RootValueEmpty];
  InitIndexRootValue(*Folder.Fs, Value);
  int32_t Index = -1;
  return AddResidentAttr(Folder, atIndexRoot, I30, 4, Value, RootValueEmpty, Index);
}

int32_t ReadFolderEntries(TNtfsFile& Folder, const uint16_t* Upcase, TIndexEntryList& List) {
  TNtfsIndexCursor c{};
  int32_t Error = 0;
  if (!NtfsIndexOpen(c, Folder, nullptr, 0, Error)) return Error != 0 ? Error : fseNotFound;
  do {
    // An end entry holds no name. In a do-while loop, continue goes to the condition, so the
    // cursor still moves on.
    if (c.NotLast == 0) continue;
    uint8_t* e = MakeLeafEntry(c.Entry);
    // An index that lists one name twice keeps it once.
    const int32_t Added = e == nullptr ? fseNoMemory : InsertSortedEntry(List, e, Upcase, true);
    // The list did not take the entry, be it a duplicate or for lack of memory. A duplicate is
    // then passed over; only lack of memory stops the reading.
    if (Added != 0) ReleaseBlock(e);
    if (Added == fseNoMemory) {
      Error = fseNoMemory;
      break;
    }
  } while (NtfsIndexNext(c, Error));
  NtfsIndexClose(c);
  // After an error the entries read so far remain in List for the caller to free.
  return Error;
}

int32_t WriteFolderIndex(TNtfsFile& Folder, const TIndexEntryList& List) {
  if (Folder.Fs == nullptr) return fseNotFound;
  TIndexShape Shape{};
  int32_t Root = -1;
  int32_t Error = ReadShape(Folder, Shape, Root);
  if (Error != 0) return Error;
  int32_t Alloc = -1;
  // With no allocation the whole list is first tried in the root. Only fseNoRoom leads on to index
  // blocks; other errors are returned at once.
  if (FindAttrDesc(Folder, atIndexAllocation, I30, 4, Alloc) == nullptr) {
    uint32_t Size = 0;
    uint8_t* Value = RootValue(*Folder.Fs, Shape, &List, -1, Size);
    if (Value == nullptr) return fseNoMemory;
    Error = SetNtfsAttrSize(Folder, Root, Size);
    if (Error == 0) Error = WriteAttrBytes(Folder, Root, 0, Value, Size);
    FreeBlock(Value);
    if (Error == 0) return FlushNtfsFileRecords(Folder);
    if (Error != fseNoRoom) return Error;
  }
  // The names go into index blocks (the root being full). The folder is kept as it was until
  // every step has succeeded; the clusters taken for it are given back.
  TNtfsFile Saved{};
  if (!CopyNtfsFile(Saved, Folder)) return fseNoMemory;
  const bool Had = FindAttrDesc(Folder, atIndexAllocation, I30, 4, Alloc) != nullptr;
  // Marks how far the allocation reached before, so that undoing frees only what was added. It is
  // 0 for an allocation created below, all of whose clusters are then given back.
  const int32_t OldEnd = Had && LoadAttrDesc(Folder, Alloc) == 0 ? AttrEndVcn(&Folder.Descs[Alloc]) : 0;
  if (!Had) {
    // The root gives up its entries first, to make room for the allocation's attributes.
    uint32_t Size = 0;
    // A provisional root leading to block 0. It has the same 56 bytes as the final root for a tree
    // of any depth, so the room for that is settled before the allocation is added.
    uint8_t* Value = RootValue(*Folder.Fs, Shape, nullptr, 0, Size);
    Error = Value == nullptr ? fseNoMemory : SetNtfsAttrSize(Folder, Root, Size);
    if (Error == 0) Error = WriteAttrBytes(Folder, Root, 0, Value, Size);
    FreeBlock(Value);
    if (Error == 0) Error = AddIndexAllocation(Folder, Shape.BlockSize);
  }
  if (Error == 0) Error = WriteBlocks(Folder, Shape, List);
  if (Error != 0) {
    // The grown clusters are found through the changed descriptors, so they must be freed before
    // those are discarded.
    if (FindAttrDesc(Folder, atIndexAllocation, I30, 4, Alloc) != nullptr && Folder.Descs[Alloc].NonResident != 0 &&
        Folder.Descs[Alloc].LoadedExtents > 0)
      FreeGrownClusters(Folder, Alloc, OldEnd);
    FreeNtfsFile(Folder);
    // Folder takes over what Saved holds, which is why Saved is not freed on this path.
    Folder = Saved;
    return Error;
  }
  FreeNtfsFile(Saved);
  // The folder's records are flushed only after all steps have succeeded; the undo path returns
  // without flushing.
  return FlushNtfsFileRecords(Folder);
}

int32_t AddIndexEntry(TNtfsFile& Folder, TNtfsFile& File, int32_t Name, const uint8_t* Times) {
  if (Folder.Fs == nullptr) return fseNotFound;
  uint8_t* Entry = MakeIndexEntry(File, Name, Times);
  if (Entry == nullptr) return fseNoMemory;
  uint16_t* Upcase = LoadNtfsUpcase(*Folder.Fs);
  TIndexTree Tree;
  int32_t Error = OpenIndexTree(Tree, Folder, Upcase);
  if (Error != 0) {
    // Entry is freed here only if the tree could not be opened. Once it is handed to
    // InsertIndexItem, this function no longer frees it, whatever the result.
    FreeBlock(Entry);
  } else {
    Error = InsertIndexItem(Tree, Entry);
    if (Error == 0) Error = CommitIndexTree(Tree);
    // The flag tells whether the change went through, so a failed insert or commit closes the tree
    // as failed.
    CloseIndexTree(Tree, Error == 0);
  }
  FreeBlock(Upcase);
  return Error;
}

namespace {

// The entry of Name referring to Reference (-1: any): of Name's own letter case, else of any.
bool FindEntryOf(TIndexTree& Tree, const uint16_t* Name, uint32_t Length, int64_t Reference, TIndexPath& Path,
                 int32_t& Error) {
  if (FindIndexItem(Tree, Name, Length, Reference, true, Path, Error)) return true;
  // The second, looser search runs only if the first found nothing without an error. With "readme"
  // and "README" listed, "README" finds its own entry, while "Readme" settles for one of the two.
  return Error == 0 && FindIndexItem(Tree, Name, Length, Reference, false, Path, Error);
}

}  // namespace

int32_t RemoveIndexName(TNtfsFile& Folder, const uint16_t* Name, uint32_t Length, int64_t Reference) {
  if (Folder.Fs == nullptr) return fseNotFound;
  uint16_t* Upcase = LoadNtfsUpcase(*Folder.Fs);
  TIndexTree Tree;
  int32_t Error = OpenIndexTree(Tree, Folder, Upcase);
  if (Error == 0) {
    TIndexPath Path;
    // A search that ends without an error and without a match becomes fseNoEntry, which also keeps
    // the commit from running.
    if (FindEntryOf(Tree, Name, Length, Reference, Path, Error)) Error = RemoveIndexItem(Tree, Path);
    else if (Error == 0) Error = fseNoEntry;
    if (Error == 0) Error = CommitIndexTree(Tree);
    CloseIndexTree(Tree, Error == 0);
  }
  FreeBlock(Upcase);
  return Error;
}

int32_t RemoveIndexEntry(TNtfsFile& Folder, TNtfsFile& File, int32_t Name) {
  // A temporary entry, made only to obtain the name and file reference in the form the index holds
  // them. Times play no part in the search, so none are given.
  uint8_t* Entry = MakeIndexEntry(File, Name, nullptr);
  if (Entry == nullptr) return fseNoMemory;
  const int32_t Error = RemoveIndexName(Folder, EntryName(Entry), EntryNameLength(Entry), EntryReference(Entry));
  FreeBlock(Entry);
  return Error;
}

int32_t UpdateIndexEntry(TNtfsFile& Folder, const uint8_t* Entry) {
  if (Folder.Fs == nullptr) return fseNotFound;
  uint16_t* Upcase = LoadNtfsUpcase(*Folder.Fs);
  TIndexTree Tree;
  int32_t Error = OpenIndexTree(Tree, Folder, Upcase);
  if (Error == 0) {
    TIndexPath Path;
    // Only the exact letter case and the same reference will do here, with no fallback to another
    // case. The lengths must also agree, because the entry is overwritten where it stands.
    if (!FindIndexItem(Tree, EntryName(Entry), EntryNameLength(Entry), EntryReference(Entry), true, Path, Error)) {
      if (Error == 0) Error = fseNoEntry;
    } else if (EntryLength(IndexItemAt(Tree, Path).Entry) != EntryLength(Entry)) {
      Error = fseNotFound;
    } else {
      std::memcpy(IndexItemAt(Tree, Path).Entry, Entry, EntryLength(Entry));
      // The bytes were changed directly, behind the tree's back, so the node has to be marked
      // before the commit. Entry is only copied from and stays the caller's.
      MarkIndexNodeChanged(Tree, Path);
      Error = CommitIndexTree(Tree);
    }
    CloseIndexTree(Tree, Error == 0);
  }
  FreeBlock(Upcase);
  return Error;
}

int64_t FindNtfsName(TNtfsFile& Folder, const uint16_t* Name, uint32_t Length, int32_t& Error) {
  Error = 0;
  if (Folder.Fs == nullptr) {
    Error = fseNotFound;
    return -1;
  }
  uint16_t* Upcase = LoadNtfsUpcase(*Folder.Fs);
  TIndexTree Tree;
  int64_t Reference = -1;
  Error = OpenIndexTree(Tree, Folder, Upcase);
  if (Error == 0) {
    TIndexPath Path;
    // The reference is copied out while the tree is open, since the entry is reached through the
    // tree.
    if (FindEntryOf(Tree, Name, Length, -1, Path, Error)) Reference = EntryReference(IndexItemAt(Tree, Path).Entry);
    CloseIndexTree(Tree, true);
  }
  FreeBlock(Upcase);
  return Reference;
}

int32_t LookupNtfsName(TNtfsFile& Folder, const char* Name, int32_t& Error) {
  const size_t Length = std::strlen(Name);
  // Keeps the converted name within Units. Such a name is reported with fseNotFound, unlike an
  // absent one, which leaves Error 0.
  if (Length >= 256) {
    Error = fseNotFound;
    return -1;
  }
  uint16_t Units[256];
  // Code page 866 has one byte per character, so the byte count also serves as the number of
  // UTF-16 units.
  OemToUtf16(Name, Units, int(Length));
  const int64_t Reference = FindNtfsName(Folder, Units, uint32_t(Length), Error);
  // Drops the sequence number from the top of the reference: 0x0003000000000028 gives record 40.
  return Reference < 0 ? -1 : int32_t(Reference & 0xFFFFFFFF);
}
