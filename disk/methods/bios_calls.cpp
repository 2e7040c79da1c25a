// The BIOS disk services (int 13h) for the BIOS access method. All data goes through the DOS
// buffer; the address packet of the extended calls goes to the control area.
#include "disk/methods/bios_calls.h"

#include <cstring>

#include "disk/access_methods.h"
#include "disk/chs.h"
#include "disk/dos_buffer.h"
#include "platform/text/numtext.h"

uint16_t BiosStatus = 0;

namespace {

constexpr uint16_t kEddRecordSize = 26;
constexpr uint32_t kEddAreaSize = 66;
constexpr uint16_t kExtendedAccess = 1;  // 41h CX bit 0: the extended transfers and 48h

#pragma pack(push, 1)
struct TAddressPacket {
  uint8_t Size;
  uint8_t Reserved;
  uint16_t Count;
  uint16_t BufferOffset;
  uint16_t BufferSegment;
  uint32_t SectorLow;
  uint32_t SectorHigh;
};
#pragma pack(pop)
static_assert(sizeof(TAddressPacket) == 16);

// Statuses returned without a reset: the drive is not the trouble, or it cannot answer.
bool ReturnedWithoutReset(uint16_t Status) {
  return Status == 0x01 || Status == 0x08 || Status == 0x09 || Status == 0x11 || Status == 0xAA;
}

// The caller's bytes into the DOS buffer ahead of a transfer: a write's data, and a read's
// bytes that its failure is to leave where the BIOS writes none. False when they do not fit.
bool StageBuffer(uint8_t Operation, const void* Buffer, uint32_t Bytes, bool KeepBytes) {
  if (Operation == xoRead && !KeepBytes) return Bytes <= DiskDosBuffer.DataSize;
  return CopyToDiskBuffer(Buffer, Bytes);
}

}  // namespace

bool BiosDiskCall(TRealModeRegs& Regs) {
  if (!CallRealModeInt(0x13, Regs)) {
    BiosStatus = deDpmiFailed;
    return false;
  }
  if ((Regs.Flags & rmfCarry) != 0) {
    // A carry without a status would read as success: it is an undefined error.
    BiosStatus = Regs.AH() != 0 ? Regs.AH() : uint16_t(deUndefined);
    return false;
  }
  BiosStatus = 0;
  return true;
}

void BiosResetDrive(uint8_t Drive) {
  TRealModeRegs Regs = {};
  Regs.SetDL(Drive);
  BiosDiskCall(Regs);
}

uint16_t BiosExtPresent(uint8_t Drive) {
  if (Drive < 0x80) return 0;
  TRealModeRegs Regs = {};
  Regs.EAX = 0x4100;
  Regs.EBX = 0x55AA;
  Regs.SetDL(Drive);
  if (!BiosDiskCall(Regs) || Regs.BX() != 0xAA55) return 0;
  return Regs.CX();
}

bool BiosChsAddress(const TBiosChsParams& Chs, uint32_t Sector, uint16_t& Packed, uint8_t& Head) {
  Packed = 0;
  const uint32_t PerTrack = Chs.SectorsPerTrack;
  const uint32_t PerCylinder = uint32_t(Chs.Heads) * PerTrack;
  if (PerCylinder == 0) return false;
  const uint32_t Cylinder = Sector / PerCylinder;
  const uint32_t Rest = Sector - Cylinder * PerCylinder;
  const uint32_t H = Rest / PerTrack;
  const uint32_t S = Rest - H * PerTrack;
  if (Cylinder > 1023 || S >= 63) return false;
  Packed = PackChs(uint16_t(Cylinder), uint16_t(S + 1));
  Head = uint8_t(H);
  return true;
}

bool BiosGetDriveParams(uint8_t Drive, TBiosChsParams& Params) {
  Params = {};
  TRealModeRegs Regs = {};
  Regs.EAX = 0x0800;
  Regs.SetDL(Drive);
  if (!BiosDiskCall(Regs)) return false;
  uint16_t Highest = 0;
  uint8_t Sectors = 0;
  UnpackChs(Regs.CX(), Highest, Sectors);
  Params.Cylinders = uint16_t(Highest + 1);
  Params.Heads = Regs.DH() == 0xFF ? 0xFF : uint8_t(Regs.DH() + 1);
  Params.SectorsPerTrack = Sectors;
  return Params.SectorsPerTrack != 0;
}

bool BiosGetExtDriveParams(uint8_t Drive, TDriveIdentity& Identity) {
  Identity = {};
  if ((BiosExtPresent(Drive) & kExtendedAccess) == 0) return false;
  uint8_t Area[kEddAreaSize] = {};
  Area[0] = uint8_t(kEddRecordSize);
  if (!CopyToDiskBuffer(Area, kEddAreaSize)) return false;
  TRealModeRegs Regs = {};
  Regs.EAX = 0x4800;
  Regs.SetDL(Drive);
  Regs.DS = DiskDosBuffer.DataSegment;
  Regs.SetSI(DiskDosBuffer.DataOffset);
  if (!BiosDiskCall(Regs)) return false;
  if (!CopyFromDiskBuffer(Area, kEddAreaSize)) return false;
  std::memcpy(&Identity.Geometry, Area, sizeof(Identity.Geometry));
  TEddGeometry& G = Identity.Geometry;
  if (G.TotalSectors == 0) {
    uint64_t Total = G.Cylinders;
    MulU64By32(Total, G.Heads);
    MulU64By32(Total, G.SectorsPerTrack);
    G.TotalSectors = Total;
  }
  return true;
}

TDiskError BiosChsTransfer(uint8_t Operation, uint8_t Drive, const TBiosChsParams& Chs, uint32_t Sector, uint16_t Count,
                           void* Buffer, uint32_t Bytes, bool KeepBytes) {
  uint16_t Packed = 0;
  uint8_t Head = 0;
  // Past what CHS reaches: refused here, never sent to wrap onto a low cylinder.
  if (!BiosChsAddress(Chs, Sector, Packed, Head)) return deInvalidSector;
  bool Retried = false;
  for (;;) {
    TRealModeRegs Regs = {};
    Regs.SetAH(Operation);
    Regs.SetAL(uint8_t(Count));
    Regs.SetCX(Packed);
    Regs.SetDH(Head);
    Regs.SetDL(Drive);
    Regs.ES = DiskDosBuffer.DataSegment;
    Regs.SetBX(DiskDosBuffer.DataOffset);
    // For reads too: a failed read leaves the caller's own bytes wherever the BIOS wrote none.
    if (!StageBuffer(Operation, Buffer, Bytes, KeepBytes)) return deInternal;
    const bool Done = BiosDiskCall(Regs);
    if (Operation == xoRead) CopyFromDiskBuffer(Buffer, Bytes);
    if (Done) return deOk;
    const uint16_t Error = BiosStatus;
    if (Error >= 0x100) return TDiskError(Error);
    if (Error == deMediaChanged && !Retried) {
      BiosResetDrive(Drive);
      Retried = true;
      continue;
    }
    if (Error != deMediaChanged && !ReturnedWithoutReset(Error)) BiosResetDrive(Drive);
    return TDiskError(Error);
  }
}

TDiskError BiosExtTransfer(uint8_t Operation, uint8_t Drive, uint32_t Sector, uint16_t Count, void* Buffer,
                           uint32_t Bytes, bool KeepBytes) {
  TAddressPacket Packet = {};
  Packet.Size = sizeof(TAddressPacket);
  Packet.Count = Count;
  Packet.BufferOffset = DiskDosBuffer.DataOffset;
  Packet.BufferSegment = DiskDosBuffer.DataSegment;
  Packet.SectorLow = Sector;
  if (!CopyToDiskControl(&Packet, sizeof Packet)) return deInternal;
  if (!StageBuffer(Operation, Buffer, Bytes, KeepBytes)) return deInternal;
  TRealModeRegs Regs = {};
  Regs.SetAH(uint8_t(0x40 + Operation));
  Regs.SetDL(Drive);
  Regs.DS = DiskDosBuffer.ControlSegment;
  Regs.SetSI(DiskDosBuffer.ControlOffset);
  const bool Done = BiosDiskCall(Regs);
  if (Operation == xoRead) CopyFromDiskBuffer(Buffer, Bytes);
  return Done ? deOk : TDiskError(BiosStatus);
}
