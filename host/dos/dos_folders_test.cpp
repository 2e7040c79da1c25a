// Drives, folders, attributes and deleting through int 21h.
#include <gtest/gtest.h>

#include <climits>

#include "host/dos/dos_testing.h"

namespace host {
namespace {

using DosFoldersTest = TDosTest;

// 4409h and 440Eh for every letter: "-" absent, "." present alone, the active letter otherwise.
std::string DriveMap(TDosTest& t) {
  std::string map;
  // BL is 1 for A:, so the loop starts at 1; 0 would ask about the current drive and add a false
  // first letter.
  for (uint8_t d = 1; d <= 26; ++d) {
    TRmRegs r = t.Regs(0x4409);
    r.EBX = d;
    r = t.Call(r);
    if (r.Carry()) {
      EXPECT_EQ(r.AX(), 15);
      map += '-';
      continue;
    }
    // The mask covers bits 11 and 12 together: a plain drive must have the first set and the
    // second clear. A CD drive's letter answers 0x1000 and would fail here.
    EXPECT_EQ(r.DX() & 0x1800, 0x0800) << "local, answers 440Eh";
    TRmRegs l = t.Regs(0x440E);
    l.EBX = d;
    l = t.Call(l);
    EXPECT_FALSE(l.Carry());
    map += l.AL() == 0 ? '.' : char('A' + l.AL() - 1);
  }
  // The map is cut to A: to F: for the comparison, but the checks above still run for each of the
  // 26 letters.
  return map.substr(0, 6);
}

TEST_F(DosFoldersTest, DriveMapOfEachProfile) {
  struct TCase {
    uint8_t Floppies;
    std::string Letters;
    std::string Map;  // A: to F:
  };
  // With one diskette drive both A: and B: report A: as the active letter, hence "AA"; with two,
  // each letter stands alone and shows as a dot.
  const TCase cases[] = {
      {0, "", "--.---"},  // C: alone
      {1, "", "AA.---"},
      {2, "", "...---"},
      {0, "CEF", "--.-.."},
  };
  for (const TCase& c : cases) {
    Machine.Dos.Floppies = c.Floppies;
    Machine.Dos.DriveLetters = c.Letters;
    Machine.Dos.Drives.clear();
    Build();
    EXPECT_EQ(DriveMap(*this), c.Map) << int(c.Floppies) << " " << c.Letters;
  }
  // Fresh settings keep the floppies and letters of the last case out of this one. Only D: is
  // given a folder here, yet C: must still be present and current.
  Machine = {};
  Machine.Dos.Drives = {{'D', Root}};
  Build();
  EXPECT_EQ(DriveMap(*this), "--..--");
  EXPECT_EQ(Call(Regs(0x1900)).AL(), 2) << "C:";
}

// With one floppy both letters are present, as "AA" in the map shows, so the open must fail with
// 21 and not with 15, the error for an absent drive.
TEST_F(DosFoldersTest, ADriveWithoutAFolderIsNotReady) {
  Machine.Dos.Floppies = 1;
  Build();
  EXPECT_EQ(Open("A:\\file.txt", 0x2000, 0x01), 0);
  EXPECT_EQ(Error, 21);
  EXPECT_EQ(Open("B:\\file.txt", 0x2000, 0x01), 0);
  EXPECT_EQ(Error, 21);
}

// C: is the test's own folder, so that the 8.3 names of its steps do not depend on what else
// the host's /tmp holds while other tests come and go there.
class DosCurrentFolderTest : public TDosTest {
 public:
  void SetUp() override {
    TDosTest::SetUp();
    Machine.Dos.Drives.push_back({'C', Root});
    Build();
    ASSERT_EQ(mkdir(HostPath("Long Folder Name").c_str(), 0777), 0);
    ASSERT_EQ(mkdir(HostPath("Long Folder Name/Папка").c_str(), 0777), 0);
    // The working folder belongs to the whole process, so it is saved here and put back in
    // TearDown before the base class cleans up.
    ASSERT_NE(getcwd(Saved, sizeof Saved), nullptr);
    ASSERT_EQ(chdir(HostPath("Long Folder Name/Папка").c_str()), 0);
  }
  void TearDown() override {
    EXPECT_EQ(chdir(Saved), 0);
    TDosTest::TearDown();
  }
  // 4700h or 7147h for Drive: the text, or "error N".
  std::string Folder(uint16_t ax, uint8_t drive) {
    TRmRegs r = Regs(ax);
    r.EDX = drive;
    r.ESI = Tb.RmOffset;
    r = Call(r);
    return r.Carry() ? "error " + std::to_string(r.AX()) : GetText(0);
  }
  std::string LongForm(const std::string& path) {
    // The input sits at 0x200, apart from the result at offset 0, so that writing the answer
    // cannot overwrite the path being read.
    PutText(0x200, path);
    TRmRegs r = Regs(0x7160);
    // CL=2 asks for the long form, which requires the path to exist; CH=80h is accepted just as 0
    // is.
    r.ECX = 0x8002;
    r.ESI = uint16_t(Tb.RmOffset + 0x200);
    r.EDI = Tb.RmOffset;
    r = Call(r);
    return r.Carry() ? "error " + std::to_string(r.AX()) : GetText(0);
  }
  char Saved[PATH_MAX];
};

TEST_F(DosCurrentFolderTest, FolderTexts) {
  const std::string longText = "Long Folder Name\\" + Oem("Папка");
  EXPECT_EQ(Folder(0x7147, 0), longText);
  EXPECT_EQ(Folder(0x7147, 3), longText);
  EXPECT_EQ(LongForm("C:."), "C:\\" + longText);
  // The short form: each step's 8.3 name, which opens the same folder.
  const std::string shortText = Folder(0x4700, 3);
  // Blanks are dropped and the base is cut to LONGFOLD, then to six characters to make room for
  // "~1". The second step already fits 8.3 and is only folded to upper case.
  EXPECT_EQ(shortText, "LONGFO~1\\" + Oem("ПАПКА"));
  EXPECT_EQ(LongForm("C:\\" + shortText), "C:\\" + longText);
  // D: is at its root: an empty text, and the long form of its root is "D:\".
  EXPECT_EQ(Folder(0x4700, 4), "");
  EXPECT_EQ(Folder(0x7147, 4), "");
  EXPECT_EQ(LongForm("D:\\"), "D:\\");
  EXPECT_EQ(LongForm("d:\\long folder name\\" + Oem("ПАПКА")), "D:\\Long Folder Name\\" + Oem("Папка"));
  EXPECT_EQ(LongForm("D:\\missing"), "error 2");
  EXPECT_EQ(Folder(0x4700, 17), "error 15");
}

// The short text is 14 characters plus eight steps of 7, so 70 and a terminator exceed the 64
// bytes of 4700h. The long text, 78 characters, still fits the larger limit of 7147h.
TEST_F(DosCurrentFolderTest, AFolderTooDeepForDosIsRefusedNotCut) {
  std::string deep = HostPath("Long Folder Name/Папка");
  for (int i = 0; i < 8; ++i) {
    deep += "/level" + std::to_string(i);
    ASSERT_EQ(mkdir(deep.c_str(), 0777), 0);
  }
  ASSERT_EQ(chdir(deep.c_str()), 0);
  EXPECT_EQ(Folder(0x4700, 0), "error 3");
  EXPECT_NE(Folder(0x7147, 0).substr(0, 5), "error");
}

TEST_F(DosFoldersTest, MakingFolders) {
  struct TCase {
    uint16_t Ax;
    std::string Path;
    uint16_t Error;
  };
  // The order matters: the fourth entry repeats the first in another case and must find it already
  // there. A missing parent gives 3, and the root, which always exists, gives 5.
  const TCase cases[] = {
      {0x7139, "D:\\Long Folder", 0}, {0x3900, "D:\\short", 0},      {0x43FF, "D:\\Last Resort", 0},
      {0x7139, "D:\\long folder", 5}, {0x3900, "D:\\No\\Parent", 3}, {0x7139, "D:\\", 5},
  };
  for (const TCase& c : cases) {
    PutText(0, c.Path);
    TRmRegs r = Regs(c.Ax);
    r.EDX = Tb.RmOffset;
    if (c.Ax == 0x43FF) r.EBP = 0x5053, r.ECX = 0x39;
    r = Call(r);
    EXPECT_EQ(r.Carry() ? r.AX() : 0, c.Error) << c.Path;
  }
  struct stat info;
  EXPECT_EQ(stat(HostPath("Long Folder").c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  EXPECT_EQ(stat(HostPath("Last Resort").c_str(), &info), 0);
  // 43FFh needs its signature, and a DOS with long names.
  PutText(0, "D:\\Unsigned");
  TRmRegs r = Regs(0x43FF);
  r.EDX = Tb.RmOffset;
  EXPECT_EQ(Call(r).AX(), 1);
  Machine.Dos.LongNames = false;
  Build();
  r.EBP = 0x5053, r.ECX = 0x39;
  EXPECT_EQ(Call(r).AX(), 1);
  // Success here also shows that the two refused calls made nothing: an existing folder would have
  // given error 5.
  EXPECT_FALSE(PathCall(0x3900, "D:\\Unsigned").Carry()) << "the short call still makes it";
}

TEST_F(DosFoldersTest, RemovingFiles) {
  WriteHostFile("Long Name.txt", "x");
  ASSERT_EQ(mkdir(HostPath("folder").c_str(), 0777), 0);
  EXPECT_EQ(PathCall(0x4100, "D:\\missing").AX(), 2);
  TRmRegs remove = Regs(0x7141);  // SI = 0: no wildcards
  remove.EDX = Tb.RmOffset;
  PutText(0, "D:\\folder");
  EXPECT_EQ(Call(remove).AX(), 5);
  // SI=1 asks for wildcard matching, which must be refused with error 1 before the folder in the
  // buffer is considered.
  TRmRegs wild = remove;
  wild.ESI = 1;
  EXPECT_EQ(Call(wild).AX(), 1);
  PutText(0, "D:\\long name.TXT");
  EXPECT_FALSE(Call(remove).Carry());
  EXPECT_FALSE(HostExists("Long Name.txt"));
}

TEST_F(DosFoldersTest, Attributes) {
  WriteHostFile("f", "x");
  ASSERT_EQ(mkdir(HostPath("folder").c_str(), 0777), 0);
  TRmRegs get = Regs(0x7143);
  get.EBX = 0;
  PutText(0, "D:\\folder");
  get.EDX = Tb.RmOffset;
  EXPECT_EQ(Call(get).CX(), 0x10);
  PutText(0, "D:\\F");
  EXPECT_EQ(Call(get).CX(), 0x20);
  EXPECT_EQ(PathCall(0x4300, "D:\\none").AX(), 2);
  // These are the folder and volume label bits; setting either is refused, even on an ordinary
  // file.
  for (const uint16_t bad : {0x10, 0x08}) {
    PutText(0, "D:\\f");
    TRmRegs set = Regs(0x4301);
    set.EDX = Tb.RmOffset;
    set.ECX = bad;
    EXPECT_EQ(Call(set).AX(), 5) << bad;
  }
}

}  // namespace
}  // namespace host
