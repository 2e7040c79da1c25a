#include "fs/fat/fat_dir_entry.h"

#include <bit>
#include <cstring>
#include <utility>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <initializer_list>

#include "fs/fat/fat_bytes.h"

const char FatDotName[12] = ".          ";
const char FatDotDotName[12] = "..         ";

namespace {

// Bytes that no short name holds: in its bytes 2 to 11 (bit nbNotInName), and (with a few more)
// as its first byte (bit nbNotFirst). One table, so that a name is judged by OR-ing its bytes'
// bits and testing once rather than by a branch per byte.
constexpr uint8_t nbNotInName = 0x01;
constexpr uint8_t nbNotFirst = 0x02;

struct TNameByteTable {
  uint8_t Bits[256];
};

consteval TNameByteTable BuildNameByteTable() {
  bool NotInName[256]{};
  for (int b = 0x00; b <= 0x1F; b++) NotInName[b] = true;
  for (int b : {0x22, 0x2A, 0x2B, 0x2C, 0x2E, 0x2F, 0x5C, 0x7C}) NotInName[b] = true;
  for (int b = 0x3A; b <= 0x3F; b++) NotInName[b] = true;
  for (int b = 0x61; b <= 0x7A; b++) NotInName[b] = true;
  TNameByteTable t{};
  for (int b = 0; b < 256; b++) {
    bool NotFirst = NotInName[b];
    if (b == 0x05) NotFirst = false;  // stands for a first byte E5h
    if (b == 0x20) NotFirst = true;
    t.Bits[b] = uint8_t((NotInName[b] ? nbNotInName : 0) | (NotFirst ? nbNotFirst : 0));
  }
  return t;
}

constexpr TNameByteTable NameBytes = BuildNameByteTable();

bool IsNameValid(const uint8_t* Entry) {
  uint8_t Rest = 0;
  for (int i = 1; i < 11; i++) Rest |= NameBytes.Bits[Entry[i]];
  return ((NameBytes.Bits[Entry[0]] & nbNotFirst) | (Rest & nbNotInName)) == 0;
}

// ClassifyDirEntry's body, inlined into the per-sector loop. The cheapest tests come first: on
// sectors that hold no folder (most of a disk) nearly every entry fails on the top nibble of its
// cluster's high word, before any name byte is read.
inline int32_t ClassifyEntry(const uint8_t* Entry, int32_t HighestCluster) {
  const uint8_t Attributes = Entry[deAttributes];
  if (Attributes == 0x0F && Entry[deReserved] == 0) return Load16(Entry + deClusterLow) == 0 ? 0 : -1;
  if ((Entry[deClusterHigh + 1] & 0xF0) != 0) return -1;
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
  if (!IsNameValid(Entry)) return -1;
  if (!IsDeletedEntry(Entry) && HighestCluster >= 0 && Cluster > uint32_t(HighestCluster)) return -1;
  return Result;
}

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

int32_t ClassifyDirEntry(const uint8_t* Entry, int32_t HighestCluster) { return ClassifyEntry(Entry, HighestCluster); }

// The counts live in locals and reach the caller's references once, at the end: stores through
// them inside the loop would have to be assumed to change the sector's bytes (both are byte
// memory to the compiler), forcing a reload of every entry after each count.
bool CheckDirSector(uint32_t BytesPerSector, const uint8_t* Sector, int32_t HighestCluster, bool& StartsFolder,
                    bool& HasEnd, int32_t& Invalid) {
  const uint32_t Entries = BytesPerSector / FatDirEntrySize;
  bool End = false;
  if (Entries >= 2 && EntryNameIs(Sector, FatDotName) && EntryNameIs(Sector + 32, FatDotDotName) &&
      (Sector[deAttributes] & 0x18) == daFolder && (Sector[32 + deAttributes] & 0x18) == daFolder) {
    for (uint32_t i = 0; i < Entries; i++)
      if (Sector[i * FatDirEntrySize] == deEndOfFolder) End = true;
    StartsFolder = true;
    HasEnd = End;
    Invalid = 0;
    return true;
  }
  int32_t Bad = 0, WithData = 0, Empty = 0, Labels = 0, ZeroRun = 0;
  for (uint32_t i = 0; i < Entries; i++) {
    const uint8_t* Entry = Sector + i * FatDirEntrySize;
    if (Entry[0] == deEndOfFolder) {
      End = true;
      ZeroRun++;
      continue;
    }
    // Zero entries with more entries behind them do not end a folder: they are damage.
    Bad += ZeroRun;
    ZeroRun = 0;
    switch (ClassifyEntry(Entry, HighestCluster)) {
      case -1: Bad++; break;
      case 1: WithData++; break;
      default:
        if (!IsLongNameEntry(Entry) && (Entry[deAttributes] & daLabel) != 0) {
          if (++Labels > 1) Bad++;
        } else {
          // A long-name part counts as an empty file: a cluster may hold nothing else.
          Empty++;
        }
        break;
    }
  }
  StartsFolder = false;
  HasEnd = End;
  Invalid = Bad;
  // A lone label is what a freshly labelled root holds.
  return WithData > 0 || ((Empty > 0 || Labels > 0) && Bad == 0);
}

namespace {

// Bit i: entry i of a 512-byte sector has a cluster below 10000000h, the first test an entry
// with data must pass (the top nibble of byte 15h).
#if defined(__SSE2__)
// Byte 15h of each entry is moved to byte i of one vector, the rest masked away, so that one
// compare tests all sixteen.
template <int I>
inline __m128i PlaceClusterTop(const uint8_t* Sector, __m128i Mask) {
  const __m128i V = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(Sector + I * 32 + 16)), Mask);
  if constexpr (I < 5) return _mm_srli_si128(V, 5 - I);
  else if constexpr (I > 5) return _mm_slli_si128(V, I - 5);
  else return V;
}

template <int... I>
inline uint32_t LowClusterEntries(const uint8_t* Sector, std::integer_sequence<int, I...>) {
  const __m128i Mask = _mm_setr_epi8(0, 0, 0, 0, 0, char(0xF0), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  const __m128i Tops = (PlaceClusterTop<I>(Sector, Mask) | ...);
  return uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(Tops, _mm_setzero_si128())));
}

inline uint32_t LowClusterEntries(const uint8_t* Sector) {
  return LowClusterEntries(Sector, std::make_integer_sequence<int, 16>{});
}
#else
inline uint32_t LowClusterEntries(const uint8_t* Sector) {
  uint32_t Bits = 0;
  for (uint32_t i = 0; i < 16; i++) Bits |= uint32_t((Sector[i * 32 + deClusterHigh + 1] & 0xF0) == 0) << i;
  return Bits;
}
#endif

}  // namespace

// CheckDirSector says no when no entry has data and one is invalid. An entry can have data only
// with a cluster below 10000000h, as no long-name part and no label, and with a valid name; an
// entry in use with a larger cluster is invalid unless it is a long-name part. A sector begun by
// a dot entry may start a folder and is left to the full test.
bool IsSurelyNoDirSector(uint32_t BytesPerSector, const uint8_t* Sector) {
  if (BytesPerSector != 512 || Sector[0] == '.') return false;
  const uint32_t Low = LowClusterEntries(Sector);
  for (uint32_t Left = Low; Left != 0; Left &= Left - 1) {
    const uint8_t* Entry = Sector + std::countr_zero(Left) * FatDirEntrySize;
    if (Entry[0] != deEndOfFolder && !IsLongNameEntry(Entry) && (Entry[deAttributes] & daLabel) == 0 &&
        IsNameValid(Entry))
      return false;
  }
  for (uint32_t Left = ~Low & 0xFFFF; Left != 0; Left &= Left - 1) {
    const uint8_t* Entry = Sector + std::countr_zero(Left) * FatDirEntrySize;
    if (Entry[0] != deEndOfFolder && !IsLongNameEntry(Entry)) return true;
  }
  return false;
}
