// NTFS objects through the reference, on a volume made by the reference formatter: data and
// MFT records unit by unit against icat, unit sectors against istat, folder-index streams,
// records read straight from sectors, copies and descriptions.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "disk/disk_testing.h"
#include "disk/sector_cache.h"
#include "editor/object_describe.h"
#include "editor/object_open.h"
#include "editor/object_pos.h"
#include "editor/object_read.h"
#include "fs/ntfs/ntfs_boot.h"
#include "fs/ntfs/ntfs_testing.h"
#include "fs/ntfs/ntfs_volume.h"
#include "host/stores/stores_testing.h"

namespace {

using ntfstest::ReadAll;
using ntfstest::Shell;

constexpr uint32_t ImageSectors = 16384;  // 8 MiB
constexpr int32_t BigRecord = 64;         // as ntfscp numbers the first file

// Every test starts from a fresh 8 MiB volume with 512-byte sectors, 4096-byte clusters and
// 1024-byte records, hence the factors 8 (sectors per cluster) and 2 (sectors per record) in the
// tests. The volume exists twice: as the file Image, which the outside tools read, and as
// Device.Sectors, which the code under test reads. Bytes changed in Device do not reach the file,
// so istat goes on describing the unchanged volume.
class ObjectNtfs : public disktest::TFakeDiskMachineTest<ImageSectors> {
 protected:
  std::string Image;
  // Still null when SetUp skips or fails before the open; TearDown runs then too and passes it on
  // as it is.
  TNtfsFs* Fs = nullptr;

  void SetUp() override {
    TFakeDiskMachineTest::SetUp();
    if (!Shell("command -v mkntfs && command -v ntfscp && command -v istat")) GTEST_SKIP() << "no ntfs-3g or sleuthkit";
    Image = HostPath("v.img").string();
    // Enough files in the root for its index to need blocks of its own.
    std::string Make = "cd " + Root.string() +
                       " && truncate -s 8M v.img && mkntfs -F -q -Q -s 512 -c 4096 v.img && "
                       "head -c 70000 /dev/urandom > big && ntfscp v.img big /big.bin && echo x > s";
    for (int i = 0; i < 40; ++i) Make += " && ntfscp v.img s /file-with-a-long-name-" + std::to_string(i);
    ASSERT_TRUE(Shell(Make));
    Device.Sectors = ReadAll(Image);
    TNtfsBootParams p{};
    ParseNtfsBoot(0, Device.At(0), true, p);
    Fs = OpenNtfsFs(*Disk, p, false);
    ASSERT_NE(Fs, nullptr);
  }
  void TearDown() override {
    CloseNtfsFs(Fs);
    TFakeDiskMachineTest::TearDown();
  }

  std::string Run(const std::string& Command) { return host::CommandOutput(Command); }

  // The clusters istat lists for the attribute whose line starts with Header.
  std::vector<uint32_t> IstatClusters(int32_t Record, const std::string& Header) {
    // awk turns printing on at a "Type:" line that begins with Header and off at the next other
    // one, and drops those lines themselves, which leaves the cluster numbers. The single quotes
    // around the program keep the shell from expanding the $ in names such as $DATA.
    std::istringstream In(Run("istat " + Image + " " + std::to_string(Record) + " | awk '/^Type:/ {on = index($0, \"" +
                              Header + "\") == 1; next} on'"));
    std::vector<uint32_t> List;
    for (uint32_t c; In >> c;) List.push_back(c);
    return List;
  }

  std::vector<uint8_t> Units(TObjectRef& Ref) {
    std::vector<uint8_t> Data;
    for (uint32_t u = 0; u < ObjectUnitCount(Ref); ++u) {
      // Sized for each unit, as a folder index mixes a 1024-byte record with 4096-byte blocks.
      std::vector<uint8_t> Unit(size_t(ObjectUnitSize(Ref, u)));
      uint32_t First = 0, End = 0;
      EXPECT_EQ(ReadObjectUnit(Ref, u, Unit.data(), uint32_t(Unit.size()), First, End), 0) << u;
      Data.insert(Data.end(), Unit.begin() + First, Unit.begin() + End);
    }
    return Data;
  }

  uint32_t DiskSectorOfUnit(TObjectRef& Ref, uint32_t Unit) {
    TObjectPos Pos, At;
    ObjectPosToSectorPos(Ref, Unit, 0, Pos);
    ObjectToDiskSector(Ref, Pos, At);
    return At.Number;
  }
};

TEST_F(ObjectNtfs, DataUnitsEqualIcatAndTheirSectorsEqualIstat) {
  TObjectRef Ref;
  ASSERT_TRUE(OpenNtfsData(*Fs, 5, BigRecord, Ref));
  EXPECT_EQ(Ref.ViewKind, LastHexTextKind);
  const std::vector<uint8_t> Data = Units(Ref);
  std::vector<uint8_t> Want = ReadAll(Root.string() + "/big");
  ASSERT_EQ(Want.size(), 70000u);
  ASSERT_GE(Data.size(), Want.size());
  EXPECT_TRUE(std::equal(Want.begin(), Want.end(), Data.begin()));
  const std::vector<uint32_t> Clusters = IstatClusters(BigRecord, "Type: $DATA");
  ASSERT_FALSE(Clusters.empty());
  // 70000 / 512 gives the 136 whole sectors. Unit 19, for example, is sector 3 of the third
  // cluster listed: Clusters[2] * 8 + 3.
  for (uint32_t u = 0; u < 70000 / 512; ++u)
    ASSERT_EQ(DiskSectorOfUnit(Ref, u), Clusters[u / 8] * 8 + u % 8) << "unit " << u;
  char Title[81];
  DescribeObject(Ref, Title, 80);
  EXPECT_STREQ(Title, "File (0x80) \"big.bin\"");
  FreeObjectRef(Ref);
}

TEST_F(ObjectNtfs, MftRecordsEqualTheBytesOfTheMft) {
  const std::string Mft = HostPath("mft").string();
  ASSERT_TRUE(Shell("icat " + Image + " 0 > " + Mft));
  const std::vector<uint8_t> Bytes = ReadAll(Mft);
  for (int32_t Record : {0, 5, BigRecord, BigRecord + 10}) {
    TObjectRef Ref;
    ASSERT_TRUE(OpenMftRecord(Fs, Disk, Record, -1, Ref));
    EXPECT_EQ(Ref.ViewKind, vkMftRecord);
    // The cursor's unit is the record number here, whereas OpenMftRecordAlone has its one record
    // at unit 0.
    EXPECT_EQ(Ref.UnitPos, uint32_t(Record));
    std::vector<uint8_t> Unit(1024);
    uint32_t First = 0, End = 0;
    ASSERT_EQ(ReadObjectUnit(Ref, Ref.UnitPos, Unit.data(), 1024, First, End), 0);
    EXPECT_TRUE(std::equal(Unit.begin(), Unit.end(), Bytes.begin() + Record * 1024)) << Record;
    EXPECT_LE(End, 1024u);
    EXPECT_GT(End, 0x38u) << "cut at the record's bytes in use";
    FreeObjectRef(Ref);
  }
}

TEST_F(ObjectNtfs, FolderIndexIsTheRecordThenItsBlocks) {
  TObjectRef Ref;
  ASSERT_TRUE(OpenNtfsFolderIndex(*Fs, 5, 5, Ref));
  ASSERT_NE(Ref.Ntfs.IsFolderIndex, 0) << "the root should have index blocks";
  EXPECT_EQ(ObjectUnitSize(Ref, 0), 1024);
  EXPECT_EQ(ObjectUnitSize(Ref, 1), 4096);
  const std::vector<uint32_t> Blocks = IstatClusters(5, "Type: $INDEX_ALLOCATION");
  ASSERT_FALSE(Blocks.empty());
  // An index block is as large as a cluster on this volume, so istat's clusters count the blocks;
  // the extra unit is the record.
  ASSERT_EQ(ObjectUnitCount(Ref), Blocks.size() + 1);
  EXPECT_EQ(DiskSectorOfUnit(Ref, 0), Fs->MftCluster * 8 + 5 * 2);
  for (uint32_t n = 1; n < ObjectUnitCount(Ref); ++n) {
    EXPECT_EQ(DiskSectorOfUnit(Ref, n), Blocks[n - 1] * 8) << n;
    std::vector<uint8_t> Unit(4096);
    uint32_t First = 0, End = 0;
    ASSERT_EQ(ReadObjectUnit(Ref, n, Unit.data(), 4096, First, End), 0);
    EXPECT_EQ(std::string(Unit.begin(), Unit.begin() + 4), "INDX");
    EXPECT_TRUE(IndexBlockInUse(Ref, n));
  }
  // Positions convert both ways across the record and the blocks.
  for (uint32_t Unit : {0u, 1u, ObjectUnitCount(Ref) - 1})
    for (uint32_t Byte : {0u, 700u}) {
      // Byte 700 is in the second sector of its unit, at 700 - 512 = 188, so a conversion that
      // lost the sector or the byte would show.
      TObjectPos Pos;
      ObjectPosToSectorPos(Ref, Unit, Byte, Pos);
      uint32_t BackUnit = 0, BackByte = 0;
      SectorPosToObjectPos(Ref, Pos, BackUnit, BackByte);
      EXPECT_EQ(BackUnit, Unit);
      EXPECT_EQ(BackByte, Byte);
    }
  char Title[81];
  DescribeObject(Ref, Title, 80);
  EXPECT_STREQ(Title, "Folder (0x90 $I30) \".\"");

  // A copy stands on its own; one whose partner cannot be found again is refused.
  TObjectRef Copy;
  ASSERT_TRUE(CopyObjectRef(Copy, Ref));
  EXPECT_NE(Copy.Ntfs.Attr, Ref.Ntfs.Attr);
  EXPECT_EQ(Copy.Ntfs.PartnerAttr->Type, atIndexAllocation);
  FreeObjectRef(Copy);
  // Still an index allocation, but under a name the record does not have. That name has four
  // characters like "$I30", so the copied NameLength stays right.
  TAttrDesc Stranger = *Ref.Ntfs.PartnerAttr;
  const uint16_t Name[] = {'$', 'X', 'Y', 'Z'};
  Stranger.Name = const_cast<uint16_t*>(Name);
  TAttrDesc* Partner = Ref.Ntfs.PartnerAttr;
  Ref.Ntfs.PartnerAttr = &Stranger;
  EXPECT_FALSE(CopyObjectRef(Copy, Ref));
  EXPECT_EQ(Copy.Kind, 0u);
  EXPECT_EQ(Copy.Disk, nullptr);
  // Put back before the release, because Stranger is a local that the reference does not own.
  Ref.Ntfs.PartnerAttr = Partner;
  FreeObjectRef(Ref);
}

// With its root renamed away, the root folder's index allocation is an attribute like any other:
// sectors of its clusters, no record in front.
TEST_F(ObjectNtfs, AnAllocationWithoutItsRootIsAPlainAttribute) {
  const uint32_t Sector = Fs->MftCluster * 8 + 5 * 2;
  uint8_t* Record = Device.At(Sector);
  bool Renamed = false;
  // Walks the attributes from the offset stored at 0x14, going on by each attribute's length. It
  // stops at the end marker 0xFFFFFFFF, at a length of 0, which would otherwise loop for ever, or
  // close to the record's end, so that the header bytes read stay inside the record.
  for (uint32_t At = Record[0x14] | Record[0x15] << 8; At + 16 < 1024 && !Renamed;) {
    uint8_t* Attr = Record + At;
    const uint32_t Type = Attr[0] | Attr[1] << 8 | Attr[2] << 16 | uint32_t(Attr[3]) << 24;
    const uint32_t Length = Attr[4] | Attr[5] << 8;
    if (Type == 0xFFFFFFFF || Length == 0) break;
    if (Type == atIndexRoot && Attr[9] == 4) {
      // Bytes 10 and 11 give the name's offset; at two bytes a character, the fourth one starts at
      // + 6.
      Attr[(Attr[10] | Attr[11] << 8) + 6] = '1';  // "$I30" becomes "$I31"
      Renamed = true;
    }
    At += Length;
  }
  ASSERT_TRUE(Renamed);
  // The volume was opened before the edit, so both sectors of the record may be in the cache with
  // the old name.
  CacheDropSector(*Disk, Sector);
  CacheDropSector(*Disk, Sector + 1);
  TObjectRef Ref;
  const uint16_t I30[] = {'$', 'I', '3', '0'};
  ASSERT_TRUE(OpenNtfsAttrOfRecord(*Fs, 5, 5, atIndexAllocation, I30, 4, Ref));
  EXPECT_EQ(Ref.Ntfs.IsFolderIndex, 0);
  EXPECT_EQ(Ref.Ntfs.PartnerAttr, nullptr);
  EXPECT_EQ(Ref.Ntfs.Attr->Type, atIndexAllocation);
  EXPECT_EQ(ObjectUnitSize(Ref, 0), 512);
  const std::vector<uint32_t> Blocks = IstatClusters(5, "Type: $INDEX_ALLOCATION");
  ASSERT_FALSE(Blocks.empty());
  EXPECT_EQ(ObjectUnitCount(Ref), Blocks.size() * 8);
  EXPECT_EQ(DiskSectorOfUnit(Ref, 0), Blocks[0] * 8);
  FreeObjectRef(Ref);
}

TEST_F(ObjectNtfs, RecordAtASectorNeedsASaneUpdateSequence) {
  const uint32_t Sector = Fs->MftCluster * 8 + uint32_t(BigRecord) * 2;
  TObjectRef Ref;
  ASSERT_TRUE(OpenMftRecordAlone(Fs, Disk, -1, -1, int32_t(Sector), Ref));
  EXPECT_EQ(Ref.Ntfs.File.RecordNumber, -1);
  EXPECT_EQ(ObjectUnitSize(Ref, 0), 1024);
  EXPECT_EQ(DiskSectorOfUnit(Ref, 0), Sector);
  FreeObjectRef(Ref);
  // Bytes 6 and 7 count the update sequence: the check word plus one word for each 512 bytes, so 3
  // for this record. 0 and 1 cover no sector at all, and 130 would mean 129 * 512 = 66048 bytes.
  for (uint16_t Count : {0, 1, 130}) {
    // Earlier reads may have cached this sector, and the changed count would then not be seen. The
    // count lies in the record's first sector, so the second can stay.
    CacheDropSector(*Disk, Sector);
    uint8_t* Record = Device.At(Sector);
    const uint8_t Saved[2] = {Record[6], Record[7]};
    Record[6] = uint8_t(Count);
    Record[7] = uint8_t(Count >> 8);
    EXPECT_FALSE(OpenMftRecordAlone(Fs, Disk, -1, -1, int32_t(Sector), Ref)) << Count;
    Record[6] = Saved[0];
    Record[7] = Saved[1];
  }
}

TEST_F(ObjectNtfs, ShortTitlesDropTheirLastParts) {
  TObjectRef Ref;
  ASSERT_TRUE(OpenNtfsAttrOfRecord(*Fs, 5, BigRecord, atStandardInformation, nullptr, 0, Ref));
  // The full title has 38 characters. At 34 the file name goes, leaving 29; at 33 the type code
  // goes instead and the name comes back, 31 in all. At 30 that name loses its last letter but
  // keeps its closing quote, at 27 only the attribute name is left, and at 10 even that is cut.
  struct {
    int32_t Max;
    const char* Title;
  } const Cases[] = {
      {80, "$STANDARD_INFORMATION (0x10) \"big.bin\""},
      {34, "$STANDARD_INFORMATION (0x10) "},
      {33, "$STANDARD_INFORMATION \"big.bin\""},
      {30, "$STANDARD_INFORMATION \"big.bi\""},
      {27, "$STANDARD_INFORMATION "},
      {10, "$STANDARD_"},
  };
  for (const auto& c : Cases) {
    char Title[81];
    DescribeObject(Ref, Title, c.Max);
    EXPECT_STREQ(Title, c.Title) << c.Max;
  }
  FreeObjectRef(Ref);
}

}  // namespace

namespace {

// On 4096-byte sectors the formatter writes 4096-byte records in 512-byte strides: the record
// read from a sector takes its size from its own update sequence.
class ObjectNtfsLargeSectors : public disktest::TDiskMachine {};

TEST_F(ObjectNtfsLargeSectors, RecordAtASectorKeepsItsOwnSize) {
  if (!Shell("command -v mkntfs && command -v ntfscp")) GTEST_SKIP() << "no ntfs-3g tools";
  const std::string Image = HostPath("s4.img").string();
  ASSERT_TRUE(Shell("cd " + Root.string() +
                    " && truncate -s 16M s4.img && mkntfs -F -q -Q -s 4096 -c 4096 s4.img && "
                    "echo hello > f && ntfscp s4.img f /f.txt"));
  // Made with one sector and then given the whole image. It has to outlive Disk, which is opened
  // on it.
  disktest::TFakeDevice Device(1, 4096);
  Device.Sectors = ReadAll(Image);
  TDisk* Disk = OpenDisk(disktest::FakeSpec(uint32_t(Device.Sectors.size() / 4096), 4096), Settings, Reports, &Device);
  ASSERT_NE(Disk, nullptr);
  TNtfsBootParams p{};
  ParseNtfsBoot(0, Device.At(0), true, p);
  ASSERT_EQ(p.BytesPerMftRecord, 4096u);
  const uint32_t Sector = p.MftCluster + 64;  // one record per 4096-byte cluster and sector
  TObjectRef Ref;
  // No volume is passed, so the size must come from the record: an update sequence count of 9
  // covers 8 strides of 512, that is 4096 bytes.
  ASSERT_TRUE(OpenMftRecordAlone(nullptr, Disk, -1, -1, int32_t(Sector), Ref));
  EXPECT_EQ(Ref.Ntfs.File.RecordSize, 4096u);
  EXPECT_EQ(ObjectUnitSize(Ref, 0), 4096);
  EXPECT_EQ(ObjectSizeInSectors(Ref, false), 1u);
  std::vector<uint8_t> Unit(4096);
  uint32_t First = 0, End = 0;
  ASSERT_EQ(ReadObjectUnit(Ref, 0, Unit.data(), 4096, First, End), 0);
  EXPECT_EQ(std::string(Unit.begin(), Unit.begin() + 4), "FILE");
  // The reference was opened on Disk, so it is released first.
  FreeObjectRef(Ref);
  FreeDisk(Disk);
}

}  // namespace
