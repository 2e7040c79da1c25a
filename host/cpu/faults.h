#pragma once

#include <cstdint>
#include <vector>

#include "host/machine_description.h"

namespace host {

// Fault injection for the DPMI calls. Every served call counts itself (from start-up, per
// function) and asks whether this call is to fail; the code is the fault's, or the natural
// one of the function: 8 for the DOS-memory calls (with a realistic largest-block answer),
// 8015h for 0303h, 8022h for 0006h/0204h/0205h, 8013h for 0600h, 8025h for 0601h,
// 8021h for 0200h/0201h, 8012h for 0300h/0301h.
void ResetFaults(const std::vector<TDpmiFault>& faults);
void AddDpmiFault(const TDpmiFault& fault);
// Counts one call of Function; true with Code set when this call is to fail.
bool TakeDpmiFault(uint16_t function, uint16_t& code);
uint32_t DpmiCallCount(uint16_t function);

}  // namespace host
