// Test support for the FAT engine over a disk: byte-built FAT volumes held by a device in
// memory (disk/disk_testing.h), opened through the disk layer as the program opens a disk.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "disk/disk_testing.h"
#include "fs/fat/fat_boot.h"
#include "fs/fat/fat_dir_entry.h"
#include "fs/fat/fat_entries.h"
#include "fs/fat/fat_fs.h"
#include "fs/fat/fat_testing.h"

namespace fattest {

// A FAT volume of Clusters clusters as bytes: a boot sector, two FATs (entries 0 and 1 set as
// formatters set them), the fixed root area of FAT12/16 or the root cluster 2 of FAT32.
class TFatImage {
 public:
  TFatType Type;
  uint32_t Bps, Spc, Reserved, RootEntries, Clusters, Spf, Total;
  std::vector<uint8_t> Bytes;

  TFatImage(TFatType FatType, uint32_t ClusterCount, uint32_t BytesPerSector = 512, uint32_t SectorsPerCluster = 1)
      : Type(FatType), Bps(BytesPerSector), Spc(SectorsPerCluster), Clusters(ClusterCount) {
    Reserved = Type == ftFat32 ? 32 : 1;
    RootEntries = Type == ftFat32 ? 0 : 512;
    const uint64_t FatBytes =
        Type == ftFat12 ? (uint64_t{Clusters} + 2) * 3 / 2 + 1 : (uint64_t{Clusters} + 2) * (Type == ftFat16 ? 2 : 4);
    Spf = uint32_t((FatBytes + Bps - 1) / Bps);
    Total = Reserved + 2 * Spf + RootSectors() + Clusters * Spc;
    Bytes.assign(size_t(Total) * Bps, 0);
    TBootFields f;
    f.BytesPerSector = Bps;
    f.SectorsPerCluster = Spc;
    f.ReservedSectors = Reserved;
    f.RootEntries = RootEntries;
    f.TotalSectors = Total;
    f.SectorsPerFat = Type == ftFat32 ? 0 : Spf;
    f.SectorsPerFat32 = Type == ftFat32 ? Spf : 0;
    f.RootCluster = Type == ftFat32 ? 2 : 0;
    const auto Boot = BootSector(f);
    std::memcpy(Bytes.data(), Boot.data(), Boot.size());
    SetFat(0, 0x0FFFFFF8);
    SetFat(1, fvEnd);
    if (Type == ftFat32) SetFat(2, fvEnd);
  }

  uint32_t RootSectors() const { return (RootEntries * 32 + Bps - 1) / Bps; }
  uint32_t FatStart(int Copy = 0) const { return Reserved + Spf * Copy; }
  uint32_t RootStart() const { return Reserved + 2 * Spf; }
  uint32_t DataStart() const { return RootStart() + RootSectors(); }
  uint32_t ClusterBytes() const { return Bps * Spc; }

  // Entry N in both FATs (a value of the widened space: marks are cut to the type's width).
  void SetFat(uint32_t N, uint32_t Value) {
    for (int Copy = 0; Copy < 2; Copy++) {
      uint8_t* Fat = Bytes.data() + size_t(FatStart(Copy)) * Bps;
      if (Type == ftFat12) {
        uint8_t* p = Fat + N * 3 / 2;
        const uint32_t v = Value & 0xFFF;
        if (N & 1) {
          p[0] = uint8_t((p[0] & 0x0F) | (v << 4));
          p[1] = uint8_t(v >> 4);
        } else {
          p[0] = uint8_t(v);
          p[1] = uint8_t((p[1] & 0xF0) | (v >> 8));
        }
      } else if (Type == ftFat16) {
        Store16(Fat + N * 2, Value);
      } else {
        Store32(Fat + N * 4, Value & 0x0FFFFFFF);
      }
    }
  }

  // Links First..First + Count - 1 one to the next; the last one gets Last.
  void Chain(uint32_t First, uint32_t Count, uint32_t Last = fvEnd) {
    for (uint32_t i = 0; i + 1 < Count; i++) SetFat(First + i, First + i + 1);
    SetFat(First + Count - 1, Last);
  }

  uint8_t* ClusterData(uint32_t N) { return Bytes.data() + (size_t(DataStart()) + size_t(N - 2) * Spc) * Bps; }
  uint8_t* RootData() { return Type == ftFat32 ? ClusterData(2) : Bytes.data() + size_t(RootStart()) * Bps; }

  void PutEntries(uint8_t* At, const std::vector<std::array<uint8_t, 32>>& List) {
    for (size_t i = 0; i < List.size(); i++) std::memcpy(At + i * 32, List[i].data(), 32);
  }

  // Fills a cluster with bytes that tell where they come from.
  void Stamp(uint32_t N) {
    uint8_t* p = ClusterData(N);
    for (uint32_t i = 0; i < ClusterBytes(); i++) p[i] = uint8_t(N * 7 + i / 2);
  }
};

// A disk whose device in memory holds an image; no virtual PC below.
class TFatDiskTest : public disktest::TDiskTest {
 protected:
  std::unique_ptr<disktest::TFakeDevice> Device;
  TDisk* Disk = nullptr;
  TFatFs* Fs = nullptr;

  // Opens Image as the disk (device sectors of SectorSize bytes), the volume at StartSector.
  void Mount(const std::vector<uint8_t>& Image, uint16_t SectorSize = 512, uint32_t StartSector = 0,
             int32_t CheckFatSectors = 0, int32_t FatCopy = fcFirstFat) {
    Unmount();
    Device = std::make_unique<disktest::TFakeDevice>(1, SectorSize);
    Device->Sectors.assign(size_t(StartSector) * SectorSize, 0);
    Device->Sectors.insert(Device->Sectors.end(), Image.begin(), Image.end());
    Device->Sectors.resize((Device->Sectors.size() + SectorSize - 1) / SectorSize * SectorSize, 0);
    Disk = OpenOn(*Device, disktest::FakeSpec(uint32_t(Device->Sectors.size() / SectorSize), SectorSize));
    ASSERT_NE(Disk, nullptr);
    std::vector<uint8_t> Boot(Image.begin(), Image.begin() + 512);
    TFatGeometry Geometry;
    ParseFatBoot(StartSector, Boot.data(), true, Geometry);
    Geometry.CheckFatSectors = CheckFatSectors;
    Geometry.FatCopyOption = FatCopy;
    Fs = OpenFatFs(*Disk, Geometry);
    ASSERT_NE(Fs, nullptr);
  }

  void Mount(const TFatImage& Image, int32_t CheckFatSectors = 0) { Mount(Image.Bytes, 512, 0, CheckFatSectors); }

  void Unmount() {
    FreeFatFs(Fs);
    Fs = nullptr;
    FreeDisk(Disk);
    Disk = nullptr;
    Device.reset();
  }

  void TearDown() override {
    Unmount();
    disktest::TDiskTest::TearDown();
  }
};

}  // namespace fattest
