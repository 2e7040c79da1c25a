#pragma once

#include "host/cpu/regs.h"

namespace host {

// The path calls that need no handle: drives, folders, attributes, deleting, renaming.
void ServeSelectDrive(TRmRegs& regs);                    // 0Eh
void ServeCurrentDrive(TRmRegs& regs);                   // 19h
void ServeMakeFolder(TRmRegs& regs);                     // 3900h, 7139h, 43FFh BP=5053h CL=39h
void ServeRemoveFolder(TRmRegs& regs);                   // 3A00h, 713Ah
void ServeChangeFolder(TRmRegs& regs);                   // 3B00h, 713Bh
void ServeRemoveFile(TRmRegs& regs);                     // 4100h, 7141h SI=0
void ServeRename(TRmRegs& regs);                         // 5600h, 7156h
void ServeAttributes(TRmRegs& regs, bool longCall);      // 4300h/4301h, 7143h BL=0/1
void ServeDriveRemote(TRmRegs& regs);                    // 4409h
void ServeLogicalDrive(TRmRegs& regs);                   // 440Eh
void ServeCurrentFolder(TRmRegs& regs, bool longNames);  // 4700h, 7147h
void ServeTrueName(TRmRegs& regs);                       // 6000h
void ServePathForm(TRmRegs& regs);                       // 7160h CL=0 full, 1 short, 2 long (CH=0 or 80h)

}  // namespace host
