#pragma once

#include <cstdint>
#include <functional>

#include "host/cpu/regs.h"

namespace host {

// The multiplex interrupt 2Fh: each AH value belongs to one handler; a call nobody takes comes
// back unchanged, which is how DOS says "not installed" (AL stays 00h for the checks).
using TMultiplexHandler = std::function<void(TRmRegs& regs, uint8_t* memory)>;

// Registers the int 2Fh service with no handlers but the Windows presence check (AH=16h):
// 1600h answers AL = the machine's WindowsVersion (0: no enhanced-mode Windows), AH = 0.
// Other drivers add theirs after it.
void InstallMultiplex(uint8_t windowsVersion);
void SetMultiplexHandler(uint8_t ah, TMultiplexHandler handler);  // an empty one removes it

}  // namespace host
