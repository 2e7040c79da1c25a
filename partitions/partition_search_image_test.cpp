// The deep search over a disk whose partition tables were wiped, against the volumes that
// testdisk's search finds on the same bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <tuple>

#include "partitions/partition_scan.h"
#include "partitions/partition_search.h"
#include "partitions/partition_testing.h"

namespace {

constexpr uint32_t kImageSectors = 180000;

using TVolume = std::tuple<uint32_t, uint32_t, std::string>;  // start, sectors, label

bool Shell(const std::string& Command) { return std::system(("(" + Command + ") >/dev/null 2>&1").c_str()) == 0; }

// The volumes of the search results in testdisk.log (name, CHS start, CHS end, sectors and
// [label]; the CHS values under the geometry the log gives for the disk) that lie on a disk of
// Sectors: testdisk also takes an NTFS copy for a boot sector and reports a volume behind the
// disk's end, which it then refuses to recover.
std::set<TVolume> TestdiskVolumes(const std::string& Log, uint64_t Sectors) {
  std::ifstream In(Log);
  const std::regex Geometry(R"(CHS (\d+) (\d+) (\d+))");
  const std::regex Line(R"(^ {5}\S.*?\s(\d+)\s+(\d+)\s+(\d+)\s+\d+\s+\d+\s+\d+\s+(\d+)(?: \[(.*)\])?\s*$)");
  uint64_t Heads = 0, PerTrack = 0;
  std::set<TVolume> Volumes;
  for (std::string Text; std::getline(In, Text);) {
    std::smatch m;
    if (Heads == 0 && std::regex_search(Text, m, Geometry)) {
      Heads = std::stoull(m[2]);
      PerTrack = std::stoull(m[3]);
    } else if (Heads != 0 && std::regex_match(Text, m, Line)) {
      const uint64_t Lba = (std::stoull(m[1]) * Heads + std::stoull(m[2])) * PerTrack + std::stoull(m[3]) - 1;
      const uint64_t Count = std::stoull(m[4]);
      if (Lba + Count <= Sectors) Volumes.insert({uint32_t(Lba), uint32_t(Count), m[5].str()});
    }
  }
  return Volumes;
}

// The same bytes as an image file (sector 0 leaves undecided whether it is partitioned) and as a
// hard disk.
class SearchImage : public parttest::TPartitionDiskTest, public ::testing::WithParamInterface<int32_t> {};

TEST_P(SearchImage, DeepSearchFindsTheVolumesTestdiskFindsOnADiskWithoutTables) {
  if (!Shell("command -v mkfs.fat && command -v mkntfs && command -v testdisk"))
    GTEST_SKIP() << "no mkfs.fat, mkntfs or testdisk";
  // Track-aligned volumes as an old partitioner placed them: FAT16 at 63, a logical FAT32 one
  // track into the extended partition, a logical NTFS one track behind it; every entry of the
  // MBR was removed (its signature stays) and the extended boot records are gone.
  const std::string Dir = HostPath("").string();
  ASSERT_TRUE(Shell("cd " + Dir + " && truncate -s " + std::to_string(kImageSectors * 512ull) + " disk.img" +
                    " && truncate -s $((32067*512)) f16 && mkfs.fat -F 16 -s 4 -g 255/63 -h 63 -n FAT16VOL f16" +
                    " && truncate -s $((80262*512)) f32 && mkfs.fat -F 32 -s 1 -g 255/63 -h 32193 -n FAT32VOL f32" +
                    " && truncate -s $((64197*512)) nt" +
                    " && mkntfs -F -q -Q -s 512 -c 4096 -H 255 -S 63 -p 112518 -L NTFSVOL nt" +
                    " && dd if=f16 of=disk.img bs=512 seek=63 conv=notrunc" +
                    " && dd if=f32 of=disk.img bs=512 seek=32193 conv=notrunc" +
                    " && dd if=nt of=disk.img bs=512 seek=112518 conv=notrunc" +
                    " && printf '\\125\\252' | dd of=disk.img bs=1 seek=510 conv=notrunc"));
  ASSERT_TRUE(Shell("cd " + Dir + " && testdisk /log /cmd disk.img partition_i386,analyze,search"));
  const std::set<TVolume> Expected = TestdiskVolumes(Dir + "/testdisk.log", kImageSectors);
  ASSERT_EQ(Expected.size(), 3u) << "testdisk found other volumes than were made";
  EXPECT_EQ(Expected.count({32193, 80262, "FAT32VOL"}), 1u);

  std::ifstream In(Dir + "/disk.img", std::ios::binary);
  for (uint32_t n = 0; n < kImageSectors; n++) {
    parttest::Sector Bytes{};
    ASSERT_TRUE(In.read(reinterpret_cast<char*>(Bytes.data()), std::streamsize(Bytes.size())));
    if (std::any_of(Bytes.begin(), Bytes.end(), [](uint8_t b) { return b != 0; })) Put(n, Bytes);
  }
  Open(kImageSectors, GetParam());
  Scan();
  TPartitionInfo& Info = *Partitions;
  SearchBootSectors(Info, slDeepSearch);

  std::set<TVolume> Found;
  for (int32_t i = 0; i < Info.ItemCount; i++) {
    const TPartitionItem& X = Info.Items[i];
    if (X.Kind != pkFound || (X.Class != pcFat && X.Class != pcFat32 && X.Class != pcNtfs)) continue;
    EXPECT_EQ(X.BootState, bsFound) << X.Start;
    if (X.Class != pcFat) {
      EXPECT_EQ(X.CopyState, bsFound) << X.Start;
    }
    Found.insert({X.Start, X.VolumeSize, X.Label});
  }
  EXPECT_EQ(Found, Expected);
}

INSTANTIATE_TEST_SUITE_P(States, SearchImage, ::testing::Values(psUnknown, psPresent),
                         [](const auto& Info) { return std::string(Info.param == psPresent ? "HardDisk" : "Image"); });

}  // namespace
