// Files built from attribute lists: the table they give, freed and copied.
#include "fs/ntfs/ntfs_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <vector>

#include "fs/ntfs/ntfs_testing.h"
#include "platform/memblock.h"

namespace {

using ntfstest::Store16;
using ntfstest::Store32;

// A heap that refuses to release a block twice or one it never gave, and counts the attempts.
class TStrictHeap : public TBlockHeap {
 public:
  std::set<void*> Live;
  int32_t BadReleases = 0;
  void* Allocate(size_t Bytes) override {
    void* p = std::malloc(Bytes);
    if (p != nullptr) Live.insert(p);
    return p;
  }
  void* Reallocate(void* Block, size_t, size_t NewBytes) override {
    void* p = std::realloc(Block, NewBytes);
    if (p != nullptr) Live.erase(Block), Live.insert(p);
    return p;
  }
  void Release(void* Block, size_t) override {
    if (Live.erase(Block) == 0) {
      BadReleases++;
      return;
    }
    std::free(Block);
  }
};

// An attribute list entry of Type named "S" starting at Vcn, held by record 16.
std::vector<uint8_t> NamedEntry(uint32_t Type, uint32_t Vcn) {
  std::vector<uint8_t> e(0x20, 0);
  Store32(e.data(), Type);
  Store16(&e[4], 0x20);
  e[6] = 1;
  e[7] = 0x1A;
  Store32(&e[8], Vcn);
  Store32(&e[0x10], 16);
  e[0x1A] = 'S';
  return e;
}

// An entry must hold every field up to the attribute instance (at 18h) before it is taken; what
// is left of the list stays for the next window.
TEST(NtfsFileTable, AListEntryTooShortForItsInstanceIsLeftUnread) {
  const struct {
    uint32_t Length;
    int32_t Descs;
    uint32_t Left;
  } Cases[] = {{0x18, 0, 0x18}, {0x1A, 1, 0}, {0x20, 1, 0}};
  for (const auto& c : Cases) {
    std::vector<uint8_t> Entry = NamedEntry(0x80, 0);
    Entry[6] = 0;  // unnamed
    Store16(&Entry[4], c.Length);
    Entry.resize(c.Length);  // the list ends with the entry
    TNtfsFile File{};
    InitNtfsFile(File, nullptr, nullptr, 16, -1, static_cast<uint8_t*>(AllocZeroBlock(1024)), 1024, false);
    uint32_t Bytes = c.Length;
    ASSERT_EQ(ParseAttrListEntries(File, Entry.data(), Bytes), 0);
    EXPECT_EQ(File.DescCount, c.Descs) << c.Length;
    EXPECT_EQ(Bytes, c.Left) << c.Length;
    FreeNtfsFile(File);
  }
}

// A damaged list gives a second first extent of a named attribute after a later extent that
// shares the first one's name: the table then holds the later extent apart from its first.
TEST(NtfsFileTable, NamesSharedByExtentsAreFreedAndCopiedOnce) {
  TStrictHeap Heap;
  TBlockHeapScope Scope(Heap);
  std::vector<uint8_t> List;
  for (uint32_t Vcn : {0u, 5u, 0u}) {
    const std::vector<uint8_t> e = NamedEntry(0x80, Vcn);
    List.insert(List.end(), e.begin(), e.end());
  }
  TNtfsFile File{};
  InitNtfsFile(File, nullptr, nullptr, 16, -1, static_cast<uint8_t*>(AllocZeroBlock(1024)), 1024, false);
  uint32_t Bytes = uint32_t(List.size());
  ASSERT_EQ(ParseAttrListEntries(File, List.data(), Bytes), 0);
  ASSERT_EQ(File.DescCount, 3);
  TNtfsFile Copy{};
  ASSERT_TRUE(CopyNtfsFile(Copy, File));
  for (int32_t i = 0; i < 3; i++) {
    ASSERT_NE(Copy.Descs[i].Name, nullptr);
    EXPECT_EQ(Copy.Descs[i].Name[0], 'S');
  }
  FreeNtfsFile(Copy);
  FreeNtfsFile(File);
  EXPECT_EQ(Heap.BadReleases, 0);
  EXPECT_TRUE(Heap.Live.empty());
}

}  // namespace
