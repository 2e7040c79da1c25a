#pragma once

#include <cstdint>

#include "host/cpu/regs.h"

namespace host {

// Folder searches. A search takes what the folder holds when it starts (with "." and ".."
// in folders below a drive's root, as DOS lists them) and hands it out entry by entry.
//
// Short searches (4E00h/4F00h) keep their place in the disk transfer area, as DOS does, so a
// copy of the area resumes the search: its first 21 bytes hold the drive, a search number and
// the index of the next entry. The host keeps the entries of the latest 64 short searches;
// an older one ends with 18. The DTA starts at 0050h:0000h, a free area, since no PSP exists
// whose 80h it could be.
//
// Long searches (714Eh/714Fh/71A1h) are handles from 100h up, at most 32 open.
void ResetDosFind();

void ServeSetDta(TRmRegs& regs);         // 1Ah
void ServeFindFirst(TRmRegs& regs);      // 4E00h
void ServeFindNext(TRmRegs& regs);       // 4F00h
void ServeFindFirstLong(TRmRegs& regs);  // 714Eh
void ServeFindNextLong(TRmRegs& regs);   // 714Fh
void ServeFindCloseLong(TRmRegs& regs);  // 71A1h

// Sizes of the result blocks.
constexpr uint32_t kDtaSize = 43;
constexpr uint32_t kFindDataSize = 318;

}  // namespace host
