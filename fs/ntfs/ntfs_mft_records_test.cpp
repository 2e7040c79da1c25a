// Reading runs of MFT records at once, against reading them one at a time.
#include <gtest/gtest.h>

#include <vector>

#include "disk/sector_io.h"
#include "fs/fs_errors.h"
#include "fs/ntfs/ntfs_file.h"
#include "fs/ntfs/ntfs_image_testing.h"
#include "platform/memblock.h"

using namespace ntfstest;

namespace {

using NtfsMftRecords = TNtfsImageTest;

TEST_P(NtfsMftRecords, BatchesEqualSingleReadsAndStopAtABadRecord) {
  Open();
  const uint32_t Size = Fs->BytesPerMftRecord;
  const int32_t Count = int32_t(Fs->MftRecordCount);
  std::vector<uint8_t> Batch(size_t(Size) * 16), One(Size);
  int32_t Good = 0, Bad = 0;
  for (int32_t n = 0; n < Count;) {
    const int32_t Read = ReadMftRecords(*Fs, n, 16, Batch.data());
    ASSERT_GE(Read, 0);
    ASSERT_LE(Read, 16);
    for (int32_t i = 0; i < Read; i++) {
      ASSERT_EQ(ReadMftRecord(*Fs, n + i, One.data()), 0) << n + i;
      EXPECT_TRUE(std::equal(One.begin(), One.end(), Batch.begin() + long(i) * Size)) << n + i;
    }
    Good += Read;
    if (n + Read < Count && Read < 16) {
      EXPECT_NE(ReadMftRecord(*Fs, n + Read, One.data()), 0) << n + Read;  // the record that ended the batch
      Bad++;
      n++;
    }
    n += Read;
  }
  EXPECT_GT(Good, BigFileRecord);
  EXPECT_EQ(Good + Bad, Count);
  // Outside the records, and a count cut at the last one.
  EXPECT_EQ(ReadMftRecords(*Fs, -1, 4, Batch.data()), 0);
  EXPECT_EQ(ReadMftRecords(*Fs, Count, 4, Batch.data()), 0);
  EXPECT_LE(ReadMftRecords(*Fs, Count - 2, 16, Batch.data()), 2);
}

TEST_P(NtfsMftRecords, SystemRecordsComeFromTheOpenObjects) {
  Open();
  const uint32_t Size = Fs->BytesPerMftRecord;
  // Damage records 1 and 3 of $MFT on the disk once the volume is open.
  const uint32_t At = Fs->MftCluster * Fs->BytesPerCluster;
  const uint8_t Bad = 'X';
  for (uint32_t r : {1u, 3u}) ASSERT_EQ(WriteSectors(*Disk, 0, At + r * Size, &Bad, 1), 0u);
  std::vector<uint8_t> Batch(size_t(Size) * 8);
  EXPECT_EQ(ReadMftRecords(*Fs, 0, 8, Batch.data()), 3);
  EXPECT_TRUE(std::equal(Batch.begin() + Size, Batch.begin() + 2 * Size, Fs->MftMirr->RecordBuffer));
  EXPECT_EQ(ReadMftRecords(*Fs, 4, 3, Batch.data()), 3);
  EXPECT_TRUE(std::equal(Batch.begin() + 2 * Size, Batch.end() - 5 * Size, Fs->Bitmap->RecordBuffer));
}

INSTANTIATE_TEST_SUITE_P(Clusters, NtfsMftRecords, ::testing::Values(512u, 4096u));

}  // namespace
