#include "app/fat_candidate_geometry.h"

#include <cstdint>

#include "app/dialogs/fat_params.h"
#include "disk/disk.h"
#include "partitions/scan/fat_scan.h"

namespace {

// Sectors before the data of a FAT32 volume whose boot sector is unknown: the boot sector, its
// backup and the information sector.
constexpr int64_t Fat32Reserve = 8;
constexpr int64_t Fat16RootSectors = 32;

int64_t CeilDiv(int64_t A, int64_t B) { return (A + B - 1) / B; }

uint32_t Clamp32(int64_t V) { return V < 0 ? 0 : V > int64_t(UINT32_MAX) ? UINT32_MAX : uint32_t(V); }
uint16_t Clamp16(int64_t V) { return V < 0 ? 0 : V > 0xFFFF ? 0xFFFF : uint16_t(V); }

// Sectors per FAT and FAT count from the copies found before End (the data start or root area).
bool FatsFromCopies(const TFatCandidate& C, int64_t End, int64_t& PerFat, int64_t& Fats) {
  if (C.FatStart < 0 || C.FatStart >= End) return false;
  if (C.Fat1Found && C.Fat2Found) {
    PerFat = (End - C.FatStart) / 2;
  } else if (C.Fat1Found) {
    Fats = 1;
    PerFat = End - C.FatStart;
  } else if (C.Fat2Found) {
    PerFat = End - C.FatStart;
  } else {
    return false;
  }
  return true;
}

int64_t TrackStart(int64_t Sector, uint32_t PerTrack) {
  if (Sector < 0) return 0;
  return PerTrack != 0 ? Sector / PerTrack * PerTrack : Sector;
}

}  // namespace

TFatGeometry FatGeometryFromCandidate(const TDisk& Disk, const TFatCandidate& C) {
  const int64_t d = Disk.Geometry.BytesPerSector != 0 ? Disk.Geometry.BytesPerSector : 512;
  const int64_t Spc = C.SectorsPerCluster > 0 ? C.SectorsPerCluster : 1;
  const int64_t D = C.DataStart;
  int64_t Remaining = int64_t(Disk.Geometry.TotalSectors) - D;
  if (Remaining < 0) Remaining = 0;
  const uint32_t PerTrack = Disk.Geometry.SectorsPerTrack;
  const bool Known = C.BootSector >= 0;
  int64_t Fats = 2, PerFat = 0, Start = 0, Reserved = 0, RootSectors = 0;
  TFatGeometry G{};
  G.BytesPerSector = uint16_t(d);
  G.SectorsPerCluster = uint16_t(Spc);
  // A searched candidate without FAT tables takes the FAT16 layout when a fixed root area was
  // found, else the FAT32 one.
  const bool IsFat16 = C.Evaluated && (C.FsType == fstFat16 || (C.FsType == fstUnknown && C.RootAreaStart >= 0));
  if (!IsFat16) {
    const bool Found = FatsFromCopies(C, D, PerFat, Fats);
    if (!Found) {
      PerFat = CeilDiv((Remaining / Spc + 2) * 4, d);
      if (2 * PerFat + Fat32Reserve > D) PerFat = D < 10 ? (D - 1) / 2 : (D - Fat32Reserve) / 2;
    }
    if (Known) {
      Start = C.BootSector;
    } else {
      const int64_t Below = D - Fats * PerFat;
      Start = TrackStart(Below > Fat32Reserve ? Below - Fat32Reserve : 0, PerTrack);
    }
    if (!Found && Start + Fat32Reserve + 2 * PerFat > D) Fats = 1;
    Reserved = D - Fats * PerFat - Start;
    G.RootCluster = Clamp32(C.RootCluster >= 2 ? C.RootCluster : 2);
    G.FatType = ftFat32;
  } else {
    const int64_t R = C.RootAreaStart;
    const bool Found = R >= 0 && FatsFromCopies(C, R, PerFat, Fats);
    if (!Found) {
      PerFat = CeilDiv((Remaining / Spc + 2) * 2, d);
      if (R >= 0 && 2 * PerFat + 1 > R) PerFat = (R - 1) / 2;
      if (R < 0 && 2 * PerFat + 2 > D) PerFat = (D - 2) / 2;
    }
    RootSectors = R >= 0 ? D - R : Fat16RootSectors;
    if (R < 0 && Fats * PerFat + 1 + Fat16RootSectors > D) RootSectors = D - 1 - Fats * PerFat;
    if (Known) {
      Start = C.BootSector;
    } else {
      Start = TrackStart(D - Fats * PerFat - RootSectors - 1, PerTrack);
    }
    if (!Found && Start + 1 + RootSectors + 2 * PerFat > D) Fats = 1;
    Reserved = D - Fats * PerFat - RootSectors - Start;
    G.RootEntries = Clamp16(d / 32 * RootSectors);
    G.FatType = ftFat16;
  }
  // The data area ends where the FAT can no longer address it.
  const int64_t Entries = PerFat * d / (G.FatType == ftFat32 ? 4 : 2) - 2;
  if (Entries >= 0 && Remaining / Spc > Entries) Remaining = Spc * Entries;
  G.FatCount = Clamp16(Fats);
  G.SectorsPerFat = Clamp32(PerFat);
  G.StartSector = Clamp32(Start);
  G.ReservedSectors = Clamp16(Reserved);
  G.TotalSectors = Clamp32(Fats * PerFat + Remaining + RootSectors + Reserved);
  G.FatCopyOption = fcDetectFat;
  return G;
}
