// The BIOS disk calls below the primitives of disk/access_methods.h: one int 13h call with its
// status, and the CHS address of a sector. Shared by the BIOS method and its tests.
#pragma once

#include <cstdint>

#include "disk/disk.h"
#include "platform/dos/realmode.h"

// The status of the last BIOS disk call: 0 after success, the BIOS status (AH) after a call
// that came back with carry set, deDpmiFailed when the real-mode call itself failed.
extern uint16_t BiosStatus;

// One int 13h call; true when it came back with carry clear.
bool BiosDiskCall(TRealModeRegs& Regs);
void BiosResetDrive(uint8_t Drive);
// The extension support bits of the drive (CX of AH=41h), 0 without extensions; floppies
// (below 80h) have none.
uint16_t BiosExtPresent(uint8_t Drive);

// The packed CHS word and head of Sector under the BIOS geometry Chs; false (Packed 0) when
// the sector lies past cylinder 1023 or the geometry has no sectors to address.
bool BiosChsAddress(const TBiosChsParams& Chs, uint32_t Sector, uint16_t& Packed, uint8_t& Head);
