// The ATA access method: the register primitives, identification and PIO sector transfers.
#include "disk/methods/ata_calls.h"

#include <cstring>

#include "disk/access_methods.h"
#include "disk/disk_device.h"
#include "disk/disk_errors.h"
#include "disk/methods/atapi_calls.h"
#include "disk/methods/ata_timer.h"
#include "platform/cpu.h"
#include "platform/input/keyboard.h"

namespace {

constexpr uint16_t kAtaPorts[4] = {0x1F0, 0x170, 0x1E8, 0x168};
// A packet device leaves these two values in the LBA mid and high registers when it aborts the ATA
// identify command.
constexpr uint8_t kPacketSignatureMid = 0x14, kPacketSignatureHigh = 0xEB;
constexpr uint32_t kLba28Limit = 0x10000000;

// Polls until the status satisfies Done (time-out: false); the last status in Status.
template <typename TDone>
bool WaitStatus(uint16_t Base, uint32_t Ticks, uint8_t& Status, TDone Done) {
  // The first look comes before the timer starts, so a device that is already ready costs no timer
  // setup.
  Status = InPort8(uint16_t(Base + atrStatus));
  if (Done(Status)) return true;
  AtaTimerStart(Ticks);
  for (;;) {
    Status = InPort8(uint16_t(Base + atrStatus));
    if (Done(Status)) return true;
    // Checked after the status, so a condition met on the last poll still counts as success.
    if (AtaTimerExpired()) return false;
  }
}

void FinishStatus(uint16_t Base, uint8_t Status, TAtaStatus& Result) {
  Result.Status = Status;
  // The error register has meaning only while ERR is set; otherwise 0 is stored, so stale bits
  // cannot reach AtaErrorCode.
  Result.Error = (Status & atsError) != 0 ? InPort8(uint16_t(Base + atrError)) : 0;
}

uint16_t Word(const uint8_t* Id, int Index) { return uint16_t(Id[2 * Index] | Id[2 * Index + 1] << 8); }

void FillAtapiIdentity(int32_t Position, TDriveIdentity& Identity) {
  // Clears first, because AtapiMediaName then writes into the same structure. Cylinders stay 0;
  // the other geometry values are fixed and not read from the drive.
  Identity = {};
  AtapiMediaName(Position, Identity.MediaName);
  Identity.Atapi = 1;
  Identity.Geometry.RecordSize = 26;
  Identity.Geometry.Heads = 64;
  Identity.Geometry.SectorsPerTrack = 32;
  Identity.Geometry.TotalSectors = 0x40000000;
  Identity.Geometry.BytesPerSector = 2048;
  Identity.Removable = 1;
  Identity.Total28 = 0x40000000;
}

void FillAtaIdentity(const uint8_t* Id, TDriveIdentity& Identity) {
  Identity.Atapi = 0;
  Identity.Geometry.RecordSize = 26;
  Identity.Geometry.Cylinders = Word(Id, 1);
  Identity.Geometry.Heads = Word(Id, 3);
  Identity.Geometry.SectorsPerTrack = Word(Id, 6);
  const uint32_t Total28 = Word(Id, 60) | uint32_t(Word(Id, 61)) << 16;
  Identity.Geometry.TotalSectors = Total28;
  const uint16_t W106 = Word(Id, 106);
  const uint32_t LogicalWords = Word(Id, 117) | uint32_t(Word(Id, 118)) << 16;
  Identity.Geometry.BytesPerSector = 512;
  // Bits 15 and 14 must read 01 for the word to be valid, and bit 12 announces logical sectors
  // longer than 256 words. The limit keeps the doubled value within 16 bits: 2048 words give 4096
  // bytes.
  if ((W106 & 0xD000) == 0x5000 && LogicalWords < 0x7FFF) Identity.Geometry.BytesPerSector = uint16_t(2 * LogicalWords);
  const uint16_t W83 = Word(Id, 83);
  // The same 01 validity pattern in the top bits, together with bit 10 for 48-bit addressing.
  Identity.Lba48 = (W83 & 0xC400) == 0x4400;
  Identity.Removable = (Word(Id, 0) & 0x80) != 0;
  Identity.Total28 = Total28;
  if (Identity.Lba48) {
    uint64_t Total = 0;
    // Word 103 is the most significant, so the loop runs downwards and shifts each word in from
    // the right.
    for (int I = 3; I >= 0; --I) Total = Total << 16 | Word(Id, 100 + I);
    // The low half becomes all ones, so code that reads only 32 bits sees the largest value and
    // not a small remainder: 12A05F200h becomes 1FFFFFFFFh.
    if ((Total >> 32) != 0) Total = (Total & 0xFFFFFFFF00000000ull) | 0xFFFFFFFFu;
    Identity.Geometry.TotalSectors = Total;
  }
}

// Must run after the identity was cleared: AtaTextCopy adds no NUL behind a text that fills its
// whole length.
void CopyTexts(const uint8_t* Id, TDriveIdentity& Identity) {
  uint16_t Words[256];
  for (int I = 0; I < 256; ++I) Words[I] = Word(Id, I);
  AtaTextCopy(Identity.Serial, Words + 10, 20);
  AtaTextCopy(Identity.Firmware, Words + 23, 8);
  AtaTextCopy(Identity.Model, Words + 27, 40);
}

}  // namespace

// Two positions share a channel: position 5 gives index 2, port 0x1E8, and being odd takes the
// slave's device byte 0xF0.
uint16_t AtaBasePort(int32_t Position) { return kAtaPorts[(Position / 2) & 3]; }
uint8_t AtaDeviceByte(int32_t Position) { return Position % 2 != 0 ? 0xF0 : 0xE0; }

uint8_t AtaAltStatus(uint16_t Base) { return InPort8(uint16_t(Base + kAtaControlOffset)); }

// Waits twice: the device selected so far must be idle before the device register may be written,
// and then the newly selected one must be idle before it gets a command.
bool AtaSelectDevice(uint16_t Base, uint32_t Ticks, uint8_t DeviceByte) {
  uint8_t Status = 0;
  auto Idle = [](uint8_t S) { return (S & (atsBusy | atsDrq)) == 0; };
  if (!WaitStatus(Base, Ticks, Status, Idle)) return false;
  OutPort8(uint16_t(Base + atrDevice), DeviceByte);
  AtaDelay(1000);
  return WaitStatus(Base, Ticks, Status, Idle);
}

bool AtaWaitNotBusy(uint16_t Base, uint32_t Ticks, TAtaStatus& Result) {
  uint8_t Status = 0;
  if (!WaitStatus(Base, Ticks, Status, [](uint8_t S) { return (S & atsBusy) == 0; })) return false;
  FinishStatus(Base, Status, Result);
  return true;
}

bool AtaWaitDataOrError(uint16_t Base, uint32_t Ticks, TAtaStatus& Result) {
  uint8_t Status = 0;
  // The other status bits count only once BSY is clear. ERR ends the wait too, since a refused
  // command may never raise DRQ.
  auto Ready = [](uint8_t S) { return (S & atsBusy) == 0 && (S & (atsDrq | atsError)) != 0; };
  if (!WaitStatus(Base, Ticks, Status, Ready)) return false;
  FinishStatus(Base, Status, Result);
  return true;
}

namespace {

// Shared loop of both directions: wait for DRQ, move one block, repeat. If the sixth of 8 blocks
// is refused, five have moved and the result is true, so callers must still look at the error in
// Result.
template <typename TMove>
bool PioBlocks(uint16_t Base, uint32_t Blocks, TAtaStatus& Result, TMove Move) {
  AtaDelay(1000);
  AtaAltStatus(Base);
  for (uint32_t I = 0; I < Blocks; ++I) {
    if (!AtaWaitDataOrError(Base, kAtaCommandTicks, Result)) return false;
    if ((Result.Status & atsDrq) == 0) return true;
    Move(I);
    // The value is dropped; the read gives the device time to update its status before the next
    // poll.
    AtaAltStatus(Base);
  }
  if (!AtaWaitNotBusy(Base, kAtaCommandTicks, Result)) return false;
  // DRQ after the last block means the device expects more words than were moved.
  return (Result.Status & atsDrq) == 0;
}

}  // namespace

bool AtaPioReadBlocks(uint16_t Base, uint32_t Blocks, uint32_t Words, void* Buffer, TAtaStatus& Result) {
  uint16_t* Data = static_cast<uint16_t*>(Buffer);
  return PioBlocks(Base, Blocks, Result, [&](uint32_t I) { InPortString16(Base, Data + size_t(I) * Words, Words); });
}

bool AtaPioWriteBlocks(uint16_t Base, uint32_t Blocks, uint32_t Words, const void* Buffer, TAtaStatus& Result) {
  const uint16_t* Data = static_cast<const uint16_t*>(Buffer);
  return PioBlocks(Base, Blocks, Result, [&](uint32_t I) { OutPortString16(Base, Data + size_t(I) * Words, Words); });
}

void AtaSoftReset(uint16_t Base) {
  OutPort8(uint16_t(Base + kAtaControlOffset), kAtaSoftReset);
  // The reset bit must stay set for a while before the write of 0 releases it.
  AtaWaitTicks(kAtaResetTicks);
  OutPort8(uint16_t(Base + kAtaControlOffset), 0);
}

void AtaDeviceReset(uint16_t Base, uint8_t DeviceByte) {
  OutPort8(uint16_t(Base + atrDevice), DeviceByte);
  AtaDelay(1000);
  OutPort8(uint16_t(Base + atrCommand), 0x08);
}

char* AtaTextCopy(char* Destination, const uint16_t* Words, uint32_t Length) {
  for (uint32_t I = 0; I < Length; I += 2) {
    Destination[I] = char(Words[I / 2] >> 8);
    if (I + 1 < Length) Destination[I + 1] = char(Words[I / 2]);
  }
  uint32_t End = Length;
  while (End > 1 && Destination[End - 1] == ' ') Destination[--End] = 0;
  return Destination + End;
}

TDiskError AtaErrorCode(uint8_t Operation, const TAtaStatus& S) {
  // A device fault without ERR is still a fault, not a success.
  if ((S.Status & atsError) == 0) return (S.Status & atsFault) != 0 ? deControllerFailure : deOk;
  if ((S.Error & ateAbrt) != 0) return deBadCommand;
  // The same bit means different things by direction: error 40h is write protection on a write and
  // bad data on a read, so this test must precede the plain UNC one.
  if (Operation == xoWrite && (S.Error & ateUnc) != 0) return deWriteProtected;
  if ((S.Error & ateIdnf) != 0) return deSectorNotFound;
  if ((S.Error & (ateMc | ateMcr)) != 0) return deMediaChanged;
  if ((S.Error & ateUnc) != 0) return deBadCrc;
  if ((S.Status & atsFault) != 0) return deControllerFailure;
  if ((S.Error & ateNm) != 0) return deDriveNotReady;
  return deUndefined;
}

// Tries the ATA identify first and the packet identify only if the answer carries the packet
// signature. A device that fails either way is reset, so that it does not stay stuck in a
// half-finished command.
bool AtaIdentifyDevice(int32_t Position, TDriveIdentity& Identity) {
  if (Position < 0 || Position > 7) return false;
  if (AtaTimer.PollCalibration == 0) CalibrateAtaTimer();
  Identity = {};
  uint8_t Id[512] = {};
  const uint16_t Base = AtaBasePort(Position);
  const uint8_t Device = AtaDeviceByte(Position);
  const bool State = SaveInterruptState();
  OutPort8(uint16_t(Base + kAtaControlOffset), kAtaInterruptsOff);
  enum { Absent, Ata, Atapi } Found = Absent;
  TAtaStatus S = {};
  bool Ok = AtaSelectDevice(Base, kAtaIdentifyTicks, Device);
  if (Ok) {
    OutPort8(uint16_t(Base + atrCommand), 0xEC);
    AtaDelay(1000);
    AtaAltStatus(Base);
    // A refused command also gives true here, with ERR in S, which leads to the signature check
    // below.
    Ok = AtaWaitDataOrError(Base, kAtaIdentifyTicks, S) && AtaPioReadBlocks(Base, 1, 256, Id, S);
  }
  if (!Ok) {
    AtaSoftReset(Base);
  } else if ((S.Status & atsError) == 0) {
    Found = Ata;
  } else if ((S.Error & ateAbrt) != 0 && InPort8(uint16_t(Base + atrLbaMid)) == kPacketSignatureMid &&
             InPort8(uint16_t(Base + atrLbaHigh)) == kPacketSignatureHigh) {
    OutPort8(uint16_t(Base + atrCommand), 0xA1);
    // A packet device that refuses its own identify (ERR without DRQ) is taken as absent too.
    if (AtaPioReadBlocks(Base, 1, 256, Id, S) && (S.Status & atsError) == 0) Found = Atapi;
    else AtaDeviceReset(Base, Device);
  } else {
    AtaSoftReset(Base);
  }
  // Clears the interrupts-off bit on the found and the absent path alike, before the CPU's
  // interrupt state is restored.
  OutPort8(uint16_t(Base + kAtaControlOffset), 0);
  RestoreInterruptState(State);
  UserBreak = false;
  if (Found == Absent) return false;
  if (Found == Atapi) FillAtapiIdentity(Position, Identity);
  else FillAtaIdentity(Id, Identity);
  CopyTexts(Id, Identity);
  return true;
}

// High selects the command set: null means a 28-bit address, otherwise it points to the address
// bits above the low 32. Argument checks come before any port is touched, and the one for Count
// also guards the division by it.
TDiskError AtaTransfer(uint8_t Operation, int32_t Position, uint32_t Sector, const uint32_t* High, uint16_t Count,
                       void* Buffer, uint32_t Bytes) {
  if (Count == 0 || Position < 0 || Position > 7) return deBadCommand;
  // A 28-bit address cannot reach the sector: sending its low bits would reach another one.
  if (High == nullptr && Sector >= kLba28Limit) return deInvalidSector;
  // The 28-bit command has a single 8-bit count register.
  if (High == nullptr && Count > 255) return deBadCommand;
  const uint32_t BytesPerSector = Bytes / Count;
  const bool Write = Operation == xoWrite;
  const uint8_t Command = High == nullptr ? (Write ? 0x30 : 0x20) : (Write ? 0x34 : 0x24);
  const uint16_t Base = AtaBasePort(Position);
  uint8_t Device = AtaDeviceByte(Position);
  // Address bits 24 to 27 go into the low half of the device byte: position 1 with sector
  // 0ABCDEF1h gives FAh.
  if (High == nullptr) Device |= uint8_t(Sector >> 24 & 0x0F);
  const bool State = SaveInterruptState();
  OutPort8(uint16_t(Base + kAtaControlOffset), kAtaInterruptsOff);
  TAtaStatus S = {};
  bool Ok = AtaSelectDevice(Base, kAtaCommandTicks, Device);
  if (Ok) {
    // Each register holds two bytes, and the upper ones must be written first. High 1 with Sector
    // 5 sends 0, 1, 0 to the three LBA registers, then 5, 0, 0, which addresses sector 100000005h.
    if (High != nullptr) {
      OutPort8(uint16_t(Base + atrCount), uint8_t(Count >> 8));
      OutPort8(uint16_t(Base + atrLbaLow), uint8_t(Sector >> 24));
      OutPort8(uint16_t(Base + atrLbaMid), uint8_t(*High));
      OutPort8(uint16_t(Base + atrLbaHigh), uint8_t(*High >> 8));
      AtaDelay(500);
    }
    OutPort8(uint16_t(Base + atrCount), uint8_t(Count));
    OutPort8(uint16_t(Base + atrLbaLow), uint8_t(Sector));
    OutPort8(uint16_t(Base + atrLbaMid), uint8_t(Sector >> 8));
    OutPort8(uint16_t(Base + atrLbaHigh), uint8_t(Sector >> 16));
    // Written last, because the command starts at once with whatever the registers hold.
    OutPort8(uint16_t(Base + atrCommand), Command);
    Ok = Write ? AtaPioWriteBlocks(Base, Count, BytesPerSector / 2, Buffer, S)
               : AtaPioReadBlocks(Base, Count, BytesPerSector / 2, Buffer, S);
  }
  OutPort8(uint16_t(Base + kAtaControlOffset), 0);
  RestoreInterruptState(State);
  UserBreak = false;
  // Covers each failed wait and also a DRQ left over after the last block. A refused sector is not
  // among them and gets its code from the registers.
  if (!Ok) return deTimeout;
  return AtaErrorCode(Operation, S);
}
