// The CD-ROM extension driver's calls over ISO images and CD devices.
#include "host/devices/cd_driver.h"

#include <vector>

#include "host/cpu/memory.h"
#include "host/devices/atapi_commands.h"
#include "host/dos/dos_paths.h"
#include "host/dos/mux.h"
#include "host/stores/machine_disks.h"

namespace host {
namespace {

constexpr uint32_t kCdSector = 2048;
constexpr uint32_t kFirstDescriptor = 16;
constexpr uint16_t kInstalled = 0xADAD;

// DOS error codes the driver returns, and device request status bits.
constexpr uint8_t drInvalidDrive = 15, drNotReady = 21, drSectorNotFound = 27, drReadFault = 30;
constexpr uint16_t rsDone = 0x0100, rsError = 0x8000, rsNotReady = 0x02, rsUnknownCommand = 0x03;

// Each value is a DOS drive number (3 = D:), and its index is the drive's place in MachineCdRoms;
// DiscOf relies on the two orders being the same.
std::vector<int> Letters;  // by CD drive

TStore* DiscOf(int drive) {
  const int cd = CdDriveOfLetter(drive);
  return cd < 0 ? nullptr : MachineCdRoms().Disk(size_t(cd));
}

// Red Book address of a logical block: minutes, seconds and frames in bits 16, 8 and 0.
uint32_t RedBook(uint32_t lba) {
  // Block 1000 gives f = 1150, that is 0 minutes, 15 seconds and 25 frames, packed as 000F19h; the
  // fields are binary, not BCD.
  const uint32_t f = lba + 150;
  return (f / 4500) << 16 | (f / 75 % 60) << 8 | f % 75;
}

void Fail(TRmRegs& regs, uint8_t code) {
  regs.SetAX(code);
  regs.SetCarry(true);
}

uint8_t ErrorOf(TSectorOutcome outcome) {
  switch (outcome) {
    case TSectorOutcome::NotFound: return drSectorNotFound;
    case TSectorOutcome::NotReady:
    case TSectorOutcome::TimeOut: return drNotReady;
    default: return drReadFault;
  }
}

// Count sectors from Lba of the disc into memory at Address; 0 or the driver's error.
uint8_t ReadDisc(TStore& disc, uint32_t lba, uint32_t count, uint32_t address) {
  const uint64_t bytes = uint64_t(count) * kCdSector;
  // The address is tested first so that the subtraction cannot wrap. The whole read must end
  // within conventional memory, since the store writes straight into it.
  if (address > kConventionalSize || bytes > kConventionalSize - address) return drSectorNotFound;
  if (uint64_t(lba) + count > DiscSectors(&disc)) return drSectorNotFound;
  const uint32_t per = kCdSector / disc.SectorSize();
  const TStoreResult r = disc.Read(uint64_t(lba) * per, count * per, ConventionalMemory() + address);
  // Corrected sectors count as read; the first failure of another kind decides the error.
  for (const TSectorFailure& f : r.Failures)
    if (f.Outcome != TSectorOutcome::Corrected) return ErrorOf(f.Outcome);
  return r.Transferred == count * per ? 0 : drSectorNotFound;
}

// IOCTL input: the control block at Block, Length bytes; the status word for the header.
uint16_t IoctlInput(TStore* disc, uint32_t block, uint16_t length) {
  if (length == 0) return rsError | rsDone | rsUnknownCommand;
  const uint32_t sectors = DiscSectors(disc);
  const uint8_t code = ReadByte(block);
  // Tested ahead of the disc, so an unserved code is an unknown command even with an empty drive,
  // while a served one gets "not ready" there.
  if (code != 0x08 && code != 0x0A && code != 0x0B) return rsError | rsDone | rsUnknownCommand;
  if (sectors == 0) return rsError | rsDone | rsNotReady;
  // The least lengths cover the code byte and the fields after it: 1 + 4 bytes here, 1 + 6 for the
  // other two codes. A shorter block is refused and left unchanged.
  if (code == 0x08 && length >= 5) {
    WriteDword(block + 1, sectors);
  } else if (code == 0x0A && length >= 7) {
    WriteByte(block + 1, 1);
    WriteByte(block + 2, 1);
    WriteDword(block + 3, RedBook(sectors));
  } else if (code == 0x0B && length >= 7) {
    if (ReadByte(block + 1) != 1) return rsError | rsDone | rsUnknownCommand;
    WriteDword(block + 2, RedBook(0));
    WriteByte(block + 6, 0x41);  // a data track, ADR 1
  } else {
    return rsError | rsDone | rsUnknownCommand;
  }
  return rsDone;
}

void Serve(TRmRegs& regs, uint8_t*) {
  const uint8_t al = regs.AL();
  if (al == 0x00) {
    regs.SetBX(uint16_t(Letters.size()));
    regs.SetCX(uint16_t(Letters.empty() ? 0 : Letters[0]));
    return;
  }
  const int drive = regs.CX();
  if (al == 0x0B) {
    // BX is set for any letter and tells that the driver is there; AX alone tells whether the
    // letter in CX is a CD drive.
    regs.SetAX(CdDriveOfLetter(drive) >= 0 ? 0x5AD8 : 0);
    regs.SetBX(kInstalled);
    return;
  }
  if (CdDriveOfLetter(drive) < 0) return Fail(regs, drInvalidDrive);
  TStore* disc = DiscOf(drive);
  const uint32_t buffer = Physical(regs.ES, regs.BX());
  // Cleared once for all the calls below; from here on only Fail sets it.
  regs.SetCarry(false);
  if (al == 0x10) {
    const uint32_t header = buffer;
    const uint8_t command = ReadByte(header + 2);
    const uint32_t block = Physical(uint16_t(ReadWord(header + 0x10)), uint16_t(ReadWord(header + 0x0E)));
    const uint16_t status = command == 3 ? IoctlInput(disc, block, uint16_t(ReadWord(header + 0x12)))
                                         : uint16_t(rsError | rsDone | rsUnknownCommand);
    // A refused request still returns with the carry clear; the caller finds the error in the
    // header's status word.
    WriteWord(header + 3, status);
    return;
  }
  if (al == 0x05) {
    // Descriptor k lies at sector 16 + k; AX tells its kind as the driver's convention has it.
    const uint32_t index = regs.DX();
    if (const uint8_t error = ReadDisc(*disc, kFirstDescriptor + index, 1, buffer)) return Fail(regs, error);
    const uint8_t type = ReadByte(buffer);
    regs.SetAX(type == 1 ? 1 : type == 0xFF ? 0xFF : 0);
    return;
  }
  if (al == 0x08) {
    // SI holds the high half: SI = 1 with DI = 0 is block 65536.
    const uint32_t lba = uint32_t(regs.SI()) << 16 | regs.DI();
    if (const uint8_t error = ReadDisc(*disc, lba, regs.DX(), buffer)) return Fail(regs, error);
    return;
  }
  Fail(regs, 1);
}

}  // namespace

int CdDriveOfLetter(int drive) {
  for (size_t i = 0; i < Letters.size(); ++i)
    if (Letters[i] == drive) return int(i);
  return -1;
}

void InstallCdDriver() {
  Letters.clear();
  int next = 3;
  for (size_t i = 0; i < MachineCdRoms().Count(); ++i) {
    while (next < 26 && DosDrivePresent(next)) ++next;
    // Past Z: the remaining CD drives get no letter, and this driver does not serve them.
    if (next >= 26) break;
    Letters.push_back(next++);
  }
  // Without any letter an empty handler is set, so that Serve does not stay in place from an
  // earlier installation.
  SetMultiplexHandler(0x15, Letters.empty() ? TMultiplexHandler{} : TMultiplexHandler(Serve));
}

}  // namespace host
