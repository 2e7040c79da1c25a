// Test support for the NTFS engine: byte-built attribute records and descriptors.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fs/ntfs/ntfs_fs.h"
#include "platform/memblock.h"

namespace ntfstest {

// Runs a shell command with its output discarded; true when it succeeds.
inline bool Shell(const std::string& Command) {
  return std::system(("(" + Command + ") >/dev/null 2>&1").c_str()) == 0;
}

inline std::vector<uint8_t> ReadAll(const std::string& Path) {
  std::ifstream In(Path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(In), {});
}

inline void Store16(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
inline void Store32(uint8_t* p, uint32_t v) {
  Store16(p, v);
  Store16(p + 2, v >> 16);
}
inline void Store64(uint8_t* p, int64_t v) {
  Store32(p, uint32_t(uint64_t(v)));
  Store32(p + 4, uint32_t(uint64_t(v) >> 32));
}

// A non-resident attribute record of type Type holding Runs as its runlist (an end marker
// follows), as the bytes of a sized block.
inline uint8_t* NonResidentRecord(int32_t StartVcn, int32_t LastVcn, const std::vector<uint8_t>& Runs,
                                  uint32_t Type = 0x80) {
  const uint32_t Length = (0x40 + uint32_t(Runs.size()) + 1 + 7) & ~7u;
  auto* r = static_cast<uint8_t*>(AllocZeroBlock(int32_t(Length)));
  Store32(r, Type);
  Store32(r + 4, Length);
  r[8] = 1;
  Store64(r + 0x10, StartVcn);
  Store64(r + 0x18, LastVcn);
  Store16(r + 0x20, 0x40);
  if (!Runs.empty()) std::memcpy(r + 0x40, Runs.data(), Runs.size());
  return r;
}

// A volume of 256 clusters of one 512-byte sector on Disk, without an MFT.
inline void SmallVolume(TNtfsFs& Fs, TDisk* Disk) {
  Fs.Disk = Disk;
  Fs.BytesPerSector = 512;
  Fs.SectorsPerCluster = 1;
  Fs.BytesPerCluster = 512;
  Fs.TotalSectors = 257;
}

// Descriptors for an attribute of Extents extents, none loaded.
inline std::vector<TAttrDesc> NonResidentDescs(int32_t Extents) {
  std::vector<TAttrDesc> d(static_cast<size_t>(Extents));
  for (TAttrDesc& e : d) {
    std::memset(&e, 0, sizeof e);
    e.Type = 0x80;
    e.NonResident = 1;
  }
  d[0].ExtentCount = Extents;
  return d;
}

inline void FreeDescs(std::vector<TAttrDesc>& d) {
  for (TAttrDesc& e : d) FreeBlock(e.Record);
}

}  // namespace ntfstest
