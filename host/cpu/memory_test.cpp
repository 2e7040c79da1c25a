/*
 * Checks the conventional memory that BuildMachine leaves behind, once for the default profile and
 * once for a profile that changes the video mode, screen size, mouse, diskettes and DOS arena. The
 * values are read back by plain physical addresses, as a program would find them. The last test
 * covers accesses that cross the end of the array.
 */
#include "host/cpu/memory.h"

#include <gtest/gtest.h>

#include <set>

#include "host/cpu/clock.h"
#include "host/machine.h"

namespace host {
namespace {

TEST(HostMemory, DefaultMapHasVectorsBdaArenaAndScreen) {
  BuildMachine(TMachine{});

  // Every vector starts at its own IRET in the ROM.
  std::set<uint32_t> targets;
  for (int n = 0; n < 256; ++n) {
    const uint16_t off = ReadWord(n * 4), seg = ReadWord(n * 4 + 2);
    EXPECT_EQ(ReadByte(Physical(seg, off)), 0xCF) << "int " << n;
    targets.insert(Physical(seg, off));
  }
  // A set drops duplicates, so 256 entries mean that no two vectors share a target.
  EXPECT_EQ(targets.size(), 256u);
  EXPECT_NE(ReadDword(0x33 * 4), 0u) << "a mouse driver by default";

  EXPECT_EQ(ReadByte(0x449), 3);
  EXPECT_EQ(ReadWord(0x44A), 80);
  EXPECT_EQ(ReadByte(0x484), 24);
  EXPECT_EQ(ReadWord(0x463), 0x3D4);
  EXPECT_EQ(ReadByte(0x417), 0);
  const uint32_t bdaTicks = ReadDword(0x46C);
  // One tick may pass between the two readings. A stored count ahead of the clock would wrap to a
  // huge unsigned difference and fail.
  EXPECT_LE(uint32_t(CurrentTicks()) - bdaTicks, 1u) << "the tick count lives at 46Ch";

  EXPECT_EQ(ReadWord(0xB8000), 0x0720);
  // The last of 2000 cells, at byte offset 1999 * 2 = 3998.
  EXPECT_EQ(ReadWord(0xB8000 + (80 * 25 - 1) * 2), 0x0720);
  EXPECT_EQ(ReadWord(0xB8000 + 80 * 25 * 2), 0) << "nothing beyond the screen";

  // The arena: a DOS block at 1000h, then the free 560 KiB ending at A000h.
  EXPECT_EQ(ReadByte(0x10000), 'M');
  const uint16_t dosSize = ReadWord(0x10003);
  // The MCB takes one paragraph at 1000h and its block follows, so the next MCB is at 1000h + 1 +
  // size.
  const uint32_t freeMcb = Physical(uint16_t(0x1000 + 1 + dosSize), 0);
  EXPECT_EQ(ReadByte(freeMcb), 'Z');
  EXPECT_EQ(ReadWord(freeMcb + 1), 0);
  EXPECT_EQ(ReadWord(freeMcb + 3), 560 * 1024 / 16);
  EXPECT_EQ(freeMcb + 16 + 560 * 1024, 0xA0000u);
}

TEST(HostMemory, ProfileShapesTheMap) {
  TMachine m;
  m.Screen.Video = TVideoProfile::Mono;
  m.Mouse = TMouseProfile::Absent;
  m.Screen.Columns = 132;
  m.Screen.Rows = 43;
  m.Dos.Floppies = 2;
  // 8FFFh paragraphs and one for the MCB make 9000h, the whole span from 1000h to A000h.
  m.Extender.DosFreeBytes = 0x8FFF * 16;  // everything: no DOS block in front
  BuildMachine(m);

  EXPECT_EQ(ReadDword(0x33 * 4), 0u) << "vector 33h = 0 means no mouse driver";
  EXPECT_EQ(ReadByte(0x449), 7);
  EXPECT_EQ(ReadWord(0x44A), 132);
  EXPECT_EQ(ReadByte(0x484), 42);
  EXPECT_EQ(ReadWord(0x463), 0x3B4);
  // The mask keeps bit 0 and bits 4-7: 01h for diskettes present, 30h for mono, 40h for the second
  // drive, together 71h.
  EXPECT_EQ(ReadWord(0x410) & 0xF1, 0x71) << "two diskettes, mono video";
  EXPECT_EQ(ReadWord(0xB0000 + (132 * 43 - 1) * 2), 0x0720);
  EXPECT_EQ(ReadWord(0xB8000), 0);
  EXPECT_EQ(ReadByte(0x10000), 'Z');
  EXPECT_EQ(ReadWord(0x10003), 0x8FFF);
}

TEST(HostMemory, AccessOutsideConventionalMemoryIsHarmless) {
  BuildMachine(TMachine{});
  // The low word CCDDh fits in the last two bytes; AABBh falls outside and is dropped, so the
  // dword reads back with a zero upper half.
  WriteDword(kConventionalSize - 2, 0xAABBCCDD);
  EXPECT_EQ(ReadWord(kConventionalSize - 2), 0xCCDD);
  EXPECT_EQ(ReadDword(kConventionalSize - 2), 0x0000CCDDu);
}

}  // namespace
}  // namespace host
