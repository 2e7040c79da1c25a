// Folder indexes of a formatted volume against ntfsls, and damaged index blocks.
#include "fs/ntfs/ntfs_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "disk/disk_testing.h"
#include "fs/fs_errors.h"
#include "fs/ntfs/ntfs_attr.h"
#include "fs/ntfs/ntfs_boot.h"
#include "fs/ntfs/ntfs_bytes.h"
#include "fs/ntfs/ntfs_file.h"
#include "fs/ntfs/ntfs_record.h"
#include "fs/ntfs/ntfs_runlist.h"
#include "fs/ntfs/ntfs_testing.h"
#include "fs/ntfs/ntfs_volume.h"
#include "platform/text/codepage.h"
#include "platform/text/utf16_text.h"

namespace {

using ntfstest::Shell;

constexpr uint32_t ImageSectors = 16384;
constexpr int FileCount = 150;

std::string Utf8(const uint8_t* Units, uint32_t Count) { return Utf16BytesToUtf8(Units, Count); }

class NtfsIndex : public disktest::TFakeDiskTest<ImageSectors>, public ::testing::WithParamInterface<uint32_t> {
 protected:
  std::string Image;
  TNtfsFs* Fs = nullptr;

  // The folder's $I30 index allocation, nullptr when it has none.
  static TAttrDesc* IndexAllocation(TNtfsFile& Folder) {
    int32_t Index = -1;
    const uint8_t I30[8] = {'$', 0, 'I', 0, '3', 0, '0', 0};
    return GetAttrDesc(Folder, atIndexAllocation, I30, 4, Index);
  }

  void SetUp() override {
    TFakeDiskTest::SetUp();
    if (!Shell("command -v mkntfs && command -v ntfscp && command -v ntfsls")) GTEST_SKIP() << "no ntfs-3g tools";
    Image = HostPath("v.img").string();
    ASSERT_TRUE(Shell("truncate -s 8M " + Image + " && mkntfs -F -q -Q -s 512 -c " + std::to_string(GetParam()) +
                      " -L Salvage " + Image));
    // Enough names for the root to point into several index blocks.
    std::string Script = "cd " + HostPath("").string() + " && echo x > s";
    for (int i = 0; i < FileCount; i++) {
      const std::string Name = (i % 3 == 0   ? "Файл номер "
                                : i % 3 == 1 ? "a long file name number "
                                             : "Z") +
                               std::to_string(i * 7919 % 1000);
      Script += " && ntfscp v.img s '/" + Name + "'";
    }
    ASSERT_TRUE(Shell(Script));
    std::ifstream In(Image, std::ios::binary);
    Device.Sectors.assign(std::istreambuf_iterator<char>(In), {});
    ASSERT_EQ(Device.Sectors.size(), size_t(ImageSectors) * 512);
    TNtfsBootParams p{};
    ParseNtfsBoot(0, Device.At(0), true, p);
    Fs = OpenNtfsFs(*Disk, p, false);
    ASSERT_NE(Fs, nullptr);
    ASSERT_NE(Fs->Mft, nullptr);
  }
  void TearDown() override {
    CloseNtfsFs(Fs);
    TFakeDiskTest::TearDown();
  }

  // "record name" of every entry the walk gives, end entries and DOS-only names left out.
  std::vector<std::u16string> Names;                // of the last walk, in its order
  std::vector<std::pair<int32_t, int32_t>> Places;  // node and entry index of each

  std::vector<std::string> Walk(TNtfsFile& Folder, int32_t& Error) {
    std::vector<std::string> Lines;
    Names.clear();
    Places.clear();
    TNtfsIndexCursor c;
    if (!NtfsIndexOpen(c, Folder, nullptr, 0, Error)) return Lines;
    do {
      if (c.NotLast == 0 || c.Entry[0x51] == 2 || int32_t(NtLoad32(c.Entry)) == Folder.RecordNumber) continue;
      Lines.push_back(std::to_string(NtLoad32(c.Entry)) + " " + Utf8(c.Entry + 0x52, c.Entry[0x50]));
      Names.emplace_back(reinterpret_cast<const char16_t*>(c.Entry + 0x52), c.Entry[0x50]);
      Places.emplace_back(c.NodeVcn < 0 ? 0 : c.NodeVcn / c.ClustersPerIndexRecord + 1, c.EntryIndex);
    } while (NtfsIndexNext(c, Error));
    NtfsIndexClose(c);
    return Lines;
  }

  // Every block of the root's index rewritten: Entries gives the entries of block Block (the
  // VCN of block b is Vcn(b)), which an end entry closes that points at block EndSubnode(Block)
  // (-1: a leaf block).
  using TBlockEntries = std::function<std::vector<uint8_t>(int64_t Block, const std::function<int32_t(int64_t)>& Vcn)>;
  void RewriteIndexBlocks(TNtfsFile& Folder, const std::function<int64_t(int64_t)>& EndSubnode,
                          const TBlockEntries& Entries, int64_t& Blocks) {
    TAttrDesc* Alloc = IndexAllocation(Folder);
    ASSERT_NE(Alloc, nullptr);
    const uint32_t Size = Fs->BytesPerIndexRecord, PerBlock = Size / 512;
    const int32_t ClustersPerBlock = Size >= Fs->BytesPerCluster ? int32_t(Size / Fs->BytesPerCluster) : 1;
    const auto Vcn = [&](int64_t b) {
      return int32_t(b * (Size >= Fs->BytesPerCluster ? ClustersPerBlock : int32_t(Size / 512)));
    };
    Blocks = (Alloc->DataSize + Size - 1) / Size;
    for (int64_t Block = 0; Block < Blocks; Block++) {
      std::vector<uint8_t> b(Size, 0);
      ntfstest::Store32(b.data(), NtfsIndxSignature);
      ntfstest::Store16(&b[4], 0x28);
      ntfstest::Store16(&b[6], PerBlock + 1);
      const bool Subnodes = EndSubnode(Block) >= 0;
      std::vector<uint8_t> e = Entries(Block, Vcn);
      e.resize(e.size() + (Subnodes ? 0x18 : 0x10), 0);
      uint8_t* End = &e[e.size() - (Subnodes ? 0x18 : 0x10)];
      ntfstest::Store16(End + 8, Subnodes ? 0x18 : 0x10);
      ntfstest::Store16(End + 0x0C, IndexEntryLast | (Subnodes ? IndexEntryHasSubnode : 0));
      if (Subnodes) ntfstest::Store64(End + 0x10, Vcn(EndSubnode(Block)));
      std::memcpy(&b[0x40], e.data(), e.size());
      ntfstest::Store32(&b[0x18], 0x28);
      ntfstest::Store32(&b[0x1C], uint32_t(0x28 + e.size()));
      ntfstest::Store32(&b[0x20], Size - 0x18);
      b[0x24] = Subnodes ? 1 : 0;
      ntfstest::Store16(&b[0x28], 7);
      for (uint32_t s = 0; s < PerBlock; s++) ntfstest::Store16(&b[s * 512 + 510], 7);
      TTransferBuffer Write{1, b.data(), Size};
      const int64_t Byte = Block * Size;
      ASSERT_EQ(TransferAttrClusters(*Fs, Alloc, int32_t(Byte / Fs->BytesPerCluster),
                                     uint32_t(Byte % Fs->BytesPerCluster), Write),
                0);
    }
    UnloadAttrDesc(*Alloc);
  }

  std::vector<std::string> Reference() {
    const std::string Out = HostPath("ls").string();
    EXPECT_TRUE(Shell("ntfsls -a -s -i " + Image + " > " + Out));
    std::ifstream In(Out);
    std::vector<std::string> Lines;
    for (std::string Line; std::getline(In, Line);) {
      std::istringstream Fields(Line);
      std::string Number, Name;
      Fields >> Number;
      std::getline(Fields, Name);
      Name.erase(0, Name.find_first_not_of(' '));
      if (Name != ".." && Name != ".") Lines.push_back(Number + " " + Name);
    }
    return Lines;
  }
};

TEST_P(NtfsIndex, TheWalkGivesTheFolderInTheReferenceOrder) {
  TNtfsFile Folder{};
  ASSERT_EQ(OpenNtfsFile(Folder, *Fs, 5), 0);
  int32_t Error = -1;
  const std::vector<std::string> Got = Walk(Folder, Error);
  EXPECT_EQ(Error, 0);
  // The reference lists the root's entries and then the blocks as they lie; the walk goes in
  // name order, so the two are compared as sets and the walk's order on its own.
  std::vector<std::string> Sorted = Got, Want = Reference();
  std::sort(Sorted.begin(), Sorted.end());
  std::sort(Want.begin(), Want.end());
  EXPECT_EQ(Sorted, Want);
  EXPECT_EQ(Got.size(), size_t(FileCount) + 11);  // with the system files
  for (size_t i = 1; i < Names.size(); i++)
    EXPECT_LT(CompareUtf16NoCase(reinterpret_cast<const uint16_t*>(Names[i - 1].data()),
                                 reinterpret_cast<const uint16_t*>(Names[i].data()), int(Names[i - 1].size()),
                                 int(Names[i].size())),
              0)
        << i;
  // A name found whatever its letter case.
  const std::u16string Key = u"A LONG FILE NAME NUMBER 919";
  TNtfsIndexCursor c;
  ASSERT_TRUE(NtfsIndexOpen(c, Folder, reinterpret_cast<const uint16_t*>(Key.data()), uint32_t(Key.size()), Error));
  while (c.Compare > 0 && NtfsIndexNext(c, Error)) {}
  EXPECT_EQ(c.Compare, 0);
  EXPECT_EQ(Utf8(c.Entry + 0x52, c.Entry[0x50]), "a long file name number 919");
  NtfsIndexClose(c);
  // Every name is found where the walk met it.
  for (size_t i = 0; i < Names.size(); i++) {
    int32_t Node = -1, Entry = -1;
    EXPECT_TRUE(LocateIndexEntry(Folder, reinterpret_cast<const uint16_t*>(Names[i].data()), uint32_t(Names[i].size()),
                                 Node, Entry))
        << i;
    EXPECT_EQ(Node, Places[i].first) << i;
    EXPECT_EQ(Entry, Places[i].second) << i;
  }
  ASSERT_FALSE(Reports.ProgressTexts.empty());
  EXPECT_EQ(Reports.ProgressTexts.back(), "(end)");
  int32_t Node = -1, Entry = -1;
  const std::u16string Absent = u"no such name";
  EXPECT_FALSE(
      LocateIndexEntry(Folder, reinterpret_cast<const uint16_t*>(Absent.data()), uint32_t(Absent.size()), Node, Entry));
  // The shown name of a file whose one name is in the POSIX namespace, as the copy tool gives it.
  TNtfsFile File{};
  ASSERT_EQ(OpenNtfsFile(File, *Fs, 64), 0);
  uint8_t Value[1024];
  TAttrDesc* Name = ChooseFileName(File, Value);
  ASSERT_NE(Name, nullptr);
  EXPECT_EQ(Value[0x41], 0);
  EXPECT_EQ(Utf8(Value + 0x42, Value[0x40]), "Файл номер 0");
  FreeNtfsFile(File);
  FreeNtfsFile(Folder);
}

// Every block rewritten as one end entry whose subnode is the block itself.
TEST_P(NtfsIndex, ACyclicIndexIsDamageNotAHang) {
  TNtfsFile Folder{};
  ASSERT_EQ(OpenNtfsFile(Folder, *Fs, 5), 0);
  int64_t Blocks = 0;
  RewriteIndexBlocks(
      Folder, [](int64_t Block) { return Block; }, [](int64_t, const auto&) { return std::vector<uint8_t>(); }, Blocks);
  int32_t Error = 0;
  Walk(Folder, Error);
  EXPECT_EQ(Error, fseBadStructure);
  FreeNtfsFile(Folder);
}

// Every block but the last rewritten as entries that all point at the next block: no block is
// its own ancestor, yet a walk would enter each block once per path to it, a number that grows
// as the entries to the power of the blocks.
TEST_P(NtfsIndex, ABlockReachedFromTwoEntriesIsDamageNotAHang) {
  TNtfsFile Folder{};
  ASSERT_EQ(OpenNtfsFile(Folder, *Fs, 5), 0);
  int64_t Blocks = 0;
  RewriteIndexBlocks(
      Folder, [&](int64_t Block) { return Block + 1 < Blocks ? Block + 1 : -1; },
      [&](int64_t Block, const auto& Vcn) {
        if (Block + 1 == Blocks) return std::vector<uint8_t>();
        std::vector<uint8_t> e;
        for (int32_t n = 0; n < 2; n++) {
          std::vector<uint8_t> Entry(0x60, 0);
          ntfstest::Store16(&Entry[8], 0x60);
          ntfstest::Store16(&Entry[0x0A], 0x44);
          ntfstest::Store16(&Entry[0x0C], IndexEntryHasSubnode);
          Entry[0x50] = 1;
          Entry[0x51] = 1;
          Entry[0x52] = uint8_t('a' + n);
          ntfstest::Store64(&Entry[0x58], Vcn(Block + 1));
          e.insert(e.end(), Entry.begin(), Entry.end());
        }
        return e;
      },
      Blocks);
  ASSERT_GE(Blocks, 2);
  int32_t Error = 0;
  Walk(Folder, Error);
  EXPECT_EQ(Error, fseBadStructure);
  FreeNtfsFile(Folder);
}

// A torn sector in one index block, its header and entries untouched.
TEST_P(NtfsIndex, ABrokenUpdateSequenceIsDamage) {
  TNtfsFile Folder{};
  ASSERT_EQ(OpenNtfsFile(Folder, *Fs, 5), 0);
  TAttrDesc* Alloc = IndexAllocation(Folder);
  ASSERT_NE(Alloc, nullptr);
  const int32_t Lcn = VcnToLcn(Alloc, 0);
  ASSERT_GE(Lcn, 0);
  uint8_t* Sector = Device.At(uint32_t(Lcn) * Fs->SectorsPerCluster);
  ASSERT_EQ(NtLoad32(Sector), NtfsIndxSignature);
  Sector[510] ^= 0xFF;
  UnloadAttrDesc(*Alloc);
  std::vector<uint8_t> Block(Fs->BytesPerIndexRecord);
  const int32_t PerRecord = Fs->BytesPerIndexRecord >= Fs->BytesPerCluster
                                ? int32_t(Fs->BytesPerIndexRecord / Fs->BytesPerCluster)
                                : int32_t(Fs->BytesPerIndexRecord / 512);
  EXPECT_EQ(ReadIndxBlock(Folder, 0, PerRecord, Fs->BytesPerIndexRecord, Block.data()), fseBadStructure);
  int32_t Error = 0;
  Walk(Folder, Error);
  EXPECT_EQ(Error, fseBadStructure);
  FreeNtfsFile(Folder);
}

INSTANTIATE_TEST_SUITE_P(Clusters, NtfsIndex, ::testing::Values(512u, 4096u));

TEST(NtfsIndexEntries, KeysAndNamesMustLieInsideTheirEntries) {
  // A root-style node: header at 10h, one entry of 68h bytes, then the end entry.
  std::vector<uint8_t> n(0x100, 0);
  ntfstest::Store32(&n[0x10], 0x10);
  ntfstest::Store32(&n[0x14], 0x10 + 0x68 + 0x10);
  uint8_t* e = &n[0x20];
  ntfstest::Store16(e + 8, 0x68);
  ntfstest::Store16(e + 0x0A, 0x42 + 2 * 4);
  e[0x50] = 4;
  ntfstest::Store16(&n[0x20 + 0x68 + 8], 0x10);
  ntfstest::Store16(&n[0x20 + 0x68 + 0x0C], IndexEntryLast);
  EXPECT_TRUE(CheckIndexEntries(n.data(), uint32_t(n.size()), 0x10));
  ntfstest::Store16(e + 0x0A, 0x59);  // the key runs past its entry
  EXPECT_FALSE(CheckIndexEntries(n.data(), uint32_t(n.size()), 0x10));
  ntfstest::Store16(e + 0x0A, 0x4A);
  e[0x50] = 5;  // the name runs past its key
  EXPECT_FALSE(CheckIndexEntries(n.data(), uint32_t(n.size()), 0x10));
  e[0x50] = 4;
  ntfstest::Store16(e + 8, 0x60);  // the end entry no longer ends the node
  EXPECT_FALSE(CheckIndexEntries(n.data(), uint32_t(n.size()), 0x10));
}

}  // namespace
