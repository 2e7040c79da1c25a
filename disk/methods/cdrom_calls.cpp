// The CD driver access method: drive check, IOCTL input for the size and the track table,
// volume descriptors and absolute reads of 2048-byte sectors.
#include "disk/methods/cdrom_calls.h"

#include <cstring>

#include "disk/access_methods.h"
#include "disk/disk_device.h"
#include "disk/dos_buffer.h"
#include "platform/dos/realmode.h"

namespace {

// Reaches CD drives through int 2Fh. Requests go through the DOS buffer: the control area holds an
// IOCTL request header, the data area holds the control block or sectors, and results are copied
// back after the call. CdromGetDriveParams checks the drive before asking for its size, and
// CdromReadToc makes one request for the disc and one for each track. In CdromTransfer, sector
// numbers with this bit set address volume descriptors instead of disc sectors. Drive numbers
// count from 0 for A:.
constexpr uint32_t kDescriptorBase = 0x40000000;
// Used as the total when the size can't be read, so that the descriptor sectors 40000000h to
// 4000FFFFh still lie below the end of the drive.
constexpr uint32_t kUnknownSize = 0x40010000;  // the descriptor range's end
constexpr uint32_t kHeaderSize = 26;
constexpr uint16_t kStatusError = 0x8000;
constexpr uint8_t kMaxTrack = 99;

// Heads and sectors per track are nominal figures: 64 * 32 is 2048 sectors, or 4 MiB, a cylinder.
// Fields not set here are 0.
void SetCdGeometry(TDriveIdentity& Identity, uint32_t Total) {
  Identity = {};
  Identity.Geometry.RecordSize = 26;
  Identity.Geometry.Heads = 64;
  Identity.Geometry.SectorsPerTrack = 32;
  Identity.Geometry.TotalSectors = Total;
  Identity.Geometry.BytesPerSector = 2048;
}

// Built from bytes because the dwords sit at odd offsets in the control blocks; the top byte is
// widened first so that its shift can't reach a sign bit.
uint32_t Dword(const uint8_t* P) { return uint32_t(P[0]) | P[1] << 8 | P[2] << 16 | uint32_t(P[3]) << 24; }

}  // namespace

// A minute is 60 * 75 = 4500 frames, and block 0 lies at 00:02:00, hence the 150. 00:03:00 gives
// 225 - 150 = 75; an address below two seconds comes out negative.
int32_t MsfToLba(uint32_t RedBook) {
  return int32_t((RedBook >> 16) * 4500 + (RedBook >> 8 & 0xFF) * 75 + (RedBook & 0xFF)) - 150;
}

bool CdromCheckDrive(uint8_t Drive) {
  TRealModeRegs Regs = {};
  Regs.EAX = 0x150B;
  Regs.SetCX(Drive);
  if (!CallRealModeInt(0x2F, Regs)) return false;
  // Both answers count: BX shows that the extension driver replied, AX that the drive is one of
  // its own. The registers start at 0, so an unanswered call fails the test.
  return Regs.BX() == 0xADAD && Regs.AX() != 0;
}

bool CdromIoctlInput(uint8_t Drive, uint8_t* Block, uint16_t Length, TEngineReports& Reports) {
  uint8_t Header[kHeaderSize] = {};
  Header[2] = 3;
  // The driver runs in real mode and needs a segment and offset, so the header points at the data
  // area and not at Block.
  Header[0x0E] = uint8_t(DiskDosBuffer.DataOffset), Header[0x0F] = uint8_t(DiskDosBuffer.DataOffset >> 8);
  Header[0x10] = uint8_t(DiskDosBuffer.DataSegment), Header[0x11] = uint8_t(DiskDosBuffer.DataSegment >> 8);
  Header[0x12] = uint8_t(Length), Header[0x13] = uint8_t(Length >> 8);
  // Block goes in as well as out: its first byte is the control code that says what is asked for.
  // It is changed only by the copy at the end, so a failed request leaves it as it was.
  if (!CopyToDiskControl(Header, kHeaderSize) || !CopyToDiskBuffer(Block, Length)) return false;
  TRealModeRegs Regs = {};
  Regs.EAX = 0x1510;
  Regs.SetCX(Drive);
  Regs.ES = DiskDosBuffer.ControlSegment;
  Regs.SetBX(DiskDosBuffer.ControlOffset);
  if (!CallRealModeInt(0x2F, Regs) || (Regs.Flags & rmfCarry) != 0) {
    TFormatArgs Args;
    Args.AddLong(Regs.Flags);
    Reports.Status("%lx", &Args);
    return false;
  }
  // The driver was called; whether the device did the request is in the status word.
  const uint8_t* Status = RealModePointer(DiskDosBuffer.ControlSegment, uint16_t(DiskDosBuffer.ControlOffset + 3));
  // Bit 15 marks a device error: 8102h fails here even with carry clear, while 0100h passes.
  if (Status == nullptr || (uint16_t(Status[0] | Status[1] << 8) & kStatusError) != 0) return false;
  return CopyFromDiskBuffer(Block, Length);
}

bool CdromVolumeSize(uint8_t Drive, TDriveIdentity& Identity, TEngineReports& Reports) {
  uint8_t Block[5] = {0x08};
  if (!CdromIoctlInput(Drive, Block, sizeof Block, Reports)) return false;
  SetCdGeometry(Identity, Dword(Block + 1));
  return true;
}

bool CdromGetDriveParams(uint8_t Drive, TDriveIdentity& Identity, TEngineReports& Reports) {
  if (!CdromCheckDrive(Drive)) return false;
  // A drive without a readable disc is still a drive, so a failed size request doesn't fail the
  // call.
  if (!CdromVolumeSize(Drive, Identity, Reports)) SetCdGeometry(Identity, kUnknownSize);
  return true;
}

bool CdromReadToc(uint8_t Drive, TCdToc& Toc, TEngineReports& Reports) {
  uint8_t Disc[7] = {0x0A};
  if (!CdromIoctlInput(Drive, Disc, sizeof Disc, Reports)) return false;
  // The track numbers are the driver's: they must make a table that fits.
  if (Disc[1] < 1 || Disc[1] > Disc[2] || Disc[2] > kMaxTrack) return false;
  Toc.FirstTrack = Disc[1];
  Toc.LastTrack = Disc[2];
  for (uint32_t T = Toc.FirstTrack; T <= Toc.LastTrack; ++T) {
    uint8_t Track[7] = {0x0B, uint8_t(T)};
    if (!CdromIoctlInput(Drive, Track, sizeof Track, Reports)) continue;
    TCdTocEntry& E = Toc.Entries[T - Toc.FirstTrack];
    E = {};
    E.AdrControl = Track[6];
    E.Track = Track[1];
    E.Start = uint32_t(MsfToLba(Dword(Track + 2)));
  }
  const uint32_t Count = uint32_t(Toc.LastTrack - Toc.FirstTrack) + 1;
  // The lead-out follows the last track: tracks 1 to 3 use entries 0 to 2, and it goes to entry 3.
  TCdTocEntry& LeadOut = Toc.Entries[Count];
  LeadOut = {};
  LeadOut.Start = uint32_t(MsfToLba(Dword(Disc + 3)));
  // Two bytes for the track numbers and eight for each entry with the lead-out: three tracks give
  // 2 + 8 * 4 = 34.
  Toc.DataLength = uint16_t(2 + 8 * (Count + 1));
  return true;
}

TDiskError CdromReadVtoc(uint8_t Drive, uint16_t Index, void* Buffer, uint16_t& Returned) {
  if (!CopyToDiskBuffer(Buffer, 2048)) return deInternal;
  TRealModeRegs Regs = {};
  Regs.EAX = 0x1505;
  Regs.ES = DiskDosBuffer.DataSegment;
  Regs.SetBX(DiskDosBuffer.DataOffset);
  Regs.SetCX(Drive);
  Regs.SetDX(Index);
  if (!CallRealModeInt(0x2F, Regs)) return deDpmiFailed;
  // Copied back even after an error; the data area was loaded with the caller's bytes first, so
  // whatever the driver didn't write returns unchanged.
  CopyFromDiskBuffer(Buffer, 2048);
  Returned = Regs.AX();
  return (Regs.Flags & rmfCarry) != 0 ? DosDiskError(Regs.AL()) : deOk;
}

TDiskError CdromTransfer(uint8_t Operation, uint8_t Drive, uint16_t BytesPerSector, uint32_t Sector, uint16_t Count,
                         void* Buffer) {
  if ((Sector & kDescriptorBase) != 0) {
    // Bits 16-29 must be clear because the descriptor index is the low word alone: 40000003h is
    // index 3.
    if ((Sector & 0x3FFF0000) != 0 || BytesPerSector != 2048 || Operation != xoRead) return deInternal;
    // Each sector of the range is a descriptor of its own, so that a read of several gives
    // each its data rather than one and zeros.
    uint8_t* Out = static_cast<uint8_t*>(Buffer);
    for (uint32_t I = 0; I < Count; ++I) {
      uint16_t Returned = 0;
      const TDiskError Error = CdromReadVtoc(Drive, uint16_t(Sector + I), Out + I * 2048u, Returned);
      if (Error != deOk) return Error;
    }
    return deOk;
  }
  if (Operation == xoWrite) return deWriteProtected;
  const uint32_t Bytes = uint32_t(Count) * BytesPerSector;
  if (!CopyToDiskBuffer(Buffer, Bytes)) return deInternal;
  TRealModeRegs Regs = {};
  Regs.EAX = 0x1508;
  Regs.ES = DiskDosBuffer.DataSegment;
  Regs.SetBX(DiskDosBuffer.DataOffset);
  Regs.SetCX(Drive);
  Regs.SetDX(Count);
  // The sector number is split over SI and DI: 00012345h becomes SI 0001h and DI 2345h.
  Regs.SetSI(uint16_t(Sector >> 16));
  Regs.SetDI(uint16_t(Sector));
  if (!CallRealModeInt(0x2F, Regs)) return deDpmiFailed;
  CopyFromDiskBuffer(Buffer, Bytes);
  return (Regs.Flags & rmfCarry) != 0 ? DosDiskError(Regs.AL()) : deOk;
}
