// The register primitives of the ATA controller ports, shared by the ATA commands and the ATAPI
// packet commands. Every one runs inside a command, with interrupts disabled.
#pragma once

#include <cstdint>

#include "disk/disk_errors.h"

// Status and error register bits.
constexpr uint8_t atsBusy = 0x80, atsFault = 0x20, atsDrq = 0x08, atsError = 0x01;
constexpr uint8_t ateUnc = 0x40, ateMc = 0x20, ateIdnf = 0x10, ateMcr = 0x08, ateAbrt = 0x04, ateNm = 0x02;

// Register offsets from the base port; the device control and alternate status register.
constexpr uint16_t atrData = 0, atrError = 1, atrFeatures = 1, atrCount = 2, atrLbaLow = 3, atrLbaMid = 4,
                   atrLbaHigh = 5, atrDevice = 6, atrStatus = 7, atrCommand = 7;
constexpr uint16_t kAtaControlOffset = 0x206;
constexpr uint8_t kAtaInterruptsOff = 0x02, kAtaSoftReset = 0x04;

// What a wait found: the status, and the error register when ERR is set.
struct TAtaStatus {
  uint8_t Status;
  uint8_t Error;
};

// The channel's base port and the device byte (LBA addressing) of a position 0..7.
uint16_t AtaBasePort(int32_t Position);
uint8_t AtaDeviceByte(int32_t Position);

uint8_t AtaAltStatus(uint16_t Base);
bool AtaSelectDevice(uint16_t Base, uint32_t Ticks, uint8_t DeviceByte);
bool AtaWaitNotBusy(uint16_t Base, uint32_t Ticks, TAtaStatus& Result);
bool AtaWaitDataOrError(uint16_t Base, uint32_t Ticks, TAtaStatus& Result);
// Blocks of Words words; a block the device refuses (ERR without DRQ) ends the loop without a
// failure, its status in Result. A time-out, or DRQ still set after the last block, fails.
bool AtaPioReadBlocks(uint16_t Base, uint32_t Blocks, uint32_t Words, void* Buffer, TAtaStatus& Result);
bool AtaPioWriteBlocks(uint16_t Base, uint32_t Blocks, uint32_t Words, const void* Buffer, TAtaStatus& Result);
void AtaSoftReset(uint16_t Base);
void AtaDeviceReset(uint16_t Base, uint8_t DeviceByte);

// Copies an identify text of Length characters, the two bytes of each word swapped, and
// blanks out the trailing blanks with NULs (the first character is always kept); gives the
// position after the last kept character.
char* AtaTextCopy(char* Destination, const uint16_t* Words, uint32_t Length);

// The disk error of a finished ATA command (xoRead or xoWrite) from its status and error
// register: ABRT first, then write protect, IDNF, media change, UNC, device fault, no medium.
TDiskError AtaErrorCode(uint8_t Operation, const TAtaStatus& Status);
