#pragma once

#include <cstdint>
#include <vector>

#include "host/cpu/regs.h"
#include "host/machine_description.h"

namespace host {

// DOS logical drives over slices of the machine's disks, as DOS gives a letter to each FAT
// volume it finds: a disk whose sector 0 is a volume boot sector is one drive; otherwise each
// used primary entry of its partition table is one. They take the first letters from C: on
// that no folder drive holds, disk by disk in their order.
//
// Served for those letters: int 25h/26h absolute read and write (through the program's 8-byte
// real-mode stub, recognised by its bytes), int 21h AH=32h (the DPB; refused with AL=FFh for
// FAT32, whose fields it cannot hold), 7302h (the extended DPB) and 7305h (extended absolute
// read and write; both only on a DOS with the FAT32 calls, the long-name DOS), 440Dh 4Ah/6Ah
// (volume lock and unlock, the long-name DOS only, which accepts lock levels 0 to 3), and
// 4409h/440Eh, so that the drive map has the letters. Every other call goes to the DOS of
// host folders. Errors of the absolute calls come back as DOS critical-error codes in AL.
//
// Without Writable (--writable) every write is refused with write protect. Installed over
// each new machine after InstallDos, whose service it passes the other calls to; installed
// again, it takes the disks and settings afresh.
void InstallDosDisks(const TDosDescription& dos, bool writable);

// One DOS drive: Letter over sectors Start..Start+Count-1 of disk Disk.
struct TDosDiskDrive {
  char Letter = 0;
  size_t Disk = 0;
  uint64_t Start = 0;
  uint64_t Count = 0;
};
const std::vector<TDosDiskDrive>& DosDiskDrives();

// The critical-error code of a failed sector: 04h unreadable, 08h not found, 00h write
// protected, 02h not ready or timed out, 0Fh media changed, 0Ch device fault, 03h aborted.
uint8_t CriticalErrorOf(TSectorOutcome outcome);

// The lock state of a drive (0 = A:), for tests: the level held, -1 none.
int DosDiskLockLevel(int drive);

}  // namespace host
