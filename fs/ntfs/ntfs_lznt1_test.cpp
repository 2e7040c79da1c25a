#include "fs/ntfs/ntfs_lznt1.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string Decompress(const std::vector<uint8_t>& In, uint32_t Wanted) {
  std::vector<uint8_t> Out(Wanted, 0xEE);
  const uint32_t n = DecompressLznt1(Out.data(), In.data(), Wanted, In.data() + In.size());
  return std::string(Out.begin(), Out.begin() + n);
}

TEST(NtfsLznt1, LiteralsAndBackReferences) {
  // "abc", then 9 bytes from 3 back.
  const std::vector<uint8_t> Chunk = {0x05, 0xB0, 0x08, 'a', 'b', 'c', 0x06, 0x20};
  EXPECT_EQ(Decompress(Chunk, 100), "abcabcabcabc");
  EXPECT_EQ(Decompress(Chunk, 5), "abcab");  // stops at what is wanted
  // A reference at the chunk's first byte, and one reaching before its start.
  EXPECT_EQ(Decompress({0x02, 0xB0, 0x01, 0x00, 0x00}, 100), "");
  EXPECT_EQ(Decompress({0x04, 0xB0, 0x02, 'a', 0x00, 0x10}, 100), "a");
  EXPECT_EQ(Decompress({0x00, 0x00, 'x'}, 100), "");
  // The input ends inside the token.
  EXPECT_EQ(Decompress({0x05, 0xB0, 0x08, 'a', 'b', 'c', 0x06}, 100), "abc");
}

TEST(NtfsLznt1, ChunksStartEvery4096BytesAndStoredChunksAreCopied) {
  std::vector<uint8_t> In = {0x05, 0xB0, 0x08, 'a', 'b', 'c', 0x06, 0x20};  // 12 bytes, then a gap
  In.push_back(0xFF);
  In.push_back(0x3F);  // stored: 4096 bytes
  for (int i = 0; i < 4096; i++) In.push_back(uint8_t('0' + i % 10));
  const std::string Out = Decompress(In, 8192);
  ASSERT_EQ(Out.size(), 8192u);
  EXPECT_EQ(Out.substr(0, 12), "abcabcabcabc");
  EXPECT_EQ(Out.substr(12, 4084), std::string(4084, '\0'));
  EXPECT_EQ(Out.substr(4096, 12), "012345678901");
  EXPECT_EQ(Decompress(In, 4100).size(), 4100u);
}

TEST(NtfsLznt1, LongerDistancesTakeOffsetBitsFromTheLength) {
  // 20 literals, then at position 20 (4 offset bits + 1 more) a copy of 5 bytes from 20 back.
  std::vector<uint8_t> In = {0, 0, 0x00};
  for (int i = 0; i < 8; i++) In.push_back(uint8_t('A' + i));
  In.push_back(0x00);
  for (int i = 8; i < 16; i++) In.push_back(uint8_t('A' + i));
  In.push_back(0x10);
  for (int i = 16; i < 20; i++) In.push_back(uint8_t('A' + i));
  const uint32_t Token = (19u << 11) | (5 - 3);
  In.push_back(uint8_t(Token));
  In.push_back(uint8_t(Token >> 8));
  const uint32_t Size = uint32_t(In.size() - 2);
  In[0] = uint8_t(Size - 1);
  In[1] = uint8_t(0xB0 | ((Size - 1) >> 8));
  EXPECT_EQ(Decompress(In, 100), "ABCDEFGHIJKLMNOPQRSTABCDE");
}

}  // namespace
