#include "host/dos/drive_swap_stub.h"

#include <cstdint>
#include <iterator>

#include "host/cpu/services.h"

namespace host {
namespace {

// The program's int 2Fh handler against DOS's single-floppy drive-swap prompt, as it writes it
// at segment:0000 of its own block: AX=4A00h with CX=0 is answered CX=FFFFh; everything else
// goes on, as an interrupt, to the far vector it keeps at offset 1Fh.
constexpr uint8_t kDriveSwapStub[] = {
    0x3D, 0x00, 0x4A,              // cmp  ax,4A00h
    0x75, 0x08,                    // jne  chain
    0x0B, 0xC9,                    // or   cx,cx
    0x75, 0x04,                    // jne  chain
    0xB9, 0xFF, 0xFF,              // mov  cx,0FFFFh
    0xCF,                          // iret
    0x9C,                          // chain: pushf
    0x2E, 0xFF, 0x1E, 0x1F, 0x00,  // call far [cs:001Fh]
    0x55,                          // push bp
    0x8B, 0xEC,                    // mov  bp,sp
    0x50,                          // push ax
    0x9C,                          // pushf
    0x58,                          // pop  ax
    0x89, 0x46, 0x06,              // mov  [bp+6],ax   the caller's flags image
    0x58,                          // pop  ax
    0x5D,                          // pop  bp
    0xCF,                          // iret
    0x00, 0x00, 0x00, 0x00,        // the saved vector, offset then segment
};
constexpr uint32_t kDriveSwapVectorOffset = 0x1F;

TStatus RunDriveSwapStub(TRmRegs& regs, uint8_t* memory, uint32_t address) {
  if (regs.AX() == 0x4A00 && regs.CX() == 0) {
    regs.SetCX(0xFFFF);
    return TStatus::Success();
  }
  const uint8_t* v = memory + address + kDriveSwapVectorOffset;
  const uint16_t offset = uint16_t(v[0] | v[1] << 8);
  const uint16_t segment = uint16_t(v[2] | v[3] << 8);
  // The flags the chained handler returns are the ones the caller sees.
  return RunRealModeCode(segment, offset, regs);
}

}  // namespace

void InstallDriveSwapStub() {
  TStubPattern pattern;
  pattern.Bytes.assign(std::begin(kDriveSwapStub), std::end(kDriveSwapStub));
  pattern.Mask.assign(pattern.Bytes.size(), 0xFF);
  for (uint32_t i = 0; i < 4; ++i) pattern.Mask[kDriveSwapVectorOffset + i] = 0x00;
  RegisterRealModeStub(std::move(pattern), RunDriveSwapStub);
}

}  // namespace host
