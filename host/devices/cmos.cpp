// The CMOS clock ports over the host's time or the virtual clock.
#include "host/devices/cmos.h"

#include <ctime>

#include "host/cpu/clock.h"
#include "host/cpu/ports.h"

namespace host {
namespace {

// With a virtual clock, what a CMOS read costs in virtual time. Far more than on a PC: the
// program's waits are bounded by the CMOS seconds, and polling loops that read the clock once
// in a while must reach their bound in a short real time.
constexpr uint64_t kCmosReadNs = 1000000;

bool Virtual = false;
uint8_t Index = 0;

uint8_t Bcd(uint32_t value) { return uint8_t((value / 10) << 4 | value % 10); }

uint8_t ReadRegister(uint8_t index) {
  const uint32_t seconds = CmosSecondsOfDay();
  switch (index) {
    case 0x00: return Bcd(seconds % 60);
    case 0x02: return Bcd(seconds / 60 % 60);
    case 0x04: return Bcd(seconds / 3600 % 24);
    case 0x0A: return 0x26;  // 32.768 kHz base, 1024 Hz rate, no update in progress
    case 0x0B: return 0x02;  // 24-hour, BCD
    default: return 0;
  }
}

}  // namespace

uint64_t CmosBusNs = 0;

uint32_t CmosSecondsOfDay() {
  if (Virtual) {
    const uint64_t ns = CurrentTicks() * kPitDivisor * 1000000000ull / kPitHz + CmosBusNs;
    return uint32_t(ns / 1000000000ull % 86400);
  }
  const time_t now = time(nullptr);
  struct tm local = {};
  localtime_r(&now, &local);
  return uint32_t(local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec);
}

void InstallCmos(bool virtualClock) {
  Virtual = virtualClock;
  CmosBusNs = 0;
  Index = 0;
  TPortDevice device;
  device.In8 = [](uint16_t port) -> uint8_t {
    if (port != 0x71) return 0xFF;
    AddBusTime(kCmosReadNs);
    return ReadRegister(Index);
  };
  device.Out8 = [](uint16_t port, uint8_t value) {
    if (port == 0x70) Index = value & 0x7F;  // bit 7 is the NMI mask
  };
  AddPortDevice(0x70, 0x71, device);
}

}  // namespace host
