#pragma once

#include <cstdint>

// The DPMI real-mode call structure. Callers fill the registers a service needs; the results
// come back in the same record.
#pragma pack(push, 1)
struct TRealModeRegs {
  uint32_t EDI, ESI, EBP, Reserved, EBX, EDX, ECX, EAX;
  uint16_t Flags, ES, DS, FS, GS, IP, CS, SP, SS;

  uint16_t AX() const { return uint16_t(EAX); }
  uint16_t BX() const { return uint16_t(EBX); }
  uint16_t CX() const { return uint16_t(ECX); }
  uint16_t DX() const { return uint16_t(EDX); }
  uint16_t SI() const { return uint16_t(ESI); }
  uint16_t DI() const { return uint16_t(EDI); }
  uint8_t AL() const { return uint8_t(EAX); }
  uint8_t AH() const { return uint8_t(EAX >> 8); }
  uint8_t BL() const { return uint8_t(EBX); }
  uint8_t BH() const { return uint8_t(EBX >> 8); }
  uint8_t CL() const { return uint8_t(ECX); }
  uint8_t CH() const { return uint8_t(ECX >> 8); }
  uint8_t DL() const { return uint8_t(EDX); }
  uint8_t DH() const { return uint8_t(EDX >> 8); }
  void SetAX(uint16_t v) { EAX = (EAX & 0xFFFF0000u) | v; }
  void SetBX(uint16_t v) { EBX = (EBX & 0xFFFF0000u) | v; }
  void SetCX(uint16_t v) { ECX = (ECX & 0xFFFF0000u) | v; }
  void SetDX(uint16_t v) { EDX = (EDX & 0xFFFF0000u) | v; }
  void SetSI(uint16_t v) { ESI = (ESI & 0xFFFF0000u) | v; }
  void SetDI(uint16_t v) { EDI = (EDI & 0xFFFF0000u) | v; }
  void SetAL(uint8_t v) { EAX = (EAX & 0xFFFFFF00u) | v; }
  void SetAH(uint8_t v) { EAX = (EAX & 0xFFFF00FFu) | uint32_t(v) << 8; }
  void SetBL(uint8_t v) { EBX = (EBX & 0xFFFFFF00u) | v; }
  void SetBH(uint8_t v) { EBX = (EBX & 0xFFFF00FFu) | uint32_t(v) << 8; }
  void SetCL(uint8_t v) { ECX = (ECX & 0xFFFFFF00u) | v; }
  void SetCH(uint8_t v) { ECX = (ECX & 0xFFFF00FFu) | uint32_t(v) << 8; }
  void SetDL(uint8_t v) { EDX = (EDX & 0xFFFFFF00u) | v; }
  void SetDH(uint8_t v) { EDX = (EDX & 0xFFFF00FFu) | uint32_t(v) << 8; }
};
#pragma pack(pop)
static_assert(sizeof(TRealModeRegs) == 50, "the DPMI real-mode call structure is 50 bytes");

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
