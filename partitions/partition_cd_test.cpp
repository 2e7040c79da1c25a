/*
 * Runs the track scan on a fake optical drive with 2048-byte sectors. The fixture opens the drive
 * over a given or zeroed image, makes a track table from a list of starts, and compares the
 * resulting items with the expected tracks. The table-driven cases plant descriptors and read
 * faults by hand, while the last test takes its image from a real mastering tool. OpenDisc has to
 * come first in each test, because the other steps use the device and the partition block it sets
 * up.
 */
#include "partitions/partition_cd.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "disk/disk_testing.h"
#include "fs/fat/fat_testing.h"
#include "partitions/partition_scan.h"

namespace {

// The fake drive's sector size; descriptor offsets and the image length depend on it.
constexpr uint32_t kCdSector = 2048;

struct TDescriptor {
  uint32_t Sector;
  uint8_t Type;
  std::string Label;  // bytes as stored: 32 characters, or 16 big-endian UTF-16 units
  uint32_t VolumeSectors;
};

struct TTrackExpect {
  uint32_t Start;
  uint32_t Length;
  const char* Label;
};

struct TCdCase {
  const char* Name;
  uint32_t Sectors;              // of the disc as the drive reports it
  std::vector<uint32_t> Starts;  // of the tracks, then the lead-out
  std::vector<TDescriptor> Descriptors;
  std::vector<uint32_t> Unreadable;
  std::vector<TTrackExpect> Tracks;
};

// Text may have at most 32 characters, since the unsigned difference would wrap for more.
std::string Padded(const std::string& Text) { return Text + std::string(32 - Text.size(), ' '); }
// Big-endian UTF-16 of Units, padded with blanks to 16 units.
std::string Joliet(const std::u16string& Units) {
  std::string Bytes;
  for (size_t i = 0; i < 16; i++) {
    const char16_t u = i < Units.size() ? Units[i] : u' ';
    // High byte first: U+0416 is stored as 04 16.
    Bytes += char(u >> 8);
    Bytes += char(u & 0xFF);
  }
  return Bytes;
}

// Descriptor sectors count from the disc's start, so the volume of a track at 100 lies at 116. In
// the case with tracks at 0 and 10, the first is raised from 10 to 18 sectors, while the second
// keeps 300 - 10 = 290 because it ends exactly with the disc. An unreadable sector 16 leaves the
// track with its table length of 300 and no label. The Joliet label is expected as three bytes of
// the OEM code page.
const TCdCase CdCases[] = {
    {"PrimaryDescriptor",
     300,
     {0, 300},
     {{16, 1, Padded("CDLABEL"), 250}, {17, 0xFF, "", 0}},
     {},
     {{0, 250, "CDLABEL"}}},
    {"PrimaryBeforeJoliet",
     300,
     {0, 300},
     {{16, 1, Padded("PLAIN"), 250}, {17, 2, Joliet(u"Жук"), 250}},
     {},
     {{0, 250, "PLAIN"}}},
    {"JolietAlone", 300, {0, 300}, {{16, 2, Joliet(u"Жук"), 200}}, {}, {{0, 200, "\x86\xE3\xAA"}}},
    {"AfterABootRecord", 300, {0, 300}, {{16, 0, "", 0}, {17, 1, Padded("BOOTABLE"), 120}}, {}, {{0, 120, "BOOTABLE"}}},
    {"TrackWithoutVolumeTenSectorsLong", 300, {0, 10, 300}, {}, {}, {{0, 18, ""}, {10, 290, ""}}},
    {"LastTrackPastTheDisc", 300, {0, 500}, {}, {}, {{0, 300, ""}}},
    {"SecondTrackHasTheVolume",
     400,
     {0, 100, 400},
     {{116, 1, Padded("SESSION2"), 300}},
     {},
     {{0, 100, ""}, {100, 300, "SESSION2"}}},
    {"UnreadableDescriptor", 300, {0, 300}, {{16, 1, Padded("LOST"), 250}}, {16}, {{0, 300, ""}}},
};

// An optical drive's device: the fake device with the media class of one.
class TDiscDevice : public disktest::TFakeDevice {
 public:
  using TFakeDevice::TFakeDevice;
  TMediaClass MediaClass() const override { return mcOptical; }
};

class CdDisc : public disktest::TDiskTest {
 protected:
  // The opened disk works on this device, so the device has to outlive it: TearDown closes the
  // disk before the fixture's members are destroyed.
  std::unique_ptr<TDiscDevice> Device;
  TDisk* Disk = nullptr;
  TPartitionInfo* Partitions = nullptr;

  // An optical drive of Sectors 2048-byte sectors holding Image (zeros behind it).
  void OpenDisc(uint32_t Sectors, const std::vector<uint8_t>& Image = {}) {
    Device = std::make_unique<TDiscDevice>(Sectors, kCdSector);
    // The sectors are zeroed so that no content of the fake can pass for a descriptor; Image must
    // not be longer than the disc.
    std::fill(Device->Sectors.begin(), Device->Sectors.end(), 0);
    std::copy(Image.begin(), Image.end(), Device->Sectors.begin());
    TDeviceSpec Spec = disktest::FakeSpec(Sectors, kCdSector);
    Spec.Method = amAtapi;
    Disk = OpenOn(*Device, Spec);
    ASSERT_NE(Disk, nullptr);
    ASSERT_EQ(DiskMediaClass(*Disk), mcOptical);
    Partitions = AllocPartitionInfo(*Disk, psNone);
    ASSERT_NE(Partitions, nullptr);
  }
  void TearDown() override {
    CloseDisk(Disk, Partitions);
    disktest::TDiskTest::TearDown();
  }
  // The last start is the lead-out and not a track: {0, 10, 300} gives tracks 1 and 2 and a third
  // entry numbered 0xAA. Starts must not be empty.
  static TCdToc Toc(const std::vector<uint32_t>& Starts) {
    TCdToc t{};
    t.FirstTrack = 1;
    t.LastTrack = uint8_t(Starts.size() - 1);
    for (size_t i = 0; i < Starts.size(); i++) {
      t.Entries[i].Track = i + 1 < Starts.size() ? uint8_t(i + 1) : 0xAA;
      t.Entries[i].Start = Starts[i];
    }
    return t;
  }
  void ExpectTracks(const std::vector<TTrackExpect>& Tracks) {
    const TPartitionInfo& Info = *Partitions;
    // One item more than tracks, for the whole disc in front of them.
    ASSERT_EQ(Info.ItemCount, int32_t(Tracks.size()) + 1);
    EXPECT_EQ(Info.Items[0].Kind, pkDisk);
    EXPECT_EQ(Info.Scanned, 1);
    EXPECT_EQ(Info.Source, slBootSectors);
    for (size_t t = 0; t < Tracks.size(); t++) {
      const TPartitionItem& X = Info.Items[t + 1];
      EXPECT_EQ(X.Kind, pkCdTrack);
      EXPECT_EQ(X.Class, pcCdTrack);
      EXPECT_EQ(X.Start, Tracks[t].Start) << t;
      EXPECT_EQ(X.SectorCount, Tracks[t].Length) << t;
      EXPECT_STREQ(X.Label, Tracks[t].Label) << t;
    }
  }
};

class CdTracks : public CdDisc, public ::testing::WithParamInterface<TCdCase> {};

TEST_P(CdTracks, TrackLengthsAndLabelsFromTheDescriptors) {
  const TCdCase& c = GetParam();
  OpenDisc(c.Sectors);
  for (const TDescriptor& d : c.Descriptors) {
    uint8_t* s = Device->At(d.Sector);
    s[0] = d.Type;
    std::memcpy(s + 1, "CD001", 5);
    s[6] = 1;
    std::memcpy(s + 40, d.Label.data(), d.Label.size());
    fattest::Store32(s + 80, d.VolumeSectors);
  }
  // The fault hides a descriptor that was planted properly, so the read error alone must keep its
  // size and label from showing.
  for (uint32_t Bad : c.Unreadable) Device->Faults[Bad] = disktest::TFakeFault{};
  ASSERT_TRUE(ScanCdTracksFromToc(*Partitions, Toc(c.Starts)));
  ExpectTracks(c.Tracks);
  // The disc item follows the table's lead-out even where the drive reports fewer sectors, as with
  // 500 against 300.
  EXPECT_EQ(Partitions->Items[0].SectorCount, c.Starts.back());
}

INSTANTIATE_TEST_SUITE_P(Cases, CdTracks, ::testing::ValuesIn(CdCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(CdDisc, ADiscWithoutTrackTableStaysUnscanned) {
  OpenDisc(100);
  EnsurePartitionScan(*Partitions);  // no drive behind the method gives a track table
  EXPECT_EQ(Partitions->Scanned, 0);
  EXPECT_EQ(Partitions->ItemCount, 0);
}

TEST_F(CdDisc, TrackTableNamingNoTrackIsRefused) {
  OpenDisc(100);
  TCdToc t{};
  // A first track above the last one is how a table names no track.
  t.FirstTrack = 2;
  t.LastTrack = 1;
  EXPECT_FALSE(ScanCdTracksFromToc(*Partitions, t));
  EXPECT_EQ(Partitions->ItemCount, 0);
}

TEST_F(CdDisc, AnIsoImageShowsTheSizeAndLabelItWasMadeWith) {
  // The image is made by a host program, and without it the test is skipped instead of failing.
  if (std::system("command -v xorriso >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xorriso";
  const std::string Folder = HostPath("content").string();
  const std::string Iso = HostPath("disc.iso").string();
  ASSERT_EQ(std::system(("mkdir -p " + Folder + " && head -c 100000 /dev/urandom > " + Folder +
                         "/file.bin && xorriso -as mkisofs -J -V 'SALVAGE DISC' -o " + Iso + " " + Folder +
                         " >/dev/null 2>&1")
                            .c_str()),
            0);
  std::ifstream In(Iso, std::ios::binary);
  const std::vector<uint8_t> Image((std::istreambuf_iterator<char>(In)), {});
  // A whole number of sectors, so that the division below loses nothing.
  ASSERT_EQ(Image.size() % kCdSector, 0u);
  const uint32_t Sectors = uint32_t(Image.size() / kCdSector);
  OpenDisc(Sectors, Image);
  ASSERT_TRUE(ScanCdTracksFromToc(*Partitions, Toc({0, Sectors})));
  // The track table already gives the length Sectors, so it is the label that shows the descriptor
  // was read.
  ExpectTracks({{0, Sectors, "SALVAGE DISC"}});
}

}  // namespace
