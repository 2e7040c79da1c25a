/*
 * Opens, reads, writes, seeks and closes files by DOS handle. Opens place the path in the transfer
 * buffer and can step down from the long-name call to older ones; reads and writes move their data
 * through the same place in pieces, overwriting any path there. Failures return false or a
 * reserved value with the reason in LastDosError, which reads and writes refine by asking DOS for
 * the extended error.
 */
#include <algorithm>
#include <cstring>

#include "platform/dos/dos_files.h"

// The highest handle noted or table size granted so far, and the base for the next enlargement.
// Closing a file does not lower it.
int32_t DosHandleCount = 0;

namespace {

void NoteHandle(uint16_t Handle) { DosHandleCount = std::max<int32_t>(DosHandleCount, Handle); }

// The code of a failed 3Fh/40h: the extended error, with the codes that lie beyond the
// text table's reach moved as the callers expect.
void SetTransferError() {
  // The transfer call itself failed, so DOS has no extended error for it and the code stays.
  if (LastDosError == deDpmiCallFailed) return;
  // Saved because the query below overwrites LastDosError; it remains the answer if the query
  // fails.
  const TDosError failed = TDosError(LastDosError);
  TDosDirectRegs regs{};
  regs.AX = 0x5900;
  TDosError code = CallDosDirect(regs) ? TDosError(regs.AX) : failed;
  if (code == deWriteProtect) code = deTransferWriteProtect;
  else if (code == deNotReady) code = deTransferNotReady;
  else if (code == deSharingViolation) code = deAccessDenied;
  LastDosError = code;
}

// The count travels in CX, so a piece is at most FFFFh bytes. A limit of 0 means no buffer, which
// both transfer loops turn into a failure.
uint32_t PieceLimit() { return std::min<uint32_t>(TransferBufferSize, 0xFFFF); }

}  // namespace

// Asks for ten handles more and keeps the rise only if DOS grants it: from 20 it asks for 30, and
// a refusal leaves 20.
bool RaiseHandleCount() {
  DosHandleCount += 10;
  TDosDirectRegs regs{};
  regs.AX = 0x6700;
  regs.BX = uint16_t(DosHandleCount);
  if (CallDosDirect(regs)) return true;
  DosHandleCount -= 10;
  return false;
}

uint16_t OpenFileEx(const char* Path, uint16_t Mode, uint16_t Action, TDosAttr Attributes, uint8_t Flags) {
  if (!PutDosPath(tbResult, Path)) return kNoDosHandle;
  bool raised = false;
  for (;;) {
    const bool longCall = (Flags & lnfLongFirst) != 0;
    // Built anew on each pass, since the call before wrote its results into them; the path was
    // placed once, before the loop.
    TRealModeRegs regs{};
    regs.EAX = longCall ? 0x716C : 0x6C00;
    regs.EBX = Mode;
    regs.ECX = Attributes;
    regs.EDX = Action;
    regs.EDI = 0;
    SetBufferAddress(regs.DS, regs.ESI, tbResult);
    if (CallDos(regs)) {
      const uint16_t handle = regs.AX();
      if (handle != 0) {
        NoteHandle(handle);
        return handle;
      }
      LastDosError = deInvalidHandle;
    } else if (LastDosError == deTooManyFiles) {
      // One enlargement of the handle table per open, then the same call again.
      if (!raised && RaiseHandleCount()) {
        raised = true;
        continue;
      }
      // A refused enlargement left its own code in LastDosError; the caller must see why the open
      // failed.
      LastDosError = deTooManyFiles;
      return kNoDosHandle;
    }
    // These answers would be the same from the short call.
    if (LastDosError == dePathNotFound || LastDosError == deAccessDenied || LastDosError == deFileExists || !longCall)
      return kNoDosHandle;
    // With this bit cleared the next pass makes the short call, whose failure ends the loop above.
    // Flags 07h and the answer 7100h thus lead on to 6C00h, while flags 01h give up here.
    Flags &= uint8_t(~lnfLongFirst);
    if (!(Flags & lnfShortRetry)) return kNoDosHandle;
  }
}

uint16_t CreateOrTruncateFile(const char* Path, TDosAttr Attributes, uint8_t Flags) {
  return OpenFileEx(Path, omNoCriticalError | omReadWrite, oaReplaceOrCreate, Attributes, Flags);
}

uint16_t CreateNewFile(const char* Path, TDosAttr Attributes, uint8_t Flags) {
  return OpenFileEx(Path, omNoCriticalError | omReadWrite, oaCreate, Attributes, Flags);
}

uint16_t OpenFileShort(const char* Path, uint8_t Mode) {
  if (!PutDosPath(tbResult, Path)) return kNoDosHandle;
  TRealModeRegs regs = PathCall(uint16_t(0x3D00 | Mode));
  if (!CallDos(regs)) return kNoDosHandle;
  const uint16_t handle = regs.AX();
  if (handle == 0) {
    LastDosError = deInvalidHandle;
    return kNoDosHandle;
  }
  NoteHandle(handle);
  return handle;
}

uint16_t OpenExistingFile(const char* Path, uint16_t Mode) {
  const uint16_t handle = OpenFileEx(Path, Mode | omNoCriticalError, oaOpen, faArchive, LongNameFlags);
  if (handle != kNoDosHandle) return handle;
  // The classic 3Dh call is tried after any failure above, and LastDosError then tells of this
  // attempt. Only the low byte of Mode is passed on.
  return OpenFileShort(Path, uint8_t(Mode));
}

bool CloseFileHandle(uint16_t Handle) {
  TDosDirectRegs regs{};
  regs.AX = 0x3E00;
  regs.BX = Handle;
  return CallDosDirect(regs);
}

uint32_t SeekFileHandle(uint16_t Handle, uint32_t Offset, uint8_t Origin) {
  TDosDirectRegs regs{};
  regs.AX = uint16_t(0x4200 | Origin);
  regs.BX = Handle;
  // The offset goes out as CX:DX and the new position returns as DX:AX: 00012345h is sent as 0001h
  // and 2345h.
  regs.CX = uint16_t(Offset >> 16);
  regs.DX = uint16_t(Offset);
  if (!CallDosDirect(regs)) return kNoDosPosition;
  return uint32_t(regs.DX) << 16 | regs.AX;
}

uint32_t GetFileHandleSize(uint16_t Handle) {
  // Moving by 0 from the current position (origin 1) only reads it, so that it can be restored
  // after the seek to the end.
  const uint32_t position = SeekFileHandle(Handle, 0, 1);
  if (position == kNoDosPosition) return kNoDosPosition;
  const uint32_t size = SeekFileHandle(Handle, 0, 2);
  // Kept because a successful seek back sets LastDosError to 0, which would hide a failed size
  // query.
  const uint16_t sizeError = LastDosError;
  if (SeekFileHandle(Handle, position, 0) == kNoDosPosition) return kNoDosPosition;
  LastDosError = sizeError;
  return size;
}

bool ReadFileHandle(uint16_t Handle, void* Buffer, uint32_t Count, uint32_t& Got) {
  Got = 0;
  LastDosError = 0;
  auto* out = static_cast<uint8_t*>(Buffer);
  uint32_t done = 0;
  while (done < Count) {
    // With a limit of 4000h, a request for 9000h bytes goes as 4000h, 4000h and 1000h.
    const uint32_t piece = std::min(Count - done, PieceLimit());
    TRealModeRegs regs = PathCall(0x3F00);
    regs.EBX = Handle;
    regs.ECX = piece;
    if (piece == 0 || !CallDos(regs)) {
      if (piece == 0) LastDosError = deDpmiCallFailed;  // no transfer buffer
      SetTransferError();
      return false;
    }
    // DOS never gives more than was asked; a count that claims so is cut.
    const uint32_t got = std::min<uint32_t>(regs.AX(), piece);
    if (!CopyFromDosBuffer(tbResult, out + done, got)) {
      LastDosError = deDpmiCallFailed;
      return false;
    }
    done += got;
    // A short piece means the end of the file: still a success, with Got below Count.
    if (got < piece) break;
  }
  // Set only here, so a failure in a later piece reports 0 although earlier pieces are already in
  // Buffer.
  Got = done;
  return true;
}

bool WriteFileHandle(uint16_t Handle, const void* Buffer, uint32_t Count, uint32_t& Written) {
  Written = 0;
  LastDosError = 0;
  // Nothing to write never reaches 40h: with CX = 0 it would cut the file.
  const auto* in = static_cast<const uint8_t*>(Buffer);
  while (Written < Count) {
    const uint32_t piece = std::min(Count - Written, PieceLimit());
    if (piece == 0 || !CopyToDosBuffer(tbResult, in + Written, piece)) {
      LastDosError = deDpmiCallFailed;
      return false;
    }
    TRealModeRegs regs = PathCall(0x4000);
    regs.EBX = Handle;
    regs.ECX = piece;
    if (!CallDos(regs)) {
      SetTransferError();
      return false;
    }
    const uint32_t wrote = std::min<uint32_t>(regs.AX(), piece);
    // Counted piece by piece, unlike Got in a read: after a failure Written still tells how much
    // DOS had accepted.
    Written += wrote;
    if (wrote < piece) break;  // a full disk: the caller compares the count
  }
  return true;
}

bool WriteFileWhole(uint16_t Handle, const void* Buffer, uint32_t Count) {
  uint32_t written = 0;
  if (!WriteFileHandle(Handle, Buffer, Count, written)) return false;
  // WriteFileHandle returns true for a short write as well, so only the count reveals a full disk.
  if (written == Count) return true;
  LastDosError = deDiskFull;
  return false;
}

// Cuts the file at its current position, so seek there first. It calls 40h directly because
// WriteFileHandle sends nothing for a zero count, and it leaves the error as CallDos set it,
// without the extended query.
bool TruncateFileHandle(uint16_t Handle) {
  TRealModeRegs regs = PathCall(0x4000);
  regs.EBX = Handle;
  regs.ECX = 0;
  return CallDos(regs);
}
