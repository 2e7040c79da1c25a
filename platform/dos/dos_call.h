// The program's only road to DOS files and folders: int 21h through the real-mode call and
// the transfer buffer, preferring the long-name functions (71xxh) and falling back to the
// classic short-name ones. No routine of the layer shows anything: each returns false, FFFFh,
// -1 or 0 and leaves the reason in LastDosError (0 after a success).
//
// Paths are NUL-terminated code page 866 texts of at most 259 characters; drive numbers are
// 0 = current, 1 = A:.
#pragma once

#include <bit>
#include <cstdint>

#include "platform/dos/dos_errors.h"
#include "platform/dos/realmode.h"
#include "platform/enum_flags.h"

// Records of the layer are the DOS memory layout read and written as they stand.
static_assert(std::endian::native == std::endian::little, "DOS records are little-endian");

// Bits of LongNameFlags and of the flags argument of the open routines.
constexpr uint8_t lnfLongFirst = 0x01;   // try the long-name call first
constexpr uint8_t lnfShortRetry = 0x02;  // retry a failed long-name call with the short one
constexpr uint8_t lnfLastResort = 0x04;  // MakeDosFolder: the DOS 7.10 long mkdir (43FFh) last

extern uint16_t LastDosError;
extern uint8_t LongNamesAvailable;  // 1: long-name calls may be tried (nothing clears it)
extern uint8_t LongNameFlags;       // 07h

// DOS attribute bits, as CX carries them.
enum TDosAttr : uint16_t {
  faReadOnly = 0x01,
  faHidden = 0x02,
  faSystem = 0x04,
  faVolumeLabel = 0x08,
  faFolder = 0x10,
  faArchive = 0x20,
};
DEFINE_ENUM_FLAGS(TDosAttr)

// Fixed places in the transfer buffer, all in one list so that none overlaps another unseen.
enum TTransferPlace : uint32_t {
  tbResult = 0x000,      // first path, every result block
  tbShortMask = 0x02C,   // mask of a short search
  tbLongMask = 0x140,    // mask of a long search
  tbSecondPath = 0x200,  // rename target, path to convert, volume root, command tail
  // An exec request beyond its two paths: the parameter block and two empty FCBs.
  tbExecBlock = 0x300,
  tbExecFcbs = 0x320,
};

// The single entry for real-mode int 21h. A 71xxh call goes with the carry set, so that a DOS
// without long names, which leaves it so, fails it.
bool CallDos(TRealModeRegs& Regs);

// Plain int 21h for calls without pointers; results are written back.
struct TDosDirectRegs {
  uint16_t AX, BX, CX, DX, SI, DI;
};
bool CallDosDirect(TDosDirectRegs& Regs);

// The layer's own plumbing, shared by its parts: Path goes to the transfer buffer at Offset
// (false with dePathNotFound for a missing or over-long path, deDpmiCallFailed when there is
// no buffer); SetBufferAddress points Segment:Offset of a call at the buffer; PathCall gives
// the registers of function AX with DS:DX at the start of the buffer (tbResult).
bool PutDosPath(TTransferPlace Offset, const char* Path);
void SetBufferAddress(uint16_t& Segment, uint32_t& Offset, TTransferPlace BufferOffset);
TRealModeRegs PathCall(uint16_t AX);

// Windows presence: AL of int 2Fh 1600h and 7Fh; 0 means no enhanced-mode Windows.
uint8_t GetWindowsVersion();
