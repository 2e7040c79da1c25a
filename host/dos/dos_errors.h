#pragma once

#include <cstdint>

#include "host/cpu/regs.h"

namespace host {

// DOS error codes this DOS gives.
constexpr uint16_t deInvalidFunction = 1;
constexpr uint16_t deFileNotFound = 2;
constexpr uint16_t dePathNotFound = 3;
constexpr uint16_t deTooManyFiles = 4;
constexpr uint16_t deAccessDenied = 5;
constexpr uint16_t deInvalidHandle = 6;
constexpr uint16_t deNoMemory = 8;
constexpr uint16_t deInvalidFormat = 11;
constexpr uint16_t deInvalidAccess = 12;
constexpr uint16_t deInvalidData = 13;
constexpr uint16_t deInvalidDrive = 15;
constexpr uint16_t deCurrentFolder = 16;
constexpr uint16_t deNotSameDevice = 17;
constexpr uint16_t deNoMoreFiles = 18;
constexpr uint16_t deWriteProtected = 19;
constexpr uint16_t deNotReady = 21;
constexpr uint16_t deBadLength = 24;
constexpr uint16_t deSeek = 25;
constexpr uint16_t deSectorNotFound = 27;
constexpr uint16_t deWriteFault = 29;
constexpr uint16_t deReadFault = 30;
constexpr uint16_t deGeneralFailure = 31;
constexpr uint16_t deSharing = 32;
constexpr uint16_t deDiskChange = 34;
constexpr uint16_t deFileExists = 0x50;
constexpr uint16_t deNoLongNames = 0x7100;  // AX of a 71xxh call a DOS without long names leaves

// What the failed host call was doing: an I/O error is a read fault or a write fault.
enum class TDosOp : uint8_t { Other, Read, Write };

uint16_t DosErrorFromErrno(int error, TDosOp op);

// The extended error (5900h): the code of the last call that failed, 0 before any.
void SetExtendedError(uint16_t code);
uint16_t ExtendedError();
// 5900h: AX = the code, BH = class, BL = suggested action, CH = locus.
void ServeExtendedError(TRmRegs& regs);

// The end of a call: CF clear; or CF set with AX = Code, which becomes the extended error.
void DosSucceed(TRmRegs& regs);
void DosFail(TRmRegs& regs, uint16_t code);

}  // namespace host
