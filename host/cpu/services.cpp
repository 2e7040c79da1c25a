/*
 * Stands in for real-mode code: an interrupt number or far address is reduced to a physical
 * address, and whatever handler is registered for it runs on the caller's registers.
 * DispatchRealModeInt only reads the vector; RunRealModeCode makes the choice, for far calls as
 * well. Registrations live in file-wide tables until removed or cleared by ResetServices.
 */
#include "host/cpu/services.h"

#include <map>

#include "host/cpu/callbacks.h"
#include "host/cpu/memory.h"

namespace host {
namespace {

struct TStub {
  TStubPattern Pattern;
  TStubHandler Handler;
};

TRealModeService Services[256];
std::map<int, TStub> Stubs;
std::map<uint32_t, TStubHandler> Entries;
int NextStubId = 1;
uint32_t Refused = 0;

bool Matches(const TStubPattern& p, uint32_t address) {
  if (p.Bytes.empty() || address + p.Bytes.size() > kConventionalSize) return false;
  const uint8_t* code = ConventionalMemory() + address;
  for (size_t i = 0; i < p.Bytes.size(); ++i) {
    // The mask works bit by bit on both sides: with F0h, 3Ah matches 35h.
    const uint8_t mask = p.Mask.empty() ? 0xFF : p.Mask[i];
    if ((code[i] & mask) != (p.Bytes[i] & mask)) return false;
  }
  return true;
}

TStatus Refuse(uint32_t address) {
  Refused = address;
  return TStatus::Failure(dpmiUnsupported);
}

}  // namespace

void SetRealModeService(uint8_t intNo, TRealModeService service) { Services[intNo] = std::move(service); }
TRealModeService RealModeService(uint8_t intNo) { return Services[intNo]; }

int RegisterRealModeStub(TStubPattern pattern, TStubHandler handler) {
  // Matches indexes Mask by the position in Bytes, so unequal lengths are refused with 0, which is
  // never a valid id.
  if (!pattern.Mask.empty() && pattern.Mask.size() != pattern.Bytes.size()) return 0;
  const int id = NextStubId++;
  Stubs[id] = {std::move(pattern), std::move(handler)};
  return id;
}

void UnregisterRealModeStub(int id) { Stubs.erase(id); }

void SetRealModeEntry(uint16_t segment, uint16_t offset, TStubHandler handler) {
  // Keyed by physical address, so segment:offset pairs that alias each other share one entry.
  const uint32_t address = Physical(segment, offset);
  if (handler) Entries[address] = std::move(handler);
  else Entries.erase(address);
}

TStatus RunRealModeCode(uint16_t segment, uint16_t offset, TRmRegs& regs) {
  const uint32_t address = Physical(segment, offset);
  const uint32_t romVectors = Physical(kRomSegment, kRomVectorBase);
  if (address >= romVectors && address < romVectors + 256) {
    // The distance from the first ROM vector is the interrupt number; with no service registered
    // the call still succeeds.
    if (const TRealModeService& service = Services[address - romVectors]) service(regs, ConventionalMemory());
    return TStatus::Success();
  }
  if (IsCallbackAddress(segment, offset)) return CallRealModeCallback(segment, offset, regs);
  if (const auto it = Entries.find(address); it != Entries.end())
    return it->second(regs, ConventionalMemory(), address);
  if (address != 0) {
    // Ids ascend, so the earliest registered of several matching stubs wins.
    for (auto& [id, stub] : Stubs) {
      if (Matches(stub.Pattern, address)) return stub.Handler(regs, ConventionalMemory(), address);
    }
  }
  return Refuse(address);
}

TStatus DispatchRealModeInt(uint8_t intNo, TRmRegs& regs) {
  // Each vector takes 4 bytes, offset in the low word: F0001234h runs F000h:1234h.
  const uint32_t vector = ReadDword(kIvtAddress + intNo * 4u);
  return RunRealModeCode(uint16_t(vector >> 16), uint16_t(vector), regs);
}

uint32_t LastRefusedAddress() { return Refused; }

// NextStubId keeps counting, so an id from before the reset cannot remove a newer stub.
void ResetServices() {
  for (TRealModeService& s : Services) s = nullptr;
  Stubs.clear();
  Entries.clear();
  Refused = 0;
}

}  // namespace host
