// Cylinder/head/sector addresses.
#include "disk/chs.h"

void UnpackChs(uint16_t Packed, uint16_t& Cylinder, uint8_t& Sector) {
  // For 0x0041 the high byte is 0 and bit 6 of the low byte moves up to bit 8: cylinder 256,
  // sector 1.
  Cylinder = uint16_t((Packed >> 8) + ((Packed & 0xC0) << 2));
  Sector = uint8_t(Packed & 0x3F);
}

uint16_t PackChs(uint16_t Cylinder, uint16_t Sector) {
  return uint16_t((Cylinder & 0xFF) << 8 | ((Cylinder >> 2) & 0xC0) | (Sector & 0x3F));
}

void LbaToChs(const TDiskGeometry& Geometry, uint32_t N, uint32_t& Cylinder, uint8_t& Head, uint8_t& Sector) {
  const uint32_t PerTrack = Geometry.SectorsPerTrack;
  const uint32_t PerCylinder = uint32_t(Geometry.Heads) * PerTrack;
  if (PerCylinder == 0) {
    Cylinder = 0;
    Head = 0;
    Sector = uint8_t(N + 1);
    return;
  }
  // With 16 heads of 63 sectors, N = 5236 gives cylinder 5 (1008 sectors each), rest 196, head 3
  // and sector 8.
  Cylinder = N / PerCylinder;
  const uint32_t Rest = N - Cylinder * PerCylinder;
  Head = uint8_t(Rest / PerTrack);
  Sector = uint8_t(Rest - uint32_t(Head) * PerTrack + 1);
}
