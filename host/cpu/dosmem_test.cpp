/*
 * Checks DOS memory through the typed DPMI calls, so the arena chain, the block selectors and the
 * fault plan are tested together. A block is taken with AllocateDosMemory, and its selector is
 * then the handle for resizing, freeing and reaching its bytes. The tests read the control blocks
 * straight from conventional memory, or damage them there, to tie the calls to the real chain. The
 * expected numbers depend on a freshly built machine, since the arena and the call counts are
 * shared by all calls.
 */
#include "host/cpu/dosmem.h"

#include <gtest/gtest.h>

#include "host/cpu/dpmi.h"
#include "host/cpu/faults.h"
#include "host/cpu/memory.h"
#include "host/cpu/selectors.h"
#include "host/machine.h"

namespace host {
namespace {

// In paragraphs: 560 KiB / 16 = 8C00h, which puts the first block at A000h - 8C00h = 1400h.
constexpr uint16_t kDefaultFree = 560 * 1024 / 16;

class HostDosMemory : public ::testing::Test {
 protected:
  void SetUp() override { BuildMachine(TMachine{}); }

  // For blocks a test takes for granted: a failure is recorded, yet the test goes on with a zeroed
  // block.
  TDosBlock Alloc(uint16_t paragraphs) {
    TDosBlock b{};
    uint16_t largest = 0;
    EXPECT_TRUE(AllocateDosMemory(paragraphs, b, largest).Ok);
    return b;
  }
};

TEST_F(HostDosMemory, BlocksLieInTheArenaAsDosWouldPlaceThem) {
  const TDosBlock a = Alloc(0x100);
  const TDosBlock b = Alloc(0x20);
  EXPECT_EQ(a.Segment, 0xA000 - kDefaultFree);
  EXPECT_EQ(b.Segment, a.Segment + 0x100 + 1) << "one MCB paragraph between blocks";
  EXPECT_NE(a.Selector, b.Selector);

  // The control block is the paragraph just below the data: signature at byte 0, owner at 1, size
  // at 3.
  const uint32_t mcb = Physical(uint16_t(a.Segment - 1), 0);
  EXPECT_EQ(ReadByte(mcb), 'M');
  EXPECT_EQ(ReadWord(mcb + 1), kProgramOwner);
  EXPECT_EQ(ReadWord(mcb + 3), 0x100);

  // The block's selector and the DOS-memory selector reach the same bytes.
  uintptr_t base = 0;
  ASSERT_TRUE(GetSegmentBase(b.Selector, base).Ok);
  EXPECT_EQ(base, uintptr_t(b.Segment) * 16);
  EXPECT_EQ(ResolveFar(b.Selector, 5, 1), ResolveFar(kDosMemorySelector, base + 5, 1));
  // 20h paragraphs are 200h bytes, so 1FFh is the last offset within the limit.
  EXPECT_EQ(ResolveFar(b.Selector, 0x200 - 1, 1), ResolveFar(kDosMemorySelector, base + 0x1FF, 1));
  EXPECT_EQ(ResolveFar(b.Selector, 0x200, 1), nullptr) << "beyond the block's limit";
}

TEST_F(HostDosMemory, SegmentsArePhysicalSoA64KiBCrossingIsReal) {
  // The first block starts at 14000h; 1000h paragraphs run to 24000h, across 20000h.
  const TDosBlock a = Alloc(0x1000);
  const uint32_t start = uint32_t(a.Segment) * 16, end = start + 0x10000;
  // Without a crossing the write below, at offset 20000h - 14000h = C000h, would prove nothing
  // about the boundary.
  ASSERT_LT(start, 0x20000u);
  ASSERT_GT(end, 0x20000u);
  *ResolveFar(a.Selector, 0x20000 - start, 1) = 0x5A;
  EXPECT_EQ(ReadByte(0x20000), 0x5A);
}

TEST_F(HostDosMemory, TooLargeFailsWithTheLargestFreeBlock) {
  TDosBlock b{0x1111, 0x2222};
  uint16_t largest = 0;
  TStatus s = AllocateDosMemory(0xFFFF, b, largest);
  EXPECT_FALSE(s.Ok);
  EXPECT_EQ(s.Code, dosNoMemory);
  EXPECT_EQ(largest, kDefaultFree);
  EXPECT_EQ(b.Segment, 0x1111) << "nothing written on failure";

  Alloc(0x100);
  s = AllocateDosMemory(kDefaultFree, b, largest);
  EXPECT_EQ(s.Code, dosNoMemory);
  // The block costs its 100h paragraphs and one more for the control block of the remainder: 8C00h
  // - 101h = 8AFFh.
  EXPECT_EQ(largest, kDefaultFree - 0x101);
  // What DOS says is free can be had.
  EXPECT_TRUE(AllocateDosMemory(largest, b, largest).Ok);
  EXPECT_EQ(AllocateDosMemory(1, b, largest).Code, dosNoMemory);
  EXPECT_EQ(largest, 0);
}

TEST_F(HostDosMemory, FreeingMergesSoTheWholeArenaComesBack) {
  const TDosBlock a = Alloc(0x100), b = Alloc(0x200), c = Alloc(0x300);
  ASSERT_TRUE(FreeDosMemory(a.Selector).Ok);
  ASSERT_TRUE(FreeDosMemory(c.Selector).Ok);
  // Two control blocks still stand before the free rest, hence the 2; freeing b then gives both
  // back.
  EXPECT_EQ(LargestFreeDosBlock(), kDefaultFree - 0x100 - 0x200 - 2) << "c joined the free rest";
  ASSERT_TRUE(FreeDosMemory(b.Selector).Ok);
  EXPECT_EQ(LargestFreeDosBlock(), kDefaultFree);

  EXPECT_EQ(FreeDosMemory(b.Selector).Code, dpmiInvalidSelector) << "freed twice";
  uintptr_t base;
  EXPECT_FALSE(GetSegmentBase(b.Selector, base).Ok) << "the selector went with the block";
}

TEST_F(HostDosMemory, ResizeGrowsIntoFreeNeighbourOnly) {
  const TDosBlock a = Alloc(0x100), b = Alloc(0x100);
  uint16_t largest = 0;
  EXPECT_EQ(ResizeDosMemory(a.Selector, 0x101, largest).Code, dosNoMemory);
  EXPECT_EQ(largest, 0x100) << "b follows a directly";

  // Shrinking must lower the selector's limit too: 40h paragraphs end at offset 3FFh.
  ASSERT_TRUE(ResizeDosMemory(b.Selector, 0x40, largest).Ok);
  EXPECT_EQ(ResolveFar(b.Selector, 0x400, 1), nullptr);
  ASSERT_TRUE(ResizeDosMemory(b.Selector, 0x1000, largest).Ok);
  EXPECT_NE(ResolveFar(b.Selector, 0xFFFF, 1), nullptr);
  EXPECT_EQ(ResizeDosMemory(b.Selector, 0xFFFF, largest).Code, dosNoMemory);
  EXPECT_EQ(largest, kDefaultFree - 0x101) << "all that follows a";
}

TEST_F(HostDosMemory, DamagedChainIsReported) {
  const TDosBlock a = Alloc(0x10);
  WriteByte(Physical(uint16_t(a.Segment - 1), 0), 'X');
  TDosBlock b{};
  uint16_t largest;
  EXPECT_EQ(AllocateDosMemory(0x10, b, largest).Code, dosArenaTrashed);
}

TEST_F(HostDosMemory, InjectedShortageAnswersLikeDos) {
  // The second 0100h call fails, once; code 0 leaves the error to the function's default, here
  // dosNoMemory. Alloc below uses up the first call.
  AddDpmiFault({0x0100, 2, false, 0});
  Alloc(0x10);
  TDosBlock b{};
  uint16_t largest = 0;
  const TStatus s = AllocateDosMemory(0x400, b, largest);
  EXPECT_EQ(s.Code, dosNoMemory);
  EXPECT_EQ(largest, 0x3FF) << "less than asked for, though the arena has more";
  EXPECT_TRUE(AllocateDosMemory(0x400, b, largest).Ok) << "only the second call fails";
  EXPECT_EQ(DpmiCallCount(0x0100), 3u);
}

TEST(HostDosMemoryProfile, FreeSizeComesFromTheProfile) {
  TMachine m;
  // 4096 bytes are 100h paragraphs, so a request for 101h just misses and one for 100h takes
  // everything.
  m.Extender.DosFreeBytes = 4096;
  BuildMachine(m);
  TDosBlock b{};
  uint16_t largest;
  EXPECT_EQ(AllocateDosMemory(0x101, b, largest).Code, dosNoMemory);
  EXPECT_EQ(largest, 0x100);
  EXPECT_TRUE(AllocateDosMemory(0x100, b, largest).Ok);
  EXPECT_EQ(b.Segment, 0xA000 - 0x100);
}

}  // namespace
}  // namespace host
