// The int 21h dispatch: the long-name profile, calls with no caller, vectors.
#include "host/dos/dos.h"

#include <gtest/gtest.h>

#include "host/dos/dos_testing.h"

namespace host {
namespace {

using DosTest = TDosTest;

// The FAT32 free-space call (7303h) came with them and goes the same way, leaving 7300h.
TEST_F(DosTest, WithoutLongNamesEveryLongCallLeaves7100hAndTheCarry) {
  WriteHostFile("f.txt", "data");
  Machine.Dos.LongNames = false;
  Build();
  for (const uint16_t ax : {0x7139, 0x713A, 0x713B, 0x7141, 0x7143, 0x7147, 0x714E, 0x714F, 0x7156, 0x7160, 0x716C,
                            0x71A0, 0x71A1, 0x71A7, 0x7303}) {
    for (const bool carry : {true, false}) {
      PutText(0, "D:\\f.txt");
      TRmRegs r = Regs(ax);
      r.EDX = r.ESI = Tb.RmOffset;
      r.Flags = carry ? 0x0201 : 0x0200;
      r = Call(r);
      EXPECT_EQ(r.AX(), ax & 0xFF00) << std::hex << ax;
      EXPECT_EQ(r.Carry(), carry) << std::hex << ax;
      EXPECT_EQ(r.Flags & ~1, 0x0200);
    }
  }
  EXPECT_EQ(ReadHostFile("f.txt"), "data");
  // The short calls still work.
  EXPECT_EQ(Contents("D:\\F.TXT", false), "data");
}

// What no routine of the program asks for: "invalid function", and nothing made.
TEST_F(DosTest, CallsWithNoCallerAreInvalidFunctions) {
  struct TCase {
    uint16_t Ax;
    uint16_t Cx;
  };
  const TCase cases[] = {{0x3C00, 0}, {0x5A00, 0},      {0x5B00, 0},      {0x0F00, 0}, {0x4408, 0},
                         {0x5702, 0}, {0x7160, 0x0003}, {0x7160, 0x4002}, {0x7302, 0}, {0x4B01, 0}};
  for (const TCase& c : cases) {
    PutText(0, "D:\\NEW.TXT");
    TRmRegs r = Regs(c.Ax);
    r.ECX = c.Cx;
    r.EDX = r.ESI = Tb.RmOffset;
    r.EBX = 5;
    r = Call(r);
    EXPECT_TRUE(r.Carry()) << std::hex << c.Ax << " " << c.Cx;
    EXPECT_EQ(r.AX(), 1) << std::hex << c.Ax << " " << c.Cx;
  }
  EXPECT_EQ(FolderEntries(""), "");
}

TEST_F(DosTest, VectorsLiveInTheInterruptTable) {
  TRmRegs set = Regs(0x252F);
  set.DS = 0x1234;
  set.EDX = 0x5678;
  Call(set);
  EXPECT_EQ(ReadDword(0x2F * 4), 0x12345678u);
  TRmRegs get = Call(Regs(0x352F));
  EXPECT_EQ(get.ES, 0x1234);
  EXPECT_EQ(get.BX(), 0x5678);
  EXPECT_EQ(Call(Regs(0x3521)).ES, kRomSegment) << "DOS's own vector";
}

TEST_F(DosTest, DosTimeToFileTime) {
  TRmRegs r = Regs(0x71A7);
  r.EBX = 0x0501;                            // BL = 1, BH = 5 hundredths... of ten milliseconds
  r.ECX = 12 << 11 | 34 << 5 | 28;           // 12:34:56
  r.EDX = (2000 - 1980) << 9 | 2 << 5 | 29;  // 2000-02-29
  r.EDI = Tb.RmOffset;
  ASSERT_FALSE(Call(r).Carry());
  uint64_t fileTime = 0;
  std::memcpy(&fileTime, TbBytes(0), 8);
  // 2000-02-29 12:34:56.05 as a calendar time: 951827696 s after 1970.
  EXPECT_EQ(fileTime, (951827696ull + 11644473600ull) * 10000000ull + 500000);
  r.EDX = (2000 - 1980) << 9 | 13 << 5 | 1;
  EXPECT_EQ(Call(r).AX(), 13);
}

TEST_F(DosTest, InstallingAgainStartsAfresh) {
  WriteHostFile("f", "x");
  EXPECT_EQ(Open("D:\\f", 0x2000, 0x01), 5);
  Open("D:\\missing", 0x2000, 0x01);
  InstallDos(Machine.Dos);
  EXPECT_EQ(ExtendedError(), 0);
  EXPECT_EQ(Open("D:\\f", 0x2000, 0x01), 5);
}

}  // namespace
}  // namespace host
