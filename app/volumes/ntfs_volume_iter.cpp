// The NTFS volume's folder walks: over a folder's $I30 index, over a node of the folder tree
// (its child folders first, then its files; node -1 the top-level list), and over the files
// window's rows. One acceptance rule serves the three.
#include <cstring>
#include <new>

#include "app/volumes/ntfs_volume.h"
#include "fs/fs_errors.h"
#include "fs/ntfs/ntfs_bytes.h"
#include "fs/ntfs/ntfs_file.h"
#include "fs/walk_options.h"
#include "platform/dos/paths.h"

namespace {

constexpr uint32_t ieFlags = 0x48;
constexpr uint32_t ieNameSpace = 0x51;
constexpr uint32_t ieName = 0x52;
// The name space of a pure 8.3 name, which stands beside the Win32 name of the same file.
constexpr uint32_t SpaceDos = 2;
constexpr uint32_t FileNameIsFolder = 0x10000000;

int32_t RecordOf(int64_t Reference) {
  Reference &= 0xFFFFFFFFFFFF;
  return Reference > INT32_MAX ? -1 : int32_t(Reference);
}

// The folder whose name of an item a walk shows: a tree node's own (a hard link has a name in
// each of its folders), else the current folder's.
int32_t NameParent(const TNtfsFolderIter& Iter) {
  // GetEntryByKey reads -2 as the current folder.
  return Iter.Kind == nikTree && Iter.FolderMft >= 0 ? Iter.FolderMft : -2;
}

}  // namespace

int32_t TNtfsVolume::NodeChildCount(int32_t Node) const {
  if (Node < 0 || Node >= Tree.Count || Tree.Children[Node] == nullptr) return 0;
  return Tree.Children[Node]->Count;
}

int32_t TNtfsVolume::NodeFileCount(int32_t Node) const {
  if (Node < 0 || Node >= Tree.Count || Tree.ExtraLinks[Node] == nullptr) return 0;
  return Tree.ExtraLinks[Node]->Count;
}

// Packs the cursor's place into one number that GetEntryByKey can unpack. With records of 1024
// bytes, index blocks of 4096 and one cluster a block, offset 64 in the block at VCN 1 gives 1024
// + 4096 + 64 = 5184.
int32_t TNtfsVolume::IndexPosition(const TNtfsFolderIter& Iter) const {
  const TNtfsIndexCursor& c = Iter.Cursor;
  // A negative VCN means the index root, whose offsets lie below the record size and need no
  // shift.
  if (c.NodeVcn < 0) return int32_t(c.Offset);
  const int32_t Step = c.ClustersPerIndexRecord > 0 ? c.ClustersPerIndexRecord : 1;
  return int32_t(c.RecordSize + uint32_t(c.NodeVcn / Step) * c.IndexRecordSize + c.Offset);
}

// Decides whether the item just read is shown. Built may be null when the caller skipped building
// the entry; the item then counts as in use and the mask is not applied.
bool TNtfsVolume::Accept(TNtfsFolderIter& Iter, const TNtfsFileEntry* Built) {
  // One row chosen in the window is taken as it is.
  if (Iter.Kind == nikRows && !Iter.AllRows) return true;
  const bool TopList = Iter.Kind == nikTree && Iter.TreeNode == -1;
  // System records need nfSystem, except the root folder in the top-level list.
  if ((Iter.Filter & nfSystem) == 0 && Iter.MftNumber >= 0 && Iter.MftNumber < NtfsSystemRecords &&
      !(TopList && Iter.MftNumber == NtfsRootRecord))
    return false;
  // Folders pass before the raw, live, deleted and mask tests, so that a filter on files does not
  // cut off the way to the files below them.
  if (Iter.IsFolder) return true;
  if ((Iter.Filter & nfRaw) == 0 && Iter.RecordSector != -1) return false;
  const bool InUse = Built == nullptr || Built->NotInUse == 0;
  // A file needs the flag of its own state; with neither nfLive nor nfDeleted set, no file passes.
  if (!(((Iter.Filter & nfLive) != 0 && InUse) || ((Iter.Filter & nfDeleted) != 0 && !InUse))) return false;
  return Iter.Mask == nullptr || Built == nullptr || MatchMaskList(Iter.Mask, Built->Entry.Name) != nullptr;
}

// Moves one step without looking at what is there. For the tree and for all rows it does not test
// for the end: ReadIteratorItem finds that when it reads the place.
bool TNtfsVolume::AdvanceSource(TNtfsFolderIter& Iter) {
  switch (Iter.Kind) {
    case nikIndex: {
      int32_t Error = 0;
      if (NtfsIndexNext(Iter.Cursor, Error)) return true;
      LastError = Error;
      return false;
    }
    case nikTree: ++Iter.Position; return true;
    default:
      // A walk of one chosen row has no next item.
      if (!Iter.AllRows) return false;
      ++Iter.Row;
      return true;
  }
}

// Takes the item at the present place, or the first acceptable one after it, and leaves the walk
// standing there. It does not step first, so a caller that wants the next item must call
// AdvanceSource before it. Entry may be null when only the number and kind are wanted.
bool TNtfsVolume::ReadIteratorItem(TNtfsFolderIter& Iter, TNtfsFileEntry* Entry) {
  for (;;) {
    bool Candidate = false;
    bool HaveBuilt = false;
    TNtfsFileEntry Built;
    if (Iter.Kind == nikIndex) {
      const TNtfsIndexCursor& c = Iter.Cursor;
      const uint32_t Node = c.NodeVcn < 0 ? c.RecordSize : c.IndexRecordSize;
      const uint32_t Room = c.Offset < Node ? Node - c.Offset : 0;
      const uint8_t* e = c.Entry;
      // The closing entry has no name, a DOS name would show its file twice, and the root folder
      // lists itself. NotLast and Room are tested before any byte of the entry is read.
      if (c.NotLast && Room > ieName && e[ieNameSpace] != SpaceDos && RecordOf(NtLoad64(e)) != NtfsRootRecord) {
        Iter.MftNumber = RecordOf(NtLoad64(e));
        Iter.RecordSector = -1;
        Iter.IsFolder = (NtLoad32(e + ieFlags) & FileNameIsFolder) != 0 ? 1 : 0;
        Iter.KeyKind = nkIndexPosition;
        Iter.KeyNumber = IndexPosition(Iter);
        Candidate = true;
        if (Iter.Mask != nullptr || Entry != nullptr) {
          // An entry whose name does not fit is no candidate, and the walk goes on after it.
          Candidate = HaveBuilt = FileEntryFromIndexEntry(e, Room, Built);
          Built.KeyKind = Iter.KeyKind;
          Built.KeyNumber = Iter.KeyNumber;
        }
      }
    } else {
      if (Iter.Kind == nikTree) {
        if (Iter.TreeNode == -1) {
          if (Iter.Position >= TopCount) return false;
          Iter.ItemNode = TopNodes[Iter.Position];
        } else {
          const int32_t Children = NodeChildCount(Iter.TreeNode);
          // Position runs through the folders and then starts again for the files: with 2 child
          // folders, position 2 becomes file 0. The change happens once, as FolderPass stays 0
          // afterwards.
          if (Iter.FolderPass && Iter.Position >= Children) {
            Iter.FolderPass = 0;
            Iter.Position -= Children;
          }
          if (Iter.FolderPass) {
            Iter.ItemNode = Tree.Children[Iter.TreeNode]->Items[Iter.Position];
          } else {
            if (Iter.Position >= NodeFileCount(Iter.TreeNode)) return false;
            Iter.ItemNode = -1;
            const TTreeLink& Link = Tree.ExtraLinks[Iter.TreeNode]->Items[Iter.Position];
            Iter.KeyKind = Link.Tag;
            Iter.KeyNumber = Link.Number;
          }
        }
        // A folder item carries the key of its own tree node, a file the key of its link.
        if (Iter.ItemNode >= 0) {
          Iter.KeyKind = Tree.Links[Iter.ItemNode].Tag;
          Iter.KeyNumber = Tree.Links[Iter.ItemNode].Number;
        }
        Candidate = true;
      } else {
        // Rows count from 1, so the row equal to RowCount is still read.
        if (Rows == nullptr || (Iter.AllRows && Iter.Row > Rows->RowCount())) return false;
        Candidate = Rows->GetNodeKey(Iter.Row, Iter.KeyKind, Iter.KeyNumber, Iter.ItemNode);
      }
      // With both flags set or both clear the result does not depend on whether the record is in
      // use, so the record need not be read to find out.
      const bool EitherState = ((Iter.Filter & nfLive) != 0) == ((Iter.Filter & nfDeleted) != 0);
      if (!Candidate) {
      } else if (Iter.Mask == nullptr && Entry == nullptr && Iter.KeyKind != nkIndexPosition && EitherState) {
        // The short way: number and sector come from the key alone, without loading the record.
        LocateFragmentRecord(Iter.KeyKind, Iter.KeyNumber, Iter.MftNumber, Iter.RecordSector);
        Iter.IsFolder = Iter.ItemNode != -1 ? 1 : 0;
      } else {
        // When this fails, Built does not describe an item; Candidate is then false, so Accept is
        // not asked about the values copied below.
        Candidate = HaveBuilt = GetEntryByKey(Iter.KeyKind, Iter.KeyNumber, Built, NameParent(Iter));
        Iter.MftNumber = Built.MftNumber;
        Iter.RecordSector = Built.RecordSector;
        Iter.IsFolder = (Built.Entry.Attributes & faEntryFolder) != 0 ? 1 : 0;
      }
    }
    if (Candidate && Accept(Iter, HaveBuilt ? &Built : nullptr)) {
      // Asking for Entry rules out both short ways above, so Built is filled here.
      if (Entry != nullptr) *Entry = Built;
      return true;
    }
    if (!AdvanceSource(Iter)) return false;
  }
}

// Builds the entry of the present item again, without moving the walk or applying its filter.
bool TNtfsVolume::IterEntry(TNtfsFolderIter& Iter, TNtfsFileEntry& Out) {
  if (Iter.Kind != nikIndex) return GetEntryByKey(Iter.KeyKind, Iter.KeyNumber, Out, NameParent(Iter));
  const TNtfsIndexCursor& c = Iter.Cursor;
  const uint32_t Node = c.NodeVcn < 0 ? c.RecordSize : c.IndexRecordSize;
  if (!c.NotLast || c.Offset >= Node || !FileEntryFromIndexEntry(c.Entry, Node - c.Offset, Out)) return false;
  Out.KeyKind = nkIndexPosition;
  Out.KeyNumber = IndexPosition(Iter);
  return true;
}

// Also serves half-opened walks: the two flags tell what there is to release. The cursor is closed
// before the file it was opened on.
void TNtfsVolume::DisposeIterator(TNtfsFolderIter* Iter) {
  if (Iter == nullptr) return;
  if (Iter->CursorOpen) NtfsIndexClose(Iter->Cursor);
  if (Iter->OwnsFile) FreeNtfsFile(Iter->OwnFile);
  delete Iter;
}

// Three ways to hold the file: TakeOver moves it into the walk, which frees it even when opening
// fails; Copy gives the walk its own copy; with neither, File must outlive the walk. Mask is kept
// as a pointer and must outlive it in each case.
TNtfsFolderIter* TNtfsVolume::OpenIndexIterator(TNtfsFile& File, bool Copy, uint32_t Flags, const char* Mask,
                                                bool TakeOver, TNtfsFileEntry* Entry) {
  LastError = 0;
  auto* Iter = new (std::nothrow) TNtfsFolderIter{};
  if (Iter == nullptr) {
    LastError = fseNoMemory;
    if (TakeOver) FreeNtfsFile(File);
    return nullptr;
  }
  Iter->Kind = nikIndex;
  Iter->Filter = Flags;
  Iter->Mask = Mask;
  Iter->File = &File;
  if (TakeOver) {
    Iter->OwnFile = File;
    // The contents now belong to OwnFile; clearing the caller's struct keeps them from being freed
    // twice.
    std::memset(&File, 0, sizeof File);
    Iter->File = &Iter->OwnFile;
    Iter->OwnsFile = 1;
  } else if (Copy) {
    if (!CopyNtfsFile(Iter->OwnFile, File)) {
      LastError = fseNoMemory;
      delete Iter;
      return nullptr;
    }
    Iter->File = &Iter->OwnFile;
    Iter->OwnsFile = 1;
  }
  int32_t Error = 0;
  if (!NtfsIndexOpen(Iter->Cursor, *Iter->File, nullptr, 0, Error)) {
    LastError = Error;
    DisposeIterator(Iter);
    return nullptr;
  }
  Iter->CursorOpen = 1;
  // A folder without an acceptable item gives null, so an open walk always starts on an item.
  if (!ReadIteratorItem(*Iter, Entry)) {
    DisposeIterator(Iter);
    return nullptr;
  }
  return Iter;
}

TNtfsFolderIter* TNtfsVolume::OpenTreeIterator(int32_t Node, uint32_t Flags, const char* Mask, TNtfsFileEntry* Entry) {
  LastError = 0;
  // An empty list or node and a number outside the tree give null with LastError 0: nothing to
  // walk is no error.
  if (Node == -1 ? TopCount == 0 || Tree.Count == 0
                 : Node < 0 || Node >= Tree.Count || NodeChildCount(Node) + NodeFileCount(Node) == 0)
    return nullptr;
  auto* Iter = new (std::nothrow) TNtfsFolderIter{};
  if (Iter == nullptr) {
    LastError = fseNoMemory;
    return nullptr;
  }
  Iter->Kind = nikTree;
  Iter->Filter = Flags;
  Iter->Mask = Mask;
  Iter->TreeNode = Node;
  // Remembered so that NameParent can pick the name a hard-linked file has in this folder.
  Iter->FolderMft = Node >= 0 ? int32_t(Tree.Keys[Node] & ftRecordMask) : -1;
  Iter->FolderPass = 1;
  if (!ReadIteratorItem(*Iter, Entry)) {
    DisposeIterator(Iter);
    return nullptr;
  }
  return Iter;
}

TNtfsFolderIter* TNtfsVolume::OpenRowsIterator(uint32_t Flags, const char* Mask, int32_t Row, TNtfsFileEntry* Entry) {
  LastError = 0;
  if (Rows == nullptr || Row < 0) return nullptr;
  auto* Iter = new (std::nothrow) TNtfsFolderIter{};
  if (Iter == nullptr) {
    LastError = fseNoMemory;
    return nullptr;
  }
  Iter->Kind = nikRows;
  Iter->Filter = Flags;
  Iter->Mask = Mask;
  Iter->ItemNode = -1;
  if (Row == 0) {
    // Every row; the caller restarts the walk before reading it.
    Iter->AllRows = 1;
    // Entry is not filled and no row has been asked for yet.
    Iter->Row = 1;
    return Iter;
  }
  Iter->Row = Row;
  if (!ReadIteratorItem(*Iter, Entry)) {
    DisposeIterator(Iter);
    return nullptr;
  }
  return Iter;
}

TVolumeIterator* TNtfsVolume::OpenIterator(uint32_t Flags, const char* Mask, TFileEntry& Entry) {
  TNtfsFile Root;
  LastError = LoadRecordFile(Root, NtfsRootRecord, -1);
  if (LastError != 0) return nullptr;
  TNtfsFileEntry Built;
  TNtfsFolderIter* Iter = OpenIndexIterator(Root, false, Flags, Mask, true, &Built);
  if (Iter != nullptr) Entry = Built.Entry;
  return AsVolumeIter(Iter);
}

// Returning false leaves the walk open; the caller still has to close it.
bool TNtfsVolume::NextItem(TVolumeIterator* Iterator, TFileEntry& Entry) {
  TNtfsFolderIter& Iter = *AsNtfsIter(Iterator);
  TNtfsFileEntry Built;
  if (!AdvanceSource(Iter) || !ReadIteratorItem(Iter, &Built)) return false;
  Entry = Built.Entry;
  return true;
}

// Applies new options and reads from the present place; it does not go back to the start. If
// nothing there or later is acceptable the walk is closed, and Iterator must not be used again.
bool TNtfsVolume::RestartIterator(TVolumeIterator* Iterator, const TRecoveryOptions* Options, TFileEntry& Entry) {
  if (Iterator == nullptr) return false;
  TNtfsFolderIter& Iter = *AsNtfsIter(Iterator);
  if (Options != nullptr) {
    Iter.Filter = uint32_t(Options->OptionBits);
    Iter.Mask = Options->MaskFilter;
  }
  TNtfsFileEntry Built;
  if (ReadIteratorItem(Iter, &Built)) {
    Entry = Built.Entry;
    return true;
  }
  CloseIterator(Iterator);
  return false;
}

bool TNtfsVolume::GetItemEntry(TVolumeIterator* Iterator, TFileEntry& Entry) {
  TNtfsFileEntry Built;
  if (Iterator == nullptr || !IterEntry(*AsNtfsIter(Iterator), Built)) return false;
  Entry = Built.Entry;
  return true;
}

int32_t TNtfsVolume::GetItemNumber(TVolumeIterator* Iterator) { return AsNtfsIter(Iterator)->MftNumber; }

bool TNtfsVolume::CloseIterator(TVolumeIterator* Iterator) {
  DisposeIterator(AsNtfsIter(Iterator));
  return true;
}

// Opens the folder the outer walk stands on. An item found in an index is opened through its
// record's own index, a tree item through its node; a tree item without a node is a file and gives
// null.
TVolumeIterator* TNtfsVolume::OpenSubIterator(TVolumeIterator* Outer, uint32_t Flags, const char* Mask,
                                              TFileEntry& Entry) {
  const TNtfsFolderIter& o = *AsNtfsIter(Outer);
  TNtfsFileEntry Built;
  TNtfsFolderIter* Iter = nullptr;
  if (o.Kind == nikIndex || (o.Kind == nikRows && o.KeyKind == nkIndexPosition)) {
    TNtfsFile File;
    LastError = LoadRecordFile(File, o.MftNumber, -1);
    if (LastError != 0) return nullptr;
    Iter = OpenIndexIterator(File, false, Flags, Mask, true, &Built);
  } else if (o.ItemNode >= 0) {
    Iter = OpenTreeIterator(o.ItemNode, Flags, Mask, &Built);
  }
  if (Iter != nullptr) Entry = Built.Entry;
  return AsVolumeIter(Iter);
}
