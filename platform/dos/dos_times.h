// File times of open files, and the conversion between DOS and 64-bit file times.
#pragma once

#include <cstdint>

#include "platform/dos/dos_call.h"

extern uint8_t DosTimesMode;  // 1: file-time slots hold DOS date/time in their low dword

// A slot whose DOS value is 0 (or 1980-01-01 00:00:00) is left unchanged; a null pointer too.
// Only the write time's failure fails the call.
bool SetFileTimes(uint16_t Handle, const uint64_t* Creation, const uint64_t* Access, const uint64_t* Write);
uint32_t FileTimeToDosTime(const uint64_t* Slot);
// False (slot cleared) for a DOS value of 0.
bool DosTimeToFileTime(uint32_t DosTime, uint64_t& Slot);
