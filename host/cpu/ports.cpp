/*
 * Routes port accesses to the device that claimed the port. Claims owns the ranges and handlers,
 * and ByPort points from each claimed port into them, so adding, removing and resetting must
 * change both. Devices made of std::function members are wrapped in plain functions, which gives
 * both kinds the same path: interrupt point, table lookup, then the fitting handler or narrower
 * accesses in its place.
 */
#include "host/cpu/ports.h"

#include <array>
#include <map>

#include "host/cpu/interrupts.h"

namespace host {
namespace {

// For a std::function device, Handlers.Context points to Device in this same object, so a claim
// must stay at its address once its handlers are made.
struct TClaim {
  uint16_t First, Last;
  TPortDevice Device;      // the std::function form, when the device was added so
  TPortHandlers Handlers;  // what the bus calls: the device's own, or calls of Device
};

std::map<int, TClaim> Claims;
int NextId = 1;
// Each port's handlers, kept in step with Claims (whose nodes do not move): a register access
// in a transfer loop finds its device without a search.
std::array<const TPortHandlers*, 65536> ByPort{};

void MapPorts(uint16_t first, uint16_t last, const TPortHandlers* handlers) {
  // The counter is wider than a port number: with 16 bits it would wrap from FFFFh to 0 and never
  // pass a last port of FFFFh.
  for (uint32_t p = first; p <= last; ++p) ByPort[p] = handlers;
}

const TPortHandlers* Find(uint16_t port) { return ByPort[port]; }

TPortDevice& DeviceOf(void* context) { return *static_cast<TPortDevice*>(context); }

uint8_t CallIn8(void* context, uint16_t port) { return DeviceOf(context).In8(port); }
void CallOut8(void* context, uint16_t port, uint8_t value) { DeviceOf(context).Out8(port, value); }
uint16_t CallIn16(void* context, uint16_t port) { return DeviceOf(context).In16(port); }
void CallOut16(void* context, uint16_t port, uint16_t value) { DeviceOf(context).Out16(port, value); }
void CallIn16String(void* context, uint16_t port, uint16_t* words, uint32_t count) {
  DeviceOf(context).In16String(port, words, count);
}
void CallOut16String(void* context, uint16_t port, const uint16_t* words, uint32_t count) {
  DeviceOf(context).Out16String(port, words, count);
}

// Handlers that call the std::function ones; a missing one stays missing.
TPortHandlers HandlersOf(TPortDevice& d) {
  TPortHandlers h;
  // The context is the caller's object itself, so it has to outlive the returned handlers.
  h.Context = &d;
  // Calling an empty std::function throws, so a wrapper is set only where there is a function
  // behind it. The null pointers left otherwise make the bus fall back to narrower accesses.
  if (d.In8) h.In8 = CallIn8;
  if (d.Out8) h.Out8 = CallOut8;
  if (d.In16) h.In16 = CallIn16;
  if (d.Out16) h.Out16 = CallOut16;
  if (d.In16String) h.In16String = CallIn16String;
  if (d.Out16String) h.Out16String = CallOut16String;
  return h;
}

bool Overlaps(uint16_t first, uint16_t last) {
  for (const auto& [id, c] : Claims) {
    // Both ends are inclusive: 60h-64h and 64h-66h overlap at 64h.
    if (first <= c.Last && last >= c.First) return true;
  }
  return false;
}

uint8_t Read8(uint16_t port) {
  const TPortHandlers* h = Find(port);
  return h && h->In8 ? h->In8(h->Context, port) : 0xFF;
}

void Write8(uint16_t port, uint8_t value) {
  const TPortHandlers* h = Find(port);
  if (h && h->Out8) h->Out8(h->Context, port, value);
}

// A string access of a device without string handlers, word by word. Kept out of line: the
// string handlers' path stays short.
[[gnu::noinline]] void ReadWordsSingly(const TPortHandlers* h, uint16_t port, uint16_t* words, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    // The handlers may be null here, for an unclaimed port; each byte read then gives FFh and the
    // word FFFFh.
    if (h && h->In16) words[i] = h->In16(h->Context, port);
    else words[i] = uint16_t(Read8(port) | Read8(uint16_t(port + 1)) << 8);
  }
}

// The counterpart for writes. Each word goes to the same port or pair of ports, since a string
// access moves through memory and not through the port range.
[[gnu::noinline]] void WriteWordsSingly(const TPortHandlers* h, uint16_t port, const uint16_t* words, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    if (h && h->Out16) {
      h->Out16(h->Context, port, words[i]);
    } else {
      Write8(port, uint8_t(words[i]));
      // The upper byte goes through its own lookup, so it may reach another device or none. The
      // cast wraps port FFFFh to 0.
      Write8(uint16_t(port + 1), uint8_t(words[i] >> 8));
    }
  }
}

}  // namespace

int AddPortDevice(uint16_t first, uint16_t last, TPortDevice device) {
  // The overlap test keeps one owner per port, which RemovePortDevice relies on when it clears a
  // whole range. Ids start at 1, so 0 can stand for failure.
  if (first > last || Overlaps(first, last)) return 0;
  const int id = NextId++;
  TClaim& c = Claims[id] = {first, last, std::move(device), {}};
  // Made only now, from the device inside the map node: handlers made from the parameter would
  // point to an object that is gone after the return.
  c.Handlers = HandlersOf(c.Device);
  MapPorts(first, last, &c.Handlers);
  return id;
}

int AddPortHandlers(uint16_t first, uint16_t last, const TPortHandlers& handlers) {
  if (first > last || Overlaps(first, last)) return 0;
  const int id = NextId++;
  TClaim& c = Claims[id] = {first, last, {}, handlers};
  // The table points to the stored copy, so the caller's handlers struct need not live on; what
  // its Context points to must.
  MapPorts(first, last, &c.Handlers);
  return id;
}

void RemovePortDevice(int id) {
  const auto it = Claims.find(id);
  if (it == Claims.end()) return;
  // The range is unmapped while the claim still exists, as erasing it first would lose the range
  // and leave pointers to a destroyed node in the table.
  MapPorts(it->second.First, it->second.Last, nullptr);
  Claims.erase(it);
}

uint8_t In8(uint16_t port) {
  InterruptPoint();
  return Read8(port);
}

uint16_t In16(uint16_t port) {
  InterruptPoint();
  // Looked up after the interrupt point, because a handler or source that runs there may add or
  // remove devices.
  const TPortHandlers* h = Find(port);
  if (h && h->In16) return h->In16(h->Context, port);
  return uint16_t(Read8(port) | Read8(uint16_t(port + 1)) << 8);
}

void Out8(uint16_t port, uint8_t value) {
  InterruptPoint();
  Write8(port, value);
}

void Out16(uint16_t port, uint16_t value) {
  InterruptPoint();
  const TPortHandlers* h = Find(port);
  if (h && h->Out16) return h->Out16(h->Context, port, value);
  Write8(port, uint8_t(value));
  Write8(uint16_t(port + 1), uint8_t(value >> 8));
}

void In16String(uint16_t port, uint16_t* words, uint32_t count) {
  // One interrupt point serves the whole transfer, so no interrupt is delivered between words by
  // the bus itself, even when it goes word by word. It also runs for a count of 0.
  InterruptPoint();
  const TPortHandlers* h = Find(port);
  if (h && h->In16String) return h->In16String(h->Context, port, words, count);
  ReadWordsSingly(h, port, words, count);
}

void Out16String(uint16_t port, const uint16_t* words, uint32_t count) {
  InterruptPoint();
  const TPortHandlers* h = Find(port);
  if (h && h->Out16String) return h->Out16String(h->Context, port, words, count);
  WriteWordsSingly(h, port, words, count);
}

void ResetPorts() {
  // NextId is not reset, so an id from before finds nothing in RemovePortDevice and cannot remove
  // a newer device.
  Claims.clear();
  ByPort.fill(nullptr);
}

}  // namespace host
