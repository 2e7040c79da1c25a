#pragma once

#include <cstdint>

namespace host {

// The DPMI 0.9 real-mode call structure, as the program hands it to the host. Services read
// it as given and write their results back into the same record.
#pragma pack(push, 1)
struct TRmRegs {
  uint32_t EDI, ESI, EBP, Reserved, EBX, EDX, ECX, EAX;
  uint16_t Flags, ES, DS, FS, GS, IP, CS, SP, SS;

  uint16_t AX() const { return uint16_t(EAX); }
  uint16_t BX() const { return uint16_t(EBX); }
  uint16_t CX() const { return uint16_t(ECX); }
  uint16_t DX() const { return uint16_t(EDX); }
  uint16_t SI() const { return uint16_t(ESI); }
  uint16_t DI() const { return uint16_t(EDI); }
  uint16_t BP() const { return uint16_t(EBP); }
  uint8_t AL() const { return uint8_t(EAX); }
  uint8_t AH() const { return uint8_t(EAX >> 8); }
  uint8_t BL() const { return uint8_t(EBX); }
  uint8_t BH() const { return uint8_t(EBX >> 8); }
  uint8_t CL() const { return uint8_t(ECX); }
  uint8_t CH() const { return uint8_t(ECX >> 8); }
  uint8_t DL() const { return uint8_t(EDX); }
  uint8_t DH() const { return uint8_t(EDX >> 8); }

  // 16- and 8-bit writes keep the rest of the 32-bit register, as the processor does.
  void SetAX(uint16_t v) { EAX = (EAX & 0xFFFF0000u) | v; }
  void SetBX(uint16_t v) { EBX = (EBX & 0xFFFF0000u) | v; }
  void SetCX(uint16_t v) { ECX = (ECX & 0xFFFF0000u) | v; }
  void SetDX(uint16_t v) { EDX = (EDX & 0xFFFF0000u) | v; }
  void SetSI(uint16_t v) { ESI = (ESI & 0xFFFF0000u) | v; }
  void SetDI(uint16_t v) { EDI = (EDI & 0xFFFF0000u) | v; }
  void SetBP(uint16_t v) { EBP = (EBP & 0xFFFF0000u) | v; }
  void SetAL(uint8_t v) { EAX = (EAX & 0xFFFFFF00u) | v; }
  void SetAH(uint8_t v) { EAX = (EAX & 0xFFFF00FFu) | uint32_t(v) << 8; }
  void SetBL(uint8_t v) { EBX = (EBX & 0xFFFFFF00u) | v; }
  void SetBH(uint8_t v) { EBX = (EBX & 0xFFFF00FFu) | uint32_t(v) << 8; }
  void SetCL(uint8_t v) { ECX = (ECX & 0xFFFFFF00u) | v; }
  void SetCH(uint8_t v) { ECX = (ECX & 0xFFFF00FFu) | uint32_t(v) << 8; }
  void SetDL(uint8_t v) { EDX = (EDX & 0xFFFFFF00u) | v; }
  void SetDH(uint8_t v) { EDX = (EDX & 0xFFFF00FFu) | uint32_t(v) << 8; }

  bool Carry() const { return (Flags & 0x0001) != 0; }
  bool Zero() const { return (Flags & 0x0040) != 0; }
  // Services change only the flag bits they mean to; these touch one bit each.
  void SetCarry(bool on) { Flags = uint16_t(on ? Flags | 0x0001 : Flags & ~0x0001); }
  void SetZero(bool on) { Flags = uint16_t(on ? Flags | 0x0040 : Flags & ~0x0040); }
};
#pragma pack(pop)
static_assert(sizeof(TRmRegs) == 50, "the DPMI real-mode call structure is 50 bytes");

// Flag bits of the image in TRmRegs::Flags.
constexpr uint16_t rfCarry = 0x0001;
constexpr uint16_t rfZero = 0x0040;
constexpr uint16_t rfInterrupt = 0x0200;

// Result of a DPMI service: Code is the DPMI (or, for the DOS-memory calls, DOS) error code.
struct TStatus {
  bool Ok;
  uint16_t Code;

  static TStatus Success() { return {true, 0}; }
  static TStatus Failure(uint16_t code) { return {false, code}; }
};

// DPMI error codes this host gives.
constexpr uint16_t dpmiUnsupported = 0x8001;
constexpr uint16_t dpmiLinearMemory = 0x8012;
constexpr uint16_t dpmiPhysicalMemory = 0x8013;
constexpr uint16_t dpmiCallbackUnavailable = 0x8015;
constexpr uint16_t dpmiInvalidValue = 0x8021;
constexpr uint16_t dpmiInvalidSelector = 0x8022;
constexpr uint16_t dpmiInvalidLinear = 0x8025;
// DOS error codes of the DOS-memory calls.
constexpr uint16_t dosArenaTrashed = 7;
constexpr uint16_t dosNoMemory = 8;
constexpr uint16_t dosBadBlock = 9;

}  // namespace host
