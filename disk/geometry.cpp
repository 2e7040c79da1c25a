/*
 * Settles a disk's geometry from a sector count and CHS hints: small hints without a size yield
 * the size, otherwise the size yields the cylinders and, unless usable hints are to be kept, the
 * heads and sectors per track too.
 */
#include "disk/disk.h"

namespace {

constexpr uint32_t kCylinderLimitSectors = 1024 * 63;

// The sector sizes the disk layer works with; anything else is normalised.
uint16_t UsableSectorSize(uint16_t Size) {
  if (Size == 0) return 512;
  for (uint16_t Power = 2; Power != 0 && Power <= 4096; Power = uint16_t(Power * 2))
    if (Size == Power) return Size;
  return Size > 2352 ? 2352 : 512;
}

}  // namespace

void SetDiskGeometry(uint32_t Total, uint32_t Cylinders, uint32_t Heads, uint32_t SectorsPerTrack,
                     uint16_t BytesPerSector, TDiskGeometry& Geometry, bool KeepHeads) {
  if (Total == 0 && Heads <= 255 && SectorsPerTrack <= 63 && Cylinders <= 1023) {
    // A BIOS geometry without a size: the size follows from it.
    Geometry.Cylinders = Cylinders;
    Geometry.Heads = uint16_t(Heads);
    Geometry.SectorsPerTrack = uint16_t(SectorsPerTrack);
    Geometry.TotalSectors = Cylinders * Heads * SectorsPerTrack;
  } else {
    const uint32_t Product = Cylinders * Heads * SectorsPerTrack;  // 32-bit, as the hints come
    if (Product > Total) Total = Product;
    if (!(KeepHeads && Heads >= 1 && Heads <= 255 && SectorsPerTrack >= 1 && SectorsPerTrack <= 63)) {
      SectorsPerTrack = 63;
      Heads = 16;
      // Stops at the first head count whose 1024 cylinders hold more than Total, or at 255. For
      // 2000000 sectors 16 heads reach 1032192 and 32 reach 2064384, so 32 stands, and 2000000 /
      // (32 * 63) gives 992 cylinders.
      while (Heads < 255 && uint64_t(Heads) * kCylinderLimitSectors <= Total)
        Heads = Heads < 128 ? Heads * 2 : Heads < 240 ? 240 : 255;
    }
    Geometry.Heads = uint16_t(Heads);
    Geometry.SectorsPerTrack = uint16_t(SectorsPerTrack);
    Geometry.Cylinders = Total / (Heads * SectorsPerTrack);
    // Total is kept whole, including sectors after the last full cylinder.
    Geometry.TotalSectors = Total;
  }
  Geometry.BytesPerSector = UsableSectorSize(BytesPerSector);
}
