#pragma once

#include <cstdint>

#include "platform/dos/realmode.h"

// What a protected-mode program does with the processor itself: the interrupt flag, port
// I/O, the time-stamp counter and plain protected-mode interrupts. Enabling interrupts and
// every port access are interrupt points, as on the machine.
void DisableInterrupts();
void EnableInterrupts();

// pushf/cli ... popf: SaveInterruptState disables interrupts and returns the state before;
// RestoreInterruptState puts it back (enabling again only if they were enabled).
bool SaveInterruptState();
void RestoreInterruptState(bool State);

uint8_t InPort8(uint16_t Port);
uint16_t InPort16(uint16_t Port);
void OutPort8(uint16_t Port, uint8_t Value);
void OutPort16(uint16_t Port, uint16_t Value);
// rep insw / rep outsw of Count words.
void InPortString16(uint16_t Port, uint16_t* Words, uint32_t Count);
void OutPortString16(uint16_t Port, const uint16_t* Words, uint32_t Count);

uint64_t ReadTimeStampCounter();

// A protected-mode int IntNo for a call without pointers (segment registers are not passed);
// the extender reflects it to real mode. Regs gets the results and the flags image; false when
// the call could not be made at all.
bool ProtModeInt(uint8_t IntNo, TRealModeRegs& Regs);
