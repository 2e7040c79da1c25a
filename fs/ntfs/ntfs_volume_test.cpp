// The engine on volumes made by the reference formatter, against the reference tools.
#include "fs/ntfs/ntfs_volume.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "disk/disk_testing.h"
#include "fs/fs_errors.h"
#include "fs/ntfs/ntfs_attr.h"
#include "fs/ntfs/ntfs_boot.h"
#include "fs/ntfs/ntfs_file.h"
#include "fs/ntfs/ntfs_raw.h"
#include "fs/ntfs/ntfs_record.h"
#include "fs/ntfs/ntfs_testing.h"
#include "platform/memblock.h"
#include "fs/ntfs/ntfs_runlist.h"

namespace {

using ntfstest::ReadAll;
using ntfstest::Shell;

constexpr uint32_t ImageSectors = 16384;  // 8 MiB

struct TFileCase {
  const char* Path;  // in the volume
  int32_t Record;    // as the formatter and ntfscp assign them
  uint32_t Size;
};

// SetUp copies the files in this order, and the record numbers depend on it. The sizes cover a
// value that fits inside a 1024-byte record, one of two 4096-byte clusters, and one of 18 such
// clusters or 137 of 512 bytes.
const TFileCase Files[] = {
    {"/big.bin", 64, 70000},
    {"/small.txt", 65, 300},
    {"/Файл данных.txt", 66, 5000},
};

// Formats a new image for each test, with the test parameter as cluster size in bytes. The engine
// reads the copy in Device while the reference tools read the image file, so a test can damage
// Device without affecting the expected results.
class NtfsVolume : public disktest::TFakeDiskTest<ImageSectors>, public ::testing::WithParamInterface<uint32_t> {
 protected:
  std::string Image;

  void SetUp() override {
    TFakeDiskTest::SetUp();
    // The skip also returns from SetUp, so nothing below runs without the tools.
    if (!Shell("command -v mkntfs && command -v ntfscp && command -v ntfscat")) GTEST_SKIP() << "no ntfs-3g tools";
    Image = HostPath("v.img").string();
    // The 8 MiB must agree with ImageSectors, and the label Salvage is compared in
    // LabelAndRawRecords.
    ASSERT_TRUE(Shell("truncate -s 8M " + Image + " && mkntfs -F -q -Q -s 512 -c " + std::to_string(GetParam()) +
                      " -L Salvage " + Image));
    for (const TFileCase& f : Files) {
      const std::string Source = HostPath("source").string();
      // Random contents make a cluster read from the wrong place show up in the comparison.
      ASSERT_TRUE(Shell("head -c " + std::to_string(f.Size) + " /dev/urandom > " + Source));
      ASSERT_TRUE(Shell("ntfscp " + Image + " " + Source + " '" + f.Path + "'"));
    }
    // Loaded after the last copy, so that Device contains all the files.
    Device.Sectors = ReadAll(Image);
    ASSERT_EQ(Device.Sectors.size(), size_t(ImageSectors) * 512);
  }

  TNtfsBootParams Params() {
    TNtfsBootParams p{};
    ParseNtfsBoot(0, Device.At(0), true, p);
    return p;
  }

  // Shell puts the command in parentheses, so the redirection to the file inside takes effect
  // before the outer one discards output. The check is an EXPECT because ASSERT macros cannot be
  // used in a function that returns a value.
  std::vector<uint8_t> Reference(const char* Path) {
    const std::string Out = HostPath("ref").string();
    EXPECT_TRUE(Shell("ntfscat " + Image + " '" + std::string(Path) + "' > " + Out));
    return ReadAll(Out);
  }
};

TEST_P(NtfsVolume, OpensAndReadsEveryFileAsTheReferenceDoes) {
  const TNtfsBootParams p = Params();
  EXPECT_EQ(p.BytesPerMftRecord, 1024u);
  EXPECT_EQ(p.BytesPerIndexRecord, 4096u);
  TNtfsFs* Fs = OpenNtfsFs(*Disk, p, false);
  ASSERT_NE(Fs, nullptr);
  EXPECT_TRUE(Reports.StatusTexts.empty());
  ASSERT_NE(Fs->Mft, nullptr);
  EXPECT_NE(Fs->MftMirr, nullptr);
  EXPECT_NE(Fs->Bitmap, nullptr);
  // The last file has record 66, so records 0 to 66 must exist.
  EXPECT_GE(Fs->MftRecordCount, 67u);
  for (const TFileCase& f : Files) {
    TNtfsFile File{};
    ASSERT_EQ(OpenNtfsFile(File, *Fs, f.Record), 0) << f.Path;
    const std::vector<uint8_t> Want = Reference(f.Path);
    ASSERT_EQ(Want.size(), f.Size);
    // The buffer is 100 bytes longer than the file, so Count has to come back as the file's size
    // and not the size asked for.
    std::vector<uint8_t> Got(f.Size + 100, 0xEE);
    TTransferBuffer Read{0, Got.data(), uint32_t(Got.size())};
    EXPECT_EQ(ReadAttrByName(File, atData, nullptr, 0, 0, Read), 0) << f.Path;
    EXPECT_EQ(Read.Count, f.Size) << f.Path;
    Got.resize(f.Size);
    EXPECT_EQ(Got, Want) << f.Path;
    // Slices at cluster boundaries and across them.
    for (uint32_t Offset : {1u, 511u, 512u, 4095u, 4097u, f.Size - 10}) {
      // The 300-byte file skips the offsets from 511 up; its last case, offset 290, delivers 10
      // bytes and 690 zeros.
      if (Offset >= f.Size) continue;
      std::vector<uint8_t> Slice(700, 0xEE);
      TTransferBuffer Part{0, Slice.data(), 700};
      EXPECT_EQ(ReadAttrByName(File, atData, nullptr, 0, Offset, Part), 0);
      const uint32_t n = f.Size - Offset < 700 ? f.Size - Offset : 700;
      EXPECT_EQ(Part.Count, n);
      EXPECT_TRUE(std::equal(Slice.begin(), Slice.begin() + n, Want.begin() + Offset)) << f.Path << " at " << Offset;
      EXPECT_EQ(std::vector<uint8_t>(Slice.begin() + n, Slice.end()), std::vector<uint8_t>(700 - n, 0));
    }
    FreeNtfsFile(File);
  }
  CloseNtfsFs(Fs);
}

// Record 0 from the mirror must lead to the real MFT: the mirror holds only the first few records,
// so opening record 64 works only through the runlist of $MFT.
TEST_P(NtfsVolume, OpensAtTheMirrorWithoutAnMftCluster) {
  TNtfsBootParams p = Params();
  p.MftCluster = 0;
  TNtfsFs* Fs = OpenNtfsFs(*Disk, p, false);
  ASSERT_NE(Fs, nullptr);
  EXPECT_EQ(Fs->MftCluster, p.MftMirrCluster);
  ASSERT_NE(Fs->Mft, nullptr);
  TNtfsFile File{};
  EXPECT_EQ(OpenNtfsFile(File, *Fs, 64), 0);
  FreeNtfsFile(File);
  CloseNtfsFs(Fs);
}

TEST_P(NtfsVolume, ATornMftRecordLeavesTheVolumeWithoutFiles) {
  const TNtfsBootParams p = Params();
  // Bytes 510 and 511 of a record hold the update sequence number that ends its first sector.
  // Changing one makes the sector disagree with the record's header, as after an interrupted
  // write.
  Device.At(p.MftCluster * p.SectorsPerCluster)[510] ^= 0xFF;
  TNtfsFs* Fs = OpenNtfsFs(*Disk, p, false);
  ASSERT_NE(Fs, nullptr);
  EXPECT_EQ(Fs->Mft, nullptr);
  // Exactly one message is expected, since opening stops before the system files are tried.
  EXPECT_EQ(Reports.StatusTexts, std::vector<std::string>{"MFT record error"});
  TNtfsFile File{};
  EXPECT_EQ(OpenNtfsFile(File, *Fs, 64), -1);
  CloseNtfsFs(Fs);
}

TEST_P(NtfsVolume, ARecordSizeThatIsNoShiftOpensWithoutAnMft) {
  std::vector<uint8_t> Boot(Device.At(0), Device.At(1));
  // Offset 0x40 holds the MFT record size as a signed byte, where a negative value is a power of
  // two. 0x80 is -128, far beyond any usable shift.
  Boot[0x40] = 0x80;
  TNtfsBootParams p{};
  ParseNtfsBoot(0, Boot.data(), true, p);
  TNtfsFs* Fs = OpenNtfsFs(*Disk, p, false);
  ASSERT_NE(Fs, nullptr);
  EXPECT_EQ(Fs->Mft, nullptr);
  char Label[33];
  EXPECT_FALSE(ReadNtfsVolumeLabel(*Disk, p, Label));
  CloseNtfsFs(Fs);
}

TEST_P(NtfsVolume, RecordsOfTheSystemFilesComeFromTheOpenObjects) {
  TNtfsFs* Fs = OpenNtfsFs(*Disk, Params(), false);
  ASSERT_NE(Fs, nullptr);
  ASSERT_NE(Fs->Mft, nullptr);
  TNtfsFile Bitmap{};
  ASSERT_EQ(OpenNtfsFile(Bitmap, *Fs, 6), 0);
  // The bitmap covers every cluster: the clusters of the MFT are in use.
  uint8_t First = 0;
  TTransferBuffer Read{0, &First, 1};
  // One bit per cluster, lowest bit first: cluster 4 is bit 4 of byte 0, mask 0x10.
  EXPECT_EQ(ReadAttrByName(Bitmap, atData, nullptr, 0, Fs->MftCluster / 8, Read), 0);
  EXPECT_NE(First & (1 << (Fs->MftCluster % 8)), 0);
  int32_t Index = -1;
  const TAttrDesc* Bits = GetAttrDesc(Bitmap, atData, nullptr, 0, Index);
  ASSERT_NE(Bits, nullptr);
  EXPECT_TRUE(TestBitmapBit(Bitmap, *Bits, Fs->MftCluster));
  const int64_t Count = NtfsClusterCount(*Fs);
  // Samples the first and last cluster, the start of the MFT and two places between, each compared
  // with the state blkstat prints.
  for (int64_t Cluster : {int64_t{0}, int64_t{Fs->MftCluster}, Count / 3, Count / 2, Count - 1}) {
    const std::string Out = HostPath("blk").string();
    ASSERT_TRUE(Shell("blkstat " + Image + " " + std::to_string(Cluster) + " > " + Out));
    std::string Line, State;
    std::ifstream In(Out);
    while (std::getline(In, Line))
      if (Line.find("Allocated") != std::string::npos) State = Line;
    // The whole line is compared because "Not Allocated" contains "Allocated" too.
    EXPECT_EQ(TestBitmapBit(Bitmap, *Bits, Cluster), State == "Allocated") << Cluster << " " << State;
  }
  FreeNtfsFile(Bitmap);
  TNtfsFile Missing{};
  // Records count from 0, so the record count itself is the first number past the end.
  EXPECT_EQ(OpenNtfsFile(Missing, *Fs, int32_t(Fs->MftRecordCount)), fseNotFound);
  CloseNtfsFs(Fs);
}

TEST_P(NtfsVolume, LabelAndRawRecords) {
  TNtfsBootParams p = Params();
  const std::string Out = HostPath("label").string();
  ASSERT_TRUE(Shell("ntfslabel " + Image + " > " + Out));
  std::string Want;
  std::getline(std::ifstream(Out), Want);
  char Label[33];
  ASSERT_TRUE(ReadNtfsVolumeLabel(*Disk, p, Label));
  EXPECT_EQ(std::string(Label), Want);
  // The label is in record 3, which the mirror also holds.
  p.MftCluster = 0;  // from the mirror
  ASSERT_TRUE(ReadNtfsVolumeLabel(*Disk, p, Label));
  EXPECT_EQ(std::string(Label), "Salvage");
  // Raw records: the size is learnt, and no more records are read than the buffer holds.
  p = Params();
  // Room for two whole records and 100 bytes more: of the ten records asked for, two must be read.
  auto* Buffer = static_cast<uint8_t*>(AllocBlock(2 * 1024 + 100));
  uint32_t Size = 0;
  EXPECT_EQ(ReadRawFileRecords(p.MftCluster * p.SectorsPerCluster, *Disk, Buffer, Size, 10), 2u);
  EXPECT_EQ(Size, 1024u);
  // One sector further on is the middle of a 1024-byte record, where no record begins.
  EXPECT_EQ(ReadRawFileRecords(p.MftCluster * p.SectorsPerCluster + 1, *Disk, Buffer, Size, 1), 0u);
  ReleaseBlock(Buffer);
}

// Record 64 read and changed in memory: its $DATA flagged sparse, or initialised only in part.
TEST_P(NtfsVolume, SparseFlagsAndTheInitialisedSize) {
  TNtfsFs* Fs = OpenNtfsFs(*Disk, Params(), false);
  ASSERT_NE(Fs, nullptr);
  ASSERT_NE(Fs->Mft, nullptr);
  const std::vector<uint8_t> Want = Reference("/big.bin");
  for (int Change = 0; Change < 2; Change++) {
    // Read afresh for each change, so the second pass does not see the sparse flag of the first.
    // The edit stays in this buffer; the device keeps the original.
    auto* Record = static_cast<uint8_t*>(AllocBlock(int32_t(Fs->BytesPerMftRecord)));
    ASSERT_EQ(ReadMftRecord(*Fs, 64, Record), 0);
    const uint8_t* Cursor = Record;
    uint32_t Bytes = Fs->BytesPerMftRecord;
    uint8_t* Data = nullptr;
    // The walk ends when Cursor becomes null, so a is tested separately before use.
    for (const uint8_t* a = FirstAttrRecord(Cursor, Bytes); Cursor != nullptr; a = NextAttrRecord(Cursor, Bytes))
      if (a != nullptr && IsDataAttr(a)) Data = const_cast<uint8_t*>(a);
    ASSERT_NE(Data, nullptr);
    // Offset 0x0C of an attribute record holds its flags, and 0x38 the initialised size of a
    // non-resident one. The sparse flag must make the read fail with zeros; the shorter size must
    // still succeed.
    if (Change == 0) ntfstest::Store16(Data + 0x0C, 0x8000);
    else ntfstest::Store64(Data + 0x38, 1000);
    TNtfsFile File{};
    // The file takes over Record, and FreeNtfsFile at the end of the pass disposes of it.
    InitNtfsFile(File, Fs, Disk, 64, -1, Record, Fs->BytesPerMftRecord, true);
    std::vector<uint8_t> Got(70000, 0xEE);
    TTransferBuffer Read{0, Got.data(), 70000};
    if (Change == 0) {
      EXPECT_EQ(ReadAttrByName(File, atData, nullptr, 0, 0, Read), fseNotSupported);
      EXPECT_EQ(Read.Count, 0u);
      EXPECT_EQ(Got, std::vector<uint8_t>(70000, 0));
    } else {
      EXPECT_EQ(ReadAttrByName(File, atData, nullptr, 0, 0, Read), 0);
      // The 69000 bytes above the initialised size belong to the value, so they are counted
      // although they read as zeros.
      EXPECT_EQ(Read.Count, 70000u);
      EXPECT_TRUE(std::equal(Got.begin(), Got.begin() + 1000, Want.begin()));
      EXPECT_EQ(std::vector<uint8_t>(Got.begin() + 1000, Got.end()), std::vector<uint8_t>(69000, 0));
    }
    FreeNtfsFile(File);
  }
  CloseNtfsFs(Fs);
}

// With 512-byte clusters an MFT record spans two clusters; with 4096-byte ones four records share
// a cluster. This exercises both forms of ClustersPerMftRecord, 2 and -10.
INSTANTIATE_TEST_SUITE_P(Clusters, NtfsVolume, ::testing::Values(512u, 4096u));

TEST(NtfsPositions, ClustersMapToDeviceSectorsOnlyWithAClusterSize) {
  const struct {
    uint32_t SectorSize, SectorsPerCluster, DeviceSectorSize;
    int32_t Cluster, Sector;
  } Cases[] = {
      {512, 8, 512, 3, 100 + 24},  // clusters of several device sectors
      {512, 1, 4096, 9, 100 + 1},  // several clusters in one device sector
      {0, 8, 512, 3, -1},          // a boot sector of sector size 0
      {512, 8, 512, 16, -1},       // past the volume
  };
  for (const auto& c : Cases) {
    TNtfsFs Fs{};
    Fs.StartSector = 100;
    Fs.BytesPerSector = c.SectorSize;
    Fs.SectorsPerCluster = c.SectorsPerCluster;
    Fs.BytesPerCluster = c.SectorSize * c.SectorsPerCluster;
    Fs.TotalSectors = 16 * c.SectorsPerCluster + 1;  // 16 clusters
    Fs.DeviceSectorSize = c.DeviceSectorSize;
    // The third case gives a cluster size of 0, which must return -1 before any division by it.
    EXPECT_EQ(NtfsClusterToDevSector(Fs, c.Cluster), c.Sector) << c.SectorSize << " " << c.Cluster;
  }
}

}  // namespace
