// The wait clock of the ATA and ATAPI commands. A command runs with interrupts disabled, so the
// BIOS ticks stand still meanwhile: a wait is a polling budget calibrated once against the
// ticks, bounded by the seconds of the CMOS clock and, when asked for, by the time-stamp
// counter.
#pragma once

#include <cstdint>

// Time-outs in BIOS ticks.
constexpr uint32_t kAtaIdentifyTicks = 2;
constexpr uint32_t kAtaCommandTicks = 54;  // device selection and every data block
constexpr uint32_t kAtaPacketTicks = 5;
constexpr uint32_t kAtaPacketDataTicks = 108;
constexpr uint32_t kAtaResetTicks = 6;

struct TAtaTimer {
  uint16_t PollCalibration;  // rounds of 65536 polls a BIOS tick, 0 until measured
  uint32_t TscPerTick;       // time-stamp units a tick, 0 when the counter is not used
  uint16_t Inner;
  uint32_t Outer;  // 32-bit: a long wait on a fast machine must not wrap to a short one
  uint32_t CmosStart, CmosDeadline;
  uint32_t TscStart, TscDeadline;
  uint32_t TickDeadline;  // the calibration's
};
extern TAtaTimer AtaTimer;

// Whether the calibration measures the time-stamp counter too (the detect-CPU-speed setting);
// a change makes the next identification calibrate again.
void SetAtaTimeStampUse(bool Use);

// Minutes x 60 + seconds of the CMOS clock; false (Seconds 0) when it stays in its update.
bool ReadCmosSeconds(uint32_t& Seconds);
// Bits 16-43 of the time-stamp counter.
uint32_t ReadTscHigh();

void AtaTimerStart(uint32_t Ticks);
bool AtaTimerExpired();
void AtaWaitTicks(uint32_t Ticks);
void CalibrateAtaTimer();

// The delay the device needs after a device-byte write or a command: Loops empty iterations.
void AtaDelay(uint32_t Loops);
