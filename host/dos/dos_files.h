#pragma once

#include <cstdint>

#include "host/cpu/regs.h"

namespace host {

// DOS file handles over host file descriptors. Handles 0-4 are the standard devices, which
// are no files here: every call on them answers 6. Files get the lowest free handle from 5
// up to the handle table size (the machine's Handles, raised by 6700h); positions are 32-bit,
// never past FFFFFFFEh (FFFFFFFFh is what a failed seek looks like to the program).
// A block or character device opened by its name is written only when DevicesWritable (the
// machine's --writable); a configured disk's host file is served through its store
// (MachineDisks(), host/stores/machine_disks.h).
void ResetDosFiles(uint16_t handles, bool devicesWritable);

void ServeOpenFile(TRmRegs& regs);        // 3Dh
void ServeExtendedOpen(TRmRegs& regs);    // 6C00h, 716Ch
void ServeCloseFile(TRmRegs& regs);       // 3Eh
void ServeReadFile(TRmRegs& regs);        // 3Fh
void ServeWriteFile(TRmRegs& regs);       // 40h
void ServeSeekFile(TRmRegs& regs);        // 42h
void ServeFileStatus(TRmRegs& regs);      // 4406h (FFh before the end, 0 at it), 4407h (always FFh)
void ServeDuplicate(TRmRegs& regs);       // 45h
void ServeForceDuplicate(TRmRegs& regs);  // 46h: BX again as CX, closing what CX was
// 5700h, 5704h, 5706h give the write, access and creation times (Linux keeps no creation time:
// the write time stands in for it); 5701h, 5705h, 5707h set them.
void ServeFileTimes(TRmRegs& regs);
void ServeHandleCount(TRmRegs& regs);  // 6700h
void ServeCommit(TRmRegs& regs);       // 6800h

}  // namespace host
