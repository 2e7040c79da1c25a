// DOS logical drives for the DOS and Windows 95 access methods: absolute disk access through
// int 25h/26h (run through a small real-mode stub in the control area) or int 21h 7305h,
// the drive parameters from the boot sector or the DPB, and the volume locks.
#include "disk/methods/dos_calls.h"

#include <cstring>

#include "disk/access_methods.h"
#include "disk/dos_buffer.h"
#include "platform/dos/dos_call.h"
#include "platform/dos/realmode.h"

namespace {

#pragma pack(push, 1)
// Reads and writes logical drives through DOS, finds their size and takes volume locks. A transfer
// puts this packet into the control area and the caller's bytes into the data area, calls DOS, and
// after a read copies the data area back. DosGetDriveParams and Win9xGetDriveParams use the same
// transfers to fetch sector 0, and turn to the DPB for a size when it has no boot signature. The
// DOS buffer must be set up first and is overwritten by each transfer.
struct TDiskIoPacket {
  uint32_t Sector;
  uint16_t Count;
  uint16_t BufferOffset;
  uint16_t BufferSegment;
};
#pragma pack(pop)
static_assert(sizeof(TDiskIoPacket) == 10);

// push ebp; int 25h; pop dx (the flags int 25h/26h leave); pop ebp; retf.
constexpr uint8_t kAbsoluteStub[8] = {0x66, 0x55, 0xCD, 0x25, 0x5A, 0x66, 0x5D, 0xCB};
// The stub follows the packet directly, so one copy of 18 bytes places both in the control area.
constexpr uint32_t kStubOffset = sizeof(TDiskIoPacket);

uint16_t Word(const uint8_t* P) { return uint16_t(P[0] | P[1] << 8); }
uint32_t Dword(const uint8_t* P) { return uint32_t(Word(P)) | uint32_t(Word(P + 2)) << 16; }

// The packet names the data area, not the caller's buffer, which real-mode DOS couldn't address;
// the bytes have to be staged there separately.
TDiskIoPacket PacketFor(uint32_t Sector, uint16_t Count) {
  TDiskIoPacket Packet = {};
  Packet.Sector = Sector;
  Packet.Count = Count;
  Packet.BufferOffset = DiskDosBuffer.DataOffset;
  Packet.BufferSegment = DiskDosBuffer.DataSegment;
  return Packet;
}

// The numbers are filled in from whatever the sector holds and mean something only when Signed is
// true.
struct TBootFields {
  bool Signed;
  uint16_t BytesPerSector, Heads, SectorsPerTrack;
  uint32_t Total;
};

TBootFields BootFields(const uint8_t (&Sector)[512]) {
  TBootFields F = {};
  F.Signed = Word(Sector + 0x1FE) == 0xAA55;
  F.BytesPerSector = Word(Sector + 0x0B);
  // A 16-bit total of 0 means that the count didn't fit there and stands in the dword at 20h.
  F.Total = Word(Sector + 0x13) != 0 ? Word(Sector + 0x13) : Dword(Sector + 0x20);
  F.SectorsPerTrack = Word(Sector + 0x18);
  F.Heads = Word(Sector + 0x1A);
  return F;
}

// Level 0 is tried only when the level 4 request fails; locking and unlocking go through the same
// order.
bool TryLocks(uint8_t Drive, bool Lock) { return DosIoctlLock(Drive, Lock, 4, 1) || DosIoctlLock(Drive, Lock, 0, 0); }

}  // namespace

TDiskError CriticalDiskError(uint16_t Code) {
  const uint8_t Low = uint8_t(Code);
  // Only the low byte is used. Codes 0 to 0Ch map onto DOS errors 13h to 1Fh, so 0207h becomes 1Ah
  // (26); anything higher becomes the general error 37.
  return Low < 0x0D ? DosDiskError(0x13u + Low) : DosDiskError(37);
}

// Clusters are numbered from 2, so this is exact for one sector per cluster (2848 * 1 + 33 - 1 =
// 2880) and somewhat high for larger clusters. Totals of 0 and 1 are kept, so the subtraction
// can't wrap.
uint32_t EstimatedTotal(uint32_t HighestCluster, uint32_t SectorsPerCluster, uint32_t FirstData) {
  const uint32_t Total = HighestCluster * SectorsPerCluster + FirstData;
  return Total > 1 ? Total - 1 : Total;
}

TDiskError DosAbsoluteIo(uint8_t Operation, uint8_t Drive, uint16_t BytesPerSector, uint32_t Sector, uint16_t Count,
                         void* Buffer) {
  uint8_t Control[kStubOffset + sizeof kAbsoluteStub];
  const TDiskIoPacket Packet = PacketFor(Sector, Count);
  std::memcpy(Control, &Packet, sizeof Packet);
  std::memcpy(Control + kStubOffset, kAbsoluteStub, sizeof kAbsoluteStub);
  // Byte 3 of the stub is the operand of its int instruction; patching the copy makes one stub
  // serve reads and writes.
  Control[kStubOffset + 3] = Operation == xoWrite ? 0x26 : 0x25;
  const uint32_t Bytes = uint32_t(Count) * BytesPerSector;
  if (!CopyToDiskControl(Control, sizeof Control) || !CopyToDiskBuffer(Buffer, Bytes)) return deInternal;
  TRealModeRegs Regs = {};
  Regs.SetAL(Drive);
  // CX FFFFh tells DOS that DS:BX points at a packet, instead of CX being the sector count.
  Regs.SetCX(0xFFFF);
  Regs.DS = DiskDosBuffer.ControlSegment;
  Regs.SetBX(DiskDosBuffer.ControlOffset);
  Regs.CS = DiskDosBuffer.ControlSegment;
  Regs.IP = uint16_t(DiskDosBuffer.ControlOffset + kStubOffset);
  const bool Called = CallRealModeProc(Regs);
  // Whatever happened: a failed read leaves the caller's own bytes where DOS wrote none.
  if (Operation == xoRead) CopyFromDiskBuffer(Buffer, Bytes);
  if (!Called) return deDpmiFailed;
  // The pops in the stub don't touch the flags, so this is the carry that int 25h or 26h returned.
  if ((Regs.Flags & rmfCarry) == 0) return deOk;
  return CriticalDiskError(Regs.AX());
}

TDiskError Win9xAbsoluteIo(uint8_t Operation, uint8_t Drive, uint16_t BytesPerSector, uint32_t Sector, uint16_t Count,
                           void* Buffer) {
  const TDiskIoPacket Packet = PacketFor(Sector, Count);
  const uint32_t Bytes = uint32_t(Count) * BytesPerSector;
  if (!CopyToDiskControl(&Packet, sizeof Packet) || !CopyToDiskBuffer(Buffer, Bytes)) return deInternal;
  TRealModeRegs Regs = {};
  Regs.EAX = 0x7305;
  Regs.SetCX(0xFFFF);
  // This call counts drives from 1, where int 25h and 26h count from 0.
  Regs.SetDL(uint8_t(Drive + 1));
  Regs.SetSI(Operation == xoWrite ? 0x4001 : 0);
  Regs.DS = DiskDosBuffer.ControlSegment;
  Regs.SetBX(DiskDosBuffer.ControlOffset);
  const bool Done = CallDos(Regs);
  if (Operation == xoRead) CopyFromDiskBuffer(Buffer, Bytes);
  return Done ? deOk : CriticalDiskError(LastDosError);
}

bool DosGetDpb(uint8_t Drive, uint8_t (&Block)[33]) {
  std::memset(Block, 0, sizeof Block);
  TRealModeRegs Regs = {};
  Regs.SetAH(0x32);
  Regs.SetDL(uint8_t(Drive + 1));
  if (!CallRealModeInt(0x21, Regs) || Regs.AL() != 0) return false;
  // DOS returns a pointer to its own block in DS:BX. The 24 bytes fetched cover the fields used
  // here; the rest of Block stays 0.
  return CopyFromRealMode(uint32_t(Regs.DS) << 16 | Regs.BX(), Block, 24);
}

bool DosGetDriveParams(uint8_t Drive, TDosDriveParams& Params) {
  Params = {};
  uint8_t Dpb[33];
  if (!DosGetDpb(Drive, Dpb)) return false;
  uint8_t Sector[512] = {};
  if (DosAbsoluteIo(xoRead, Drive, 512, 0, 1, Sector) != deOk) return false;
  const TBootFields F = BootFields(Sector);
  if (F.Signed) {
    Params.BytesPerSector = F.BytesPerSector;
    Params.TotalSectors = F.Total;
    Params.Heads = F.Heads;
    Params.SectorsPerTrack = F.SectorsPerTrack;
  } else {
    Params.BytesPerSector = Word(Dpb + 2);
    // The DPB holds the sectors per cluster less one at offset 4, the first data sector at 0Bh and
    // the highest cluster at 0Dh.
    Params.TotalSectors = EstimatedTotal(Word(Dpb + 0x0D), uint32_t(Dpb[4]) + 1, Word(Dpb + 0x0B));
    Params.Heads = 1;
    Params.SectorsPerTrack = 63;
  }
  return true;
}

bool Win9xGetDriveParams(uint8_t Drive, TDriveIdentity& Identity) {
  Identity = {};
  uint8_t Block[63] = {};
  // The length word counts the 61 bytes behind itself: 3Dh + 2 = 3Fh, the size passed in CX. The
  // DPB therefore starts at Block + 2.
  Block[0] = 0x3D;
  if (!CopyToDiskBuffer(Block, sizeof Block)) return false;
  TRealModeRegs Regs = {};
  Regs.EAX = 0x7302;
  Regs.SetDL(uint8_t(Drive + 1));
  Regs.ES = DiskDosBuffer.DataSegment;
  Regs.SetDI(DiskDosBuffer.DataOffset);
  Regs.SetCX(0x3F);
  if (!CallDos(Regs) || !CopyFromDiskBuffer(Block, sizeof Block)) return false;
  const uint8_t* Dpb = Block + 2;
  // Sector starts as zeros, so a read that brings nothing has no signature and leads to the DPB
  // values.
  uint8_t Sector[512] = {};
  // Only the signature tells whether the read brought a boot sector.
  Win9xAbsoluteIo(xoRead, Drive, 512, 0, 1, Sector);
  const TBootFields F = BootFields(Sector);
  TEddGeometry& G = Identity.Geometry;
  if (F.Signed) {
    G.RecordSize = sizeof(TEddGeometry);
    G.Heads = F.Heads;
    G.SectorsPerTrack = F.SectorsPerTrack;
    G.BytesPerSector = F.BytesPerSector;
    G.TotalSectors = F.Total;
    return true;
  }
  // With no sector size and no cluster size the block describes no volume, and there is nothing to
  // estimate from.
  if (Word(Dpb + 2) == 0 && Dpb[4] == 0) return false;
  G.RecordSize = sizeof(TEddGeometry);
  G.Heads = 16;
  G.SectorsPerTrack = 63;
  // The extended DPB keeps the first data sector and the highest cluster as dwords at 29h and 2Dh,
  // since the 16-bit fields can't hold those of a large volume.
  G.TotalSectors = EstimatedTotal(Dword(Dpb + 0x2D), uint32_t(Dpb[4]) + 1, Dword(Dpb + 0x29));
  G.BytesPerSector = Word(Dpb + 2);
  Identity.Lba48 = 1;
  return true;
}

bool DosIoctlLock(uint8_t Drive, bool Lock, uint16_t Level, uint16_t Permissions) {
  TRealModeRegs Regs = {};
  Regs.EAX = 0x440D;
  Regs.SetCX(Lock ? 0x084A : 0x086A);
  Regs.SetBL(uint8_t(Drive + 1));
  Regs.SetBH(uint8_t(Level));
  Regs.SetDX(Permissions);
  return CallDos(Regs);
}

bool LockLogicalDrive(uint8_t Drive) { return TryLocks(Drive, true); }
bool UnlockLogicalDrive(uint8_t Drive) { return TryLocks(Drive, false); }
