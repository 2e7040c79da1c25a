/*
 * Runs the path calls that need no handle against a sandbox on the host. A test writes host files,
 * passes their DOS names to the call, then compares the outcome through std::filesystem and
 * LastDosError. Each suite is instantiated over both bool values, and the tests branch on
 * LongNames() to say what a DOS with long names answers and what one without them refuses.
 * LastDosError is shared by the calls, so it is read straight after the call it belongs to.
 */
#include <sys/stat.h>

#include "platform/dos/dos_testing.h"

namespace {

using dostest::Oem;
using dostest::TDosSandbox;

class DosFolders : public TDosSandbox {};

TEST_P(DosFolders, FoldersAreMadeInEitherProfile) {
  ASSERT_TRUE(MakeDosFolder(Dos("NEWDIR").c_str())) << LastDosError;
  EXPECT_TRUE(std::filesystem::is_directory(HostPath("NEWDIR")));
  // The host must hold the folder under this very spelling, so the Cyrillic letters have to
  // survive the way through DOS and back.
  if (LongNames()) {
    ASSERT_TRUE(MakeDosFolder(Dos("Новая папка с длинным именем").c_str())) << LastDosError;
    EXPECT_TRUE(std::filesystem::is_directory(HostPath("Новая папка с длинным именем")));
  }
  // An existing folder keeps DOS's own answer, whatever the last-resort call says.
  EXPECT_FALSE(MakeDosFolder(Dos("NEWDIR").c_str()));
  EXPECT_EQ(LastDosError, deAccessDenied);
  // A parent that does not exist gives another error than a name already taken, so a caller can
  // tell the two apart.
  EXPECT_FALSE(MakeDosFolder(Dos("no/such/parent").c_str()));
  EXPECT_EQ(LastDosError, dePathNotFound);
}

TEST_P(DosFolders, AttributesKeepOnlyTheFileBits) {
  WriteHostFile("attr.txt", "a");
  const std::string path = Dos("attr.txt");
  // The folder and volume-label bits go in on purpose: the call has to drop them and still set
  // read-only.
  ASSERT_TRUE(SetFileAttr(path.c_str(), faReadOnly | faFolder | faVolumeLabel)) << LastDosError;
  // All bits start set, so a call that left attr alone would fail the checks below.
  TDosAttr attr = TDosAttr(0xFFFF);
  ASSERT_TRUE(GetFileAttr(path.c_str(), attr));
  EXPECT_EQ(attr & (faFolder | faVolumeLabel), 0);
  EXPECT_TRUE(attr & faReadOnly);
  struct stat st {};
  ASSERT_EQ(stat(HostPath("attr.txt").c_str(), &st), 0);
  // 0222 is the write permission of owner, group and others; none of the three may remain.
  EXPECT_EQ(st.st_mode & 0222, 0u) << "read-only reaches the host";
  EXPECT_TRUE(SetFileAttr(path.c_str(), faArchive));

  attr = TDosAttr(0xFFFF);
  EXPECT_FALSE(GetFileAttr(Dos("gone.txt").c_str(), attr));
  EXPECT_EQ(attr, 0) << "cleared before the call";
  EXPECT_EQ(LastDosError, deFileNotFound);
}

TEST_P(DosFolders, RemoveFileMakesOneCall) {
  WriteHostFile("del.txt", "d");
  for (bool shortCall : {true, false}) {
    // The difference of the counter shows that a failed long call is not quietly repeated as a
    // short one.
    const uint32_t before = RealModeCalls();
    const bool removed = RemoveFile(Dos("del.txt").c_str(), shortCall);
    EXPECT_EQ(RealModeCalls() - before, 1u);
    // The long call without long names is refused; the short one always works.
    if (shortCall || LongNames()) {
      EXPECT_TRUE(removed) << LastDosError;
      EXPECT_FALSE(std::filesystem::exists(HostPath("del.txt")));
    } else {
      EXPECT_FALSE(removed);
      EXPECT_EQ(LastDosError, deNoLongNameCalls);
    }
    // The next pass needs a file to delete; after a refusal this only rewrites the one still
    // there.
    WriteHostFile("del.txt", "d");
  }
}

TEST_P(DosFolders, LongCallsFailWithoutLongNames) {
  TRealModeRegs regs{};
  regs.EAX = 0x7147;  // any 71xxh
  regs.EDX = 4;
  // DS:SI leads into the transfer buffer, so a DOS that does run the call has a place for its
  // answer.
  SetBufferAddress(regs.DS, regs.ESI, tbResult);
  EXPECT_EQ(CallDos(regs), LongNames());
  if (!LongNames()) {
    EXPECT_EQ(LastDosError, deNoLongNameCalls);
  }
  // Other calls start with the carry clear, whatever the record held.
  regs = {};
  // Carry is DOS's failure flag: if the one set here survived the call, a successful 1900h would
  // be read as an error.
  regs.EAX = 0x1900;
  regs.Flags = rmfCarry;
  EXPECT_TRUE(CallDos(regs));
  // The search handle is made up, so the call fails in both profiles; only the one without long
  // names has a fixed error to compare.
  TDosDirectRegs direct{0x71A1, 0x4321, 0, 0, 0, 0};  // closes a search that does not exist
  EXPECT_FALSE(CallDosDirect(direct));
  if (!LongNames()) {
    EXPECT_EQ(LastDosError, deNoLongNameCalls);
  }
}

// Both calls of each routine: without long names the long one is refused and changes nothing.
TEST_P(DosFolders, RenameFileInEitherForm) {
  for (const bool shortCall : {true, false}) {
    SCOPED_TRACE(shortCall ? "5600h" : "7156h");
    // The short pass moves the files about, so each pass rebuilds the same tree.
    std::filesystem::remove_all(HostPath("r"));
    std::filesystem::create_directories(HostPath("r/SUB"));
    WriteHostFile("r/A.TXT", "a");
    WriteHostFile("r/B.TXT", "b");
    const bool refused = !shortCall && !LongNames();
    struct TCase {
      std::string From, To;
      TDosError Error;
    };
    // The order matters, as each case builds on the ones before: A.TXT becomes C.TXT, then
    // SUB/D.TXT, and renaming SUB carries it to FOLDER/D.TXT, which is the name that then blocks
    // B.TXT.
    const TCase cases[] = {
        {"r/A.TXT", "r/C.TXT", deNone},
        {"r/C.TXT", "r/SUB/D.TXT", deNone},  // into another folder
        {"r/SUB", "r/FOLDER", deNone},       // a folder, with what it holds
        {"r/B.TXT", "r/FOLDER/D.TXT", deAccessDenied},
        {"r/GONE.TXT", "r/E.TXT", deFileNotFound},
        {"r/B.TXT", "r/NO/E.TXT", dePathNotFound},
        {"r/B.TXT", "r/E?.TXT", dePathNotFound},
    };
    for (const TCase& c : cases) {
      const bool renamed = RenameFile(Dos(c.From).c_str(), Dos(c.To).c_str(), shortCall);
      // Success counts as 0, so one comparison covers result and error, and LastDosError is
      // consulted only after a failure.
      EXPECT_EQ(renamed ? 0 : LastDosError, refused ? deNoLongNameCalls : c.Error) << c.From << " -> " << c.To;
    }
    // B.TXT is still in place here, because its three cases above all fail.
    EXPECT_FALSE(RenameFile(Dos("r/B.TXT").c_str(), "C:\\B.TXT", shortCall));
    EXPECT_EQ(LastDosError, refused ? deNoLongNameCalls : 17) << "not the same drive";
    if (refused) {
      EXPECT_EQ(ReadHostFile("r/A.TXT"), "a");
      continue;
    }
    // The content "a" also proves that the attempt to rename B.TXT to this name did not overwrite
    // it.
    EXPECT_EQ(ReadHostFile("r/FOLDER/D.TXT"), "a");
    EXPECT_EQ(ReadHostFile("r/B.TXT"), "b");
    EXPECT_FALSE(std::filesystem::exists(HostPath("r/A.TXT")));
    EXPECT_FALSE(std::filesystem::exists(HostPath("r/SUB")));
  }
  if (LongNames()) {
    // A new name that differs only in case is that name, not a clash with the old one.
    WriteHostFile("report.txt", "r");
    ASSERT_TRUE(RenameFile(Dos("report.txt").c_str(), Dos("Report.TXT").c_str(), false)) << LastDosError;
    EXPECT_EQ(ReadHostFile("Report.TXT"), "r");
    EXPECT_FALSE(std::filesystem::exists(HostPath("report.txt")));
  }
}

TEST_P(DosFolders, RemoveDosFolderInEitherForm) {
  for (const bool shortCall : {true, false}) {
    SCOPED_TRACE(shortCall ? "3A00h" : "713Ah");
    // The first pass removes EMPTY, so the second has to make it again.
    std::filesystem::create_directories(HostPath("EMPTY"));
    std::filesystem::create_directories(HostPath("FULL/INNER"));
    WriteHostFile("FILE.TXT", "f");
    const bool refused = !shortCall && !LongNames();
    struct TCase {
      std::string Path;
      TDosError Error;
    };
    // EMPTY stands here twice: the first call removes it and the second finds nothing left.
    const TCase cases[] = {
        {"EMPTY", deNone},
        {"EMPTY", dePathNotFound},
        {"FULL", deAccessDenied},
        {"FILE.TXT", dePathNotFound},
    };
    for (const TCase& c : cases) {
      const bool removed = RemoveDosFolder(Dos(c.Path).c_str(), shortCall);
      EXPECT_EQ(removed ? 0 : LastDosError, refused ? deNoLongNameCalls : c.Error) << c.Path;
    }
    EXPECT_EQ(std::filesystem::exists(HostPath("EMPTY")), refused);
    EXPECT_TRUE(std::filesystem::exists(HostPath("FULL/INNER")));
  }
  // The drive's current folder stays, as on DOS.
  ASSERT_TRUE(ChangeFolder(Dos("FULL/INNER").c_str())) << LastDosError;
  // INNER is empty, so nothing but its being the current folder can stop the removal.
  EXPECT_FALSE(RemoveDosFolder(Dos("FULL/INNER").c_str(), true));
  EXPECT_EQ(LastDosError, 16);
}

// Each drive keeps its own current folder; relative names start there. Without the long call
// first, the short one alone does it in either profile.
TEST_P(DosFolders, ChangeFolderMovesTheDrivesCurrentFolder) {
  std::filesystem::create_directories(HostPath("Work Folder/INNER"));
  WriteHostFile("Work Folder/INNER/F.TXT", "f");
  const std::filesystem::path hostHere = std::filesystem::current_path();
  for (const uint8_t flags : {uint8_t(lnfLongFirst | lnfShortRetry), uint8_t(lnfShortRetry)}) {
    // Both values allow the short call, but only the first starts with the long one.
    LongNameFlags = flags;
    // WORKFO~1 is the 8.3 alias of "Work Folder": the space is dropped, six letters stay and ~1
    // follows.
    ASSERT_TRUE(ChangeFolder("D:\\WORKFO~1\\inner")) << LastDosError;
    char folder[260];
    ASSERT_TRUE(GetCurrentFolder(4, folder));
    // With long names the stored spelling comes back, although the folder was entered by alias and
    // in lower case.
    EXPECT_EQ(std::string(folder), LongNames() ? "D:\\Work Folder\\INNER\\" : "D:\\WORKFO~1\\INNER\\");
    // No backslash follows the colon, so the file is found only if D:'s current folder has really
    // moved.
    const uint16_t h = OpenExistingFile("D:F.TXT", omRead);
    EXPECT_NE(h, kNoDosHandle) << LastDosError;
    CloseFileHandle(h);
    EXPECT_FALSE(ChangeFolder("D:\\Work Folder\\INNER\\F.TXT"));
    EXPECT_EQ(LastDosError, dePathNotFound);
    EXPECT_FALSE(ChangeFolder("D:missing"));
    EXPECT_EQ(LastDosError, dePathNotFound);
    // Two steps up from INNER reach the root, which shows that the two failed changes moved
    // nothing.
    ASSERT_TRUE(ChangeFolder("D:..\\.."));
    ASSERT_TRUE(GetCurrentFolder(4, folder));
    EXPECT_STREQ(folder, "D:\\");
  }
  EXPECT_EQ(std::filesystem::current_path(), hostHere) << "the host's own folder never moves";
}

INSTANTIATE_TEST_SUITE_P(Profiles, DosFolders, ::testing::Bool(), dostest::ProfileName);

// C: is the sandbox, and C:'s current folder is the host's: the test moves into it.
class DosCurrentFolder : public TDosSandbox {
 protected:
  std::filesystem::path Saved;
  void Adjust(host::TMachine& machine) override { machine.Dos.Drives.push_back({'C', Root.string()}); }
  void SetUp() override {
    // The current folder belongs to the whole process, so it is saved before a test moves it.
    Saved = std::filesystem::current_path();
    TDosSandbox::SetUp();
  }
  void TearDown() override {
    // The process leaves the sandbox first, so that it does not stand in it while the base class
    // tears it down.
    std::filesystem::current_path(Saved);
    TDosSandbox::TearDown();
  }
};

TEST_P(DosCurrentFolder, EndsInOneBackslash) {
  std::filesystem::current_path(Root);
  char buffer[260];
  ASSERT_TRUE(GetCurrentFolder(0, buffer)) << LastDosError;
  EXPECT_STREQ(buffer, "C:\\") << "a root is letter, colon and one backslash";

  const std::string name = LongNames() ? "Папка для работы" : "WORK";
  std::filesystem::create_directories(HostPath(name + "/INNER"));
  std::filesystem::current_path(HostPath(name + "/INNER"));
  ASSERT_TRUE(GetCurrentFolder(3, buffer)) << LastDosError;
  // DOS answers in its own code page, so the expected name goes through Oem() before the
  // comparison.
  EXPECT_EQ(std::string(buffer), "C:\\" + Oem(name) + "\\INNER\\");
}

INSTANTIATE_TEST_SUITE_P(Profiles, DosCurrentFolder, ::testing::Bool(), dostest::ProfileName);

class DosDriveMap : public TDosSandbox {
 protected:
  // With a single floppy drive, B: is another letter for A: and not a drive of its own.
  void Adjust(host::TMachine& machine) override { machine.Dos.Floppies = 1; }
};

TEST_P(DosDriveMap, SecondLetterOfOneFloppyIsLeftOut) {
  const uint32_t map = GetDriveMap();
  EXPECT_TRUE(map & 1u) << "A:";
  EXPECT_FALSE(map & 2u) << "B: is A:'s second letter";
  // The shift binds tighter than the &, so this tests bit 3; bit 25 below is Z:.
  EXPECT_TRUE(map & 1u << 3) << "D:";
  EXPECT_FALSE(map & 1u << 25);
}

INSTANTIATE_TEST_SUITE_P(Profiles, DosDriveMap, ::testing::Bool(), dostest::ProfileName);

}  // namespace
