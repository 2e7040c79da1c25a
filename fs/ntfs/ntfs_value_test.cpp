// Reading byte-built non-resident values: compression units that are compressed (data
// clusters and a hole), stored plainly (sixteen data clusters) or all hole; and clusters too
// large to read.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "disk/disk_testing.h"
#include "fs/fs_errors.h"
#include "fs/ntfs/ntfs_attr.h"
#include "fs/ntfs/ntfs_runlist.h"
#include "fs/ntfs/ntfs_testing.h"

namespace {

using namespace ntfstest;

constexpr uint32_t Unit = 16 * 512;

class NtfsValue : public disktest::TFakeDiskTest<256> {
 protected:
  TNtfsFs Fs{};
  TNtfsFile File{};
  std::vector<TAttrDesc> Descs;
  std::vector<uint8_t> Want;  // the value

  // One LZNT1 chunk of 4096 bytes: Text, then a copy of it from its start to the chunk's end.
  static std::vector<uint8_t> RepeatChunk(const char (&Text)[4]) {
    const uint32_t Token = (2u << 12) | (4096 - 3 - 3);  // offset 3, length 4093
    return {
        0x05, 0xB0, 0x08, uint8_t(Text[0]), uint8_t(Text[1]), uint8_t(Text[2]), uint8_t(Token), uint8_t(Token >> 8)};
  }

  // Three units of 512-byte clusters: 5 clusters of compressed data at LCN 10 and 11 of hole;
  // 16 clusters at LCN 30, plain; 16 of hole.
  void SetUp() override {
    TFakeDiskTest::SetUp();
    SmallVolume(Fs, Disk);
    File.Fs = &Fs;
    std::vector<uint8_t> Packed = RepeatChunk("abc");
    const std::vector<uint8_t> Second = RepeatChunk("xyz");
    Packed.insert(Packed.end(), Second.begin(), Second.end());
    Packed.resize(5 * 512, 0);  // a chunk header of 0000h ends the unit's data
    std::memcpy(Device.At(10), Packed.data(), Packed.size());
    Descs = NonResidentDescs(1);
    ASSERT_TRUE(AddAttrExtent(Descs.data(), NonResidentRecord(0, 47, {0x11, 5, 10, 0x01, 11, 0x11, 16, 20, 0x01, 16}),
                              Reports));
    Descs[0].Flags = 1;
    Descs[0].CompressionUnit = 4;
    Descs[0].DataSize = Descs[0].InitializedSize = Descs[0].AllocatedSize = 3 * Unit;
    for (int i = 0; i < 4096; i++) Want.push_back(uint8_t("abc"[i % 3]));
    for (int i = 0; i < 4096; i++) Want.push_back(uint8_t("xyz"[i % 3]));
    Want.insert(Want.end(), Device.At(30), Device.At(46));
    Want.resize(3 * Unit, 0);
  }
  void TearDown() override {
    FreeDescs(Descs);
    TFakeDiskTest::TearDown();
  }
};

TEST_F(NtfsValue, CompressedPlainAndHoleUnitsAtAnyOffset) {
  const struct {
    uint32_t Offset, Count;
  } Cases[] = {
      {0, 3 * Unit},          // the whole value
      {4090, 20},             // across the chunks of the compressed unit
      {Unit - 10, 30},        // from the compressed unit into the plain one
      {Unit + 511, 2},        // across a cluster of the plain unit
      {2 * Unit - 5, 100},    // from the plain unit into the hole
      {2 * Unit + 100, 100},  // inside the hole
      {3 * Unit - 10, 100},   // past the end: 10 bytes, then zeros
  };
  for (const auto& c : Cases) {
    std::vector<uint8_t> Got(c.Count + 16, 0xEE);
    TTransferBuffer Read{0, Got.data(), c.Count};
    EXPECT_EQ(ReadAttrValue(File, Descs[0], c.Offset, Read), 0) << c.Offset;
    const uint32_t n = std::min(c.Count, 3 * Unit - c.Offset);
    EXPECT_EQ(Read.Count, n) << c.Offset;
    EXPECT_TRUE(std::equal(Got.begin(), Got.begin() + n, Want.begin() + c.Offset)) << c.Offset;
    EXPECT_EQ(std::vector<uint8_t>(Got.begin() + n, Got.begin() + c.Count), std::vector<uint8_t>(c.Count - n, 0));
    EXPECT_EQ(std::vector<uint8_t>(Got.begin() + c.Count, Got.end()), std::vector<uint8_t>(16, 0xEE));
  }
}

// A data size far above the allocated size (128 TiB against three units) is damage: the value
// ends where its allocation ends, and every read that reaches past it says so.
TEST_F(NtfsValue, NothingIsReadPastTheAllocatedSize) {
  Descs[0].DataSize = Descs[0].InitializedSize = int64_t{1} << 47;
  const struct {
    int64_t Offset;
    uint32_t Count, Delivered;
    int32_t Result;
  } Cases[] = {
      {0, 3 * Unit, 3 * Unit, 0},                   // the allocated part reads as before
      {3 * Unit - 10, 100, 10, fseBadStructure},    // up to the allocation's end, then zeros
      {3 * Unit, 100, 0, fseBadStructure},          // at its end
      {int64_t{1} << 46, 100, 0, fseBadStructure},  // far inside the claimed size
  };
  for (const auto& c : Cases) {
    std::vector<uint8_t> Got(c.Count, 0xEE);
    TTransferBuffer Read{0, Got.data(), c.Count};
    EXPECT_EQ(ReadAttrValue(File, Descs[0], c.Offset, Read), c.Result) << c.Offset;
    EXPECT_EQ(Read.Count, c.Delivered) << c.Offset;
    const size_t n = c.Delivered;
    EXPECT_TRUE(std::equal(Got.begin(), Got.begin() + long(n), Want.begin() + (n > 0 ? c.Offset : 0))) << c.Offset;
    EXPECT_EQ(std::vector<uint8_t>(Got.begin() + n, Got.end()), std::vector<uint8_t>(c.Count - n, 0)) << c.Offset;
  }
}

// Clusters above 64 KiB are no clusters the engine reads: nothing, with the buffer zeroed.
TEST_F(NtfsValue, ClustersAbove64KiBAreNotRead) {
  Fs.BytesPerCluster = 0x20000;
  Fs.SectorsPerCluster = 0x100;
  std::vector<uint8_t> Got(100, 0xEE);
  TTransferBuffer Read{0, Got.data(), 100};
  EXPECT_EQ(ReadAttrValue(File, Descs[0], 0, Read), fseNotFound);
  EXPECT_EQ(Read.Count, 0u);
  EXPECT_EQ(Got, std::vector<uint8_t>(100, 0));
}

}  // namespace
