/*
 * Runs image stores against real files in the test's folder. The fixture writes one patterned
 * image with a partial last sector and keeps a copy of its bytes, so that store results and the
 * file itself can be compared with what was there before. The tests cover reads around the end of
 * the file, refused writes, writes that cross the end, and offsets that need more than 32 bits.
 * The last of them makes its own sparse image.
 */
#include "host/stores/image_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "host/stores/stores_testing.h"

namespace host {
namespace {

// 100 whole sectors and a last one of 300 bytes.
constexpr size_t kImageBytes = 100 * 512 + 300;

// The image is 51500 bytes, which a store of 512-byte sectors counts as 101 sectors, the last one
// partial.
class HostImageStore : public TStoreFolder {
 protected:
  void SetUp() override {
    TStoreFolder::SetUp();
    Bytes = PatternBytes(kImageBytes);
    Path = MakeImage("disk.img", Bytes);
  }
  // ASSERT macros work only in functions returning void, so a failed open is recorded here and
  // each caller must still check for nullptr before using the store.
  std::unique_ptr<TStore> Open(bool readOnly) {
    std::string error;
    std::unique_ptr<TStore> store = OpenImageStore(Path, readOnly, error);
    EXPECT_NE(store, nullptr) << error;
    return store;
  }

  std::vector<uint8_t> Bytes;
  std::string Path;
};

TEST_F(HostImageStore, ReadsGiveTheFileBytesAndZerosAfterItsEnd) {
  struct {
    uint64_t Lba;
    uint32_t Count;
    const char* Failures;
  } kCases[] = {
      {0, 1, ""},
      {0, 100, ""},
      {37, 5, ""},
      {99, 2, ""},  // the partial last sector: what exists, then zeros, and no error
      {100, 1, ""},
      {100, 3, "101:not found 102:not found"},
      {101, 1, "101:not found"},
      {uint64_t(1) << 40, 2, "1099511627776:not found 1099511627777:not found"},
      {5, 0, ""},
  };
  std::unique_ptr<TStore> store = Open(true);
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(store->SectorSize(), 512u);
  EXPECT_EQ(store->SectorCount(), 101u);
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::to_string(c.Lba) + "+" + std::to_string(c.Count));
    // The filler shows up any byte past the end that the read should have zeroed but left alone.
    std::vector<uint8_t> buffer(size_t(c.Count) * 512, 0xEE);
    const TStoreResult result = store->Read(c.Lba, c.Count, buffer.data());
    EXPECT_EQ(FailureText(result), c.Failures);
    EXPECT_EQ(result.Transferred, c.Count);
    std::vector<uint8_t> expected(buffer.size(), 0);
    for (size_t i = 0; i < expected.size(); ++i) {
      // For 99+2 the offsets run from 50688 to 51711 while the file ends at 51500, so the last 212
      // expected bytes stay zero.
      const uint64_t at = c.Lba * 512 + i;
      if (at < Bytes.size()) expected[i] = Bytes[size_t(at)];
    }
    EXPECT_EQ(buffer, expected);
  }
}

TEST_F(HostImageStore, AReadOnlyStoreRefusesWritesWhateverThePermissions) {
  ASSERT_EQ(chmod(Path.c_str(), 0666), 0);  // the host would let anyone write
  std::unique_ptr<TStore> store = Open(true);
  ASSERT_NE(store, nullptr);
  EXPECT_TRUE(store->ReadOnly());
  const std::vector<uint8_t> data(3 * 512, 0x55);
  const TStoreResult result = store->Write(10, 3, data.data());
  EXPECT_EQ(FailureText(result), "10:write protected 11:write protected 12:write protected");
  EXPECT_TRUE(store->Flush());
  // The result alone would not show a write that was reported as refused and still reached the
  // file.
  EXPECT_EQ(FileBytes(Path), Bytes);
}

TEST_F(HostImageStore, WritesLandAtTheirSectorAndKeepTheFileSize) {
  std::unique_ptr<TStore> store = Open(false);
  ASSERT_NE(store, nullptr);
  EXPECT_FALSE(store->ReadOnly());
  const std::vector<uint8_t> data = PatternBytes(3 * 512, 99);
  // Sectors 99 and 100 (partial) inside, 101 past the end.
  const TStoreResult result = store->Write(99, 3, data.data());
  EXPECT_EQ(FailureText(result), "101:not found");
  EXPECT_TRUE(store->Flush());
  std::vector<uint8_t> expected = Bytes;
  // Of the 1536 bytes given, 812 land: all of sector 99 and the first 300 of sector 100. The
  // comparison of whole files also catches a changed size.
  std::memcpy(expected.data() + 99 * 512, data.data(), 512 + 300);
  EXPECT_EQ(FileBytes(Path), expected);
}

// Offsets past 4 GiB reach their own place in the file, never a wrapped one.
TEST_F(HostImageStore, OffsetsBeyondFourGibibytesAreTheirOwn) {
  const std::string big = PathOf("big.img");
  ASSERT_EQ(truncate(MakeImage("big.img", {}).c_str(), off_t(6) << 30), 0);  // sparse
  std::string error;
  std::unique_ptr<TStore> store = OpenImageStore(big, false, error);
  ASSERT_NE(store, nullptr) << error;
  EXPECT_EQ(store->SectorCount(), (uint64_t(6) << 30) / 512);
  const uint64_t lba = (uint64_t(5) << 30) / 512 + 3;  // wraps onto sector 2097155 at 32 bits
  const std::vector<uint8_t> data = PatternBytes(512, 5);
  EXPECT_TRUE(store->Write(lba, 1, data.data()).Ok());
  std::vector<uint8_t> back(512);
  EXPECT_TRUE(store->Read(lba, 1, back.data()).Ok());
  EXPECT_EQ(back, data);
  // Going back by 4 GiB, 8388608 sectors, gives the place a truncated offset would have hit; it
  // must still be an unwritten hole that reads as zeros.
  EXPECT_TRUE(store->Read(lba - (uint64_t(1) << 32) / 512, 1, back.data()).Ok());
  EXPECT_EQ(back, std::vector<uint8_t>(512, 0));
  // And the file holds it at LBA x 512.
  std::ifstream in(big, std::ios::binary);
  // Reading around the store catches an offset error that its Read and Write share, which the
  // round trip above would hide.
  in.seekg(std::streamoff(lba * 512));
  std::vector<uint8_t> direct(512);
  in.read(reinterpret_cast<char*>(direct.data()), 512);
  EXPECT_EQ(direct, data);
}

}  // namespace
}  // namespace host
