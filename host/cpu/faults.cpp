/*
 * Decides which DPMI calls are made to fail. TakeDpmiFault raises the function's call count,
 * whether or not a fault matches, and looks the new number up in the fault list; list and counts
 * are static state shared by all callers.
 */
#include "host/cpu/faults.h"

#include <map>

#include "host/cpu/regs.h"

namespace host {
namespace {

std::vector<TDpmiFault> Faults;
std::map<uint16_t, uint32_t> Counts;

uint16_t NaturalCode(uint16_t function) {
  switch (function) {
    case 0x0100:
    case 0x0102: return dosNoMemory;
    case 0x0101: return dosBadBlock;
    case 0x0303: return dpmiCallbackUnavailable;
    case 0x0006:
    case 0x0204:
    case 0x0205: return dpmiInvalidSelector;
    case 0x0600: return dpmiPhysicalMemory;
    case 0x0601: return dpmiInvalidLinear;
    case 0x0200:
    case 0x0201: return dpmiInvalidValue;
    default: return dpmiLinearMemory;
  }
}

}  // namespace

void ResetFaults(const std::vector<TDpmiFault>& faults) {
  Faults = faults;
  // Nth is counted from here: counts left over would make the new faults fire at the wrong call.
  Counts.clear();
}

void AddDpmiFault(const TDpmiFault& fault) { Faults.push_back(fault); }

bool TakeDpmiFault(uint16_t function, uint16_t& code) {
  const uint32_t n = ++Counts[function];
  for (const TDpmiFault& f : Faults) {
    // Nth 2 fails call 2 alone; with EveryLater, calls 3, 4 and so on fail too. The first match in
    // list order supplies the code.
    if (f.Function == function && (n == f.Nth || (f.EveryLater && n > f.Nth))) {
      code = f.Code != 0 ? f.Code : NaturalCode(function);
      return true;
    }
  }
  return false;
}

uint32_t DpmiCallCount(uint16_t function) {
  const auto it = Counts.find(function);
  return it == Counts.end() ? 0 : it->second;
}

}  // namespace host
