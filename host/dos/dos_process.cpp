/*
 * Answers the program's DOS calls on its PSP segment, its memory blocks and the starting of other
 * programs. The segment is one variable that the set and get calls share, and a reset returns it
 * to kProgramOwner. Nothing is ever started here, so every start request ends in an error.
 */
#include "host/dos/dos_process.h"

#include "host/cpu/dosmem.h"
#include "host/cpu/memory.h"
#include "host/dos/dos_call.h"
#include "host/dos/dos_errors.h"
#include "host/dos/dos_paths.h"

namespace host {
namespace {

uint16_t Psp = kProgramOwner;

}  // namespace

void ResetDosProcess() { Psp = kProgramOwner; }

void ServeResizeBlock(TRmRegs& regs) {
  uint16_t largest = 0;
  const TStatus status = ResizeDosBlock(regs.ES, regs.BX(), largest);
  if (!status.Ok) {
    // BX changes only on failure, where it tells the caller what size to ask for instead.
    regs.SetBX(largest);
    return DosFail(regs, status.Code);
  }
  DosSucceed(regs);
}

void ServeExec(TRmRegs& regs) {
  std::string dos;
  if (!ReadDosText(Physical(regs.DS, regs.DX()), kDosMaxPath - 1, dos)) return DosFail(regs, dePathNotFound);
  TDosPath path;
  if (const uint16_t error = ResolveDosPath(dos, path); error != 0) return DosFail(regs, error);
  if (!path.Exists) return DosFail(regs, deFileNotFound);
  DosFail(regs, path.IsFolder ? deAccessDenied : deInvalidFormat);
}

void ServeSetPsp(TRmRegs& regs) { Psp = regs.BX(); }

void ServeGetPsp(TRmRegs& regs) { regs.SetBX(Psp); }

}  // namespace host
