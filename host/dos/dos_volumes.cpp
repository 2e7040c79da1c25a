#include "host/dos/dos_volumes.h"

#include <sys/statvfs.h>

#include <cstring>

#include "host/cpu/memory.h"
#include "host/dos/dos_call.h"
#include "host/dos/dos_errors.h"
#include "host/dos/dos_paths.h"

namespace host {
namespace {

constexpr uint64_t kSector = 512;

struct TSpace {
  uint64_t Free = 0, Total = 0;  // bytes
  uint64_t Unit = kSector;       // the file system's block, at least a sector
};

bool SpaceOf(int drive, TSpace& space) {
  struct statvfs info;
  if (!DosDriveReady(drive) || statvfs(DosDriveRoot(drive).c_str(), &info) != 0) return false;
  const uint64_t unit = info.f_frsize ? info.f_frsize : info.f_bsize;
  space.Unit = unit > kSector ? unit : kSector;
  space.Free = uint64_t(info.f_bavail) * unit;
  space.Total = uint64_t(info.f_blocks) * unit;
  return true;
}

uint32_t Clamp32(uint64_t v) { return v > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(v); }

void StoreDword(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

// The drive a root path names ("C:\", or any path on the drive), or -1.
int DriveOfRoot(uint32_t address, uint16_t& error) {
  std::string dos;
  if (!ReadDosText(address, kDosMaxPath - 1, dos)) return error = dePathNotFound, -1;
  TDosPath path;
  if ((error = ResolveDosPath(dos, path)) != 0) return -1;
  return path.Drive;
}

}  // namespace

void ServeDiskFree(TRmRegs& regs) {
  const int drive = regs.DL() == 0 ? DosCurrentDrive() : regs.DL() - 1;
  TSpace space;
  if (!DosDrivePresent(drive) || !SpaceOf(drive, space)) return regs.SetAX(0xFFFF);
  // 16-bit counts: the smallest cluster of the file system's block or more that counts the
  // whole drive, up to 32 KiB; past 2 GiB the counts stop at FFFFh, as DOS 7 reports them.
  uint64_t sectors = space.Unit / kSector;
  while (sectors < 64 && space.Total / (sectors * kSector) > 0xFFFF) sectors *= 2;
  const uint64_t cluster = sectors * kSector;
  const uint64_t free = space.Free / cluster, total = space.Total / cluster;
  regs.SetAX(uint16_t(sectors));
  regs.SetBX(uint16_t(free > 0xFFFF ? 0xFFFF : free));
  regs.SetCX(uint16_t(kSector));
  regs.SetDX(uint16_t(total > 0xFFFF ? 0xFFFF : total));
}

void ServeFat32DiskFree(TRmRegs& regs) {
  constexpr uint16_t kRecordSize = 0x2C;
  if (regs.CX() < kRecordSize) return DosFail(regs, deBadLength);
  uint16_t error = 0;
  const int drive = DriveOfRoot(Physical(regs.DS, regs.DX()), error);
  if (drive < 0) return DosFail(regs, error);
  TSpace space;
  if (!SpaceOf(drive, space)) return DosFail(regs, deNotReady);
  const uint64_t cluster = space.Unit;
  uint8_t record[kRecordSize] = {};
  record[0] = kRecordSize;
  StoreDword(record + 0x04, uint32_t(cluster / kSector));
  StoreDword(record + 0x08, uint32_t(kSector));
  StoreDword(record + 0x0C, Clamp32(space.Free / cluster));
  StoreDword(record + 0x10, Clamp32(space.Total / cluster));
  StoreDword(record + 0x14, Clamp32(space.Free / kSector));
  StoreDword(record + 0x18, Clamp32(space.Total / kSector));
  StoreDword(record + 0x1C, Clamp32(space.Free / cluster));
  StoreDword(record + 0x20, Clamp32(space.Total / cluster));
  if (!WriteDosBytes(Physical(regs.ES, regs.DI()), record, sizeof record)) return DosFail(regs, deGeneralFailure);
  DosSucceed(regs);
}

void ServeVolumeInfo(TRmRegs& regs) {
  uint16_t error = 0;
  if (DriveOfRoot(Physical(regs.DS, regs.DX()), error) < 0) return DosFail(regs, error);
  // The long-name file system DOS programs know; names keep their case, searches ignore it.
  static const char kName[] = "FAT";
  if (regs.CX() < sizeof kName) return DosFail(regs, deBadLength);
  if (!WriteDosBytes(Physical(regs.ES, regs.DI()), kName, sizeof kName)) return DosFail(regs, deGeneralFailure);
  regs.SetBX(0x4002);  // long-name calls, case kept
  regs.SetCX(255);
  regs.SetDX(uint16_t(kDosMaxPath));
  DosSucceed(regs);
}

}  // namespace host
