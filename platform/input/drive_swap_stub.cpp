// The real-mode int 2Fh handler against DOS's single-floppy drive-swap prompt: the query 4A00h
// with CX = 0 is answered CX = FFFFh (the swap is taken as handled); every other call goes on
// to the handler that was there before, as a simulated interrupt.
#include "platform/dos/dos_vectors.h"
#include "platform/dos/realmode.h"
#include "platform/input/keyboard.h"

uint32_t SavedMultiplexVector = 0;

// Loaded at segment:0000 of its own block.
const uint8_t DriveSwapStub[kDriveSwapStubSize] = {
    0x3D, 0x00, 0x4A,              // 00  cmp  ax,4A00h
    0x75, 0x08,                    // 03  jne  chain
    0x0B, 0xC9,                    // 05  or   cx,cx
    0x75, 0x04,                    // 07  jne  chain
    0xB9, 0xFF, 0xFF,              // 09  mov  cx,0FFFFh
    0xCF,                          // 0C  iret
    0x9C,                          // 0D chain: pushf
    0x2E, 0xFF, 0x1E, 0x1F, 0x00,  // 0E  call far [cs:001Fh]
    0x55,                          // 13  push bp
    0x8B, 0xEC,                    // 14  mov  bp,sp
    0x50,                          // 16  push ax
    0x9C,                          // 17  pushf
    0x58,                          // 18  pop  ax
    0x89, 0x46, 0x06,              // 19  mov  [bp+6],ax   the caller's flags image
    0x58,                          // 1C  pop  ax
    0x5D,                          // 1D  pop  bp
    0xCF,                          // 1E  iret
    0x00, 0x00, 0x00, 0x00,        // 1F  the saved vector, offset then segment
};

namespace {

constexpr uint8_t kMultiplexInt = 0x2F;
constexpr uint32_t kStubParagraphs = 3;

}  // namespace

void InstallDriveSwapStub() {
  SavedMultiplexVector = GetDosVector(kMultiplexInt);
  // The stub passes every other call on to this vector: without one it would send them to
  // 0000:0000.
  if (SavedMultiplexVector == 0) return;
  uint8_t stub[kDriveSwapStubSize];
  for (int i = 0; i < kDriveSwapStubSize; ++i) stub[i] = DriveSwapStub[i];
  // The far pointer in memory order: offset, then segment.
  for (int i = 0; i < 4; ++i) stub[kDriveSwapStubVectorOffset + i] = uint8_t(SavedMultiplexVector >> (8 * i));
  const uint32_t block = AllocDosMemory(kStubParagraphs);
  if (block == 0) return;  // int 2Fh stays as it is; DOS may show its prompt
  const uint32_t segOfs = (block & 0xFFFF) << 16;
  if (!CopyToRealMode(stub, segOfs, kDriveSwapStubSize)) return;
  SetDosVector(kMultiplexInt, segOfs);
}

void RemoveDriveSwapStub() {
  // Also when nothing was installed; but a vector that could not be read is no vector to put
  // back: writing 0 would leave int 2Fh pointing nowhere.
  if (SavedMultiplexVector != 0) SetDosVector(kMultiplexInt, SavedMultiplexVector);
}
