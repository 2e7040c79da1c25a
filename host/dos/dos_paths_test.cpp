// Paths through int 21h against a real host folder: how DOS names find host files, and the
// rules that keep a DOS name from changing what a host path does.
#include <gtest/gtest.h>

#include <climits>

#include "host/dos/dos_paths.h"
#include "host/dos/dos_testing.h"

namespace host {
namespace {

using DosPathsTest = TDosTest;

TEST_F(DosPathsTest, NamesIgnoreCaseAndPreferTheExactOne) {
  WriteHostFile("Mixed Case Name.TXT", "mixed");
  WriteHostFile("Отчёт за год.txt", "cyrillic");
  WriteHostFile("abc", "lower");
  WriteHostFile("ABC", "upper");
  ASSERT_EQ(mkdir(HostPath("Sub Folder").c_str(), 0777), 0);
  WriteHostFile("Sub Folder/Inner.dat", "inner");
  struct TCase {
    std::string Path, Contents;
  };
  const TCase cases[] = {
      {"D:\\mixed case name.txt", "mixed"},
      {"d:\\MIXED CASE NAME.TXT", "mixed"},
      {"D:\\" + Oem("ОТЧЁТ ЗА ГОД.TXT"), "cyrillic"},
      {"D:\\abc", "lower"},
      {"D:\\ABC", "upper"},
      {"D:\\sub folder\\INNER.DAT", "inner"},
      {"D:\\SUBFOL~1\\inner.dat", "inner"},
      {"D:\\Sub Folder\\.\\..\\Sub Folder\\Inner.dat", "inner"},
      {"D:\\missing.txt", "error 2"},
      {"D:\\No Folder\\Inner.dat", "error 3"},
      {"D:\\abc\\Inner.dat", "error 3"},  // a file is no folder
      {"Q:\\abc", "error 3"},             // no such drive
  };
  for (const TCase& c : cases) EXPECT_EQ(Contents(c.Path), c.Contents) << c.Path;
}

TEST_F(DosPathsTest, HostNamesDosCannotHoldAreReachedByTheirAlias) {
  WriteHostFile("日本語のファイル.txt", "alias");
  const std::string name = FirstLongMatch("D:\\*.*");
  EXPECT_EQ(Contents("D:\\" + name), "alias") << name;
  EXPECT_EQ(Contents("D:\\" + name, false), "alias") << name;
}

// A DOS takes '/' between the parts of a path as it takes '\\', so a Linux path works as typed.
TEST_F(DosPathsTest, SlashSeparatesAsBackslashDoes) {
  ASSERT_EQ(mkdir(HostPath("a").c_str(), 0777), 0);
  EXPECT_EQ(CreateWith("D:\\a/b.txt", "slash"), 0);
  EXPECT_EQ(ReadHostFile("a/b.txt"), "slash");
  EXPECT_EQ(Contents("D:/A/B.TXT"), "slash");
  EXPECT_EQ(Contents("d:a\\..\\a/b.txt"), "slash");
  EXPECT_EQ(Contents(Root + "/a/b.txt"), "slash") << "from the root of C:, the host's root";
  EXPECT_EQ(Contents("D:/a/../../a/b.txt"), "slash") << "'..' stops at the drive's root";
  EXPECT_EQ(Contents("//server/share/b.txt"), "error 3") << "a network path";
  EXPECT_FALSE(PathCall(0x7139, "D:/a/c").Carry());
  EXPECT_TRUE(HostExists("a/c"));
  EXPECT_EQ(FirstLongMatch("D:/a/*.txt"), "b.txt");
}

// A name holding a wildcard is made by no call: a later search would take it for a mask.
TEST_F(DosPathsTest, NamesWithWildcardsAreNeverMade) {
  ASSERT_EQ(mkdir(HostPath("sub").c_str(), 0777), 0);
  struct TCase {
    uint16_t Ax;
    uint16_t Action;  // for the opens
  };
  const TCase calls[] = {{0x3900, 0}, {0x7139, 0}, {0x43FF, 0}, {0x6C00, 0x12}, {0x716C, 0x12}, {0x716C, 0x10}};
  for (const TCase& c : calls) {
    for (const std::string path : {"D:\\a*b", "D:\\a?b.txt", "D:\\sub\\*", "D:\\sub\\name?"}) {
      PutText(0, path);
      TRmRegs r = Regs(c.Ax);
      r.EDX = r.ESI = Tb.RmOffset;
      r.EBX = 0x2002;
      r.EDX = c.Action ? c.Action : r.EDX;
      if (c.Ax == 0x43FF) r.EBP = 0x5053, r.ECX = 0x39;
      r = Call(r);
      EXPECT_TRUE(r.Carry()) << std::hex << c.Ax << " " << path;
      EXPECT_EQ(r.AX(), 3) << std::hex << c.Ax << " " << path;
    }
  }
  EXPECT_EQ(FolderEntries(""), "sub");
  EXPECT_EQ(FolderEntries("sub"), "");
}

TEST_F(DosPathsTest, DotDotStopsAtTheDriveFolder) {
  ASSERT_EQ(mkdir(HostPath("drive").c_str(), 0777), 0);
  ASSERT_EQ(mkdir(HostPath("drive/inner").c_str(), 0777), 0);
  Machine.Dos.Drives = {{'E', HostPath("drive")}};
  Build();
  WriteHostFile("secret.txt", "outside");
  EXPECT_EQ(CreateWith("E:\\..\\..\\escape.txt", "x"), 0);
  EXPECT_EQ(CreateWith("E:\\inner\\..\\..\\..\\up.txt", "y"), 0);
  EXPECT_EQ(CreateWith("E:..\\rel.txt", "z"), 0);
  EXPECT_TRUE(HostExists("drive/escape.txt"));
  EXPECT_TRUE(HostExists("drive/up.txt"));
  EXPECT_TRUE(HostExists("drive/rel.txt"));
  EXPECT_FALSE(HostExists("escape.txt"));
  EXPECT_FALSE(HostExists("up.txt"));
  EXPECT_EQ(Contents("E:\\..\\secret.txt"), "error 2");
}

TEST_F(DosPathsTest, DeviceNamesAreOrdinaryFiles) {
  for (const std::string name : {"nul.txt", "NUL", "CON", "aux.dat", "PRN", "COM1", "lpt1.log", "clock$"}) {
    EXPECT_EQ(CreateWith("D:\\" + name, "data of " + name), 0) << name;
    EXPECT_EQ(ReadHostFile(name), "data of " + name);
    EXPECT_EQ(Contents("D:\\" + name, false), "data of " + name);
  }
}

TEST_F(DosPathsTest, DriveCLeadsToTheHostsOwnFolders) {
  WriteHostFile("on c.txt", "via c");
  std::string dosRoot = Root;
  for (char& c : dosRoot) c = c == '/' ? '\\' : c;
  EXPECT_EQ(Contents("C:" + dosRoot + "\\on c.txt"), "via c");
  // Relative names start from the host's current folder.
  char here[PATH_MAX];
  ASSERT_NE(getcwd(here, sizeof here), nullptr);
  ASSERT_EQ(chdir(Root.c_str()), 0);
  const std::string relative = Contents("on c.txt"), withDrive = Contents("c:ON C.TXT");
  ASSERT_EQ(chdir(here), 0);
  EXPECT_EQ(relative, "via c");
  EXPECT_EQ(withDrive, "via c");
}

// Drive E: is the folder "drive" of the test folder; what lies beside it is outside E:, and
// links in it that lead there lead nowhere. C:, the host's own "/", follows every link.
class DosBeneathTest : public TDosTest {
 protected:
  void SetUp() override {
    TDosTest::SetUp();
    ASSERT_EQ(mkdir(HostPath("drive").c_str(), 0777), 0);
    ASSERT_EQ(mkdir(HostPath("drive/sub").c_str(), 0777), 0);
    ASSERT_EQ(mkdir(HostPath("out").c_str(), 0777), 0);
    ASSERT_EQ(mkdir(HostPath("out/dir").c_str(), 0777), 0);
    WriteHostFile("out/secret", "outside");
    WriteHostFile("drive/sub/file", "inside");
    const struct {
      const char *Name, *Target;
      bool Absolute;
    } links[] = {
        {"pw", "out/secret", true},       // to a file outside
        {"up", "out", true},              // to a folder outside
        {"dangling", "out/none", true},   // to nothing outside
        {"rel", "../out/secret", false},  // out through ".."
        {"in", "sub", false},             // to a folder inside
        {"loop", "loop", false},          // to itself
    };
    for (const auto& l : links) {
      const std::string target = l.Absolute ? HostPath(l.Target) : l.Target;
      ASSERT_EQ(symlink(target.c_str(), HostPath(std::string("drive/") + l.Name).c_str()), 0);
    }
    Machine.Dos.Drives.push_back({'E', HostPath("drive")});
    Build();
  }
  void TearDown() override {
    SetKernelBeneathResolution(true);
    TDosTest::TearDown();
  }
  // A call with a path at TB+0 (DS:DX) and a second one at TB+100h (ES:DI): 0 or the error.
  uint16_t TwoPathCall(uint16_t ax, const std::string& path, const std::string& other = "", uint16_t cx = 0) {
    PutText(0x100, other);
    PutText(0, path);
    TRmRegs r = Regs(ax);
    r.EDX = Tb.RmOffset;
    r.EDI = Tb.RmOffset + 0x100;
    r.ECX = cx;
    r = Call(r);
    return r.Carry() ? r.AX() : 0;
  }
  // The attributes of the first long match of Mask, or -1.
  int FoundAttributes(const std::string& mask) {
    return FirstLongMatch(mask).rfind("error", 0) == 0 ? -1 : TbBytes(0)[0];
  }
};

TEST_F(DosBeneathTest, LinksNeverLeadOutOfAMappedFolder) {
  for (const bool kernel : {true, false}) {
    SetKernelBeneathResolution(kernel);
    const std::string how = kernel ? "openat2" : "real path";
    struct {
      std::string Path, Contents;
    } reads[] = {
        {"E:\\pw", "error 5"},   {"E:\\rel", "error 5"},     {"E:\\up\\secret", "error 3"},
        {"E:\\loop", "error 5"}, {"E:\\in\\file", "inside"}, {"E:\\sub\\..\\in\\file", "inside"},
    };
    for (const auto& r : reads) EXPECT_EQ(Contents(r.Path), r.Contents) << how << " " << r.Path;
    EXPECT_NE(CreateWith("E:\\up\\new", "x"), 0) << how;
    EXPECT_NE(CreateWith("E:\\dangling", "x"), 0) << how;
    EXPECT_NE(CreateWith("E:\\pw", "x"), 0) << how;
    // Searches: no folder outside is listed, and a link that leads out is shown as itself.
    EXPECT_EQ(FirstLongMatch("E:\\up\\*"), "error 5") << how;
    EXPECT_EQ(FirstLongMatch("E:\\in\\f*"), "file") << how;
    EXPECT_EQ(FoundAttributes("E:\\up"), 0x20) << how;
    EXPECT_EQ(FoundAttributes("E:\\in"), 0x10) << how;
    struct {
      uint16_t Ax;
      std::string Path, Other;
      uint16_t Cx, Error;
    } calls[] = {
        {0x4300, "E:\\pw", "", 0, 5},  // attributes
        {0x4301, "E:\\pw", "", 1, 5},  // made read-only
        {0x4301, "E:\\up\\secret", "", 1, 3},
        {0x5600, "E:\\sub\\file", "E:\\up\\stolen", 0, 3},  // renamed out
        {0x5600, "E:\\up\\secret", "E:\\taken", 0, 3},      // renamed in
        {0x4100, "E:\\up\\secret", "", 0, 3},               // deleted
        {0x3900, "E:\\up\\made", "", 0, 3},                 // a folder made
        {0x3A00, "E:\\up\\dir", "", 0, 3},                  // a folder removed
        {0x3B00, "E:\\up", "", 0, 5},                       // the current folder
    };
    for (const auto& c : calls)
      EXPECT_EQ(TwoPathCall(c.Ax, c.Path, c.Other, c.Cx), c.Error) << how << " " << std::hex << c.Ax << " " << c.Path;
  }
  EXPECT_EQ(FolderEntries("out"), "dir secret");
  EXPECT_EQ(ReadHostFile("out/secret"), "outside");
  struct stat info;
  ASSERT_EQ(stat(HostPath("out/secret").c_str(), &info), 0);
  EXPECT_NE(info.st_mode & S_IWUSR, 0u);
  EXPECT_EQ(ReadHostFile("drive/sub/file"), "inside");
}

// Files made below a folder on the way: inside the drive by any link that stays inside, never
// through one that leads out, whether the open itself or the real path checks it.
TEST_F(DosBeneathTest, FilesAreMadeOnlyInsideTheDrive) {
  for (const bool kernel : {true, false}) {
    SetKernelBeneathResolution(kernel);
    const std::string how = kernel ? "openat2" : "real path";
    const struct {
      std::string Path;
      uint16_t Action, Error;
    } cases[] = {
        {"E:\\sub\\made", 0x10, 0},      {"E:\\in\\through a link", 0x12, 0},
        {"E:\\up\\new", 0x10, 3},        {"E:\\up\\new", 0x12, 3},
        {"E:\\up\\new", 0x01, 3},        {"E:\\loop\\new", 0x10, 3},
        {"E:\\sub\\none\\new", 0x10, 3}, {"E:\\SUB\\Other Case", 0x11, 0},
    };
    for (const auto& c : cases) {
      const std::string path = c.Path + (kernel ? "" : " 2");
      const uint16_t h = Open(path, 0x2002, c.Action);
      EXPECT_EQ(Error, c.Error) << how << " " << path << " " << c.Action;
      if (h != 0) Close(h);
    }
  }
  EXPECT_EQ(FolderEntries("drive/sub"), "Other Case Other Case 2 file made made 2 through a link through a link 2");
  EXPECT_EQ(FolderEntries("out"), "dir secret");
}

TEST_F(DosBeneathTest, DriveCStillFollowsEveryLink) {
  std::string dosRoot = Root;
  for (char& c : dosRoot) c = c == '/' ? '\\' : c;
  EXPECT_EQ(Contents("C:" + dosRoot + "\\drive\\pw"), "outside");
  EXPECT_EQ(Contents("C:" + dosRoot + "\\drive\\up\\secret"), "outside");
}

}  // namespace
}  // namespace host
