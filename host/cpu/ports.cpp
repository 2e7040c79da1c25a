#include "host/cpu/ports.h"

#include <array>
#include <map>

#include "host/cpu/interrupts.h"

namespace host {
namespace {

struct TClaim {
  uint16_t First, Last;
  TPortDevice Device;
};

std::map<int, TClaim> Claims;
int NextId = 1;
// Each port's device, kept in step with Claims (whose nodes do not move): a register access
// in a transfer loop finds its device without a search.
std::array<const TPortDevice*, 65536> ByPort{};

void MapPorts(uint16_t first, uint16_t last, const TPortDevice* device) {
  for (uint32_t p = first; p <= last; ++p) ByPort[p] = device;
}

const TPortDevice* Find(uint16_t port) { return ByPort[port]; }

uint8_t Read8(uint16_t port) {
  const TPortDevice* d = Find(port);
  return d && d->In8 ? d->In8(port) : 0xFF;
}

void Write8(uint16_t port, uint8_t value) {
  const TPortDevice* d = Find(port);
  if (d && d->Out8) d->Out8(port, value);
}

}  // namespace

int AddPortDevice(uint16_t first, uint16_t last, TPortDevice device) {
  if (first > last) return 0;
  for (const auto& [id, c] : Claims) {
    if (first <= c.Last && last >= c.First) return 0;
  }
  const int id = NextId++;
  TClaim& c = Claims[id] = {first, last, std::move(device)};
  MapPorts(first, last, &c.Device);
  return id;
}

void RemovePortDevice(int id) {
  const auto it = Claims.find(id);
  if (it == Claims.end()) return;
  MapPorts(it->second.First, it->second.Last, nullptr);
  Claims.erase(it);
}

uint8_t In8(uint16_t port) {
  InterruptPoint();
  return Read8(port);
}

uint16_t In16(uint16_t port) {
  InterruptPoint();
  const TPortDevice* d = Find(port);
  if (d && d->In16) return d->In16(port);
  return uint16_t(Read8(port) | Read8(uint16_t(port + 1)) << 8);
}

void Out8(uint16_t port, uint8_t value) {
  InterruptPoint();
  Write8(port, value);
}

void Out16(uint16_t port, uint16_t value) {
  InterruptPoint();
  const TPortDevice* d = Find(port);
  if (d && d->Out16) return d->Out16(port, value);
  Write8(port, uint8_t(value));
  Write8(uint16_t(port + 1), uint8_t(value >> 8));
}

void In16String(uint16_t port, uint16_t* words, uint32_t count) {
  InterruptPoint();
  const TPortDevice* d = Find(port);
  if (d && d->In16String) return d->In16String(port, words, count);
  for (uint32_t i = 0; i < count; ++i) {
    if (d && d->In16) words[i] = d->In16(port);
    else words[i] = uint16_t(Read8(port) | Read8(uint16_t(port + 1)) << 8);
  }
}

void Out16String(uint16_t port, const uint16_t* words, uint32_t count) {
  InterruptPoint();
  const TPortDevice* d = Find(port);
  if (d && d->Out16String) return d->Out16String(port, words, count);
  for (uint32_t i = 0; i < count; ++i) {
    if (d && d->Out16) {
      d->Out16(port, words[i]);
    } else {
      Write8(port, uint8_t(words[i]));
      Write8(uint16_t(port + 1), uint8_t(words[i] >> 8));
    }
  }
}

void ResetPorts() {
  Claims.clear();
  ByPort.fill(nullptr);
}

}  // namespace host
