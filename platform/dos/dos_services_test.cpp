/*
 * Exercises the DOS services from both sides. Most tests call a service and check its result,
 * LastDosError and the host files in the sandbox; the others install their own handler for int 21h
 * or 2Fh, which records the registers and memory a service hands over and makes up the answer.
 * Each test runs for both profiles, and LongNames() selects what is expected where they differ.
 * Handles, the current drive and LastDosError carry over from call to call, so the order of the
 * steps within a test matters.
 */
#include <sys/statvfs.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "host/cpu/services.h"
#include "platform/dos/dos_testing.h"

namespace {

class DosServices : public dostest::TDosSandbox {};

TEST_P(DosServices, ShortPathOrCopyAlwaysGivesAPath) {
  // Ninety characters pass the limit of 79 even before the drive is counted, so the copy has to be
  // cut.
  const std::string path = Dos(std::string(90, 'n'));
  char buffer[260];
  GetShortPathOrCopy(path.c_str(), buffer);
  if (!LongNames()) {
    EXPECT_EQ(std::string(buffer), path.substr(0, 79)) << "without the conversion, a copy cut to 79";
  } else {
    EXPECT_GT(std::strlen(buffer), 0u);
  }
}

TEST_P(DosServices, AttributesByFind) {
  std::filesystem::create_directory(HostPath("FOLDER"));
  TDosAttr attr{};
  // Starts as the wrong answer, so the comparison below holds only if the call writes it.
  bool shortSearch = !LongNames();
  ASSERT_TRUE(GetPathAttrByFind(Dos("FOLDER").c_str(), attr, shortSearch));
  EXPECT_EQ(attr & faFolder, faFolder);
  EXPECT_EQ(shortSearch, !LongNames());
  EXPECT_FALSE(GetPathAttrByFind(Dos("NONE").c_str(), attr, shortSearch));
  // attr still held the folder bit from the search above, so a 0 shows that a failed search clears
  // it.
  EXPECT_EQ(attr, 0);
}

TEST_P(DosServices, FileTimesThatCannotBeReadAreZeroed) {
  WriteHostFile("T.TXT", "t");
  const uint16_t h = OpenExistingFile(Dos("T.TXT").c_str(), omRead);
  ASSERT_NE(h, kNoDosHandle);
  // The handle is closed on purpose: its number now names no open file, so the time queries must
  // fail.
  ASSERT_TRUE(CloseFileHandle(h));
  // Each slot starts with another non-zero value, and their OR is 0 only if all three were
  // cleared.
  uint64_t creation = 1, access = 2, write = 3;
  EXPECT_FALSE(GetFileTimes(h, &creation, &access, &write));
  EXPECT_EQ(creation | access | write, 0u);
  EXPECT_EQ(GetFileDosTime(h), 0u);
}

// What the program-start call hands DOS: the path in DS:DX, and at ES:BX a parameter block
// whose tail pointer leads to a counted, CR-ended tail.
TEST_P(DosServices, ExecProgramPassesPathAndCountedTail) {
  std::string path, tail;
  uint16_t environment = 0xFFFF;
  int calls = 0;
  // The handler takes the place of DOS. It sees the real-mode memory as one array, where an
  // address is segment * 16 + offset.
  host::SetRealModeService(0x21, [&](host::TRmRegs& regs, uint8_t* memory) {
    if (regs.AX() != 0x4B00) return;
    ++calls;
    path = reinterpret_cast<const char*>(memory + regs.DS * 16 + regs.DX());
    const uint8_t* block = memory + regs.ES * 16 + regs.BX();
    environment = uint16_t(block[0] | block[1] << 8);
    // The tail's far pointer has its offset at 2 and its segment at 4.
    const uint8_t* t = memory + (block[4] | block[5] << 8) * 16 + (block[2] | block[3] << 8);
    // One byte more than the count says is taken, so that the carriage return is seen too: for "
    // /a b" the count is 5 and six bytes are copied.
    tail.assign(reinterpret_cast<const char*>(t + 1), size_t(t[0]) + 1);
    // A clear carry is what makes ExecProgram return true.
    regs.SetCarry(false);
  });
  EXPECT_TRUE(ExecProgram("C:\\TOOLS\\RUN.EXE", " /a b"));
  EXPECT_EQ(path, "C:\\TOOLS\\RUN.EXE");
  EXPECT_EQ(tail, " /a b\r");
  EXPECT_EQ(environment, 0);
  EXPECT_TRUE(ExecProgram("C:\\RUN.EXE", ""));
  // An empty tail is still sent, as a count of 0 and the carriage return.
  EXPECT_EQ(tail, "\r");

  const std::string tooLong(kCommandTailMaxChars + 1, 'a');
  EXPECT_FALSE(ExecProgram("C:\\RUN.EXE", tooLong.c_str())) << "a tail is refused, not cut";
  EXPECT_EQ(LastDosError, deInvalidFormat);
  // The count stays at 2, so the overlong tail was turned down before DOS was reached.
  EXPECT_EQ(calls, 2);
}

TEST_P(DosServices, EveryVolumeQueryFailureIsTheLongNamesError) {
  TVolumeInfo info{};
  const std::string tooLong = Dos(std::string(300, 'v'));
  // Three different failures: a drive that does not exist, a path of more than 300 characters and
  // a null pointer.
  for (const char* root : {"Q:\\", tooLong.c_str(), static_cast<const char*>(nullptr)}) {
    // Reset on each pass, or the error of the pass before would satisfy the check.
    LastDosError = 0;
    EXPECT_FALSE(GetVolumeInfo(root, info));
    EXPECT_EQ(LastDosError, deLongNames);
  }
}

// A long-name DOS describes its drives; one without long names has no such query.
TEST_P(DosServices, VolumeInfoOfADrive) {
  for (const bool byPath : {false, true}) {
    TVolumeInfo info{};
    // Neither SOME nor FILE.TXT is created, so the path form can succeed only by asking about the
    // root of D:.
    const bool answered = byPath ? GetPathVolumeInfo("D:\\SOME\\FILE.TXT", info) : GetVolumeInfo("D:\\", info);
    ASSERT_EQ(answered, LongNames()) << byPath;
    if (!LongNames()) {
      EXPECT_EQ(LastDosError, deLongNames);
      continue;
    }
    EXPECT_STREQ(info.FileSystemName, "FAT");
    EXPECT_EQ(info.Flags & 0x4000, 0x4000) << "long names";
    EXPECT_EQ(info.MaxNameLength, 255);
    EXPECT_EQ(info.MaxPathLength, 260);
  }
}

// The drive's size from the host file system: the FAT32 call counts it in 32 bits, the old
// one in 16-bit clusters of at most 32 KiB, as DOS 7 reports a large drive.
TEST_P(DosServices, DiskFreeCountsTheHostFileSystem) {
  struct statvfs host {};
  ASSERT_EQ(statvfs(Root.c_str(), &host), 0);
  // The host counts blocks in units of f_frsize; the product is taken in 64 bits because a large
  // disk passes 32.
  const uint64_t total = uint64_t(host.f_blocks) * host.f_frsize;
  TDiskFreeInfo info{};
  ASSERT_TRUE(GetDiskFree(4, info)) << LastDosError;
  EXPECT_EQ(info.BytesPerSector, 512u);
  const uint64_t cluster = uint64_t(info.SectorsPerCluster) * 512;
  EXPECT_LE(info.FreeClusters, info.TotalClusters);
  if (LongNames()) {
    // One cluster stands for one host block, so the total is the host's own count, capped at what
    // 32 bits hold.
    EXPECT_EQ(cluster, host.f_frsize);
    EXPECT_EQ(info.TotalClusters, std::min<uint64_t>(host.f_blocks, 0xFFFFFFFFu));
  } else {
    EXPECT_LE(info.SectorsPerCluster, 64u);
    // 64 sectors of 512 bytes are 32 KiB. A disk of 100 GiB would need 3276800 such clusters, so
    // the 16-bit count stops at 65535, just under 2 GiB.
    EXPECT_EQ(info.TotalClusters, std::min<uint64_t>(total / cluster, 0xFFFF));
  }
  EXPECT_FALSE(GetDiskFree(17, info)) << "Q: is no drive";
  EXPECT_EQ(LastDosError, deInvalidDrive);
}

TEST_P(DosServices, CurrentDriveAndItsFolder) {
  std::filesystem::create_directories(HostPath("WORK"));
  char folder[260];
  ASSERT_TRUE(SetCurrentDrive(4));
  ASSERT_TRUE(GetCurrentFolder(0, folder));
  EXPECT_STREQ(folder, "D:\\");
  EXPECT_TRUE(SetCurrentDrive(17));  // DOS answers an absent letter by keeping the drive
  // The path names drive and folder at once, and drive 0 in the next call confirms that both have
  // changed.
  ASSERT_TRUE(ChangeDriveAndFolder("D:\\WORK"));
  ASSERT_TRUE(GetCurrentFolder(0, folder));
  EXPECT_STREQ(folder, "D:\\WORK\\");
  ASSERT_TRUE(ChangeDriveAndFolder("C:"));
  ASSERT_TRUE(GetCurrentFolder(0, folder));
  // "C:" changes no folder, and which one is current there depends on the host, so only the letter
  // is compared.
  EXPECT_EQ(folder[0], 'C');
  EXPECT_FALSE(SetCurrentDrive(0));
  EXPECT_EQ(LastDosError, deInvalidDrive);
}

// The forms of a path: DOS's true name (8.3, upper case), and the long-name DOS's full, 8.3
// and long forms; where the DOS lacks 7160h the true name stands in, or the path itself.
TEST_P(DosServices, PathForms) {
  std::filesystem::create_directories(HostPath("Long Folder Name"));
  WriteHostFile("Long Folder Name/file.txt", "f");
  // Lower case, a step back through "..", the 8.3 alias and upper case are mixed here, yet the
  // path names the one file made above.
  const std::string given = "d:\\long folder name\\..\\LONGFO~1\\FILE.TXT";
  // Only the last name does not exist; its folder does, which is enough for the true name.
  const std::string missing = "d:\\long folder name\\new file.txt";
  char buffer[260];
  ASSERT_TRUE(GetTrueName(given.c_str(), buffer)) << LastDosError;
  EXPECT_STREQ(buffer, "D:\\LONGFO~1\\FILE.TXT");
  ASSERT_TRUE(GetTrueName(missing.c_str(), buffer)) << LastDosError;
  EXPECT_STREQ(buffer, "D:\\LONGFO~1\\NEW FILE.TXT") << "a name yet to be made, as given";
  EXPECT_FALSE(GetTrueName("D:\\no folder\\x.txt", buffer));
  EXPECT_EQ(LastDosError, dePathNotFound);

  ASSERT_TRUE(GetFullPath(given.c_str(), buffer)) << LastDosError;
  EXPECT_STREQ(buffer, LongNames() ? "D:\\Long Folder Name\\file.txt" : "D:\\LONGFO~1\\FILE.TXT");
  ASSERT_TRUE(GetFullPath(missing.c_str(), buffer)) << LastDosError;
  EXPECT_STREQ(buffer, LongNames() ? "D:\\Long Folder Name\\new file.txt" : "D:\\LONGFO~1\\NEW FILE.TXT");
  ASSERT_TRUE(GetShortPath(given.c_str(), buffer)) << LastDosError;
  EXPECT_STREQ(buffer, "D:\\LONGFO~1\\FILE.TXT");
  ASSERT_TRUE(GetShortPath(missing.c_str(), buffer)) << "the true name, where 7160h wants what exists";
  EXPECT_STREQ(buffer, "D:\\LONGFO~1\\NEW FILE.TXT");
  // GetPathForm has no true name to fall back on, so its result follows the profile.
  EXPECT_EQ(GetPathForm(given.c_str(), 0x8002, buffer), LongNames());
  if (LongNames()) {
    EXPECT_STREQ(buffer, "D:\\Long Folder Name\\file.txt");
  }
  GetShortPathOrCopy(given.c_str(), buffer);
  // The path is shorter than 79 characters, so the copy comes back whole and unconverted.
  EXPECT_EQ(std::string(buffer), LongNames() ? "D:\\LONGFO~1\\FILE.TXT" : given);
}

TEST_P(DosServices, HandleCalls) {
  WriteHostFile("A.TXT", "abcdef");
  WriteHostFile("B.TXT", "uvwxyz");
  const uint16_t a = OpenExistingFile(Dos("A.TXT").c_str(), omRead);
  const uint16_t b = OpenExistingFile(Dos("B.TXT").c_str(), omRead);
  ASSERT_NE(a, kNoDosHandle);
  ASSERT_NE(b, kNoDosHandle);
  EXPECT_TRUE(CommitFileHandle(a));
  // A duplicate shares the position.
  const uint16_t copy = DuplicateFileHandle(a);
  ASSERT_NE(copy, kNoDosHandle) << LastDosError;
  char text[5] = {};
  uint32_t got = 0;
  ASSERT_TRUE(ReadFileHandle(copy, text, 2, got));
  // "abcd" comes out only if both handles move one position; with a position each, the text would
  // be "abab".
  ASSERT_TRUE(ReadFileHandle(a, text + 2, 2, got));
  EXPECT_STREQ(text, "abcd");
  EXPECT_EQ(GetInputStatus(a), 0xFF);
  // This takes "ef", the last two of the six bytes, so the input status falls from FFh to 0.
  ASSERT_TRUE(ReadFileHandle(a, text, 2, got));
  EXPECT_EQ(GetInputStatus(a), 0) << "at the end";
  EXPECT_EQ(GetOutputStatus(a), 0xFF);
  // B's handle becomes A's file.
  ASSERT_EQ(SeekFileHandle(a, 0, 0), 0u);
  ASSERT_TRUE(RedirectFileHandle(a, b)) << LastDosError;
  ASSERT_TRUE(ReadFileHandle(b, text, 3, got));
  EXPECT_EQ(std::string(text, 3), "abc");
  EXPECT_FALSE(RedirectFileHandle(a, 3));
  EXPECT_EQ(LastDosError, deInvalidHandle) << "handles 0-4 are the standard devices";
  // All three numbers stand for A.TXT after the redirection, yet each has to be closed by itself.
  for (const uint16_t h : {a, b, copy}) EXPECT_TRUE(CloseFileHandle(h));
  EXPECT_FALSE(CommitFileHandle(a));
  EXPECT_EQ(LastDosError, deInvalidHandle);
  EXPECT_EQ(DuplicateFileHandle(a), kNoDosHandle);
  EXPECT_EQ(GetInputStatus(a), 0);
}

TEST_P(DosServices, FileTimesOfAnOpenFile) {
  WriteHostFile("T.TXT", "t");
  const uint16_t h = OpenExistingFile(Dos("T.TXT").c_str(), omReadWrite);
  ASSERT_NE(h, kNoDosHandle);
  // The fields are year since 1980, month, day, hour, minute and seconds in steps of two, so the 7
  // at the end means 14 seconds.
  const uint32_t when = (2011 - 1980) << 25 | 3 << 21 | 4 << 16 | 5 << 11 | 6 << 5 | 7;  // 2011-03-04 05:06:14
  ASSERT_TRUE(SetFileDosTime(h, when)) << LastDosError;
  EXPECT_EQ(GetFileDosTime(h), when);
  uint64_t creation = 0, access = 0, write = 0;
  ASSERT_TRUE(GetFileTimes(h, &creation, &access, &write)) << LastDosError;
  EXPECT_EQ(write, when);
  EXPECT_EQ(creation, when) << "the write time stands in for the creation time";
  EXPECT_EQ(access & 0xFFFF, 0u) << "a date alone";
  // Bits 25 and up hold the year since 1980. The access date is not set by the test, so it is only
  // bounded from below.
  EXPECT_GE(access >> 25, 2011u - 1980);
  EXPECT_TRUE(CloseFileHandle(h));
}

TEST_P(DosServices, PspAndMemoryBlocks) {
  EXPECT_EQ(GetPspSegment(), 0x0FF0) << "the owner of the program's blocks";
  EXPECT_TRUE(SetPspSegment(0x1234));
  EXPECT_EQ(GetPspSegment(), 0x1234);
  const uint32_t block = AllocDosMemory(0x100);
  ASSERT_NE(block, 0u);
  // The segment is the low word of what AllocDosMemory returns.
  const uint16_t segment = uint16_t(block);
  EXPECT_TRUE(ResizeDosBlock(segment, 0x80));
  // 0xFFFF paragraphs are almost 1 MiB, more than a block in real-mode memory can grow to.
  EXPECT_FALSE(ResizeDosBlock(segment, 0xFFFF));
  EXPECT_EQ(LastDosError, 8) << "not enough memory";
  EXPECT_FALSE(ResizeDosBlock(segment + 1, 0x10));
  EXPECT_EQ(LastDosError, 9) << "no such block";
}

// No DOS program runs on this machine: a start is refused as DOS refuses a file that is no
// program, after the path is checked.
TEST_P(DosServices, ExecProgramIsRefused) {
  WriteHostFile("RUN.EXE", "MZ");
  std::filesystem::create_directories(HostPath("TOOLS"));
  struct TCase {
    std::string Path;
    uint16_t Error;
  };
  // Each path fails at another point: a file that is no program, a file that is not there, a
  // folder in place of a file, and a folder on the way that does not exist.
  const TCase cases[] = {{"RUN.EXE", deInvalidFormat},
                         {"GONE.EXE", deFileNotFound},
                         {"TOOLS", deAccessDenied},
                         {"NO/RUN.EXE", dePathNotFound}};
  for (const TCase& c : cases) {
    EXPECT_FALSE(ExecProgram(Dos(c.Path).c_str(), " /x"));
    EXPECT_EQ(LastDosError, c.Error) << c.Path;
  }
}

// The FAT32 free-space call is asked first, for the current drive too (by its root path);
// where DOS lacks it (AX=7300h) the 16-bit call answers.
TEST_P(DosServices, DiskFreePrefersTheFat32Call) {
  for (const bool fat32 : {true, false}) {
    SCOPED_TRACE(fat32);
    std::string root;
    // Starts non-zero, so the 0 expected below must come from the structure that was sent.
    uint16_t version = 0xFFFF;
    host::SetRealModeService(0x21, [&](host::TRmRegs& regs, uint8_t* memory) {
      regs.SetCarry(false);
      if (regs.AX() == 0x1900) {
        // AL = 4 is E: when counting from 0, while GetDiskFree counts from 1; the root checked
        // below shows that the step between them is right.
        regs.SetAX(0x1904);  // E:
      } else if (regs.AX() == 0x7303) {
        root = reinterpret_cast<const char*>(memory + regs.DS * 16 + regs.DX());
        uint8_t* block = memory + regs.ES * 16 + regs.DI();
        version = uint16_t(block[2] | block[3] << 8);
        // Carry is clear at this point, so the value in AX is the only sign that the function is
        // lacking.
        if (!fat32) return regs.SetAX(0x7300);  // DOS's answer to a function it lacks
        // The four values all differ, so a field read from the wrong offset would show.
        const uint32_t values[4] = {8, 512, 3000000, 4000000};
        for (int i = 0; i < 4; ++i)
          for (int b = 0; b < 4; ++b) block[4 + 4 * i + b] = uint8_t(values[i] >> (8 * b));
      } else if (regs.AH() == 0x36) {
        // These numbers differ from the FAT32 ones in cluster size and counts, so the result tells
        // which call answered.
        regs.SetAX(64);
        regs.EBX = 65535;
        regs.ECX = 512;
        regs.EDX = 65535;
      }
    });
    TDiskFreeInfo info{};
    ASSERT_TRUE(GetDiskFree(0, info));
    EXPECT_EQ(root, "E:\\");
    EXPECT_EQ(version, 0);
    EXPECT_EQ(info.BytesPerSector, 512u);
    EXPECT_EQ(info.SectorsPerCluster, fat32 ? 8u : 64u);
    EXPECT_EQ(info.FreeClusters, fat32 ? 3000000u : 65535u);
    EXPECT_EQ(info.TotalClusters, fat32 ? 4000000u : 65535u);
  }
}

TEST_P(DosServices, ClipboardCalls) {
  bool present = false;
  uint16_t lastAX = 0;
  uint32_t wanted = 0;
  host::SetRealModeService(0x2F, [&](host::TRmRegs& regs, uint8_t*) {
    lastAX = regs.AX();
    if (!present) return;  // nobody answers: AX comes back unchanged
    switch (regs.AX()) {
      case 0x1700: regs.SetAX(0x0200); break;
      case 0x1701: regs.SetAX(1); break;
      case 0x1702:
      case 0x1708: regs.SetAX(0); break;  // refused
      case 0x1704:
        // Only format 1 has data, of size 0x12345678; another format gives 0, which the caller
        // must see as a refusal.
        regs.SetAX(regs.DX() == 1 ? 0x5678 : 0);
        regs.EDX = regs.DX() == 1 ? 0x1234 : 0;
        break;
      case 0x1709:
        wanted = uint32_t(regs.SI()) << 16 | regs.CX();
        regs.SetAX(0x0004);
        regs.EDX = 0x0003;
        break;
      default: break;
    }
  });
  EXPECT_FALSE(ClipboardAvailable());
  EXPECT_EQ(LastDosError, deInvalidFunction);
  // The handler reads present by reference, so from here on the same handler answers.
  present = true;
  EXPECT_TRUE(ClipboardAvailable());
  EXPECT_TRUE(OpenClipboard());
  EXPECT_EQ(LastDosError, 0);
  EXPECT_FALSE(EmptyClipboard());
  EXPECT_EQ(LastDosError, deInvalidFunction);
  EXPECT_EQ(GetClipboardDataSize(1), 0x12345678u);
  EXPECT_EQ(GetClipboardDataSize(7), 0u);
  EXPECT_EQ(CompactClipboard(0x00050006), 0x00030004u);
  EXPECT_EQ(wanted, 0x00050006u);
  EXPECT_FALSE(CloseClipboard());
  // The refusal came from function 1708h itself, so the close call did go out.
  EXPECT_EQ(lastAX, 0x1708);
}

INSTANTIATE_TEST_SUITE_P(Profiles, DosServices, ::testing::Bool(), dostest::ProfileName);

}  // namespace
