// Byte-built folders and files without a volume: searching a root-only index for names that
// differ only in letter case, and choosing the name of a file among its namespaces.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "disk/disk_testing.h"
#include "fs/ntfs/ntfs_bytes.h"
#include "fs/ntfs/ntfs_file.h"
#include "fs/ntfs/ntfs_index.h"
#include "fs/ntfs/ntfs_record.h"
#include "fs/ntfs/ntfs_testing.h"
#include "platform/memblock.h"

namespace {

using ntfstest::Store16;
using ntfstest::Store32;

struct TResident {
  uint32_t Type;
  std::u16string Name;
  std::vector<uint8_t> Value;
};

void PutName(uint8_t* p, const std::u16string& Name) {
  for (size_t i = 0; i < Name.size(); i++) Store16(p + 2 * i, Name[i]);
}

// A $FILE_NAME value: parent 5, the namespace (0 POSIX, 1 Win32, 2 DOS, 3 both), the name.
std::vector<uint8_t> FileNameValue(const std::u16string& Name, uint8_t Space) {
  std::vector<uint8_t> v(0x42 + 2 * Name.size(), 0);
  Store32(v.data(), 5);
  v[0x40] = uint8_t(Name.size());
  v[0x41] = Space;
  PutName(&v[0x42], Name);
  return v;
}

// An $INDEX_ROOT "$I30" value without subnodes: an entry per name (record, name), then the end.
std::vector<uint8_t> IndexRootValue(const std::vector<std::pair<uint32_t, std::u16string>>& Entries) {
  std::vector<uint8_t> v(0x20, 0);
  Store32(v.data(), 0x30);
  Store32(&v[4], 1);
  Store32(&v[8], 4096);
  Store32(&v[0x0C], 1);
  Store32(&v[0x10], 0x10);
  for (const auto& [Record, Name] : Entries) {
    const std::vector<uint8_t> Key = FileNameValue(Name, 0);
    std::vector<uint8_t> e((0x10 + Key.size() + 7) & ~size_t(7), 0);
    Store32(e.data(), Record);
    Store16(&e[8], uint32_t(e.size()));
    Store16(&e[0x0A], uint32_t(Key.size()));
    std::memcpy(&e[0x10], Key.data(), Key.size());
    v.insert(v.end(), e.begin(), e.end());
  }
  std::vector<uint8_t> End(0x10, 0);
  Store16(&End[8], 0x10);
  Store16(&End[0x0C], IndexEntryLast);
  v.insert(v.end(), End.begin(), End.end());
  Store32(&v[0x14], uint32_t(v.size() - 0x10));
  Store32(&v[0x18], uint32_t(v.size() - 0x10));
  return v;
}

// A 1024-byte FILE record, in use, holding the resident attributes Attrs in their order.
std::vector<uint8_t> FileRecord(const std::vector<TResident>& Attrs) {
  std::vector<uint8_t> r(1024, 0);
  Store32(r.data(), NtfsFileSignature);
  Store16(&r[0x14], 0x38);
  Store16(&r[0x16], 3);
  uint32_t At = 0x38;
  uint16_t Instance = 0;
  for (const TResident& a : Attrs) {
    const uint32_t ValueAt = (0x18 + 2 * uint32_t(a.Name.size()) + 7) & ~7u;
    const uint32_t Length = (ValueAt + uint32_t(a.Value.size()) + 7) & ~7u;
    uint8_t* p = &r[At];
    Store32(p, a.Type);
    Store32(p + 4, Length);
    p[9] = uint8_t(a.Name.size());
    Store16(p + 0x0A, 0x18);
    Store16(p + 0x0E, Instance++);
    Store32(p + 0x10, uint32_t(a.Value.size()));
    Store16(p + 0x14, ValueAt);
    PutName(p + 0x18, a.Name);
    std::memcpy(p + ValueAt, a.Value.data(), a.Value.size());
    At += Length;
  }
  Store32(&r[At], atEnd);
  Store32(&r[0x18], At + 8);
  Store32(&r[0x1C], 1024);
  return r;
}

// The record as a file of no volume, parsed; Disk (nullptr: none) takes its reports.
void OpenRecord(TNtfsFile& File, const std::vector<uint8_t>& Record, TDisk* Disk = nullptr) {
  auto* Buffer = static_cast<uint8_t*>(AllocBlock(int32_t(Record.size())));
  std::memcpy(Buffer, Record.data(), Record.size());
  InitNtfsFile(File, nullptr, Disk, 40, -1, Buffer, uint32_t(Record.size()), true);
}

using NtfsIndexNames = disktest::TFakeDiskTest<8>;

// POSIX names equal but for letter case, as the index orders them (upper case first): each
// name finds its own entry; a case no entry has finds the first of them.
TEST_F(NtfsIndexNames, NamesThatDifferOnlyInCaseFindTheirOwnEntries) {
  TNtfsFile Folder{};
  OpenRecord(
      Folder,
      FileRecord({{atIndexRoot, u"$I30", IndexRootValue({{698, u"ABC"}, {697, u"abc"}, {699, u"abd"}, {700, u"Zz"}})}}),
      Disk);
  const struct {
    std::u16string Key;
    int32_t Entry;  // -1: not found
  } Cases[] = {{u"ABC", 0}, {u"abc", 1}, {u"Abc", 0}, {u"ABD", 2}, {u"zz", 3}, {u"ab", -1}, {u"zzz", -1}};
  for (const auto& c : Cases) {
    int32_t Node = -1, Entry = -1;
    EXPECT_EQ(
        LocateIndexEntry(Folder, reinterpret_cast<const uint16_t*>(c.Key.data()), uint32_t(c.Key.size()), Node, Entry),
        c.Entry >= 0)
        << std::string(c.Key.begin(), c.Key.end());
    EXPECT_EQ(Entry, c.Entry) << std::string(c.Key.begin(), c.Key.end());
    EXPECT_EQ(Node, c.Entry >= 0 ? 0 : -1);
  }
  EXPECT_EQ(Reports.ProgressTexts.back(), "(end)");
  FreeNtfsFile(Folder);
}

// A folder whose index has no allocation: one block, the root's entries walked in order.
TEST_F(NtfsIndexNames, ARootOnlyFolderIsOneBlockWalkedInOrder) {
  TNtfsFile Folder{};
  OpenRecord(Folder, FileRecord({{atIndexRoot, u"$I30", IndexRootValue({{64, u"a"}, {65, u"B"}, {66, u"c"}})}}));
  TNtfsIndexCursor c;
  int32_t Error = -1;
  ASSERT_TRUE(NtfsIndexOpen(c, Folder, nullptr, 0, Error));
  EXPECT_EQ(c.BlockCount, 1);
  EXPECT_EQ(c.AllocIndex, -1);
  std::vector<uint32_t> Records;
  do {
    if (c.NotLast != 0) Records.push_back(NtLoad32(c.Entry));
  } while (NtfsIndexNext(c, Error));
  EXPECT_EQ(Error, 0);
  EXPECT_EQ(Records, (std::vector<uint32_t>{64, 65, 66}));
  NtfsIndexClose(c);
  FreeNtfsFile(Folder);
}

TEST(NtfsChooseFileName, AWin32NameBeforeADosNameBeforeAPosixName) {
  const struct {
    std::vector<uint8_t> Spaces;  // of the $FILE_NAMEs in record order
    int Chosen;                   // index among them
  } Cases[] = {
      {{0, 2, 1}, 2},               // POSIX, DOS, Win32
      {{2, 0}, 0},                  // DOS only and POSIX
      {{0, 2}, 1},    {{0, 0}, 0},  // the first of a kind
      {{3, 1}, 0},                  // Win32 and DOS in one name
      {{1, 2, 3}, 0},
  };
  for (const auto& c : Cases) {
    std::vector<TResident> Attrs;
    for (size_t i = 0; i < c.Spaces.size(); i++)
      Attrs.push_back({atFileName, u"", FileNameValue(u"name" + std::u16string(1, char16_t('0' + i)), c.Spaces[i])});
    TNtfsFile File{};
    OpenRecord(File, FileRecord(Attrs));
    uint8_t Value[1024];
    const TAttrDesc* d = ChooseFileName(File, Value);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->Instance, c.Chosen) << c.Chosen;
    EXPECT_EQ(Value[0x42 + 8], '0' + c.Chosen);  // its value is in the buffer
    EXPECT_EQ(Value[0x41], c.Spaces[size_t(c.Chosen)]);
    FreeNtfsFile(File);
  }
  TNtfsFile None{};
  OpenRecord(None, FileRecord({{atStandardInformation, u"", std::vector<uint8_t>(0x48, 0)}}));
  uint8_t Value[1024];
  EXPECT_EQ(ChooseFileName(None, Value), nullptr);
  FreeNtfsFile(None);
}

}  // namespace
