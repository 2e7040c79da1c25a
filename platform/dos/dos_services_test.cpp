#include <cstring>
#include <string>

#include "host/cpu/services.h"
#include "platform/dos/dos_testing.h"

namespace {

class DosServices : public dostest::TDosSandbox {};

TEST_P(DosServices, ShortPathOrCopyAlwaysGivesAPath) {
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
  uint16_t attr = 0;
  bool shortSearch = !LongNames();
  ASSERT_TRUE(GetPathAttrByFind(Dos("FOLDER").c_str(), attr, shortSearch));
  EXPECT_EQ(attr & faFolder, faFolder);
  EXPECT_EQ(shortSearch, !LongNames());
  EXPECT_FALSE(GetPathAttrByFind(Dos("NONE").c_str(), attr, shortSearch));
  EXPECT_EQ(attr, 0);
}

TEST_P(DosServices, FileTimesThatCannotBeReadAreZeroed) {
  WriteHostFile("T.TXT", "t");
  const uint16_t h = OpenExistingFile(Dos("T.TXT").c_str(), omRead);
  ASSERT_NE(h, kNoDosHandle);
  ASSERT_TRUE(CloseFileHandle(h));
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
  host::SetRealModeService(0x21, [&](host::TRmRegs& regs, uint8_t* memory) {
    if (regs.AX() != 0x4B00) return;
    ++calls;
    path = reinterpret_cast<const char*>(memory + regs.DS * 16 + regs.DX());
    const uint8_t* block = memory + regs.ES * 16 + regs.BX();
    environment = uint16_t(block[0] | block[1] << 8);
    const uint8_t* t = memory + (block[4] | block[5] << 8) * 16 + (block[2] | block[3] << 8);
    tail.assign(reinterpret_cast<const char*>(t + 1), size_t(t[0]) + 1);
    regs.SetCarry(false);
  });
  EXPECT_TRUE(ExecProgram("C:\\TOOLS\\RUN.EXE", " /a b"));
  EXPECT_EQ(path, "C:\\TOOLS\\RUN.EXE");
  EXPECT_EQ(tail, " /a b\r");
  EXPECT_EQ(environment, 0);
  EXPECT_TRUE(ExecProgram("C:\\RUN.EXE", ""));
  EXPECT_EQ(tail, "\r");

  const std::string tooLong(kCommandTailMaxChars + 1, 'a');
  EXPECT_FALSE(ExecProgram("C:\\RUN.EXE", tooLong.c_str())) << "a tail is refused, not cut";
  EXPECT_EQ(LastDosError, deInvalidFormat);
  EXPECT_EQ(calls, 2);
}

TEST_P(DosServices, EveryVolumeQueryFailureIsTheLongNamesError) {
  TVolumeInfo info{};
  const std::string tooLong = Dos(std::string(300, 'v'));
  for (const char* root : {"D:\\", tooLong.c_str(), static_cast<const char*>(nullptr)}) {
    LastDosError = 0;
    EXPECT_FALSE(GetVolumeInfo(root, info));
    EXPECT_EQ(LastDosError, deLongNames);
  }
}

// The FAT32 free-space call is asked first, for the current drive too (by its root path);
// where DOS lacks it (AX=7300h) the 16-bit call answers.
TEST_P(DosServices, DiskFreePrefersTheFat32Call) {
  for (const bool fat32 : {true, false}) {
    SCOPED_TRACE(fat32);
    std::string root;
    uint16_t version = 0xFFFF;
    host::SetRealModeService(0x21, [&](host::TRmRegs& regs, uint8_t* memory) {
      regs.SetCarry(false);
      if (regs.AX() == 0x1900) {
        regs.SetAX(0x1904);  // E:
      } else if (regs.AX() == 0x7303) {
        root = reinterpret_cast<const char*>(memory + regs.DS * 16 + regs.DX());
        uint8_t* block = memory + regs.ES * 16 + regs.DI();
        version = uint16_t(block[2] | block[3] << 8);
        if (!fat32) return regs.SetAX(0x7300);  // DOS's answer to a function it lacks
        const uint32_t values[4] = {8, 512, 3000000, 4000000};
        for (int i = 0; i < 4; ++i)
          for (int b = 0; b < 4; ++b) block[4 + 4 * i + b] = uint8_t(values[i] >> (8 * b));
      } else if (regs.AH() == 0x36) {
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
  EXPECT_EQ(lastAX, 0x1708);
}

INSTANTIATE_TEST_SUITE_P(Profiles, DosServices, ::testing::Bool(), dostest::ProfileName);

}  // namespace
