// Test support for the FAT engine: byte-built boot sectors and folder entries.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace fattest {

inline void Store16(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}

inline void Store32(uint8_t* p, uint32_t v) {
  Store16(p, v);
  Store16(p + 2, v >> 16);
}

struct TBootFields {
  uint32_t BytesPerSector = 512;
  uint32_t SectorsPerCluster = 1;
  uint32_t ReservedSectors = 1;
  uint32_t FatCount = 2;
  uint32_t RootEntries = 512;
  uint32_t TotalSectors = 4000;  // in the 16-bit field when it fits
  uint32_t SectorsPerFat = 20;   // the 16-bit field
  uint32_t SectorsPerFat32 = 0;  // the FAT32 field
  uint32_t RootCluster = 0;
};

inline std::array<uint8_t, 512> BootSector(const TBootFields& f) {
  std::array<uint8_t, 512> b{};
  b[0] = 0xEB;
  b[1] = 0x3C;
  b[2] = 0x90;
  std::memcpy(b.data() + 3, "MSWIN4.1", 8);
  Store16(&b[0x0B], f.BytesPerSector);
  b[0x0D] = uint8_t(f.SectorsPerCluster);
  Store16(&b[0x0E], f.ReservedSectors);
  b[0x10] = uint8_t(f.FatCount);
  Store16(&b[0x11], f.RootEntries);
  if (f.TotalSectors <= 0xFFFF) Store16(&b[0x13], f.TotalSectors);
  else Store32(&b[0x20], f.TotalSectors);
  b[0x15] = 0xF8;
  Store16(&b[0x16], f.SectorsPerFat);
  Store32(&b[0x24], f.SectorsPerFat32);
  Store32(&b[0x2C], f.RootCluster);
  b[510] = 0x55;
  b[511] = 0xAA;
  return b;
}

// A 32-byte short entry: Name is the 11 bytes as stored.
inline std::array<uint8_t, 32> ShortEntry(const char* Name, uint8_t Attributes, uint32_t Cluster, uint32_t Size) {
  std::array<uint8_t, 32> e{};
  std::memcpy(e.data(), Name, 11);
  e[0x0B] = Attributes;
  Store16(&e[0x14], Cluster >> 16);
  Store16(&e[0x1A], Cluster & 0xFFFF);
  Store32(&e[0x1C], Size);
  return e;
}

// Entry marked deleted (first byte E5h).
inline std::array<uint8_t, 32> DeletedEntry(std::array<uint8_t, 32> Entry) {
  Entry[0] = 0xE5;
  return Entry;
}
// The "." and ".." entries of a folder, pointing at Cluster.
inline std::array<uint8_t, 32> DotEntry(uint32_t Cluster) { return ShortEntry(".          ", 0x10, Cluster, 0); }
inline std::array<uint8_t, 32> DotDotEntry(uint32_t Cluster) { return ShortEntry("..         ", 0x10, Cluster, 0); }

// A long-name entry with order byte Order holding up to 13 units of Units from Offset (a zero
// unit after the text, FFFFh padding behind it).
inline std::array<uint8_t, 32> LongEntry(uint8_t Order, const std::u16string& Units, size_t Offset) {
  std::array<uint8_t, 32> e{};
  e[0] = Order;
  e[0x0B] = 0x0F;
  static const int Places[13] = {0x01, 0x03, 0x05, 0x07, 0x09, 0x0E, 0x10, 0x12, 0x14, 0x16, 0x18, 0x1C, 0x1E};
  for (size_t i = 0; i < 13; i++) {
    const size_t k = Offset + i;
    const uint16_t u = k < Units.size() ? uint16_t(Units[k]) : k == Units.size() ? 0 : 0xFFFF;
    Store16(&e[size_t(Places[i])], u);
  }
  return e;
}

// The long-name entries of Name as stored in front of its short entry (last part first).
inline std::vector<std::array<uint8_t, 32>> LongEntries(const std::u16string& Name) {
  const size_t Parts = (Name.size() + 12) / 13;
  std::vector<std::array<uint8_t, 32>> Out;
  for (size_t p = Parts; p >= 1; p--)
    Out.push_back(LongEntry(uint8_t(p | (p == Parts ? 0x40 : 0)), Name, (p - 1) * 13));
  return Out;
}

// Entries end to end, padded with zeros to Size bytes.
inline std::vector<uint8_t> Entries(const std::vector<std::array<uint8_t, 32>>& List, size_t Size) {
  std::vector<uint8_t> Out(Size, 0);
  for (size_t i = 0; i < List.size() && (i + 1) * 32 <= Size; i++) std::memcpy(Out.data() + i * 32, List[i].data(), 32);
  return Out;
}

}  // namespace fattest
