// Folder searches and shown names on the fixture images, against ntfsls and fls: every name
// of a folder (long, DOS and POSIX names) is found at the entry that names its file.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>
#include <vector>

#include "fs/ntfs/ntfs_index.h"
#include "fs/ntfs/ntfs_reference_testing.h"

namespace {

using ntfsref::Utf16;
using ntfsref::Utf8;

class NtfsIndexReference : public ntfsref::TNtfsReferenceTest {
 protected:
  // The record of the file at Path, -1 when the volume has none.
  int32_t RecordOf(const std::string& Path) {
    FILE* Pipe = popen(("ifind -n " + ntfsref::Quote(Path) + " " + TskImage + " 2>/dev/null").c_str(), "r");
    int Number = -1;
    if (Pipe == nullptr) return -1;
    if (fscanf(Pipe, "%d", &Number) != 1) Number = -1;
    pclose(Pipe);
    return Number;
  }

  // The record and the name of entry Entry of node Node of the folder, as LocateIndexEntry
  // counts them (node 0 the root, else the block number + 1).
  bool EntryAt(TNtfsFile& Folder, int32_t Node, int32_t Entry, int32_t& Record, std::string& Name) {
    uint8_t Head[32];
    TTransferBuffer Read{0, Head, 32};
    const uint8_t I30[8] = {'$', 0, 'I', 0, '3', 0, '0', 0};
    if (ReadAttrByName(Folder, atIndexRoot, I30, 4, 0, Read) != 0) return false;
    const auto Units = int32_t(NtLoad32(Head + 0x0C));
    std::vector<uint8_t> Buffer(std::max(Fs->BytesPerMftRecord, Fs->BytesPerIndexRecord));
    const uint32_t Header = Node == 0 ? 0x10 : 0x18;
    const int32_t Error =
        Node == 0 ? ReadIndexRoot(Folder, Buffer.data())
                  : ReadIndxBlock(Folder, (Node - 1) * Units, Units, Fs->BytesPerIndexRecord, Buffer.data());
    if (Error != 0) return false;
    uint32_t At = Header + NtLoad32(&Buffer[Header]);
    for (int32_t i = 0; i < Entry; i++) At += NtLoad16(&Buffer[At + 8]);
    const uint8_t* e = &Buffer[At];
    if ((NtLoad16(e + 0x0C) & IndexEntryLast) != 0) return false;
    Record = int32_t(NtLoad32(e));
    Name = Utf8(e + 0x52, e[0x50]);
    return true;
  }

  static std::string SwapAsciiCase(std::string s) {
    for (char& c : s)
      if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) c = char(c ^ 0x20);
    return s;
  }
  static std::string AsciiLower(std::string s) {
    for (char& c : s)
      if (c >= 'A' && c <= 'Z') c = char(c + 0x20);
    return s;
  }
};

// Every name ntfsls lists, with its exact letter case: the entry found names that file, so a
// pair of POSIX names differing only in case finds each its own file. With the letter case
// changed, a name that no other differs from only in case is still found.
TEST_F(NtfsIndexReference, EveryNameIsFoundAtItsOwnEntry) {
  bool SawCasePair = false;
  for (const ntfsref::TVolumeImage& v : Volumes) {
    SCOPED_TRACE(v.Name);
    if (!OpenVolume(v)) continue;
    for (const char* Path : {"/", "/dir1", "/dir1/sub", "/cs", "/comp"}) {
      const int32_t Number = RecordOf(Path);
      if (Number < 0) continue;
      SCOPED_TRACE(Path);
      TNtfsFile Folder{};
      ASSERT_EQ(OpenNtfsFile(Folder, *Fs, Number), 0);
      const std::vector<std::pair<int32_t, std::string>> Names = Listing(Path);
      std::map<std::string, int> Folded;
      for (const auto& [Record, Name] : Names) Folded[AsciiLower(Name)]++;
      for (const auto& [Record, Name] : Names) {
        SawCasePair = SawCasePair || Folded[AsciiLower(Name)] > 1;
        const bool Unique = Folded[AsciiLower(Name)] == 1;
        for (const std::string& Key :
             Unique ? std::vector<std::string>{Name, SwapAsciiCase(Name)} : std::vector<std::string>{Name}) {
          const std::u16string k = Utf16(Key);
          int32_t Node = -1, Entry = -1, Found = -1;
          std::string At;
          ASSERT_TRUE(LocateIndexEntry(Folder, ntfsref::Units(k), uint32_t(k.size()), Node, Entry)) << Key;
          ASSERT_TRUE(EntryAt(Folder, Node, Entry, Found, At)) << Key << " " << Node << ":" << Entry;
          EXPECT_EQ(Found, Record) << Key;
          EXPECT_EQ(At, Name) << Key;
        }
      }
      EXPECT_TRUE(Reports.ProgressTexts.empty() || Reports.ProgressTexts.back() == "(end)");
      FreeNtfsFile(Folder);
    }
  }
  EXPECT_TRUE(SawCasePair) << "no fixture holds names that differ only in case";
}

// The name shown for every file of the root is the one fls shows: the long name of a file that
// also has a DOS name, in the Win32 namespace.
TEST_F(NtfsIndexReference, TheShownNameIsFlss) {
  bool SawDosPair = false;
  for (const ntfsref::TVolumeImage& v : Volumes) {
    SCOPED_TRACE(v.Name);
    if (!OpenVolume(v)) continue;
    static const std::regex Line(R"(^\S+ (\d+)-\d+-\d+:\t([^:]*)$)");
    std::map<int32_t, std::string> Shown;
    std::istringstream Lines(Output("fls " + TskImage));
    for (std::string l; std::getline(Lines, l);) {
      std::smatch m;
      if (std::regex_match(l, m, Line)) Shown[std::stoi(m[1].str())] = m[2].str();
    }
    // Files whose DOS name ntfsls -x shows in place of the long one.
    std::map<int32_t, std::string> Dos;
    const std::vector<std::pair<int32_t, std::string>> Names = Listing("/");
    for (const auto& [Record, Name] : Names)
      if (Shown.count(Record) != 0 && Shown[Record] != Name) Dos[Record] = Name;
    ASSERT_FALSE(Shown.empty());
    for (const auto& [Record, Name] : Shown) {
      SCOPED_TRACE(Name);
      TNtfsFile File{};
      ASSERT_EQ(OpenNtfsFile(File, *Fs, Record), 0);
      uint8_t Value[1024];
      ASSERT_NE(ChooseFileName(File, Value), nullptr);
      EXPECT_EQ(Utf8(Value + 0x42, Value[0x40]), Name);
      if (Dos.count(Record) != 0) {
        SawDosPair = true;
        EXPECT_EQ(Value[0x41], 1) << "not the Win32 name of " << Dos[Record];
      }
      FreeNtfsFile(File);
    }
  }
  EXPECT_TRUE(SawDosPair) << "no fixture holds a long name with a DOS name of its own";
}

}  // namespace
