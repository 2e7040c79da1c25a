/*
 * Works out the start cluster of a folder entry, and guesses it for deleted FAT32 entries whose
 * high cluster word is zero. Candidates share the low word and lie 10000h apart; they are narrowed
 * by their FAT entries and then by content. A folder has to show matching dot entries, while a
 * file is judged by the bytes around its end.
 */
#include "fs/fat/fat_deleted.h"

#include "fs/fat/fat_bytes.h"
#include "fs/fat/fat_dir_entry.h"
#include "fs/fat/fat_table.h"
#include "fs/fat/fat_volume_io.h"

namespace {

constexpr int32_t HighWordStep = 0x10000;

// Cluster begins with the dot entries of a folder at Cluster whose parent is Parent (-1: any).
bool StartsFolderAt(TFatFs& Fs, int32_t Cluster, int32_t Parent) {
  const int32_t Sector = FatClusterToSector(Fs, Cluster);
  if (Sector < 0) return false;
  uint8_t Dots[64];
  if (!ReadVolumeBytes(Fs, Sector, 0, Dots, sizeof Dots)) return false;
  return EntryNameIs(Dots, FatDotName) && EntryNameIs(Dots + 32, FatDotDotName) &&
         EntryCluster(Dots) == uint32_t(Cluster) && (Parent == -1 || EntryCluster(Dots + 32) == uint32_t(Parent));
}

int32_t FinalCheck(const TFatFs& Fs, const uint8_t* Entry, int64_t Cluster) {
  // Cluster 0 is accepted only for a dot-dot entry, where it stands for the root, and for an empty
  // file.
  if (Cluster == 0) {
    const bool Folder = (Entry[deAttributes] & daFolder) != 0;
    if (Folder ? EntryNameIs(Entry, FatDotDotName) : EntrySize(Entry) == 0) return 0;
    return -1;
  }
  if (Cluster < 2 || Cluster > Fs.HighestCluster) return -1;
  return int32_t(Cluster);
}

// The file's data ends inside sector (Size mod cluster) / B of its last cluster: nothing but
// zeros behind the end and data in front of it speak for the candidate.
enum class TTail { Data, Zeros, Other };

// Size must not be a multiple of the sector size. For 1000 bytes with one 512-byte sector per
// cluster, the second cluster is read: 24 bytes behind offset 488, then the 488 in front.
TTail JudgeTail(TFatFs& Fs, int32_t Candidate, uint32_t Clusters, uint32_t Size) {
  const uint32_t B = Fs.BytesPerSector;
  const int64_t LastCluster = int64_t{Candidate} + Clusters - 1;
  const int64_t Sector = Fs.DataStart + (LastCluster - 2) * Fs.SectorsPerCluster + (Size % Fs.BytesPerCluster) / B;
  const uint32_t End = Size % B;
  uint8_t Bytes[512];
  // The buffer limits both looks to the 512 bytes nearest the end, however large the sector is.
  const uint32_t Behind = B - End < 512 ? B - End : 512;
  ReadVolumeBytes(Fs, Sector, End, Bytes, Behind);
  for (uint32_t i = 0; i < Behind; i++)
    if (Bytes[i] != 0) return TTail::Other;
  const uint32_t Before = End < 512 ? End : 512;
  ReadVolumeBytes(Fs, Sector, End - Before, Bytes, Before);
  for (uint32_t i = 0; i < Before; i++)
    if (Bytes[i] != 0) return TTail::Data;
  return TTail::Zeros;
}

}  // namespace

int32_t FindFreeHighWordCluster(TFatFs& Fs, uint32_t Low, uint32_t) {
  // The 64-bit counter can step past the highest cluster without overflowing.
  for (int64_t c = Low & 0xFFFF; c <= Fs.HighestCluster; c += HighWordStep)
    if (c >= 2 && ReadFatEntry(Fs, int32_t(c)) == fvFree) return int32_t(c);
  return -1;
}

int32_t GuessDeletedStartCluster(TFatFs& Fs, const uint8_t* Entry, int32_t Parent) {
  const uint32_t High = Load16(Entry + deClusterHigh), Low = Load16(Entry + deClusterLow);
  const int64_t c = int64_t{High} << 16 | Low;
  const uint32_t Size = EntrySize(Entry);
  const bool Folder = (Entry[deAttributes] & daFolder) != 0;
  if (!IsDeletedEntry(Entry)) return FinalCheck(Fs, Entry, c);
  // Only a FAT32 entry with a zero high word and something to locate needs a guess. Others keep
  // the stored cluster, though a folder must still prove itself by its dot entries.
  if (Fs.FatType != ftFat32 || High != 0 || (!Folder && Size == 0)) {
    if (Folder && !(c >= 2 && c <= Fs.HighestCluster && StartsFolderAt(Fs, int32_t(c), Parent))) return -1;
    return FinalCheck(Fs, Entry, c);
  }
  // The high word was cleared on deletion: the start shares the low word.
  const int32_t First = FindFreeHighWordCluster(Fs, Low, Size);
  if (First < 0) return -1;
  if (Folder) {
    for (int64_t k = First; k <= Fs.HighestCluster; k += HighWordStep)
      if (ReadFatEntry(Fs, int32_t(k)) == fvFree && StartsFolderAt(Fs, int32_t(k), Parent))
        return FinalCheck(Fs, Entry, k);
    return -1;
  }
  if (Size % Fs.BytesPerSector == 0) return FinalCheck(Fs, Entry, First);
  const uint32_t n = FatClustersForSize(Fs, Size);
  int32_t Remembered = -1;
  // The bound keeps the whole file inside the volume, so the last cluster that JudgeTail reads
  // exists.
  for (int64_t k = First; k + n - 1 <= Fs.HighestCluster; k += HighWordStep) {
    int32_t Run = int32_t(k);
    if (ScanFatRun(Fs, Run, int32_t(n), frFree) < int32_t(n)) continue;
    switch (JudgeTail(Fs, int32_t(k), n, Size)) {
      case TTail::Data: return FinalCheck(Fs, Entry, k);
      case TTail::Zeros:
        if (Remembered < 0) Remembered = int32_t(k);
        break;
      case TTail::Other: break;
    }
  }
  // Data before the end wins at once; otherwise the first all-zero tail is taken, and failing that
  // the first free cluster, even if its run is too short.
  return FinalCheck(Fs, Entry, Remembered >= 0 ? Remembered : First);
}
