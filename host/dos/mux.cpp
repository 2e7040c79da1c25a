/*
 * Routes int 2Fh calls by AH through one shared table of 256 handlers. Installing clears the table
 * first, so a handler registered earlier is lost. An empty entry leaves the registers as they
 * came.
 */
#include "host/dos/mux.h"

#include "host/cpu/services.h"

namespace host {
namespace {

TMultiplexHandler Handlers[256];

}  // namespace

void SetMultiplexHandler(uint8_t ah, TMultiplexHandler handler) { Handlers[ah] = std::move(handler); }

void InstallMultiplex(uint8_t windowsVersion) {
  for (TMultiplexHandler& h : Handlers) h = nullptr;
  SetMultiplexHandler(0x16, [windowsVersion](TRmRegs& regs, uint8_t*) {
    // Returning early keeps AX intact, so 1680h comes back as 1680h.
    if (regs.AL() != 0x00) return;  // the other Windows calls have no caller here
    regs.SetAL(windowsVersion);
    regs.SetAH(0);
  });
  SetRealModeService(0x2F, [](TRmRegs& regs, uint8_t* memory) {
    if (const TMultiplexHandler& h = Handlers[regs.AH()]) h(regs, memory);
  });
}

}  // namespace host
