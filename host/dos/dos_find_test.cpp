// Folder searches through int 21h, compared with what the host folder holds.
#include <gtest/gtest.h>
#include <dirent.h>
#include <utime.h>

#include <map>
#include <set>

#include "host/dos/dos_names.h"
#include "host/dos/dos_testing.h"

namespace host {
namespace {

uint32_t Dword(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// What a result block said of one entry, in one shape for both kinds of search so that their
// listings can be compared. Size has 64 bits for the long block's two dwords; a short search fills
// the low 32.
struct TListed {
  uint32_t Attributes = 0;
  uint64_t Size = 0;
  uint32_t WriteTime = 0;  // DOS date/time
  std::string Short;
};

// Fills the drive's folder with seven files and one folder, whose names cover mixed case, spaces,
// Cyrillic, characters outside the code page and a plain 8.3 name. The two list helpers run a
// whole search through the DOS calls, and HostListing gives the host's view to check them against.
class DosFindTest : public TDosTest {
 public:
  void SetUp() override {
    TDosTest::SetUp();
    WriteHostFile("Long File Name.txt", "long");
    WriteHostFile("MixedCase.Txt", "mixed");
    WriteHostFile("Отчёт за 2023 год.txt", "cyrillic");
    WriteHostFile("a name over twelve characters.data", "over 12");
    WriteHostFile("README.TXT", "readme");
    WriteHostFile("日本.bin", "alias");
    ASSERT_EQ(mkdir(HostPath("Sub Folder").c_str(), 0777), 0);
    WriteHostFile("Sub Folder/inner.txt", "inner");
    const int fd = open(HostPath("big.img").c_str(), O_CREAT | O_WRONLY, 0666);
    ASSERT_GE(fd, 0);
    // The size needs both dwords: high 1, low 400004D2h.
    ASSERT_EQ(ftruncate(fd, (off_t(5) << 30) + 1234), 0);  // sparse, past 4 GiB
    close(fd);
  }

  // Every entry of a long search: by long name.
  std::map<std::string, TListed> ListLong(const std::string& mask, uint16_t attributes, uint16_t si = 1) {
    std::map<std::string, TListed> out;
    // The mask sits at 140h because the 318-byte result block at offset 0 ends at 13Eh and would
    // otherwise overwrite it.
    PutText(0x140, mask);
    TRmRegs r = Regs(0x714E);
    r.ECX = attributes;
    r.ESI = si;
    r.EDX = uint16_t(Tb.RmOffset + 0x140);
    r.EDI = Tb.RmOffset;
    r = Call(r);
    if (r.Carry()) return out;
    const uint16_t handle = r.AX();
    EXPECT_GE(handle, 2) << "0 and 1 mean something else to the program";
    for (;;) {
      const uint8_t* d = TbBytes(0);
      TListed e;
      e.Attributes = Dword(d);
      e.WriteTime = Dword(d + 0x14);
      e.Size = uint64_t(Dword(d + 0x1C)) << 32 | Dword(d + 0x20);
      e.Short = reinterpret_cast<const char*>(d + 0x130);
      // emplace reports false for a name already seen, so an entry handed out twice fails the
      // test.
      EXPECT_TRUE(out.emplace(reinterpret_cast<const char*>(d + 0x2C), e).second);
      TRmRegs next = Regs(0x714F);
      next.EBX = handle;
      next.ESI = si;
      next.EDI = Tb.RmOffset;
      next = Call(next);
      if (next.Carry()) {
        EXPECT_EQ(next.AX(), 18);
        break;
      }
    }
    // Running into 18 does not free the handle, so each listing closes its own; otherwise the 32
    // open searches would run out.
    TRmRegs close = Regs(0x71A1);
    close.EBX = handle;
    EXPECT_FALSE(Call(close).Carry());
    return out;
  }

  // Points the DTA at offset 0 first, since 4Eh and 4Fh write there. The block takes 43 bytes, so
  // the mask at 2Ch (44) lies just behind it and survives.
  std::map<std::string, TListed> ListShort(const std::string& mask, uint16_t attributes) {
    std::map<std::string, TListed> out;
    TRmRegs dta = Regs(0x1A00);
    dta.EDX = Tb.RmOffset;
    Call(dta);
    PutText(0x2C, mask);
    TRmRegs r = Regs(0x4E00);
    r.ECX = attributes;
    r.EDX = uint16_t(Tb.RmOffset + 0x2C);
    // The 4F00h calls pass no position, as it is in the DTA. One variable holds every result, so
    // the check for 18 below covers both a first call without a match and the end of the list.
    for (r = Call(r); !r.Carry(); r = Call(Regs(0x4F00))) {
      const uint8_t* d = TbBytes(0);
      TListed e;
      e.Attributes = d[0x15];
      e.WriteTime = Dword(d + 0x16);
      e.Size = Dword(d + 0x1A);
      EXPECT_TRUE(out.emplace(reinterpret_cast<const char*>(d + 0x1E), e).second);
    }
    EXPECT_EQ(r.AX(), 18);
    return out;
  }

  // The host's own listing: name -> stat.
  std::map<std::string, struct stat> HostListing(const std::string& folder) {
    std::map<std::string, struct stat> out;
    DIR* dir = opendir(folder.c_str());
    while (const dirent* e = readdir(dir)) {
      struct stat info;
      stat((folder + "/" + e->d_name).c_str(), &info);
      out[e->d_name] = info;
    }
    closedir(dir);
    return out;
  }
};

TEST_F(DosFindTest, LongSearchListsWhatTheHostHolds) {
  const std::map<std::string, TListed> listed = ListLong("D:\\*", 0x16);
  const std::map<std::string, struct stat> host = HostListing(Root);
  EXPECT_EQ(listed.size(), host.size() - 2) << "no . and .. at a drive's root";
  for (const auto& [name, info] : host) {
    if (name == "." || name == "..") continue;
    const std::string dos = Oem(name);
    std::string shown = dos;
    if (dos.empty()) {
      // Not in the code page: listed once under an 8.3 alias, which opens the same file.
      shown.clear();
      for (const auto& [n, e] : listed) {
        // The long name cannot be compared here, so the file is recognised by its contents, which
        // differ for each small file in the fixture.
        if (IsShortName(n) && n.find('~') != std::string::npos && Contents("D:\\" + n) == ReadHostFile(name)) shown = n;
      }
      ASSERT_FALSE(shown.empty()) << name;
    }
    ASSERT_TRUE(listed.count(shown)) << name;
    const TListed& e = listed.at(shown);
    EXPECT_EQ(e.Size, S_ISDIR(info.st_mode) ? 0 : uint64_t(info.st_size)) << name;
    EXPECT_EQ(e.Attributes, S_ISDIR(info.st_mode) ? 0x10u : 0x20u) << name;
    // README.TXT is its own short name, so the block leaves that field empty. A name such as
    // big.img differs from its short form BIG.IMG and must have the field filled.
    if (IsShortName(shown) && FoldDosName(shown) == shown) EXPECT_EQ(e.Short, "") << name;
    else EXPECT_TRUE(IsShortName(e.Short)) << name << " -> " << e.Short;
  }
  EXPECT_EQ(listed.at("big.img").Size, (uint64_t(5) << 30) + 1234) << "high dword at 1Ch, low at 20h";
}

TEST_F(DosFindTest, ShortSearchGivesEightThreeNamesOfTheSameEntries) {
  const std::map<std::string, TListed> listed = ListShort("D:\\*.*", 0x16);
  const std::map<std::string, TListed> longs = ListLong("D:\\*", 0x16);
  ASSERT_EQ(listed.size(), longs.size());
  for (const auto& [name, e] : longs) {
    // An empty short name in a long result means the long name serves as both, so it is the key to
    // look up.
    const std::string shortName = e.Short.empty() ? name : e.Short;
    ASSERT_TRUE(listed.count(shortName)) << name;
    EXPECT_EQ(listed.at(shortName).Attributes, e.Attributes);
    EXPECT_EQ(listed.at(shortName).WriteTime, e.WriteTime);
  }
  EXPECT_EQ(listed.at("BIG.IMG").Size, 0xFFFFFFFEu) << "a 32-bit size cannot say more";
}

TEST_F(DosFindTest, TimesAreDosDateAndTimeOrFileTimes) {
  struct tm t = {};
  // tm counts years from 1900 and months from 0, so this is 4 March 2021, 05:06:08 local time; -1
  // lets mktime work out daylight saving.
  t.tm_year = 121, t.tm_mon = 2, t.tm_mday = 4, t.tm_hour = 5, t.tm_min = 6, t.tm_sec = 8, t.tm_isdst = -1;
  const struct utimbuf stamp = {mktime(&t), mktime(&t)};
  ASSERT_EQ(utime(HostPath("README.TXT").c_str(), &stamp), 0);
  // The date is the high word, (41 << 9 | 3 << 5 | 4) = 5264h, and the time the low word, 28C4h.
  // Seconds are stored halved, so 8 becomes 4 and an even number is needed for an exact match.
  const uint32_t want = uint32_t((2021 - 1980) << 9 | 3 << 5 | 4) << 16 | (5 << 11 | 6 << 5 | 4);
  EXPECT_EQ(ListLong("D:\\README.TXT", 0).at("README.TXT").WriteTime, want);
  EXPECT_EQ(ListShort("D:\\README.TXT", 0).at("README.TXT").WriteTime, want);
  // SI = 0: 100 ns units since 1601 UTC.
  PutText(0x140, "D:\\README.TXT");
  TRmRegs r = Regs(0x714E);
  r.EDX = uint16_t(Tb.RmOffset + 0x140);
  r.EDI = Tb.RmOffset;
  r = Call(r);
  ASSERT_FALSE(r.Carry());
  // The write time starts at 14h with its low dword first, unlike the size, whose high dword comes
  // first. The constant below is the number of seconds from 1601 to 1970.
  const uint64_t fileTime = uint64_t(Dword(TbBytes(0x18))) << 32 | Dword(TbBytes(0x14));
  EXPECT_EQ(fileTime, (uint64_t(mktime(&t)) + 11644473600ull) * 10000000ull);
  TRmRegs close = Regs(0x71A1);
  close.EBX = r.AX();
  Call(close);
}

TEST_F(DosFindTest, MasksAndAttributes) {
  // Attributes goes into CX whole, so for a long search its low byte is what is allowed and its
  // high byte what is required. Long picks which of the two listings is run.
  struct TCase {
    std::string Mask;
    uint16_t Attributes;
    bool Long;
    std::set<std::string> Names;
  };
  const TCase cases[] = {
      {"D:\\*.txt", 0x16, true, {"Long File Name.txt", "MixedCase.Txt", Oem("Отчёт за 2023 год.txt"), "README.TXT"}},
      {"D:\\mixedcase.TXT", 0, true, {"MixedCase.Txt"}},
      {"D:\\LONGFI~1.TXT", 0, true, {"Long File Name.txt"}},
      {"D:\\sub*", 0x16, true, {"Sub Folder"}},
      {"D:\\sub*", 0x00, true, {}},                // folders only when asked for
      {"D:\\sub*", 0x1010, true, {"Sub Folder"}},  // required: folder
      {"D:\\*.txt", 0x1010, true, {}},
      {"D:\\Sub Folder\\*", 0x16, true, {".", "..", "inner.txt"}},
      {"D:\\Sub Folder\\*", 0x00, true, {"inner.txt"}},
      {"D:\\*.TXT", 0, false, {"LONGFI~1.TXT", "MIXEDC~1.TXT", "README.TXT", Oem("ОТЧЁТЗ~1.TXT")}},
      {"D:\\SUBFOL~1\\*.*", 0x10, false, {".", "..", "INNER.TXT"}},
      {"D:\\*", 0x10, false, {"SUBFOL~1"}},  // a DOS "*" has no extension
  };
  for (const TCase& c : cases) {
    std::set<std::string> names;
    for (const auto& [n, e] : c.Long ? ListLong(c.Mask, c.Attributes) : ListShort(c.Mask, c.Attributes))
      names.insert(n);
    EXPECT_EQ(names, c.Names) << c.Mask << " " << c.Attributes;
  }
  // Tells two failures apart: 2 when the folder exists but nothing matches, 3 when the folder
  // itself is missing. Both calls use the same registers; only the mask text in memory changes.
  PutText(0x140, "D:\\nothing.*");
  TRmRegs r = Regs(0x714E);
  r.EDX = uint16_t(Tb.RmOffset + 0x140);
  r.EDI = Tb.RmOffset;
  EXPECT_EQ(Call(r).AX(), 2);
  PutText(0x140, "D:\\No Folder\\*");
  EXPECT_EQ(Call(r).AX(), 3);
}

TEST_F(DosFindTest, ShortSearchResumesFromACopyOfItsBlock) {
  TRmRegs dta = Regs(0x1A00);
  dta.EDX = Tb.RmOffset;
  Call(dta);
  PutText(0x2C, "D:\\*.*");
  TRmRegs first = Regs(0x4E00);
  first.EDX = uint16_t(Tb.RmOffset + 0x2C);
  ASSERT_FALSE(Call(first).Carry());
  // Covers the 43-byte block and stops short of the mask at 2Ch.
  uint8_t saved[44];
  std::memcpy(saved, TbBytes(0), 44);
  std::set<std::string> names = {reinterpret_cast<const char*>(TbBytes(0x1E))};
  // Another search, and other calls, between the steps.
  PutText(0x2C, "D:\\SUBFOL~1\\*.*");
  // This search overwrites the same DTA, but it gets a number of its own, so the first search's
  // entries stay in the host's map.
  first.ECX = 0x10;
  ASSERT_FALSE(Call(first).Carry());
  EXPECT_EQ(Contents("D:\\README.TXT"), "readme");
  for (;;) {
    // Each round puts the first search's block back before the call and saves it again afterwards,
    // because the call advances the index inside the block. Restoring the same copy every time
    // would return the same entry again.
    std::memcpy(ConventionalMemory() + TbAddress(0), saved, 44);
    if (Call(Regs(0x4F00)).Carry()) break;
    std::memcpy(saved, TbBytes(0), 44);
    EXPECT_TRUE(names.insert(reinterpret_cast<const char*>(TbBytes(0x1E))).second);
  }
  // These are the seven files of the root; Sub Folder is absent because the first call did not
  // allow folders.
  EXPECT_EQ(names.size(), 7u);
}

TEST_F(DosFindTest, LongSearchHandles) {
  // Handles are given out from 100h with at most 32 open, so 1234h cannot belong to a search. Both
  // next and close must answer 6 for it.
  TRmRegs next = Regs(0x714F);
  next.EBX = 0x1234;
  next.EDI = Tb.RmOffset;
  EXPECT_EQ(Call(next).AX(), 6);
  TRmRegs close = Regs(0x71A1);
  close.EBX = 0x1234;
  EXPECT_EQ(Call(close).AX(), 6);
}

}  // namespace
}  // namespace host
