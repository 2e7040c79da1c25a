// Folder searches, long (714Eh) or short (4Eh), through one record.
#pragma once

#include <cstdint>

#include "platform/dos/dos_call.h"

// One entry of a search: the DOS long-name find data (318 bytes) and 2 spare bytes. After
// every step the size is a little-endian 64-bit value at 1Ch. A short search keeps its DOS
// search block in the tail of LongName (103h..12Eh) and flags itself in LongName's last byte.
#pragma pack(push, 1)
struct TFindRecord {
  uint32_t Attributes;
  uint64_t CreationTime;  // file-time slots: with DosTimesMode, DOS date/time, high dword 0
  uint64_t AccessTime;
  uint64_t WriteTime;
  uint32_t SizeLow;
  uint32_t SizeHigh;
  uint8_t Reserved[8];
  char LongName[260];
  char ShortName[14];
  uint8_t Spare[2];
};
#pragma pack(pop)
static_assert(sizeof(TFindRecord) == 320);
constexpr uint32_t kFindSearchBlockOffset = 0x103;  // the 44 bytes of a short search
constexpr uint32_t kFindSearchBlockSize = 44;
constexpr uint32_t kFindShortFlagOffset = 0x12F;

// True when the record comes from a short search.
bool IsShortSearch(const TFindRecord& Rec);

// Search masks: the files of every attribute, and those with the folders (never the label).
constexpr TDosAttr FindFilesMask = faReadOnly | faHidden | faSystem | faArchive;
constexpr TDosAttr FindEntriesMask = FindFilesMask | faFolder;

// FindFirstEntry gives the long search's handle, 1 for a short search, 0 when nothing matches.
uint16_t FindFirstEntry(const char* Mask, TDosAttr AttrMask, TFindRecord& Rec, bool ShortOnly);
bool FindNextEntry(uint16_t Handle, TFindRecord& Rec);
bool CloseFindEntry(uint16_t Handle, const TFindRecord& Rec);
