#pragma once

#include "host/cpu/regs.h"

namespace host {

// The program's own place in DOS: its PSP segment, its memory blocks, the programs it starts.
//
// The PSP segment is the owner word of the blocks DOS gives the program (kProgramOwner) until
// the program sets another; no PSP is laid down there. No DOS program runs on this machine (it
// executes no x86 code): a start is refused as DOS refuses a file that is no program.
void ResetDosProcess();

void ServeResizeBlock(TRmRegs& regs);  // 4A00h: ES the block, BX the paragraphs (the largest on failure)
void ServeExec(TRmRegs& regs);         // 4B00h: 2 or 3 for a missing file, 5 for a folder, else 11
void ServeSetPsp(TRmRegs& regs);       // 50h
void ServeGetPsp(TRmRegs& regs);       // 51h

}  // namespace host
