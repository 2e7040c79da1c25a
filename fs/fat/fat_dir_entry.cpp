#include "fs/fat/fat_dir_entry.h"

#include <cstring>
#include <initializer_list>

#include "fs/fat/fat_bytes.h"

const char FatDotName[12] = ".          ";
const char FatDotDotName[12] = "..         ";

namespace {

// Bytes that no short name holds: in its bytes 2 to 11, and (with a few more) as its first byte.
struct TNameByteSets {
  bool NotInName[256];
  bool NotFirst[256];
};

consteval TNameByteSets BuildNameByteSets() {
  TNameByteSets s{};
  for (int b = 0x00; b <= 0x1F; b++) s.NotInName[b] = true;
  for (int b : {0x22, 0x2A, 0x2B, 0x2C, 0x2E, 0x2F, 0x5C, 0x7C}) s.NotInName[b] = true;
  for (int b = 0x3A; b <= 0x3F; b++) s.NotInName[b] = true;
  for (int b = 0x61; b <= 0x7A; b++) s.NotInName[b] = true;
  for (int b = 0; b < 256; b++) s.NotFirst[b] = s.NotInName[b];
  s.NotFirst[0x05] = false;  // stands for a first byte E5h
  s.NotFirst[0x20] = true;
  return s;
}

constexpr TNameByteSets NameByteSets = BuildNameByteSets();

}  // namespace

bool IsLongNameEntry(const uint8_t* Entry) { return Load16(Entry + deAttributes) == 0x000F; }

// Only E5h marks a deleted entry: 05h is a live one whose name begins with the byte E5h, which
// the first byte cannot hold since it would read as deleted.
bool IsDeletedEntry(const uint8_t* Entry) { return Entry[0] == deDeleted; }

uint32_t EntryCluster(const uint8_t* Entry) {
  return Load16(Entry + deClusterHigh) << 16 | Load16(Entry + deClusterLow);
}

uint32_t EntrySize(const uint8_t* Entry) { return Load32(Entry + deSize); }

bool EntryNameIs(const uint8_t* Entry, const char* Name) { return std::memcmp(Entry, Name, 11) == 0; }

int32_t ClassifyDirEntry(const uint8_t* Entry, int32_t HighestCluster) {
  if (IsLongNameEntry(Entry)) return Load16(Entry + deClusterLow) == 0 ? 0 : -1;
  if ((Load16(Entry + deClusterHigh) & 0xF000) != 0) return -1;
  const uint8_t Attributes = Entry[deAttributes];
  const uint32_t Cluster = EntryCluster(Entry);
  const uint32_t Size = EntrySize(Entry);
  if ((Attributes & daLabel) != 0) return (Attributes & daFolder) == 0 && Cluster == 0 ? 0 : -1;
  int32_t Result;
  if ((Attributes & daFolder) != 0) {
    if (Size != 0 && !IsDeletedEntry(Entry)) return -1;
    if (Size > 0x2800000 || Cluster == 0) return -1;
    Result = 1;
  } else if (Size == 0) {
    if (Cluster != 0) return -1;
    Result = 0;
  } else {
    if (Cluster == 0) return -1;
    Result = 1;
  }
  if (NameByteSets.NotFirst[Entry[0]]) return -1;
  for (int i = 1; i < 11; i++)
    if (NameByteSets.NotInName[Entry[i]]) return -1;
  if (!IsDeletedEntry(Entry) && HighestCluster >= 0 && Cluster > uint32_t(HighestCluster)) return -1;
  return Result;
}

bool CheckDirSector(uint32_t BytesPerSector, const uint8_t* Sector, int32_t HighestCluster, bool& StartsFolder,
                    bool& HasEnd, int32_t& Invalid) {
  StartsFolder = false;
  HasEnd = false;
  Invalid = 0;
  const uint32_t Entries = BytesPerSector / FatDirEntrySize;
  if (Entries >= 2 && EntryNameIs(Sector, FatDotName) && EntryNameIs(Sector + 32, FatDotDotName) &&
      (Sector[deAttributes] & 0x18) == daFolder && (Sector[32 + deAttributes] & 0x18) == daFolder) {
    for (uint32_t i = 0; i < Entries; i++)
      if (Sector[i * FatDirEntrySize] == deEndOfFolder) HasEnd = true;
    StartsFolder = true;
    return true;
  }
  int32_t WithData = 0, Empty = 0, Labels = 0, ZeroRun = 0;
  for (uint32_t i = 0; i < Entries; i++) {
    const uint8_t* Entry = Sector + i * FatDirEntrySize;
    if (Entry[0] == deEndOfFolder) {
      HasEnd = true;
      ZeroRun++;
      continue;
    }
    // Zero entries with more entries behind them do not end a folder: they are damage.
    Invalid += ZeroRun;
    ZeroRun = 0;
    switch (ClassifyDirEntry(Entry, HighestCluster)) {
      case -1: Invalid++; break;
      case 1: WithData++; break;
      default:
        if (!IsLongNameEntry(Entry) && (Entry[deAttributes] & daLabel) != 0) {
          if (++Labels > 1) Invalid++;
        } else {
          // A long-name part counts as an empty file: a cluster may hold nothing else.
          Empty++;
        }
        break;
    }
  }
  // A lone label is what a freshly labelled root holds.
  return WithData > 0 || ((Empty > 0 || Labels > 0) && Invalid == 0);
}
