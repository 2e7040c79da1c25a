// The folder tree of an NTFS volume built from every MFT record it can reach, not from the
// folder indexes: each record is placed under the parents its $FILE_NAME attributes name, so
// deleted files, files under damaged indexes and folders whose own record is gone (lost
// folders, at the top level) are all found. Records are read in batches, with one progress
// text and one look for Esc per batch.
#include <cstring>

#include "app/volumes/ntfs_volume.h"
#include "disk/disk.h"
#include "disk/engine_reports.h"
#include "fs/ntfs/ntfs_attr.h"
#include "fs/ntfs/ntfs_bytes.h"
#include "fs/ntfs/ntfs_file.h"
#include "fs/ntfs/ntfs_raw.h"
#include "fs/ntfs/ntfs_record.h"
#include "fs/ntfs/ntfs_runlist.h"
#include "fs/ntfs/ntfs_volume.h"
#include "platform/memblock.h"
#include "platform/text/messages.h"
#include "platform/text/numtext.h"

namespace {

constexpr int MsgReadingMft = 504;
constexpr uint32_t RecordInUse = 0x0001;
constexpr uint32_t RecordIsFolder = 0x0002;
constexpr int32_t TopGrowth = 8;
// A walk up that meets more folders than a path can hold has met a loop of a damaged volume.
constexpr int32_t MaxWalkUp = 1024;

int32_t ParentOf(const uint8_t* FileNameValue) {
  const int64_t Reference = NtLoad64(FileNameValue) & 0xFFFFFFFF;
  return int32_t(Reference);
}

TEngineReports* ReportsOf(TNtfsFs& Fs) { return Fs.Disk != nullptr ? Fs.Disk->Reports : nullptr; }

}  // namespace

bool TNtfsVolume::BuildFolderTree() {
  if (TopBuilt) return true;
  ReadMftIntoTree();
  FreeBlock(Visited);
  VisitedBits = 0;
  if (Tree.Count > 0) CollectTopLevelNodes();
  TopBuilt = 1;
  return TopCount > 0;
}

void TNtfsVolume::ReadMftIntoTree() {
  TEngineReports* Reports = ReportsOf(*Fs);
  const uint32_t Size = Fs->BytesPerMftRecord;
  if (Size == 0) return;
  int32_t Index = -1;
  const bool MftData = HasMft() && GetAttrDesc(*Fs->Mft, atData, nullptr, 0, Index) != nullptr;
  const TAttrDesc* MftRuns = MftData ? &Fs->Mft->Descs[Index] : nullptr;
  uint64_t Total = MftData ? Fs->MftRecordCount : 0;
  for (int32_t m = 0; m < MatchedCount; m++) Total += uint32_t(ScanFragments[Matched[m]].Count);
  if (Total == 0) return;
  const uint32_t BufferBytes = Fs->Disk != nullptr ? uint32_t(Fs->Disk->Settings.Buffer) : 65536;
  const uint32_t Batch = BufferBytes / Size > 0 ? BufferBytes / Size : 1;
  auto* Buffer = static_cast<uint8_t*>(AllocBlock(int32_t(Batch * Size)));
  if (Buffer == nullptr) return;
  uint64_t Done = 0;
  bool Broken = false;
  auto ShowDone = [&]() {
    if (Reports == nullptr) return;
    TFormatArgs Args;
    Args.AddLong(uint32_t(Done));
    Args.AddLong(uint32_t(PercentOf64(Done, Total)));
    Reports->Progress(Msg(MsgReadingMft), &Args);
  };
  // Esc between batches asks whether to stop, and only Yes stops; a modal run that was ended
  // (the program is closing) stops at once.
  auto StopAsked = [&]() {
    const int Break = Reports != nullptr ? Reports->Break() : 0;
    return Break < 0 || (Break > 0 && Reports->Ask(qnBreakMftRead, nullptr) == anYes);
  };
  if (MftData) {
    const int32_t Count = int32_t(Fs->MftRecordCount);
    for (int32_t n = 0; n < Count && !Broken;) {
      if (Visited != nullptr && n < VisitedBits) {
        if ((n & 7) == 0 && n + 8 <= VisitedBits && Visited[n >> 3] == 0xFF) {
          n += 8;
          continue;
        }
        if ((Visited[n >> 3] >> (n & 7)) & 1) {
          ++n;
          continue;
        }
      }
      ShowDone();
      const int32_t Want = Count - n < int32_t(Batch) ? Count - n : int32_t(Batch);
      // A short read leaves no records of the batch before in the buffer.
      std::memset(Buffer, 0, size_t(Want) * Size);
      const int32_t Good = ReadMftRecords(*Fs, n, Want, Buffer);
      // The records after one that fails its check were read with it: each gets its own check.
      for (int32_t i = 0; i < Want; i++) {
        uint8_t* Record = Buffer + size_t(i) * Size;
        if (i > Good && !CheckFileRecord(*Fs, Record)) continue;
        if (i == Good) continue;
        AddFileRecordToTree(Record, n + i, nkMftRecord, n + i, -1);
      }
      n += Want;
      Done += uint32_t(Want);
      if (StopAsked()) Broken = true;
    }
  }
  const uint32_t Device = Fs->DeviceSectorSize != 0 ? Fs->DeviceSectorSize : 512;
  const uint32_t PerRecord = Size / Device > 0 ? Size / Device : 1;
  for (int32_t m = 0; m < MatchedCount && !Broken; m++) {
    const TMftFragment& f = ScanFragments[Matched[m]];
    const int32_t Count = int32_t(f.Count);
    for (int32_t j = 0; j < Count && !Broken;) {
      const uint32_t Sector = f.StartSector + uint32_t(j) * PerRecord;
      uint32_t InCluster = 0;
      const int32_t Cluster = NtfsPosToCluster(*Fs, Sector, 0, InCluster);
      // What $MFT maps was read in the pass above.
      if (MftRuns != nullptr && Cluster >= 0 && LcnToVcn(MftRuns, Cluster) != -1) {
        ++j;
        ++Done;
        continue;
      }
      ShowDone();
      const int32_t Want = Count - j < int32_t(Batch) ? Count - j : int32_t(Batch);
      uint32_t RecordSize = Size;
      const int32_t Good = int32_t(ReadRawFileRecords(Sector, *Fs->Disk, Buffer, RecordSize, uint32_t(Want)));
      for (int32_t i = 0; i < Good; i++) {
        const int32_t Mft = f.FirstMft >= 0 ? f.FirstMft + j + i : -1;
        AddFileRecordToTree(Buffer + size_t(i) * Size, Mft, m + 1, f.FirstMft >= 0 ? Mft : j + i,
                            int32_t(Sector + uint32_t(i) * PerRecord));
      }
      j += Want;
      Done += uint32_t(Want);
      if (StopAsked()) Broken = true;
    }
  }
  if (Reports != nullptr) Reports->Progress(nullptr, nullptr);
  FreeBlock(Buffer);
}

void TNtfsVolume::AddFileRecordToTree(const uint8_t* Record, int32_t Mft, int32_t KeyKind, int32_t KeyNumber, int32_t) {
  // Extension records hold no names of their own file.
  if (NtLoad64(Record + 0x20) != 0) return;
  const uint32_t Flags = NtLoad16(Record + 0x16);
  const bool Folder = (Flags & RecordIsFolder) != 0;
  uint32_t Carry = (Flags & RecordInUse) != 0 && (KeyKind == nkMftRecord || !HasMft()) ? ntLiveBelow : ntLostBelow;
  if (Folder) Carry = 0;
  const uint8_t* Cursor = Record;
  uint32_t Bytes = Fs->BytesPerMftRecord;
  int32_t LastParent = -1;
  bool Entered = false;
  for (const uint8_t* a = FirstAttrRecord(Cursor, Bytes); Cursor != nullptr; a = NextAttrRecord(Cursor, Bytes)) {
    if (a == nullptr || !IsFileNameAttr(a) || a[8] != 0) continue;
    const uint32_t Length = NtLoad32(a + 4), ValueLength = NtLoad32(a + 0x10), ValueOffset = NtLoad16(a + 0x14);
    if (ValueOffset >= Length || ValueLength > Length - ValueOffset || ValueLength < 0x42) continue;
    const int32_t Parent = ParentOf(a + ValueOffset);
    if (Entered && Parent == LastParent) continue;
    AddRecordToTree(Parent, Mft, KeyKind, KeyNumber, Folder, Carry);
    LastParent = Parent;
    Entered = true;
  }
}

void TNtfsVolume::AddRecordToTree(int32_t Parent, int32_t Number, int32_t KeyKind, int32_t KeyNumber, bool IsFolder,
                                  uint32_t Flags) {
  if (Number == -1) IsFolder = false;
  TTreeLink Key{int16_t(KeyKind), KeyNumber};
  int32_t Item = -1;
  bool ItemNew = true;
  if (IsFolder) {
    Flags = 0;
    const int32_t Before = Tree.Count;
    TAddTreeResult r;
    Item = AddTreeNode(uint32_t(Number), Key, 0, r);
    if (Item < 0) return;
    const bool HadKey = !r.Created && !r.LinkSet && Tree.Count == Before;
    // A folder met before under this key was placed then.
    if (HadKey && KeyKind == nkMftRecord) return;
    // A placeholder that takes its record now carries what was found below it so far.
    if (!r.Created && r.LinkSet) Flags = Tree.Keys[Item] & ntFlagBits;
    ItemNew = r.Created || r.LinkSet || Tree.Count != Before;
  }
  for (int32_t Step = 0; Step < MaxWalkUp; Step++) {
    const int32_t p = Parent;
    TAddTreeResult r;
    const int32_t Node = AddTreeNode(uint32_t(p), TTreeLink{int16_t(nkVirtualFolder), p}, Flags, r);
    if (Node < 0) return;
    if (Step == 0 || ItemNew) {
      if (Item >= 0) {
        if (Item != Node) LinkFolder(Node, Item);
      } else if (Step == 0) {
        AddTreeLink(Node, Key);
      }
    }
    if (!r.Created && !r.FlagsChanged) return;
    if (r.Created) {
      if (!HasMft() || !IsMftFolderRecord(p)) return;  // a lost folder
      Tree.Links[Node] = TTreeLink{int16_t(nkMftRecord), p};
    } else if (Tree.Links[Node].Tag == nkVirtualFolder) {
      return;  // a lost folder keeps what it learns: nothing above it is known
    }
    if (p == NtfsRootRecord) return;
    int32_t Mft = -1, Sector = -1;
    LocateFragmentRecord(Tree.Links[Node].Tag, Tree.Links[Node].Number, Mft, Sector);
    TNtfsFile File;
    if ((Mft == -1 && Sector == -1) || LoadRecordFile(File, Mft, Sector) != 0) return;
    uint8_t Value[1024];
    const bool Named = ChooseFileName(File, Value) != nullptr;
    FreeNtfsFile(File);
    if (!Named) return;
    Item = Node;
    ItemNew = r.Created;
    Parent = ParentOf(Value);
  }
}

bool TNtfsVolume::NodeBelow(int32_t Top, int32_t Node) {
  // Depth first over the child lists, with a stack of nodes still to visit that grows as needed.
  int32_t* Stack = nullptr;
  int32_t Count = 0, Capacity = 0;
  bool Found = false, Failed = false;
  auto Push = [&](int32_t n) {
    if (Count == Capacity) {
      if (!ResizeBlock(Stack, int32_t(sizeof(int32_t)) * (Capacity + 64))) return false;
      Capacity += 64;
    }
    Stack[Count++] = n;
    return true;
  };
  Failed = !Push(Top);
  while (!Found && !Failed && Count > 0) {
    const int32_t n = Stack[--Count];
    if (n == Node) Found = true;
    for (int32_t i = 0; i < NodeChildCount(n) && !Found && !Failed; i++) Failed = !Push(Tree.Children[n]->Items[i]);
  }
  FreeBlock(Stack);
  // Without memory to look, the link is not made: a tree without the link is still a tree.
  return Found || Failed;
}

void TNtfsVolume::LinkFolder(int32_t Parent, int32_t Child) {
  // A damaged volume may name as a folder's parent one that lies below it: linked there, the
  // tree would be a loop that no walk leaves. Such a folder stays at the top level instead.
  if (!NodeBelow(Child, Parent)) {
    AddTreeChild(Parent, Child);
    return;
  }
  if (UnplacedCount == UnplacedCapacity) {
    if (!ResizeBlock(Unplaced, int32_t(sizeof(int32_t)) * (UnplacedCapacity + TopGrowth))) return;
    UnplacedCapacity += TopGrowth;
  }
  Unplaced[UnplacedCount++] = Child;
}

void TNtfsVolume::CollectTopLevelNodes() {
  FreeBlock(TopNodes);
  TopCount = TopCapacity = 0;
  TopNodes = static_cast<int32_t*>(AllocBlock(int32_t(sizeof(int32_t)) * TopGrowth));
  if (TopNodes == nullptr) return;
  TopCapacity = TopGrowth;
  for (int32_t i = 0; i < Tree.Count; i++) {
    const int32_t Node = Tree.Order[i];
    // The root's first node, and every folder whose record was not found.
    const bool Root = (Tree.Keys[Node] & (ftRecordMask | ftSecondNode)) == uint32_t(NtfsRootRecord) &&
                      Tree.Links[Node].Tag != nkVirtualFolder;
    bool Loose = false;
    for (int32_t u = 0; u < UnplacedCount && !Loose; u++) Loose = Unplaced[u] == Node;
    if (!Root && !Loose && Tree.Links[Node].Tag != nkVirtualFolder) continue;
    if (TopCount == TopCapacity) {
      if (!ResizeBlock(TopNodes, int32_t(sizeof(int32_t)) * (TopCapacity + TopGrowth))) break;
      TopCapacity += TopGrowth;
    }
    TopNodes[TopCount++] = Node;
    Tree.Keys[Node] |= ntExpanded;
  }
}
