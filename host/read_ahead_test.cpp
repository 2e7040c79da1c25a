/*
 * Checks that reading through a TReadAhead gives the same bytes, counts and errors as reading the
 * file itself. Most tests fill a temporary file with repeatable bytes, keep a copy in memory, read
 * through the reader and compare. Changes go through Put, which writes the file, updates the copy
 * and then calls NoteHostFileWrite. The reader works on the file's descriptor, so a test declares
 * the file first and it is destroyed last.
 */
#include "host/read_ahead.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace host {
namespace {

// A temporary file of Size pseudo-random bytes (the bytes are kept to compare with).
struct TTempFile {
  explicit TTempFile(size_t size) : Bytes(size) {
    char name[] = "/tmp/read-ahead-XXXXXX";
    Fd = mkstemp(name);
    Path = name;
    uint32_t x = 12345;
    // The fixed seed gives the same bytes in every run. Bits 16 to 23 of this generator repeat
    // after 2^24 values, which is longer than the 9 MiB file, so data from a wrong offset does not
    // match by a short period.
    for (uint8_t& b : Bytes) b = uint8_t((x = x * 1103515245 + 12345) >> 16);
    EXPECT_EQ(pwrite(Fd, Bytes.data(), size, 0), ssize_t(size));
  }
  ~TTempFile() {
    close(Fd);
    unlink(Path.c_str());
  }
  void Put(uint64_t offset, const std::vector<uint8_t>& data) {
    ASSERT_EQ(pwrite(Fd, data.data(), data.size(), off_t(offset)), ssize_t(data.size()));
    // The copy grows before std::copy needs the room: 100000 bytes put at 1048576 make it 1148576
    // bytes long.
    if (offset + data.size() > Bytes.size()) Bytes.resize(offset + data.size());
    std::copy(data.begin(), data.end(), Bytes.begin() + long(offset));
    NoteHostFileWrite();
  }
  int Fd = -1;
  std::string Path;
  std::vector<uint8_t> Bytes;
};

// Reads the whole file in order in pieces of Piece bytes; the bytes must be the file's.
void ExpectReadInOrder(TReadAhead& ahead, const TTempFile& file, size_t piece, uint64_t from = 0) {
  std::vector<uint8_t> got(piece);
  for (uint64_t at = from; at < file.Bytes.size(); at += piece) {
    // The last piece may be short, yet the call still asks for a full one: with 32768-byte pieces,
    // 288 reads cover 9 MiB and the last returns 1234.
    const size_t want = std::min<uint64_t>(piece, file.Bytes.size() - at);
    ASSERT_EQ(ahead.ReadAt(got.data(), piece, at), ssize_t(want)) << "at " << at;
    ASSERT_EQ(0, std::memcmp(got.data(), file.Bytes.data() + at, want)) << "at " << at;
  }
}

constexpr size_t kFileBytes = (9 << 20) + 1234;  // a partial stretch at the end

TEST(ReadAhead, ReadsInOrderGiveTheFilesBytesInEveryPieceSize) {
  TTempFile file(kFileBytes);
  for (size_t piece : {size_t(512), size_t(32768), size_t(65024), size_t(1 << 20), size_t(3 << 20) + 5}) {
    SCOPED_TRACE(piece);
    TReadAhead ahead(file.Fd);
    ExpectReadInOrder(ahead, file, piece);
    uint8_t byte = 0;
    EXPECT_EQ(ahead.ReadAt(&byte, 1, kFileBytes), 0) << "the end of the file";
    // The byte checks hold with or without reading ahead; the count of bytes served means
    // something only where the host does it.
    if (HostReadsAhead()) {
      EXPECT_GT(ahead.BytesServedAhead(), kFileBytes / 4) << "the stretches were used";
    }
  }
}

TEST(ReadAhead, AWriteDropsWhatWasReadBeforeIt) {
  TTempFile file(kFileBytes);
  TReadAhead ahead(file.Fd);
  std::vector<uint8_t> got(32768);
  uint64_t at = 0;
  // 64 reads of 32768 bytes leave at on exactly 2 MiB, where the checked read below takes over.
  for (; at < (2 << 20); at += got.size()) ASSERT_EQ(ahead.ReadAt(got.data(), got.size(), at), ssize_t(got.size()));
  // The stretches now hold the next megabytes; a write there must be what the reader sees.
  file.Put(at + 100, std::vector<uint8_t>(5000, 0xA5));
  file.Put(at + (3 << 20), std::vector<uint8_t>(70000, 0x5A));
  ExpectReadInOrder(ahead, file, got.size(), at);
}

TEST(ReadAhead, ReadsOffTheRunAreServedAndTheRunGoesOn) {
  TTempFile file(kFileBytes);
  TReadAhead ahead(file.Fd);
  std::vector<uint8_t> got(65536), other(4096);
  for (uint64_t at = 0; at < kFileBytes; at += got.size()) {
    const size_t want = std::min<uint64_t>(got.size(), kFileBytes - at);
    ASSERT_EQ(ahead.ReadAt(got.data(), got.size(), at), ssize_t(want));
    ASSERT_EQ(0, std::memcmp(got.data(), file.Bytes.data() + at, want)) << at;
    // A look elsewhere, behind and before the run, between its reads.
    const uint64_t elsewhere = (at * 7919 + 4096) % (kFileBytes - other.size());
    // The modulus leaves room for all 4096 bytes before the end, so a short count is an error
    // here. For example, at = 65536 looks at offset 95970.
    ASSERT_EQ(ahead.ReadAt(other.data(), other.size(), elsewhere), ssize_t(other.size()));
    ASSERT_EQ(0, std::memcmp(other.data(), file.Bytes.data() + elsewhere, other.size())) << elsewhere;
  }
  if (HostReadsAhead()) {
    EXPECT_GT(ahead.BytesServedAhead(), kFileBytes / 2);
  }
}

TEST(ReadAhead, AFileThatGrowsAfterItsEndIsReadOn) {
  TTempFile file(1 << 20);
  TReadAhead ahead(file.Fd);
  // This pass runs up to the end of the file, so the second one fails if the reader holds on to
  // the old end.
  ExpectReadInOrder(ahead, file, 32768);
  file.Put(1 << 20, std::vector<uint8_t>(100000, 0x77));
  ExpectReadInOrder(ahead, file, 32768, 1 << 20);
}

TEST(ReadAhead, AnErrorIsTheReadsOwn) {
  const int fd = open("/tmp", O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  TReadAhead ahead(fd);
  uint8_t buffer[512];
  for (int i = 0; i < 4; ++i) {
    // Cleared each round, so that an EISDIR left by the round before cannot pass for this one's.
    errno = 0;
    EXPECT_EQ(ahead.ReadAt(buffer, sizeof buffer, uint64_t(i) * sizeof buffer), -1);
    EXPECT_EQ(errno, EISDIR);
  }
  close(fd);
}

}  // namespace
}  // namespace host
