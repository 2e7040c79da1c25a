#pragma once

#include "host/cpu/regs.h"

namespace host {

// What a drive holds: free space and the file system's limits, from the host file system
// under the drive's folder. Sectors are 512 bytes.
void ServeDiskFree(TRmRegs& regs);       // 36h: AX = FFFFh for a drive that is absent or has no folder
void ServeFat32DiskFree(TRmRegs& regs);  // 7303h: DS:DX the root ("C:\"), ES:DI the 44-byte record, CX its size
void ServeVolumeInfo(TRmRegs& regs);     // 71A0h: DS:DX the root, ES:DI and CX the file system's name

}  // namespace host
