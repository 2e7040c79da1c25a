#include "fs/fat/fat_table.h"

#include "disk/disk.h"
#include "disk/sector_io.h"
#include "fs/extent_map.h"
#include "fs/fat/fat_bytes.h"
#include "fs/fat/fat_plausible.h"
#include "fs/fat/fat_volume_io.h"

namespace {

// Most sectors one run asks the cache to read ahead.
constexpr uint32_t MaxReadAhead = 128;

// Reads consecutive FAT entries in place in the sector cache, one device sector at a time.
class TFatEntryReader {
 public:
  TFatEntryReader(TFatFs& Volume, uint32_t First, int32_t Wanted) : Fs(Volume), Cluster(First), Limit(Wanted) {
    FatStart = int64_t{Fs.FatInUse} * Fs.BytesPerSector;
  }

  // False when the entry's sector lies off the disk: the run ends there.
  bool Value(int32_t& Result) {
    const int64_t Position = FatStart + FatEntryOffset(Fs.FatType, Cluster);
    const uint32_t Size = FatEntryReadSize(Fs.FatType);
    const uint32_t D = Fs.DeviceSectorSize;
    const uint32_t Offset = uint32_t(Position % D);
    uint32_t Raw = 0;
    if (Offset + Size <= D) {
      // The entry lies in one sector: the usual case, read in one go.
      if (int64_t{Fs.StartSector} + Position / D != Loaded && !Load(int64_t{Fs.StartSector} + Position / D))
        return false;
      if (Data != nullptr) Raw = Size == 4 ? Load32(Data + Offset) : Load16(Data + Offset);
    } else {
      for (uint32_t i = 0; i < Size; i++) {
        uint8_t b;
        if (!ByteAt(Position + i, b)) return false;
        Raw |= uint32_t(b) << (8 * i);
      }
    }
    Result = DecodeFatEntry(Fs.FatType, Cluster, Raw);
    return true;
  }

  void Next() {
    Cluster++;
    Limit--;
  }

 private:
  TFatFs& Fs;
  uint32_t Cluster;
  int32_t Limit;                  // entries still wanted, for the read-ahead
  int64_t FatStart;               // byte of the FAT in the volume
  int64_t Loaded = -1;            // device sector held
  const uint8_t* Data = nullptr;  // its bytes, nullptr when they read as zeros

  bool ByteAt(int64_t VolumeByte, uint8_t& b) {
    const uint32_t D = Fs.DeviceSectorSize;
    const int64_t Sector = int64_t{Fs.StartSector} + VolumeByte / D;
    if (Sector != Loaded && !Load(Sector)) return false;
    b = Data != nullptr ? Data[VolumeByte % D] : 0;
    return true;
  }

  bool Load(int64_t Sector) {
    TDisk& Disk = *Fs.Disk;
    if (Sector < 0 || Sector >= Disk.Geometry.TotalSectors) return false;
    const uint32_t D = Fs.DeviceSectorSize;
    const int64_t Wanted = (int64_t{Limit} * FatEntryReadSize(Fs.FatType) + D - 1) / D + 1;
    const uint32_t Ahead = Wanted < int64_t{MaxReadAhead} ? uint32_t(Wanted) : MaxReadAhead;
    const int32_t Slot = CacheLoadSlot(Disk, uint32_t(Sector), Ahead);
    if (Slot < 0) return false;
    Loaded = Sector;
    const TCacheSlot& s = Disk.Slots[Slot];
    Data = (s.Flags & csReadFailed) != 0 ? nullptr : s.Buffer;
    // A damaged FAT16/32 sector reads as free; the test needs the sector's place in the FAT.
    const int64_t FromFat = (Sector - Fs.StartSector) * D - FatStart;
    if (Data != nullptr && Fs.CheckFlag != 0 && FromFat >= 0 && FromFat % D == 0 &&
        !IsPlausibleFatSector(Fs, uint32_t(FromFat / D), D, Data))
      Data = nullptr;
    return true;
  }
};

}  // namespace

int32_t ReadFatEntry(TFatFs& Fs, int32_t Cluster) {
  if (Fs.FatInUse < 0 || Cluster < 2 || Cluster > Fs.HighestCluster) return 0;
  const uint32_t Offset = FatEntryOffset(Fs.FatType, uint32_t(Cluster));
  uint8_t Bytes[4] = {};
  const uint32_t Size = FatEntryReadSize(Fs.FatType);
  if (!ReadVolumeBytes(Fs, int64_t{Fs.FatInUse} + Offset / Fs.BytesPerSector, Offset % Fs.BytesPerSector, Bytes, Size))
    return 0;
  return DecodeFatEntry(Fs.FatType, uint32_t(Cluster), Size == 4 ? Load32(Bytes) : Load16(Bytes));
}

bool WriteFatEntry(TFatFs&, int32_t, int32_t, int32_t) { return false; }

int32_t ScanFatRun(TFatFs& Fs, int32_t& Cluster, int32_t Limit, int32_t Mode) {
  if (Fs.FatInUse < 0 || Fs.Disk == nullptr) {
    if (Mode == frAny) Mode = frFree;
    if (Mode == frFree) {
      Cluster = 0;
      return Limit;
    }
    Cluster = -1;
    return 0;
  }
  if (Cluster < 0 || Limit <= 0) {
    Cluster = -1;
    return 0;
  }
  TFatEntryReader Reader(Fs, uint32_t(Cluster), Limit);
  int32_t v = 0;
  const bool Readable = Reader.Value(v);
  if (Mode == frAny) Mode = !Readable || v == fvFree ? frFree : v == fvBad ? frBad : frChain;
  const int32_t Start = Cluster;
  int32_t Count = 0;
  bool Ok = Readable;
  switch (Mode) {
    case frChain:
      Cluster = -1;
      while (Ok) {
        Count++;
        if (v != Start + Count || Count >= Limit) {
          Cluster = v < fvEndFirst && (v < 2 || v > Fs.HighestCluster) ? -1 : v;
          break;
        }
        Reader.Next();
        Ok = Reader.Value(v);
      }
      return Count;
    case frFree:
    case frBad: {
      const int32_t Wanted = Mode == frFree ? fvFree : fvBad;
      while (Ok && v == Wanted && Count < Limit) {
        Count++;
        Reader.Next();
        Ok = Count < Limit && Reader.Value(v);
      }
      Cluster = Wanted;
      return Count;
    }
    default: {
      Cluster = -1;
      while (Ok) {
        Cluster = v;
        if (v == fvFree || (Mode == frUsedNotBad && v == fvBad) || Count >= Limit) break;
        Count++;
        Reader.Next();
        Ok = Count < Limit && Reader.Value(v);
      }
      return Count;
    }
  }
}

int32_t FatCountRun(TFatFs& Fs, int32_t& Cluster, int32_t& MapPosition, int32_t Limit, int32_t Mode) {
  if (Cluster < 0 || Cluster > Fs.HighestCluster) {
    Cluster = -1;
    MapPosition = -1;
    return 0;
  }
  const int32_t ToEnd = Fs.HighestCluster + 1 - Cluster;
  if (Limit <= 0 || Limit > ToEnd) Limit = ToEnd;
  // The map holds the folders' chains: it answers for a chain it knows, and the FAT for the
  // rest (the map is asked in its any-run mode, so that a cluster it does not hold comes back
  // as free instead of ending the walk).
  if (Fs.ClusterMap == nullptr || (Mode != frAny && Mode != frChain)) {
    MapPosition = -1;
    return ScanFatRun(Fs, Cluster, Limit, Mode);
  }
  const int32_t Asked = Cluster;
  const int32_t Length = Fs.ClusterMap->NextRun(Cluster, MapPosition, Limit, emAnyRun);
  if (Cluster == 0) {
    Cluster = Asked;
    return ScanFatRun(Fs, Cluster, Limit, Mode);
  }
  return Length;
}

int32_t FatChainLimit(const TFatFs& Fs) {
  if (Fs.Disk == nullptr || Fs.FatInUse < 0) return Fs.ClusterCount;
  const int64_t DiskBytes = (int64_t{Fs.Disk->Geometry.TotalSectors} - Fs.StartSector) * Fs.DeviceSectorSize -
                            int64_t{Fs.FatInUse} * Fs.BytesPerSector;
  if (DiskBytes <= 0) return 0;
  const int64_t Entries = Fs.FatType == ftFat12 ? DiskBytes * 2 / 3 : DiskBytes / (Fs.FatType == ftFat16 ? 2 : 4);
  return Entries < Fs.ClusterCount ? int32_t(Entries) : Fs.ClusterCount;
}
