// int 13h over the disk stores.
#include "host/bios/disk_services.h"

#include <algorithm>

#include "host/cpu/memory.h"
#include "host/cpu/services.h"
#include "host/stores/machine_disks.h"

namespace host {
namespace {

constexpr uint8_t kFirstHardDisk = 0x80;

// BIOS status codes this service gives.
constexpr uint8_t bsBadCommand = 0x01;
constexpr uint8_t bsWriteProtected = 0x03;
constexpr uint8_t bsNotFound = 0x04;

constexpr uint16_t kEddVersion = 0x30;      // AH of the 41h answer: EDD 3.0
constexpr uint16_t kEddExtendedAccess = 1;  // CX bit 0: 42h, 43h, 44h, 47h, 48h
constexpr uint16_t kEddGeometryValid = 2;   // flags bit 1 of the 48h answer
constexpr uint16_t kEddRecordSize = 26;
constexpr uint32_t kPacketSize = 16;

bool Tracing = false;
bool Writable = false;  // --writable: the disks may be written through the BIOS
std::vector<TBiosDiskCall> Trace;
uint8_t Function = 0, Drive = 0;  // of the call being served, for the trace

TStore* DriveStore(uint8_t drive) {
  if (drive < kFirstHardDisk) return MachineDiskettes().Disk(drive);
  return MachineDisks().Disk(drive - kFirstHardDisk);
}

// The geometry of a drive: a diskette of a standard size has its format's, anything else the
// one chosen from its size.
TBiosGeometry DriveGeometry(uint8_t drive, const TStore* store) {
  if (store == nullptr) return {};
  if (drive < kFirstHardDisk)
    if (const TBiosGeometry* g = DisketteGeometry(store->SectorCount())) return *g;
  return ChooseBiosGeometry(store->SectorCount());
}

void Answer(TRmRegs& regs, uint8_t status, uint64_t lba = 0, uint32_t count = 0) {
  regs.SetAH(status);
  regs.SetCarry(status != 0);
  if (Tracing) Trace.push_back({Function, Drive, lba, count, status});
}

// Reads or writes Count sectors at Lba between the store and memory at Address; AH as the
// BIOS gives it. A read lands straight in memory, so a failed one leaves the caller's bytes
// wherever nothing arrived. Transferred gets the sectors dealt with before the first failure.
uint8_t TransferSectors(TStore& store, bool write, uint64_t lba, uint32_t count, uint32_t address,
                        uint32_t& transferred) {
  transferred = 0;
  const uint64_t bytes = uint64_t(count) * store.SectorSize();
  if (address > kConventionalSize || bytes > kConventionalSize - address) return bsBadCommand;
  if (count == 0) return 0;
  uint8_t* memory = ConventionalMemory() + address;
  if (write && (store.ReadOnly() || !Writable)) return bsWriteProtected;
  const TStoreResult result = write ? store.Write(lba, count, memory) : store.Read(lba, count, memory);
  if (result.Ok()) {
    transferred = result.Transferred;
    return result.Transferred == count ? 0 : bsNotFound;
  }
  const TSectorFailure& first = result.Failures.front();
  transferred = uint32_t(first.Lba - lba);
  return BiosStatusOf(first.Outcome);
}

void ServeParameters(TRmRegs& regs, TStore* store) {
  const bool diskette = Drive < kFirstHardDisk;
  const TBiosGeometry g = DriveGeometry(Drive, store);
  if (g.Cylinders == 0) return Answer(regs, bsBadCommand);
  const uint32_t highest = g.Cylinders - 1;
  regs.SetCH(uint8_t(highest));
  regs.SetCL(uint8_t((highest >> 2 & 0xC0) | g.SectorsPerTrack));
  regs.SetDH(uint8_t(g.Heads - 1));
  regs.SetDL(uint8_t(std::min<size_t>((diskette ? MachineDiskettes() : MachineDisks()).Count(), 0xFF)));
  // The drive type of a diskette: 1.44 MB (4) or 2.88 MB (5) by its sectors a track.
  regs.SetBX(diskette ? (g.SectorsPerTrack > 18 ? 5 : 4) : 0);
  Answer(regs, 0);
}

void ServeChsTransfer(TRmRegs& regs, TStore* store, bool write) {
  const uint32_t count = regs.AL();
  const TBiosGeometry g = DriveGeometry(Drive, store);
  if (g.Cylinders == 0 || count == 0) return Answer(regs, bsBadCommand);
  const uint32_t cylinder = uint32_t(regs.CH()) | uint32_t(regs.CL() & 0xC0) << 2;
  const uint32_t sector = regs.CL() & 0x3F, head = regs.DH();
  if (sector == 0 || sector > g.SectorsPerTrack || head >= g.Heads || cylinder >= g.Cylinders)
    return Answer(regs, bsNotFound);
  const uint64_t lba = (uint64_t(cylinder) * g.Heads + head) * g.SectorsPerTrack + sector - 1;
  uint32_t done = 0;
  const uint8_t status = TransferSectors(*store, write, lba, count, Physical(regs.ES, regs.BX()), done);
  regs.SetAL(uint8_t(done));
  Answer(regs, status, lba, count);
}

void ServeExtTransfer(TRmRegs& regs, TStore* store, bool write) {
  const uint32_t packet = Physical(regs.DS, regs.SI());
  if (store == nullptr || ReadByte(packet) < kPacketSize) return Answer(regs, bsBadCommand);
  const uint32_t count = ReadWord(packet + 2);
  const uint32_t buffer = Physical(uint16_t(ReadWord(packet + 6)), uint16_t(ReadWord(packet + 4)));
  const uint64_t lba = ReadDword(packet + 8) | uint64_t(ReadDword(packet + 12)) << 32;
  uint32_t done = 0;
  const uint8_t status = TransferSectors(*store, write, lba, count, buffer, done);
  // The packet's count tells how many sectors were dealt with.
  WriteWord(packet + 2, uint16_t(done));
  Answer(regs, status, lba, count);
}

void ServeExtParameters(TRmRegs& regs, TStore* store) {
  const uint32_t area = Physical(regs.DS, regs.SI());
  if (store == nullptr || ReadWord(area) < kEddRecordSize) return Answer(regs, bsBadCommand);
  const uint64_t total = store->SectorCount();
  const TBiosGeometry g = DriveGeometry(Drive, store);
  WriteWord(area, kEddRecordSize);
  WriteWord(area + 2, kEddGeometryValid);
  WriteDword(area + 4, g.Cylinders);
  WriteDword(area + 8, g.Heads);
  WriteDword(area + 12, g.SectorsPerTrack);
  WriteDword(area + 16, uint32_t(total));
  WriteDword(area + 20, uint32_t(total >> 32));
  WriteWord(area + 24, uint16_t(store->SectorSize()));
  Answer(regs, 0);
}

void ServeDisk(TRmRegs& regs, uint8_t*) {
  Drive = regs.DL();
  TStore* store = DriveStore(Drive);
  const uint8_t function = Function = regs.AH();
  switch (function) {
    case 0x00: return Answer(regs, store ? 0 : bsBadCommand);
    case 0x02:
    case 0x03: return ServeChsTransfer(regs, store, function == 0x03);
    case 0x08: return ServeParameters(regs, store);
    case 0x41:
      if (store == nullptr || regs.BX() != 0x55AA) return Answer(regs, bsBadCommand);
      regs.SetBX(0xAA55);
      regs.SetCX(kEddExtendedAccess);
      Answer(regs, 0);
      regs.SetAH(uint8_t(kEddVersion));
      return;
    case 0x42:
    case 0x43: return ServeExtTransfer(regs, store, function == 0x43);
    case 0x48: return ServeExtParameters(regs, store);
    default: return Answer(regs, bsBadCommand);
  }
}

}  // namespace

TBiosGeometry ChooseBiosGeometry(uint64_t sectors) {
  TBiosGeometry g;
  g.SectorsPerTrack = 63;
  g.Heads = sectors <= 1024ull * 16 * 63 ? 16 : 255;
  uint64_t cylinders = sectors / (g.Heads * g.SectorsPerTrack);
  if (cylinders == 0) {
    // Smaller than one cylinder: one head, and as many sectors a track as there are.
    g.Heads = 1;
    cylinders = sectors / 63;
    if (cylinders == 0) {
      g.SectorsPerTrack = uint32_t(sectors);
      cylinders = sectors == 0 ? 0 : 1;
    }
  }
  g.Cylinders = uint32_t(std::min<uint64_t>(cylinders, 1024));
  if (g.Cylinders == 0) g = {};
  return g;
}

const TBiosGeometry* DisketteGeometry(uint64_t sectors) {
  static const TBiosGeometry kFormats[] = {{40, 1, 8}, {40, 1, 9},  {40, 2, 8},  {40, 2, 9},
                                           {80, 2, 9}, {80, 2, 15}, {80, 2, 18}, {80, 2, 36}};
  for (const TBiosGeometry& g : kFormats)
    if (uint64_t(g.Cylinders) * g.Heads * g.SectorsPerTrack == sectors) return &g;
  return nullptr;
}

uint8_t BiosStatusOf(TSectorOutcome outcome) {
  switch (outcome) {
    case TSectorOutcome::Unreadable: return 0x10;
    case TSectorOutcome::NotFound: return 0x04;
    case TSectorOutcome::WriteProtected: return 0x03;
    case TSectorOutcome::NotReady: return 0xAA;
    case TSectorOutcome::TimeOut: return 0x80;
    case TSectorOutcome::MediaChanged: return 0x06;
    case TSectorOutcome::DeviceFault: return 0x20;
    case TSectorOutcome::Aborted: return 0x01;
    case TSectorOutcome::Corrected: return 0x11;
  }
  return 0xBB;
}

void InstallBiosDisks(bool writable) {
  Writable = writable;
  Tracing = false;
  Trace.clear();
  SetRealModeService(0x13, ServeDisk);
}

void TraceBiosDisks(bool on) {
  if (on) Trace.clear();
  Tracing = on;
}
const std::vector<TBiosDiskCall>& BiosDiskTrace() { return Trace; }

}  // namespace host
