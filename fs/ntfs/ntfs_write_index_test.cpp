#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "fs/fs_errors.h"
#include "fs/ntfs/ntfs_attr.h"
#include "fs/ntfs/ntfs_bytes.h"
#include "fs/ntfs/ntfs_file.h"
#include "fs/ntfs/ntfs_index.h"
#include "fs/ntfs/ntfs_write_attr.h"
#include "fs/ntfs/ntfs_write_file.h"
#include "fs/ntfs/ntfs_write_index.h"
#include "fs/ntfs/ntfs_write_record.h"
#include "fs/ntfs/ntfs_write_testing.h"
#include "platform/memblock.h"

using namespace ntfstest;

namespace {

const uint16_t I30[4] = {'$', 'I', '3', '0'};

std::vector<uint16_t> Units(const std::string& Text) { return std::vector<uint16_t>(Text.begin(), Text.end()); }

// One entry as the read engine's cursor walks the index: its name, its node, whether it leads
// to a subnode.
struct TSeen {
  std::string Name;
  int32_t Node;
  bool Inner;
};

// A folder of its own, filled with names of files that exist only in memory (the index engine
// reads nothing but their $FILE_NAME), so that every byte the engine writes is the index's.
class NtfsIndexTree : public TNtfsWriteTest {
 protected:
  TNtfsFile Folder{};
  int32_t FolderNumber = -1;

  void SetUp() override {
    TNtfsWriteTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    TNtfsFile Root{};
    ASSERT_EQ(OpenNtfsFile(Root, *Fs, 5), 0);
    const std::vector<uint16_t> Name = Units("tree");
    ASSERT_EQ(CreateFolder(Root, Name.data(), uint32_t(Name.size()), Folder), 0);
    FolderNumber = Folder.RecordNumber;
    FreeNtfsFile(Root);
  }
  void TearDown() override {
    FreeNtfsFile(Folder);
    TNtfsWriteTest::TearDown();
  }

  // File numbered Number, with one $FILE_NAME (descriptor Index) naming the folder.
  int32_t NameFile(TNtfsFile& File, const std::string& Name, int32_t Number, int32_t& Index) {
    InitNtfsFile(File, Fs, Disk, Number, -1, static_cast<uint8_t*>(AllocZeroBlock(int32_t(Fs->BytesPerMftRecord))),
                 Fs->BytesPerMftRecord, false);
    InitNewFileRecord(File.RecordBuffer, *Fs, Number, 1);
    const std::vector<uint16_t> n = Units(Name);
    uint8_t Value[0x42 + 2 * 255] = {};
    NtStore32(Value, uint32_t(FolderNumber));
    Value[0x40] = uint8_t(n.size());
    std::memcpy(Value + 0x42, n.data(), 2 * n.size());
    const int32_t Error = AddExtRecord(File, Number);
    return Error != 0 ? Error
                      : AddResidentAttr(File, atFileName, nullptr, 0, Value, uint32_t(0x42 + 2 * n.size()), Index);
  }
  int32_t Add(const std::string& Name, int32_t Number) {
    TNtfsFile File{};
    int32_t Index = -1, Error = NameFile(File, Name, Number, Index);
    if (Error == 0) Error = AddIndexEntry(Folder, File, Index, nullptr);
    FreeNtfsFile(File);
    return Error;
  }
  int32_t Remove(const std::string& Name) {
    const std::vector<uint16_t> n = Units(Name);
    return RemoveIndexName(Folder, n.data(), uint32_t(n.size()), -1);
  }

  std::vector<TSeen> Walk() {
    std::vector<TSeen> Seen;
    TNtfsIndexCursor c{};
    int32_t Error = 0;
    if (!NtfsIndexOpen(c, Folder, nullptr, 0, Error)) return Seen;
    do {
      if (c.NotLast == 0) continue;
      const uint16_t* u = reinterpret_cast<const uint16_t*>(c.Entry + 0x52);
      Seen.push_back({std::string(u, u + c.Entry[0x50]), c.NodeVcn, (NtLoad16(c.Entry + 0x0C) & 1) != 0});
    } while (NtfsIndexNext(c, Error));
    NtfsIndexClose(c);
    EXPECT_EQ(Error, 0);
    return Seen;
  }
  std::vector<std::string> Listing() {
    std::vector<std::string> Out;
    for (const TSeen& s : Walk()) Out.push_back(s.Name);
    return Out;
  }
  int32_t BlocksInUse() {
    uint8_t Map[64] = {};
    TTransferBuffer Read{0, Map, sizeof Map};
    if (ReadAttrByName(Folder, atBitmap, I30, 4, 0, Read) != 0) return 0;
    int32_t Count = 0;
    for (uint32_t i = 0; i < Read.Count; i++) Count += __builtin_popcount(Map[i]);
    return Count;
  }

  // The disk, the volume and the folder opened again over the device's bytes.
  void Reopen() {
    FreeNtfsFile(Folder);
    CloseNtfsFs(Fs);
    FreeDisk(Disk);
    Disk = OpenOn(Device, disktest::FakeSpec(WriteImageSectors));
    ASSERT_NE(Disk, nullptr);
    TNtfsBootParams p{};
    ParseNtfsBoot(0, Device.At(0), true, p);
    Fs = OpenNtfsFs(*Disk, p, false);
    ASSERT_NE(Fs, nullptr);
    ASSERT_EQ(OpenNtfsFile(Folder, *Fs, FolderNumber), 0);
  }
  std::vector<bool> FreeClusters() {
    std::vector<uint8_t> Bits(size_t(NtfsClusterCount(*Fs) + 7) / 8);
    TTransferBuffer Read{0, Bits.data(), uint32_t(Bits.size())};
    EXPECT_EQ(ReadAttrByName(*Fs->Bitmap, atData, nullptr, 0, 0, Read), 0);
    std::vector<bool> Free(size_t(NtfsClusterCount(*Fs)));
    for (size_t c = 0; c < Free.size(); c++) Free[c] = (Bits[c / 8] >> (c % 8) & 1) == 0;
    return Free;
  }

  // Runs Change; then, from the state before it, runs it again with each sector it wrote (the
  // last of each write) failing: every such run must fail and leave every byte as it was, but for
  // clusters that were free (the sector stays bad, so retries do not heal it). The device ends as
  // after the change.
  void ExpectEveryFailureUndone(const std::function<int32_t()>& Change, const std::string& What) {
    const std::vector<uint8_t> Before = Device.Sectors;
    const std::vector<bool> Free = FreeClusters();
    Device.Calls.clear();
    ASSERT_EQ(Change(), 0) << What;
    const std::vector<uint8_t> After = Device.Sectors;
    std::set<uint32_t> Written;
    for (const disktest::TFakeCall& Call : Device.Calls)
      if (Call.Operation == xoWrite) Written.insert(Call.Sector + Call.Count - 1);
    const uint32_t Cluster = GetParam();
    for (uint32_t Sector : Written) {
      Device.Sectors = Before;
      ASSERT_NO_FATAL_FAILURE(Reopen());
      Device.Faults[Sector] = {deBadCrc, -1, disktest::TFakeData::Zeros, true};
      EXPECT_NE(Change(), 0) << What << ", sector " << Sector;
      Device.Faults.clear();
      size_t Differ = 0;
      for (size_t At = 0; At < Before.size(); At += 512)
        if (!Free[At / Cluster] && std::memcmp(&Before[At], &Device.Sectors[At], 512) != 0) Differ++;
      EXPECT_EQ(Differ, 0u) << What << ": a failed write of sector " << Sector << " left sectors changed";
    }
    Device.Sectors = After;
    ASSERT_NO_FATAL_FAILURE(Reopen());
  }
};

// Names of several lengths, in an order that puts each new one among the others.
std::vector<std::string> ShuffledNames(int32_t Count, unsigned Seed) {
  std::vector<std::string> Names;
  for (int32_t i = 0; i < Count; i++)
    Names.push_back("entry " + std::to_string(1000 + i) + " " + std::string(size_t(i % 29), 'q'));
  std::shuffle(Names.begin(), Names.end(), std::mt19937(Seed));
  return Names;
}

// Names going in and out through every shape change (the root growing, its move into a first
// block, splits, blocks emptied and freed, inner entries replaced): a failed write at any point
// leaves the index as it was, and the names read back in order after each step.
TEST_P(NtfsIndexTree, AFailedWriteLeavesTheIndexAsItWas) {
  const std::vector<std::string> Names = ShuffledNames(160, 7);
  std::set<std::string> Listed;
  int32_t Blocks = BlocksInUse();
  for (size_t i = 0; i < Names.size(); i++) {
    const bool Sweep = i % 8 == 0 || i < 12;
    auto Change = [&] { return Add(Names[i], 100 + int32_t(i)); };
    if (Sweep) ASSERT_NO_FATAL_FAILURE(ExpectEveryFailureUndone(Change, "adding " + Names[i]));
    else ASSERT_EQ(Change(), 0) << Names[i];
    Listed.insert(Names[i]);
    if (!Sweep && BlocksInUse() != Blocks) {
      // A step that changed the tree's shape is run again under faults.
      ASSERT_EQ(Remove(Names[i]), 0);
      ASSERT_NO_FATAL_FAILURE(ExpectEveryFailureUndone(Change, "adding " + Names[i] + " again"));
    }
    Blocks = BlocksInUse();
    ASSERT_EQ(Listing(), std::vector<std::string>(Listed.begin(), Listed.end())) << "after adding " << Names[i];
  }
  EXPECT_GE(BlocksInUse(), 4);
  const std::vector<std::string> Out = ShuffledNames(160, 8);
  for (size_t i = 0; i < Out.size(); i++) {
    auto Change = [&] { return Remove(Out[i]); };
    if (i % 6 == 0) ASSERT_NO_FATAL_FAILURE(ExpectEveryFailureUndone(Change, "removing " + Out[i]));
    else ASSERT_EQ(Change(), 0) << Out[i];
    Listed.erase(Out[i]);
    ASSERT_EQ(Listing(), std::vector<std::string>(Listed.begin(), Listed.end())) << "after removing " << Out[i];
  }
  EXPECT_EQ(BlocksInUse(), 0);
  ExpectSound();
}

// The last name of a leaf block out: the block's bit is cleared and every other name stays
// reachable; an inner name out: its in-order predecessor takes its place above the leaves.
TEST_P(NtfsIndexTree, LeafAndInnerRemovals) {
  const std::vector<std::string> Names = ShuffledNames(120, 3);
  for (size_t i = 0; i < Names.size(); i++) ASSERT_EQ(Add(Names[i], 100 + int32_t(i)), 0);
  std::vector<TSeen> Seen = Walk();
  ASSERT_EQ(Seen.size(), Names.size());
  // An inner entry whose predecessor shares its leaf with others.
  std::map<int32_t, int32_t> PerNode;
  for (const TSeen& s : Seen) PerNode[s.Node]++;
  size_t Inner = 1;
  while (Inner < Seen.size() && !(Seen[Inner].Inner && !Seen[Inner - 1].Inner && PerNode[Seen[Inner - 1].Node] > 1))
    Inner++;
  ASSERT_LT(Inner, Seen.size()) << "no inner entry";
  const std::string Predecessor = Seen[Inner - 1].Name;
  ASSERT_EQ(Remove(Seen[Inner].Name), 0);
  std::vector<TSeen> Now = Walk();
  ASSERT_EQ(Now.size(), Seen.size() - 1);
  const auto Moved = std::find_if(Now.begin(), Now.end(), [&](const TSeen& s) { return s.Name == Predecessor; });
  ASSERT_NE(Moved, Now.end());
  EXPECT_TRUE(Moved->Inner) << Predecessor << " did not move up";
  EXPECT_EQ(Moved->Node, Seen[Inner].Node);
  // Every name of one leaf out.
  Seen = Now;
  PerNode.clear();
  for (const TSeen& s : Seen) PerNode[s.Node] += s.Inner ? 0 : 1;
  int32_t Leaf = -2;
  for (const TSeen& s : Seen)
    if (!s.Inner && s.Node >= 0) Leaf = s.Node;
  ASSERT_NE(Leaf, -2);
  const int32_t Blocks = BlocksInUse();
  std::vector<std::string> Kept;
  for (const TSeen& s : Seen) {
    if (s.Node == Leaf && !s.Inner) ASSERT_EQ(Remove(s.Name), 0) << s.Name;
    else Kept.push_back(s.Name);
  }
  EXPECT_EQ(BlocksInUse(), Blocks - 1);
  EXPECT_EQ(Listing(), Kept);
  for (const std::string& Name : Kept) {
    const std::vector<uint16_t> n = Units(Name);
    int32_t Error = 0;
    EXPECT_GE(FindNtfsName(Folder, n.data(), uint32_t(n.size()), Error), 0) << Name;
  }
}

// Without its block bitmap a folder's names are still found, but no name goes in or out (the
// blocks in use are unknown); a rebuild mends it.
TEST_P(NtfsIndexTree, WithoutItsBitmapTheIndexIsReadOnly) {
  const std::vector<std::string> Names = ShuffledNames(40, 5);
  for (size_t i = 0; i < Names.size(); i++) ASSERT_EQ(Add(Names[i], 100 + int32_t(i)), 0);
  ASSERT_GT(BlocksInUse(), 1);
  int32_t Bits = -1;
  ASSERT_NE(GetAttrDesc(Folder, atBitmap, I30, 4, Bits), nullptr);
  Folder.Descs[Bits].State = 3;
  ASSERT_EQ(FlushNtfsFileRecords(Folder), 0);
  ASSERT_NO_FATAL_FAILURE(Reopen());
  for (const std::string& Name : Names) {
    const std::vector<uint16_t> n = Units(Name);
    int32_t Error = 0;
    EXPECT_GE(FindNtfsName(Folder, n.data(), uint32_t(n.size()), Error), 0) << Name;
  }
  const std::vector<uint8_t> Before = Device.Sectors;
  EXPECT_EQ(Add("entry new", 300), fseNotFound);
  EXPECT_EQ(Remove(Names[0]), fseNotFound);
  EXPECT_TRUE(Device.Sectors == Before);
}

// Names equal but for letter case, as other writers leave them, stay side by side while the
// tree around them is emptied, and each goes out only by its own reference.
TEST_P(NtfsIndexTree, CaseVariantsSurviveTheTreeShrinking) {
  const std::vector<std::string> Names = ShuffledNames(80, 11);
  for (size_t i = 0; i < Names.size(); i++) ASSERT_EQ(Add(Names[i], 100 + int32_t(i)), 0);
  const std::string Lower = "entry 1040 case", Upper = "Entry 1040 CASE";
  ASSERT_EQ(Add(Lower, 500), 0);
  EXPECT_EQ(Add(Upper, 501), fseExists);
  // The variant goes in as another writer puts it: beside the other one.
  TNtfsFile File{};
  int32_t Index = -1;
  ASSERT_EQ(NameFile(File, Upper, 501, Index), 0);
  uint8_t* Entry = MakeIndexEntry(File, Index, nullptr);
  ASSERT_NE(Entry, nullptr);
  const int64_t UpperReference = NtLoad64(Entry);
  FreeNtfsFile(File);
  uint16_t* Upcase = LoadNtfsUpcase(*Fs);
  TIndexEntryList List;
  ASSERT_EQ(ReadFolderEntries(Folder, Upcase, List), 0);
  ASSERT_EQ(InsertSortedEntry(List, Entry, Upcase, true), 0);
  ASSERT_EQ(WriteFolderIndex(Folder, List), 0);
  FreeIndexEntryList(List);
  FreeBlock(Upcase);
  ASSERT_GT(BlocksInUse(), 2);
  std::set<std::string> Listed(Names.begin(), Names.end());
  Listed.insert(Lower);
  // In index order from the first name: each emptied first leaf sends its parent's entry down
  // into the next one, the pair's among them.
  for (const std::string& Name : std::set<std::string>(Names.begin(), Names.end())) {
    ASSERT_EQ(Remove(Name), 0) << Name;
    Listed.erase(Name);
    std::vector<std::string> Want(Listed.begin(), Listed.end());
    Want.insert(std::find(Want.begin(), Want.end(), Lower), Upper);
    ASSERT_EQ(Listing(), Want) << "after removing " << Name;
  }
  const std::vector<uint16_t> n = Units(Lower);
  const int64_t LowerReference = UpperReference - 1;  // record 500, the same sequence number
  ASSERT_EQ(RemoveIndexName(Folder, n.data(), uint32_t(n.size()), UpperReference + 1), fseNoEntry);
  ASSERT_EQ(RemoveIndexName(Folder, n.data(), uint32_t(n.size()), LowerReference), 0);
  EXPECT_EQ(Listing(), std::vector<std::string>{Upper});
  int32_t Error = 0;
  EXPECT_EQ(FindNtfsName(Folder, n.data(), uint32_t(n.size()), Error), UpperReference);
}

INSTANTIATE_TEST_SUITE_P(Clusters, NtfsIndexTree, ::testing::Values(512u, 4096u, 65536u));

}  // namespace
