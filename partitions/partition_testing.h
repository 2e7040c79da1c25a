// Test support for the partition engine: byte-built tables and boot sectors, and a disk of
// zeroed sectors in memory that the engine reads through the disk layer.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "disk/disk_testing.h"
#include "fs/fat/fat_testing.h"
#include "partitions/mbr_geometry.h"
#include "partitions/partition_info.h"
#include "partitions/partition_scan.h"
#include "platform/text/messages.h"

namespace parttest {

using Sector = std::array<uint8_t, 512>;

inline void Sign(uint8_t* s) {
  s[510] = 0x55;
  s[511] = 0xAA;
}

// CHS bytes (head, sector|cylinder high, cylinder low) of Lba under Heads/63; past cylinder
// 1023 the 1023/254/63 mark.
inline void PutChs(uint8_t* p, uint64_t Lba, uint32_t Heads = 255) {
  uint64_t C = Lba / (uint64_t(Heads) * 63);
  uint32_t H = uint32_t(Lba / 63 % Heads), S = uint32_t(Lba % 63 + 1);
  if (C > 1023) C = 1023, H = 254, S = 63;
  p[0] = uint8_t(H);
  p[1] = uint8_t(S | ((C >> 2) & 0xC0));
  p[2] = uint8_t(C);
}

// Entry Slot of the table in s: relative start Start, Count sectors; its CHS fields from the
// absolute sectors Base + Start (Heads/63), the signature set.
inline void PutEntry(uint8_t* s, int Slot, uint8_t Type, uint32_t Start, uint32_t Count, uint32_t Base = 0,
                     uint8_t Boot = 0, uint32_t Heads = 255) {
  uint8_t* e = s + 446 + 16 * Slot;
  e[0] = Boot;
  PutChs(e + 1, uint64_t(Base) + Start, Heads);
  e[4] = Type;
  PutChs(e + 5, uint64_t(Base) + Start + (Count != 0 ? Count - 1 : 0), Heads);
  fattest::Store32(e + 8, Start);
  fattest::Store32(e + 12, Count);
  Sign(s);
}

// A FAT12/16 boot sector with the extended boot signature.
inline Sector FatBoot(uint32_t Total = 4000) {
  fattest::TBootFields f;
  f.TotalSectors = Total;
  Sector b = fattest::BootSector(f);
  b[38] = 0x29;
  return b;
}

inline Sector Fat32Boot(uint32_t Total = 80000) {
  fattest::TBootFields f;
  f.RootEntries = 0;
  f.TotalSectors = Total;
  f.SectorsPerFat = 0;
  f.SectorsPerFat32 = 600;
  f.RootCluster = 2;
  f.ReservedSectors = 32;
  Sector b = fattest::BootSector(f);
  b[66] = 0x29;
  return b;
}

// An NTFS boot sector of Total sectors (the count field holds Total - 1, as formatters write it).
inline Sector NtfsBoot(uint32_t Total = 20000) {
  Sector b{};
  std::memcpy(b.data() + 3, "NTFS    ", 8);
  fattest::Store16(&b[11], 512);
  b[13] = 8;
  fattest::Store32(&b[40], Total - 1);
  fattest::Store32(&b[48], 4);
  fattest::Store32(&b[56], 2);
  b[64] = 0xF6;  // 1024-byte records
  b[68] = 1;
  Sign(b.data());
  return b;
}

// Sectors in memory, zeros where none was put; reads past the end fail.
class TSparseDevice : public TDiskDevice {
 public:
  uint32_t Total = 0;
  std::map<uint32_t, Sector> Sectors;

  uint32_t MaxTransferBytes() const override { return 0x40000000; }
  TMediaClass MediaClass() const override { return mcHardDisk; }
  TDiskError Transfer(uint8_t Operation, uint32_t First, uint32_t Count, void* Buffer) override {
    auto* Data = static_cast<uint8_t*>(Buffer);
    for (uint32_t i = 0; i < Count; i++) {
      if (uint64_t(First) + i >= Total) return deSectorNotFound;
      if (Operation == xoWrite) {
        std::memcpy(Sectors[First + i].data(), Data + size_t(i) * 512, 512);
        continue;
      }
      const auto Found = Sectors.find(First + i);
      if (Found == Sectors.end()) std::memset(Data + size_t(i) * 512, 0, 512);
      else std::memcpy(Data + size_t(i) * 512, Found->second.data(), 512);
    }
    return deOk;
  }
};

// A disk in memory, opened as an image is (partition state undecided, 16 heads and 63
// sectors a track, as image files get them) once its sectors are put: Open, then Scan.
class TPartitionDiskTest : public disktest::TDiskTest {
 protected:
  TSparseDevice Device;
  TDisk* Disk = nullptr;
  TPartitionInfo* Partitions = nullptr;  // the partition engine's record of Disk

  void SetUp() override { Messages = MessagesEnglish; }
  void TearDown() override {
    CloseDisk(Disk, Partitions);
    disktest::TDiskTest::TearDown();
  }

 public:
  uint8_t* At(uint32_t SectorNumber) { return Device.Sectors[SectorNumber].data(); }
  void Put(uint32_t SectorNumber, const Sector& Bytes) { Device.Sectors[SectorNumber] = Bytes; }
  // Entry Slot of the table at sector Table (CHS fields from the absolute sectors).
  void Entry(uint32_t Table, int Slot, uint8_t Type, uint32_t Start, uint32_t Count, uint32_t Base = 0) {
    PutEntry(At(Table), Slot, Type, Start, Count, Base);
  }

  // A track-aligned layout as sfdisk writes it for 255/63 on 128 MiB: a FAT16 primary, an
  // extended partition with a FAT32 logical and a link to a second table holding an NTFS
  // logical.
  void DosTables() {
    Entry(0, 0, 0x06, 63, 32067);
    Entry(0, 1, 0x05, 32130, 160650);
    Entry(32130, 0, 0x0B, 63, 80262, 32130);
    Entry(32130, 1, 0x05, 112517 - 32130, 64198, 32130);
    Entry(112517, 0, 0x07, 1, 64197, 112517);
  }

 protected:
  void Open(uint32_t Total, int32_t State = psUnknown, uint16_t Heads = 16) {
    Device.Total = Total;
    TDeviceSpec Spec = disktest::FakeSpec(Total);
    SetDiskGeometry(Total, 0, Heads, 63, 512, Spec.Geometry, true);
    Spec.PartitionState = State;
    Disk = OpenOn(Device, Spec);
    ASSERT_NE(Disk, nullptr);
    Partitions = AllocPartitionInfo(*Disk, Spec.PartitionState);
    ASSERT_NE(Partitions, nullptr);
  }

  // Sector 0 decides the state as when the program opens the disk; then the scan.
  TPartitionInfo& Scan() {
    DetectMbrGeometry(*Partitions);
    EnsurePartitionScan(*Partitions);
    return *Partitions;
  }

  // The items in tree order as "Kind start count level", errors as S, E, N (entry) behind.
  std::vector<std::string> Items() const {
    static const char* const Kinds[] = {"Disk", "Primary", "Extended", "Logical", "Table",
                                        "Gap",  "Surplus", "Found",    "Cd"};
    const TPartitionInfo& Info = *Partitions;
    std::vector<std::string> Out;
    for (int32_t p = 0; p < Info.ItemCount; p++) {
      const TPartitionItem& X = Info.Items[Info.Order[p]];
      std::string Line = std::string(Kinds[X.Kind]) + " " + std::to_string(X.Start) + " " +
                         std::to_string(X.SectorCount) + " L" + std::to_string(X.Level);
      if (X.StartError || X.EndError || X.EntryError)
        Line += std::string(" ") + (X.StartError ? "S" : "") + (X.EndError ? "E" : "") + (X.EntryError ? "N" : "");
      Out.push_back(Line);
    }
    return Out;
  }

  int32_t ItemAt(uint32_t Start, int32_t Kind) const {
    const TPartitionInfo& Info = *Partitions;
    for (int32_t i = 0; i < Info.ItemCount; i++)
      if (Info.Items[i].Start == Start && Info.Items[i].Kind == Kind) return i;
    return -1;
  }
};

}  // namespace parttest
