// The DOS buffer: the cut at 64 KiB boundaries and where the data buffer and control area go.
#include "disk/disk_testing.h"

namespace {

using disktest::TDiskMachine;

TEST(SplitAt64K, TheLargestPieceTheUpperOnATie) {
  const struct {
    uint32_t Flat, Size, WantFlat, WantSize;
  } kCases[] = {
      {0x01000, 0x0100, 0x01000, 0x0100},   {0x10000, 0x10000, 0x10000, 0x10000}, {0x1F000, 0x2000, 0x20000, 0x1000},
      {0x1F000, 0x1800, 0x1F000, 0x1000},   {0x1F800, 0x1000, 0x20000, 0x0800},   {0x1FF00, 0x0200, 0x20000, 0x0100},
      {0x18000, 0x20000, 0x20000, 0x10000}, {0x1FFFF, 0x0001, 0x1FFFF, 0x0001},
  };
  for (const auto& c : kCases) {
    uint32_t Flat = c.Flat, Size = c.Size;
    SplitAt64K(Flat, Size);
    EXPECT_EQ(Flat, c.WantFlat) << std::hex << c.Flat << " " << c.Size;
    EXPECT_EQ(Size, c.WantSize) << std::hex << c.Flat << " " << c.Size;
  }
}

bool CrossesNoBoundary(uint32_t Flat, uint32_t Size) { return Flat >> 16 == (Flat + Size - 1) >> 16; }

// An extender that offers 16 KiB: less than twice the buffer setting, more than twice the least.
class DosBuffer : public TDiskMachine {
 protected:
  void Adjust(host::TMachine& Machine) override { Machine.Extender.TransferBufferSize = 16384; }
  uint32_t Allocations() const { return host::DpmiCallCount(0x0100); }
};

TEST_F(DosBuffer, ALargerBlockThanTheTransferBufferHoldsTheData) {
  ASSERT_EQ(TransferBufferSize, 16384u);
  const uint32_t Before = Allocations();
  SetupDosBuffer(kDefaultBuffer);
  // The 16 KiB held back, then 2 x the buffer setting at once.
  EXPECT_EQ(Allocations() - Before, 2u);
  const TDiskDosBuffer& B = DiskDosBuffer;
  EXPECT_GT(B.DataSize, 16384u);
  EXPECT_LE(B.DataSize, 65536u);
  EXPECT_TRUE(CrossesNoBoundary(B.DataFlat, B.DataSize));
  EXPECT_EQ(B.DataFlat, uint32_t(B.DataSegment) * 16 + B.DataOffset);
  // The transfer buffer is the control area.
  EXPECT_EQ(B.ControlFlat, uint32_t(TransferBufferSegment) * 16 + TransferBufferRmOffset);
  EXPECT_EQ(B.ControlFlat, uint32_t(B.ControlSegment) * 16 + B.ControlOffset);
  // Set up once.
  SetupDosBuffer(kDefaultBuffer);
  EXPECT_EQ(Allocations() - Before, 2u);

  const std::vector<uint8_t> Data = disktest::RandomBytes(B.DataSize, 3);
  std::vector<uint8_t> Back(B.DataSize);
  EXPECT_TRUE(CopyToDiskBuffer(Data.data(), B.DataSize));
  EXPECT_TRUE(CopyFromDiskBuffer(Back.data(), B.DataSize));
  EXPECT_EQ(Back, Data);
  EXPECT_FALSE(CopyToDiskBuffer(Data.data(), B.DataSize + 1));
  EXPECT_TRUE(CopyToDiskControl(Data.data(), 64));
  EXPECT_FALSE(CopyToDiskControl(Data.data(), 65));
}

// When the transfer buffer holds twice the buffer setting, only the 64-byte control area is
// allocated, once.
TEST_F(DosBuffer, TheTransferBufferHoldsTheDataAndOnlyAControlAreaIsAllocated) {
  const uint32_t Before = Allocations();
  SetupDosBuffer(4096);
  EXPECT_EQ(Allocations() - Before, 2u);
  const TDiskDosBuffer& B = DiskDosBuffer;
  EXPECT_EQ(B.DataSize, 16384u);
  EXPECT_EQ(B.DataFlat, uint32_t(TransferBufferSegment) * 16 + TransferBufferRmOffset);
  EXPECT_NE(B.ControlFlat, B.DataFlat);
  EXPECT_TRUE(CrossesNoBoundary(B.ControlFlat, 64));
}

class ShortDosMemory : public DosBuffer {
  // The 16 KiB held back and about 40 KiB more: 64 KiB cannot be had, 32 KiB can.
  void Adjust(host::TMachine& Machine) override {
    DosBuffer::Adjust(Machine);
    Machine.Extender.DosFreeBytes = 56 * 1024;
  }
};

TEST_F(ShortDosMemory, TheBlockIsHalvedUntilOneComes) {
  const uint32_t Before = Allocations();
  SetupDosBuffer(kDefaultBuffer);
  EXPECT_EQ(Allocations() - Before, 3u);
  EXPECT_GE(DiskDosBuffer.DataSize, 16384u);
  EXPECT_LE(DiskDosBuffer.DataSize, 32768u);
  EXPECT_TRUE(CrossesNoBoundary(DiskDosBuffer.DataFlat, DiskDosBuffer.DataSize));
}

class NoTransferBuffer : public DosBuffer {
  void Adjust(host::TMachine& Machine) override {
    Machine.Extender.TransferBufferSize = 0;
    Machine.Extender.DosFreeBytes = 2048;
  }
};

TEST_F(NoTransferBuffer, NothingIsSetUp) {
  ASSERT_EQ(TransferBufferSelector, 0);
  const uint32_t Before = Allocations();
  SetupDosBuffer(kDefaultBuffer);
  EXPECT_EQ(Allocations(), Before);
  EXPECT_EQ(DiskDosBuffer.DataSize, 0u);
  uint8_t Byte = 0;
  EXPECT_FALSE(CopyToDiskBuffer(&Byte, 1));
  EXPECT_FALSE(CopyToDiskControl(&Byte, 1));
}

}  // namespace
