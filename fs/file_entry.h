// The description of one file or folder that a volume gives its files windows and the
// recovery: the same record for FAT and NTFS volumes.
#pragma once

#include <cstdint>

// Attribute bits beyond the DOS ones.
constexpr uint32_t faFolder = 0x10;
constexpr uint32_t faDeleted = 0x10000000;  // deleted entry, or MFT record not in use
constexpr uint32_t faVirtual = 0x20000000;  // virtual folder, or record read from raw sectors

struct TFileEntry {
  uint32_t Attributes;
  int64_t CreationTime;  // file times: 100 ns units since 1601
  int64_t AccessTime;
  int64_t ModificationTime;
  int64_t Size;
  char Name[260];      // code page 866, NUL-terminated
  char ShortName[16];  // the 8.3 name, only when a long name is the display name
};
