// The description of one file or folder that a volume gives its files windows and the
// recovery: the same record for FAT and NTFS volumes.
#pragma once

#include <cstdint>

#include "platform/enum_flags.h"

// Attribute bits: the DOS ones where they stand, and bits of the program's own above them. The
// folder bit is the DOS attribute faFolder's; it has a name of its own here so that both families
// can be seen in one file.
enum TFileAttr : uint32_t {
  faEntryFolder = 0x10,
  faDeleted = 0x10000000,  // deleted entry, or MFT record not in use
  faVirtual = 0x20000000,  // virtual folder, or record read from raw sectors
};
DEFINE_ENUM_FLAGS(TFileAttr)

struct TFileEntry {
  TFileAttr Attributes;
  int64_t CreationTime;  // file times: 100 ns units since 1601
  int64_t AccessTime;
  int64_t ModificationTime;
  int64_t Size;
  char Name[260];      // code page 866, NUL-terminated
  char ShortName[16];  // the 8.3 name, only when a long name is the display name
};
