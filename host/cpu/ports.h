#pragma once

#include <cstdint>
#include <functional>

namespace host {

// The port bus. A device claims a range of ports; reads of unclaimed ports give FFh (nothing
// drives the bus) and writes to them are lost. A device without 16-bit handlers sees a 16-bit
// access as two byte accesses, low port first, as on an 8-bit device.
struct TPortDevice {
  std::function<uint8_t(uint16_t port)> In8;
  std::function<void(uint16_t port, uint8_t value)> Out8;
  std::function<uint16_t(uint16_t port)> In16;
  std::function<void(uint16_t port, uint16_t value)> Out16;
  // rep insw / rep outsw; without them a string access is that many 16-bit accesses.
  std::function<void(uint16_t port, uint16_t* words, uint32_t count)> In16String;
  std::function<void(uint16_t port, const uint16_t* words, uint32_t count)> Out16String;
};

// The same handlers as plain functions over the device's own context, for registers that a
// transfer loop reaches millions of times: the bus calls them without std::function's
// indirection. A null handler is a missing one, as above.
struct TPortHandlers {
  void* Context = nullptr;
  uint8_t (*In8)(void* context, uint16_t port) = nullptr;
  void (*Out8)(void* context, uint16_t port, uint8_t value) = nullptr;
  uint16_t (*In16)(void* context, uint16_t port) = nullptr;
  void (*Out16)(void* context, uint16_t port, uint16_t value) = nullptr;
  void (*In16String)(void* context, uint16_t port, uint16_t* words, uint32_t count) = nullptr;
  void (*Out16String)(void* context, uint16_t port, const uint16_t* words, uint32_t count) = nullptr;
};

// An id for RemovePortDevice, or 0 when the range overlaps a claimed one or First > Last.
int AddPortDevice(uint16_t first, uint16_t last, TPortDevice device);
int AddPortHandlers(uint16_t first, uint16_t last, const TPortHandlers& handlers);
void RemovePortDevice(int id);

// The processor's IN and OUT; each is a host call (an interrupt point).
uint8_t In8(uint16_t port);
uint16_t In16(uint16_t port);
void Out8(uint16_t port, uint8_t value);
void Out16(uint16_t port, uint16_t value);
// rep insw and rep outsw: Count words, one host call.
void In16String(uint16_t port, uint16_t* words, uint32_t count);
void Out16String(uint16_t port, const uint16_t* words, uint32_t count);

void ResetPorts();

}  // namespace host
