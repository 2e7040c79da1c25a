/*
 * Converts between packed DOS date/time values and 64-bit file-time slots, and stamps open files
 * with them. DosTimesMode decides what a slot holds: the DOS value itself in the low dword, or a
 * 64-bit file time that needs converting. Setting times first reduces each slot to a DOS value,
 * where 0 means there is nothing to set.
 */
#include <cstring>

#include "platform/dos/dos_times.h"
#include "platform/text/datetime.h"

uint8_t DosTimesMode = 1;

namespace {

constexpr uint32_t kDosEpoch = 0x00210000;  // 1980-01-01 00:00:00: DOS's "no time"

// 71A7h BL=1: the 64-bit file time of a DOS date and time, through the transfer buffer.
bool DosTimeToFileTimeCall(uint32_t DosTime, uint64_t& Slot) {
  TRealModeRegs regs{};
  regs.EAX = 0x71A7;
  regs.EBX = 0x0001;
  regs.ECX = DosTime & 0xFFFF;
  regs.EDX = DosTime >> 16;
  SetBufferAddress(regs.ES, regs.EDI, tbResult);
  if (!CallDos(regs)) return false;
  uint8_t bytes[8];
  if (!CopyFromDosBuffer(tbResult, bytes, sizeof bytes)) return false;
  uint64_t value = 0;
  // The result is little-endian, so the bytes are joined from the last one down; Slot changes only
  // after the copy has worked.
  for (int i = 7; i >= 0; --i) value = value << 8 | bytes[i];
  Slot = value;
  return true;
}

bool SetTime(uint16_t Handle, uint16_t AX, uint16_t CX, uint16_t DX) {
  TDosDirectRegs regs{};
  regs.AX = AX;
  regs.BX = Handle;
  regs.CX = CX;
  regs.DX = DX;
  regs.SI = 0;
  return CallDosDirect(regs);
}

}  // namespace

uint32_t FileTimeToDosTime(const uint64_t* Slot) {
  if (Slot == nullptr) return 0;
  uint64_t value = *Slot;
  if (DosTimesMode) {
    value &= 0xFFFFFFFFu;
  } else if (value != 0) {
    FileTimeToDosInPlace(value);
  }
  const uint32_t dos = uint32_t(value);
  return dos == kDosEpoch ? 0 : dos;
}

bool DosTimeToFileTime(uint32_t DosTime, uint64_t& Slot) {
  if (DosTime == 0) {
    Slot = 0;
    return false;
  }
  if (DosTimesMode) {
    Slot = DosTime;
    return true;
  }
  // When the DOS call fails, the date is unpacked and converted here instead, and the error is
  // cleared because Slot has been filled after all.
  if (DosTimeToFileTimeCall(DosTime, Slot)) return true;
  TDateTimeRec rec{};
  DosToDateRec(DosTime, rec);
  rec.Millisecond = 0;
  DateRecToFileTime(Slot, rec);
  LastDosError = 0;
  return true;
}

bool SetFileTimes(uint16_t Handle, const uint64_t* Creation, const uint64_t* Access, const uint64_t* Write) {
  LastDosError = 0;
  if (const uint32_t t = FileTimeToDosTime(Write); t != 0) {
    // CX takes the time and DX the date: 0x58215000 goes out as CX 5000h, DX 5821h.
    if (!SetTime(Handle, 0x5701, uint16_t(t), uint16_t(t >> 16))) return false;
  }
  // Not every DOS keeps the other two: their answers do not matter.
  if (const uint32_t t = FileTimeToDosTime(Access); t != 0) SetTime(Handle, 0x5705, 0, uint16_t(t >> 16));
  if (const uint32_t t = FileTimeToDosTime(Creation); t != 0) SetTime(Handle, 0x5707, uint16_t(t), uint16_t(t >> 16));
  // Drops any error left by a refused access or creation time, so success reports 0.
  LastDosError = 0;
  return true;
}
