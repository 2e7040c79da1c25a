// DOS logical drives over slices of the disk stores.
#include "host/dos/dos_disks.h"

#include <array>
#include <cstring>

#include "host/bios/disk_services.h"
#include "host/cpu/memory.h"
#include "host/cpu/services.h"
#include "host/dos/dos_errors.h"
#include "host/dos/dos_paths.h"
#include "host/stores/fault_store.h"
#include "host/stores/machine_disks.h"

namespace host {
namespace {

// Where DOS keeps the parameter blocks it hands out: one per letter, in host memory.
constexpr uint16_t kDpbSegment = kRomSegment;
constexpr uint16_t kDpbOffset = 0x1000;
constexpr uint16_t kDpbStride = 0x40;

constexpr uint8_t ceWriteProtect = 0x00, ceUnknownUnit = 0x01, ceNotReady = 0x02, ceUnknownCommand = 0x03, ceCrc = 0x04,
                  ceSeek = 0x06, ceNotFound = 0x08, ceGeneralFailure = 0x0C, ceMediaChanged = 0x0F;

// What a boot sector says of its volume; Fat32 when it has no 16-bit FAT size.
struct TVolumeLayout {
  uint16_t BytesPerSector = 0;
  uint8_t SectorsPerCluster = 0;
  uint16_t Reserved = 0;
  uint8_t Fats = 0;
  uint16_t RootEntries = 0;
  uint32_t FatSectors = 0;
  uint32_t Total = 0;
  uint16_t SectorsPerTrack = 0;
  uint16_t Heads = 0;
  bool Fat32 = false;
  uint32_t FirstData = 0;
  uint32_t HighestCluster = 0;
};

struct TDriveState {
  TDosDiskDrive Drive;
  TVolumeLayout Layout;
  bool HasLayout = false;
  int LockLevel = -1;
};

std::vector<TDriveState> Drives;
std::vector<TDosDiskDrive> DriveList;
TRealModeService Folders;  // the DOS of host folders, for everything else
bool LongNameDos = false;
bool Writable = false;

uint16_t Word(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t Dword(const uint8_t* p) { return uint32_t(Word(p)) | uint32_t(Word(p + 2)) << 16; }

bool PowerOfTwo(uint32_t v) { return v != 0 && (v & (v - 1)) == 0; }

// A FAT boot sector: a jump, a BPB with a usable sector size and cluster size, FATs and a size.
bool ReadLayout(const uint8_t* s, TVolumeLayout& out) {
  if (!(s[0] == 0xEB || s[0] == 0xE9)) return false;
  TVolumeLayout v;
  v.BytesPerSector = Word(s + 0x0B);
  v.SectorsPerCluster = s[0x0D];
  v.Reserved = Word(s + 0x0E);
  v.Fats = s[0x10];
  v.RootEntries = Word(s + 0x11);
  v.Total = Word(s + 0x13) != 0 ? Word(s + 0x13) : Dword(s + 0x20);
  v.FatSectors = Word(s + 0x16);
  v.SectorsPerTrack = Word(s + 0x18);
  v.Heads = Word(s + 0x1A);
  if (v.FatSectors == 0) {
    v.Fat32 = true;
    v.FatSectors = Dword(s + 0x24);
  }
  if (!PowerOfTwo(v.BytesPerSector) || v.BytesPerSector < 512 || v.BytesPerSector > 4096) return false;
  if (!PowerOfTwo(v.SectorsPerCluster) || v.Fats == 0 || v.Reserved == 0 || v.Total == 0) return false;
  const uint32_t rootSectors = (uint32_t(v.RootEntries) * 32 + v.BytesPerSector - 1) / v.BytesPerSector;
  const uint64_t firstData = v.Reserved + uint64_t(v.Fats) * v.FatSectors + rootSectors;
  if (firstData >= v.Total) return false;
  v.FirstData = uint32_t(firstData);
  v.HighestCluster = (v.Total - v.FirstData) / v.SectorsPerCluster + 1;
  out = v;
  return true;
}

// The drives of one disk: the whole disk when it is a volume, else its primary partitions.
void AddDrivesOf(size_t disk, TStore& store, char& letter) {
  if (store.SectorSize() != 512 || store.SectorCount() == 0) return;
  uint8_t sector[512] = {};
  // DOS takes in its volumes before the program runs: no command of a fault plan.
  const auto* faulty = dynamic_cast<const TFaultStore*>(&store);
  if (!(faulty ? faulty->Unfaulted() : store).Read(0, 1, sector).Ok()) return;
  auto add = [&](uint64_t start, uint64_t count) {
    while (letter <= 'Z' && DosDrivePresent(letter - 'A')) ++letter;
    if (letter > 'Z' || count == 0 || start >= store.SectorCount()) return;
    if (count > store.SectorCount() - start) count = store.SectorCount() - start;
    TDriveState state;
    state.Drive = {letter++, disk, start, count};
    Drives.push_back(state);
  };
  TVolumeLayout layout;
  if (ReadLayout(sector, layout)) return add(0, store.SectorCount());
  if (Word(sector + 0x1FE) != 0xAA55) return;
  for (int i = 0; i < 4; ++i) {
    const uint8_t* e = sector + 0x1BE + 16 * i;
    const uint8_t type = e[4];
    // Extended partitions hold further tables, not a volume; their logical drives are not
    // followed here.
    if (type == 0 || type == 0x05 || type == 0x0F || type == 0x85 || (e[0] != 0 && e[0] != 0x80)) continue;
    add(Dword(e + 8), Dword(e + 12));
  }
}

TDriveState* DriveOfIndex(int index) {
  for (TDriveState& d : Drives)
    if (d.Drive.Letter - 'A' == index) return &d;
  return nullptr;
}

// The layout of the drive's volume: as its boot sector says now when that is a boot sector
// (it may have been rewritten), else as DOS took it in before.
bool CurrentLayout(TDriveState& d) {
  TStore* store = MachineDisks().Disk(d.Drive.Disk);
  uint8_t sector[512] = {};
  TVolumeLayout layout;
  if (store != nullptr && store->Read(d.Drive.Start, 1, sector).Ok() && ReadLayout(sector, layout)) {
    d.Layout = layout;
    d.HasLayout = true;
  }
  return d.HasLayout;
}

// The absolute transfer of Count sectors at Lba of the drive, between the store and memory at
// Address: true, or false with the critical-error code in Code (00h, write protect, is one)
// and the BIOS status in Status. A read lands straight in memory, so a failed one leaves the
// caller's bytes wherever nothing arrived.
bool Transfer(TDriveState& d, bool write, uint64_t lba, uint32_t count, uint32_t address, uint8_t& code,
              uint8_t& status) {
  auto fail = [&](uint8_t critical, uint8_t bios) {
    code = critical;
    status = bios;
    return false;
  };
  TStore* store = MachineDisks().Disk(d.Drive.Disk);
  if (store == nullptr) return fail(ceNotReady, 0xAA);
  const uint64_t bytes = uint64_t(count) * store->SectorSize();
  if (address > kConventionalSize || bytes > kConventionalSize - address) return fail(ceGeneralFailure, 0x09);
  if (lba >= d.Drive.Count || count > d.Drive.Count - lba) return fail(ceNotFound, 0x04);
  if (count == 0) return true;
  if (write && (store->ReadOnly() || !Writable)) return fail(ceWriteProtect, 0x03);
  uint8_t* memory = ConventionalMemory() + address;
  const uint64_t at = d.Drive.Start + lba;
  const TStoreResult result = write ? store->Write(at, count, memory) : store->Read(at, count, memory);
  for (const TSectorFailure& f : result.Failures) {
    // Corrected data is good data: DOS does not report it.
    if (f.Outcome == TSectorOutcome::Corrected) continue;
    return fail(CriticalErrorOf(f.Outcome), BiosStatusOf(f.Outcome));
  }
  return result.Transferred == count || fail(ceNotFound, 0x04);
}

// The 10-byte packet at Packet: sector (32-bit), count, buffer offset, buffer segment.
bool PacketTransfer(TDriveState& d, bool write, uint32_t packet, uint8_t& code, uint8_t& status) {
  const uint32_t lba = ReadDword(packet);
  const uint32_t count = ReadWord(packet + 4);
  const uint32_t buffer = Physical(uint16_t(ReadWord(packet + 8)), uint16_t(ReadWord(packet + 6)));
  return Transfer(d, write, lba, count, buffer, code, status);
}

// int 25h/26h through the stub: AL the drive, CX FFFFh, DS:BX the packet. The flags come back
// as the interrupt left them, and DX holds the flags word the stub popped.
TStatus ServeAbsolute(TRmRegs& regs, bool write) {
  TDriveState* d = DriveOfIndex(regs.AL());
  uint8_t code = d == nullptr ? ceUnknownUnit : ceUnknownCommand, status = 0x01;
  const bool done =
      d != nullptr && regs.CX() == 0xFFFF && PacketTransfer(*d, write, Physical(regs.DS, regs.BX()), code, status);
  regs.SetCarry(!done);
  if (!done) regs.SetAX(uint16_t(status << 8 | code));
  regs.SetDX(regs.Flags);
  return TStatus::Success();
}

void WriteDpb(TDriveState& d, uint32_t address) {
  const TVolumeLayout& v = d.Layout;
  for (uint32_t i = 0; i < 33; ++i) WriteByte(address + i, 0);
  WriteByte(address + 0, uint8_t(d.Drive.Letter - 'A'));
  WriteWord(address + 2, v.BytesPerSector);
  WriteByte(address + 4, uint8_t(v.SectorsPerCluster - 1));
  uint8_t shift = 0;
  while ((1u << shift) < v.SectorsPerCluster) ++shift;
  WriteByte(address + 5, shift);
  WriteWord(address + 6, v.Reserved);
  WriteByte(address + 8, v.Fats);
  WriteWord(address + 9, v.RootEntries);
  WriteWord(address + 0x0B, uint16_t(v.FirstData));
  WriteWord(address + 0x0D, uint16_t(v.HighestCluster));
  WriteWord(address + 0x0F, uint16_t(v.FatSectors));
  WriteWord(address + 0x11, uint16_t(v.Reserved + v.Fats * v.FatSectors));
  WriteByte(address + 0x16, 0xF8);
}

void ServeDpb(TRmRegs& regs, TDriveState& d) {
  // The 16-bit fields cannot hold a FAT32 volume: DOS refuses it, and the FAT32 call serves it.
  if (!CurrentLayout(d) || d.Layout.Fat32) return regs.SetAL(0xFF);
  const uint16_t offset = uint16_t(kDpbOffset + kDpbStride * (d.Drive.Letter - 'A'));
  WriteDpb(d, Physical(kDpbSegment, offset));
  regs.SetAL(0);
  regs.DS = kDpbSegment;
  regs.SetBX(offset);
}

void ServeExtendedDpb(TRmRegs& regs, TDriveState& d) {
  const uint32_t buffer = Physical(regs.ES, regs.DI());
  if (regs.CX() < 0x3F) return DosFail(regs, 0x18);  // bad request length
  if (!CurrentLayout(d)) return DosFail(regs, 0x15);
  WriteWord(buffer, 0x3D);
  WriteDpb(d, buffer + 2);
  const TVolumeLayout& v = d.Layout;
  WriteDword(buffer + 2 + 0x29, v.FirstData);
  WriteDword(buffer + 2 + 0x2D, v.HighestCluster);
  WriteDword(buffer + 2 + 0x31, v.Total);
  DosSucceed(regs);
}

void ServeExtendedAbsolute(TRmRegs& regs, TDriveState& d) {
  uint8_t status = 0x01, code = ceUnknownCommand;
  const uint16_t mode = regs.SI();
  if (regs.CX() == 0xFFFF && (mode & ~0x6001) == 0 &&
      PacketTransfer(d, (mode & 1) != 0, Physical(regs.DS, regs.BX()), code, status))
    return DosSucceed(regs);
  // The critical-error code in AL, as int 25h gives it, so that its text comes out right.
  regs.SetCarry(true);
  regs.SetAX(uint16_t(status << 8 | code));
}

void ServeLock(TRmRegs& regs, TDriveState& d, bool lock) {
  const int level = regs.BH();
  if (lock) {
    if (level > 3) return DosFail(regs, 0x01);
    d.LockLevel = level;
  } else {
    if (d.LockLevel < 0) return DosFail(regs, 0x01);
    d.LockLevel = -1;
  }
  DosSucceed(regs);
}

void ServeDisks(TRmRegs& regs, uint8_t* memory) {
  const uint8_t ah = regs.AH(), al = regs.AL();
  const uint16_t ax = regs.AX();
  TDriveState* d = nullptr;
  if (ah == 0x32 || ax == 0x7302 || ax == 0x7305) d = DriveOfIndex(regs.DL() - 1);
  if (ax == 0x4409 || ax == 0x440E || ax == 0x440D) d = DriveOfIndex(regs.BL() - 1);
  if (d == nullptr) return Folders ? Folders(regs, memory) : DosFail(regs, 0x01);
  if (ah == 0x32) return ServeDpb(regs, *d);
  if (ah == 0x73) {
    // A DOS without the FAT32 calls says so as the long-name DOS does for a call it lacks.
    if (!LongNameDos) {
      regs.SetAX(0x7300);
      return regs.SetCarry(true);
    }
    return al == 0x02 ? ServeExtendedDpb(regs, *d) : ServeExtendedAbsolute(regs, *d);
  }
  if (ax == 0x4409) {
    regs.SetDX(0x0800);  // local, answers 440Eh
    return DosSucceed(regs);
  }
  if (ax == 0x440E) {
    regs.SetAL(0);  // the only letter of its drive
    return DosSucceed(regs);
  }
  // 440Dh: the volume locks of the long-name DOS; anything else of the generic IOCTL is not
  // served for these drives.
  const uint16_t cx = regs.CX();
  if (!LongNameDos || (cx != 0x084A && cx != 0x086A)) return DosFail(regs, 0x01);
  ServeLock(regs, *d, cx == 0x084A);
}

}  // namespace

uint8_t CriticalErrorOf(TSectorOutcome outcome) {
  switch (outcome) {
    case TSectorOutcome::Unreadable: return ceCrc;
    case TSectorOutcome::NotFound: return ceNotFound;
    case TSectorOutcome::WriteProtected: return ceWriteProtect;
    case TSectorOutcome::NotReady:
    case TSectorOutcome::TimeOut: return ceNotReady;
    case TSectorOutcome::MediaChanged: return ceMediaChanged;
    case TSectorOutcome::DeviceFault: return ceGeneralFailure;
    case TSectorOutcome::Aborted: return ceUnknownCommand;
    case TSectorOutcome::Corrected: return 0;
  }
  return ceSeek;
}

void InstallDosDisks(const TDosDescription& dos, bool writable) {
  Drives.clear();
  DriveList.clear();
  LongNameDos = dos.LongNames;
  Writable = writable;
  char letter = 'C';
  for (size_t i = 0; i < MachineDisks().Count(); ++i)
    if (TStore* store = MachineDisks().Disk(i)) AddDrivesOf(i, *store, letter);
  for (TDriveState& d : Drives) {
    TStore* store = MachineDisks().Disk(d.Drive.Disk);
    const auto* faulty = dynamic_cast<const TFaultStore*>(store);
    uint8_t sector[512] = {};
    if ((faulty ? faulty->Unfaulted() : *store).Read(d.Drive.Start, 1, sector).Ok())
      d.HasLayout = ReadLayout(sector, d.Layout);
    DriveList.push_back(d.Drive);
  }
  // Installed again over the same DOS (tests do so), it keeps the DOS it passes calls to.
  TRealModeService current = RealModeService(0x21);
  using TPlain = void (*)(TRmRegs&, uint8_t*);
  const TPlain* plain = current.target<TPlain>();
  if (plain == nullptr || *plain != ServeDisks) Folders = std::move(current);
  SetRealModeService(0x21, ServeDisks);
  for (const bool write : {false, true}) {
    TStubPattern pattern{{0x66, 0x55, 0xCD, uint8_t(write ? 0x26 : 0x25), 0x5A, 0x66, 0x5D, 0xCB}, {}};
    RegisterRealModeStub(pattern, [write](TRmRegs& regs, uint8_t*, uint32_t) { return ServeAbsolute(regs, write); });
  }
}

const std::vector<TDosDiskDrive>& DosDiskDrives() { return DriveList; }

int DosDiskLockLevel(int drive) {
  const TDriveState* d = DriveOfIndex(drive);
  return d ? d->LockLevel : -1;
}

}  // namespace host
