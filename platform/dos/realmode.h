#pragma once

#include <cstdint>

#include "host/cpu/regs.h"

// The DPMI real-mode call structure (50 bytes: EDI, ESI, EBP, a reserved dword, EBX, EDX, ECX,
// EAX, then flags, ES, DS, FS, GS, IP, CS, SP, SS). Callers fill the registers a service needs;
// the results come back in the same record. It is the record the DPMI host itself takes.
using TRealModeRegs = host::TRmRegs;

// Bits of TRealModeRegs::Flags.
constexpr uint16_t rmfCarry = 0x0001;
constexpr uint16_t rmfZero = 0x0040;

// A real-mode callback routine: entered with interrupts disabled and Regs loaded with the
// real-mode registers (SS:SP at the caller's far return address, which the routine completes).
using TRealModeCallback = void (*)(TRealModeRegs& Regs);

extern uint16_t DosMemorySelector;
extern uint16_t DataSelector;
extern uint16_t TransferBufferSegment;
extern uint16_t TransferBufferRmOffset;
extern uint16_t TransferBufferSelector;  // 0: there is no transfer buffer
extern uintptr_t TransferBufferOffset;
extern uint32_t TransferBufferSize;
extern uint16_t LastDpmiError;

// Chooses the transfer buffer; run once before the main program.
void InitRealModeUnit();

bool CallRealModeInt(uint16_t IntNo, TRealModeRegs& Regs);
bool CallRealModeProc(TRealModeRegs& Regs);
// Segment in the high word, offset in the low word; 0 on failure.
uint32_t AllocRealModeCallback(TRealModeCallback Routine, TRealModeRegs& Regs);
// Selector in the high word, real-mode segment in the low word; 0 on failure. A request above
// FFFFh paragraphs fails (DPMI takes a 16-bit count) instead of being cut to 16 bits.
uint32_t AllocDosMemory(uint32_t Paragraphs);

// Copies; false (nothing copied) when a range lies outside the memory it addresses, or,
// for the transfer buffer, outside TransferBufferSize.
bool CopyToDosBuffer(uint32_t Offset, const void* Source, uint32_t Count);
bool CopyFromDosBuffer(uint32_t Offset, void* Dest, uint32_t Count);
bool CopyToRealMode(const void* Source, uint32_t SegOfs, uint32_t Count);
bool CopyFromRealMode(uint32_t SegOfs, void* Dest, uint32_t Count);
// Count mod 4 single bytes first, then Count div 4 dwords, upwards.
bool FarMove(uint16_t SrcSelector, uintptr_t SrcOffset, uint16_t DstSelector, uintptr_t DstOffset, uint32_t Count);

// The linear base of Selector; -1 on failure.
intptr_t GetSegmentBase(uint16_t Selector);

bool LockDataRegion(uintptr_t Offset, uint32_t Size);
bool LockCodeRegion(uintptr_t Offset, uint32_t Size);
bool UnlockDataRegion(uintptr_t Offset, uint32_t Size);
bool UnlockCodeRegion(uintptr_t Offset, uint32_t Size);

// Program code reads the BIOS data area and text memory in place: the address of
// Segment:Offset in conventional memory (always inside it: at most FFFFh:FFFFh).
uint8_t* RealModePointer(uint16_t Segment, uint16_t Offset);
