#pragma once

#include <cstdint>

#include "host/machine_description.h"

namespace host {

// Conventional memory: the first megabyte plus the 64 KiB above it, one byte array that the
// program and the services read and write as a PC's memory. Addresses here are "physical":
// segment * 16 + offset.
constexpr uint32_t kConventionalSize = 0x110000;

// The map.
constexpr uint32_t kIvtAddress = 0x00000;         // 256 far vectors
constexpr uint32_t kBdaAddress = 0x00400;         // BIOS data area, segment 0040h
constexpr uint32_t kBdaEquipment = 0x00410;       // word
constexpr uint32_t kBdaMemorySize = 0x00413;      // word, KiB below 640K
constexpr uint32_t kBdaShiftFlags = 0x00417;      // byte
constexpr uint32_t kBdaKeyHead = 0x0041A;         // word, key buffer head
constexpr uint32_t kBdaKeyTail = 0x0041C;         // word, key buffer tail
constexpr uint32_t kBdaVideoMode = 0x00449;       // byte
constexpr uint32_t kBdaColumns = 0x0044A;         // word
constexpr uint32_t kBdaPageSize = 0x0044C;        // word
constexpr uint32_t kBdaCrtcPort = 0x00463;        // word
constexpr uint32_t kBdaTicks = 0x0046C;           // dword, BIOS ticks
constexpr uint32_t kBdaMidnight = 0x00470;        // byte, never set: the count does not wrap
constexpr uint32_t kBdaKeyBufferStart = 0x00480;  // word
constexpr uint32_t kBdaKeyBufferEnd = 0x00482;    // word
constexpr uint32_t kBdaRowsMinusOne = 0x00484;    // byte
constexpr uint32_t kBdaCharHeight = 0x00485;      // word

// The host's own real-mode stack, for callbacks that must see a far return address.
constexpr uint16_t kHostStackSegment = 0x0060;
constexpr uint16_t kHostStackTop = 0x0200;

// The extender's transfer buffer lives below the DOS arena, at a non-zero offset so that
// users who forget the offset are caught.
constexpr uint16_t kExtenderBufferSegment = 0x07F0;
constexpr uint16_t kExtenderBufferOffset = 0x0100;

// The DOS arena: MCB chain from here up to the end of conventional memory at A000h.
constexpr uint16_t kArenaFirstMcb = 0x1000;
constexpr uint16_t kArenaEnd = 0xA000;

constexpr uint32_t kColourTextAddress = 0xB8000;
constexpr uint32_t kMonoTextAddress = 0xB0000;

// The BIOS ROM: every interrupt vector starts at a distinct IRET byte there, so that the
// dispatcher can tell "still the BIOS/DOS default" from a vector the program changed.
constexpr uint16_t kRomSegment = 0xF000;
constexpr uint16_t kRomVectorBase = 0x0100;    // int n at F000h:0100h+n
constexpr uint16_t kRomCallbackBase = 0x0400;  // real-mode callbacks, 16 bytes apart
constexpr uint16_t kRomReturnOffset = 0x0300;  // where callbacks return to

uint8_t* ConventionalMemory();

// Little-endian access by physical address; out-of-range reads give 0 and writes are dropped.
uint8_t ReadByte(uint32_t address);
uint16_t ReadWord(uint32_t address);
uint32_t ReadDword(uint32_t address);
void WriteByte(uint32_t address, uint8_t value);
void WriteWord(uint32_t address, uint16_t value);
void WriteDword(uint32_t address, uint32_t value);

constexpr uint32_t Physical(uint16_t segment, uint16_t offset) { return uint32_t(segment) * 16 + offset; }

// Clears memory and lays down the IVT, the BDA and the text screen for the profile.
void ResetConventionalMemory(const TMachine& machine);

}  // namespace host
