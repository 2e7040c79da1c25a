// DOS services the program offers without a caller yet: path forms, handle duplication,
// volume and free-space queries, program start, the Windows clipboard.
#include <cstring>

#include "platform/dos/dos_files.h"
#include "platform/dos/dos_find.h"
#include "platform/dos/dos_folders.h"
#include "platform/dos/dos_services.h"
#include "platform/dos/dos_times.h"

namespace {

// Puts the value together byte by byte, so neither alignment nor the host's byte order matters: 00
// 02 00 00 gives 0x200, which is 512.
uint32_t LoadLe32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Path at the second-path place, result at the start of the buffer.
bool ConvertPath(uint16_t AX, uint16_t CX, const char* Path, char* Buffer, uint32_t Max) {
  if (Buffer == nullptr) return false;
  if (!PutDosPath(tbSecondPath, Path)) return false;
  TRealModeRegs regs{};
  regs.EAX = AX;
  regs.ECX = CX;
  // Path and answer have separate places in the transfer buffer, so writing the answer does not
  // run over the path being read.
  SetBufferAddress(regs.DS, regs.ESI, tbSecondPath);
  SetBufferAddress(regs.ES, regs.EDI, tbResult);
  if (!CallDos(regs)) return false;
  if (!CopyFromDosBuffer(tbResult, Buffer, Max)) {
    LastDosError = deDpmiCallFailed;
    return false;
  }
  // The answer may fill Max bytes without an end. strnlen stops at Max - 1, so either the
  // terminator found is written again or the last byte becomes one: with Max 128, at most 127
  // characters stay.
  Buffer[strnlen(Buffer, Max - 1)] = 0;
  return true;
}

// For calls that need only AX to DX. Out is filled after a failure too, so callers must look at
// the result before they use its registers.
bool Direct(uint16_t AX, uint16_t BX, uint16_t CX, uint16_t DX, TDosDirectRegs* Out = nullptr) {
  TDosDirectRegs regs{AX, BX, CX, DX, 0, 0};
  const bool ok = CallDosDirect(regs);
  if (Out != nullptr) *Out = regs;
  return ok;
}

}  // namespace

bool GetVolumeInfo(const char* RootPath, TVolumeInfo& Info) {
  std::memset(&Info, 0, sizeof Info);
  if (!PutDosPath(tbSecondPath, RootPath)) {
    LastDosError = deLongNames;
    return false;
  }
  TRealModeRegs regs{};
  regs.EAX = 0x71A0;
  // CX tells DOS how much room the name has at ES:DI, here the 32 bytes of the field.
  regs.ECX = sizeof Info.FileSystemName;
  SetBufferAddress(regs.DS, regs.EDX, tbSecondPath);
  SetBufferAddress(regs.ES, regs.EDI, tbResult);
  // Whichever step fails, its own error is replaced by deLongNames, so callers have a single value
  // to test.
  if (!CallDos(regs) || !CopyFromDosBuffer(tbResult, Info.FileSystemName, sizeof Info.FileSystemName)) {
    LastDosError = deLongNames;
    return false;
  }
  Info.FileSystemName[sizeof Info.FileSystemName - 1] = 0;
  Info.Flags = regs.BX();
  Info.MaxNameLength = regs.CX();
  Info.MaxPathLength = regs.DX();
  return true;
}

bool GetPathVolumeInfo(const char* Path, TVolumeInfo& Info) {
  char root[4] = {0, ':', '\\', 0};
  // Path[0] is tested before Path[1] is read, so an empty string is not read past its end.
  // "D:\SOME\FILE.TXT" gives the root "D:\"; a path without a drive takes the letter of the
  // current folder.
  if (Path != nullptr && Path[0] != 0 && Path[1] == ':') {
    root[0] = Path[0];
  } else {
    char current[260];
    if (!GetCurrentFolder(0, current)) return false;
    root[0] = current[0];
  }
  return GetVolumeInfo(root, Info);
}

bool GetPathAttrByFind(const char* Path, TDosAttr& Attr, bool& ShortSearch) {
  Attr = TDosAttr{};
  ShortSearch = false;
  TFindRecord rec{};
  const uint16_t search = FindFirstEntry(Path, FindEntriesMask, rec, !LongNamesAvailable);
  // 0 means that no search was opened, so there is nothing to close and Attr stays cleared.
  if (search == 0) return false;
  Attr = TDosAttr(uint16_t(rec.Attributes));
  ShortSearch = IsShortSearch(rec);
  // Closing the search may change LastDosError, so the value the search left is kept and put back.
  const uint16_t error = LastDosError;
  CloseFindEntry(search, rec);
  LastDosError = error;
  return true;
}

bool SetCurrentDrive(uint8_t Drive) {
  if (Drive == 0 || Drive > 26) {
    LastDosError = deInvalidDrive;
    return false;
  }
  // Drive counts from 1 but 0Eh counts from 0, so 4 (D:) goes out as 3. The check above keeps 0
  // from wrapping round to 0xFFFF.
  return Direct(0x0E00, 0, 0, uint16_t(Drive - 1));
}

bool ChangeDriveAndFolder(const char* Path) {
  if (Path != nullptr && Path[0] != 0 && Path[1] == ':') {
    // Clearing bit 20h turns lower case into upper, 'd' (64h) into 'D' (44h); what is no letter
    // drops out in the range test below.
    const uint8_t letter = uint8_t(Path[0] & ~0x20);
    if (letter < 'A' || letter > 'Z' || !SetCurrentDrive(uint8_t(letter - 'A' + 1))) {
      LastDosError = deInvalidDrive;
      return false;
    }
    // "D:" alone switches the drive and leaves its current folder as it was.
    if (Path[2] == 0) return true;
  }
  // The drive has been switched by now and stays switched even if this fails.
  return ChangeFolder(Path);
}

bool GetTrueName(const char* Path, char* Buffer) { return ConvertPath(0x6000, 0, Path, Buffer, 128); }

// The low byte of Form picks the result: 0 the full path, 1 the 8.3 form, 2 the long form.
bool GetPathForm(const char* Path, uint16_t Form, char* Buffer) { return ConvertPath(0x7160, Form, Path, Buffer, 260); }

// Where 7160h fails, the true name stands in. Buffer must hold 260 bytes all the same, since the
// first call may fill that many.
bool GetFullPath(const char* Path, char* Buffer) {
  return GetPathForm(Path, 0x8000, Buffer) || GetTrueName(Path, Buffer);
}

bool GetShortPath(const char* Path, char* Buffer) {
  return GetPathForm(Path, 0x0001, Buffer) || GetTrueName(Path, Buffer);
}

void GetShortPathOrCopy(const char* Path, char* Buffer) {
  if (Buffer == nullptr || GetPathForm(Path, 0x8001, Buffer)) return;
  // 79 characters and the terminator take 80 bytes. A null or empty Path gives an empty string,
  // and memcpy is skipped for it.
  const size_t length = Path == nullptr ? 0 : strnlen(Path, 79);
  if (length != 0) std::memcpy(Buffer, Path, length);
  Buffer[length] = 0;
}

bool CommitFileHandle(uint16_t Handle) { return Direct(0x6800, Handle, 0, 0); }

uint16_t DuplicateFileHandle(uint16_t Handle) {
  TDosDirectRegs regs{};
  if (!Direct(0x4500, Handle, 0, 0, &regs)) return kNoDosHandle;
  return regs.AX;
}

// The order of the arguments matters: Target comes to stand for Handle's file, not the other way
// round.
bool RedirectFileHandle(uint16_t Handle, uint16_t Target) { return Direct(0x4600, Handle, Target, 0); }

bool SetPspSegment(uint16_t Segment) { return Direct(0x5000, Segment, 0, 0); }

uint16_t GetPspSegment() {
  TDosDirectRegs regs{};
  if (!Direct(0x5100, 0, 0, 0, &regs)) return 0;
  return regs.BX;
}

uint32_t GetFileDosTime(uint16_t Handle) {
  TDosDirectRegs regs{};
  if (!Direct(0x5700, Handle, 0, 0, &regs)) return 0;
  // The date is in the high word and the time in the low one, so a later stamp is also the larger
  // number.
  return uint32_t(regs.DX) << 16 | regs.CX;
}

bool SetFileDosTime(uint16_t Handle, uint32_t DosTime) {
  return Direct(0x5701, Handle, uint16_t(DosTime), uint16_t(DosTime >> 16));
}

bool GetFileTimes(uint16_t Handle, uint64_t* Creation, uint64_t* Access, uint64_t* Write) {
  // A null slot still makes the call and only its result is used; otherwise the slot is written in
  // either case, with 0 after a failed call or a stamp that does not convert.
  auto fetch = [Handle](uint16_t AX, uint64_t* slot) {
    TDosDirectRegs regs{AX, Handle, 0, 0, 0, 0};
    const bool ok = CallDosDirect(regs);
    if (slot == nullptr) return ok;
    // 5704h gives no time of day, only the date.
    const uint32_t value = ok ? uint32_t(regs.DX) << 16 | (AX == 0x5704 ? 0 : regs.CX) : 0;
    if (!ok || !DosTimeToFileTime(value, *slot)) *slot = 0;
    return ok;
  };
  fetch(0x5704, Access);
  fetch(0x5706, Creation);
  // The write time comes last because it alone decides the result; the error of a failed access or
  // creation query is cleared below.
  const bool ok = fetch(0x5700, Write);
  if (ok) LastDosError = 0;
  return ok;
}

uint8_t GetInputStatus(uint16_t Handle) {
  TDosDirectRegs regs{};
  return Direct(0x4406, Handle, 0, 0, &regs) ? uint8_t(regs.AX) : 0;
}

uint8_t GetOutputStatus(uint16_t Handle) {
  TDosDirectRegs regs{};
  return Direct(0x4407, Handle, 0, 0, &regs) ? uint8_t(regs.AX) : 0;
}

// The segment travels in ES, which Direct() does not pass, so the full register record is used. A
// paragraph is 16 bytes: 0x80 of them make 2048 bytes.
bool ResizeDosBlock(uint16_t Segment, uint16_t Paragraphs) {
  TRealModeRegs regs{};
  regs.EAX = 0x4A00;
  regs.EBX = Paragraphs;
  regs.ES = Segment;
  return CallDos(regs);
}

bool GetDiskFree(uint8_t Drive, TDiskFreeInfo& Info) {
  std::memset(&Info, 0, sizeof Info);
  if (Drive > 26) {
    LastDosError = deInvalidDrive;
    return false;
  }
  // The FAT32 call first, also for the current drive (36h cannot count past 2 GiB): it takes
  // the drive's root path and a 45-byte structure whose version word must be 0 on entry.
  uint8_t letter = Drive;
  if (letter == 0) {
    TDosDirectRegs current{};
    current.AX = 0x1900;
    // 19h counts drives from 0 in AL, so 4 becomes 5, which is E:. If the call fails, letter stays
    // 0 and the FAT32 step is skipped.
    if (CallDosDirect(current)) letter = uint8_t((current.AX & 0xFF) + 1);
  }
  if (letter >= 1 && letter <= 26) {
    const char root[4] = {char('A' + letter - 1), ':', '\\', 0};
    uint8_t block[45] = {};
    if (PutDosPath(tbSecondPath, root) && CopyToDosBuffer(tbResult, block, sizeof block)) {
      TRealModeRegs regs{};
      regs.EAX = 0x7303;
      regs.ECX = sizeof block;
      SetBufferAddress(regs.DS, regs.EDX, tbSecondPath);
      SetBufferAddress(regs.ES, regs.EDI, tbResult);
      // A DOS that lacks the function can return with carry clear, so AX has to be compared as
      // well.
      if (CallDos(regs) && regs.AX() != deNoFat32FreeSpace && CopyFromDosBuffer(tbResult, block, sizeof block)) {
        // The product of these fields can pass 32 bits: 8 sectors of 512 bytes times 3000000 free
        // clusters are 12288000000 bytes, so callers should multiply in 64 bits.
        Info.SectorsPerCluster = LoadLe32(block + 4);
        Info.BytesPerSector = LoadLe32(block + 8);
        Info.FreeClusters = LoadLe32(block + 12);
        Info.TotalClusters = LoadLe32(block + 16);
        return true;
      }
    }
  }
  TDosDirectRegs regs{};
  // Drive goes out as given, because 36h itself takes 0 for the current drive.
  if (!Direct(0x3600, 0, 0, Drive, &regs)) return false;
  // 36h reports a bad drive by AX = FFFFh and not by the carry flag.
  if (regs.AX == 0xFFFF) {
    LastDosError = deInvalidDrive;
    return false;
  }
  Info.SectorsPerCluster = regs.AX;
  Info.FreeClusters = regs.BX;
  Info.BytesPerSector = regs.CX;
  Info.TotalClusters = regs.DX;
  // The FAT32 attempt may have left an error behind, which must not outlive a success.
  LastDosError = 0;
  return true;
}

namespace {

constexpr uint32_t kExecFcbsSize = 0x50;  // the two FCBs at tbExecFcbs

void StoreLe16(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}

// A real-mode address of the transfer buffer as a far pointer (offset, then segment).
void StoreBufferPointer(uint8_t* p, TTransferPlace BufferOffset) {
  uint16_t segment = 0;
  uint32_t offset = 0;
  SetBufferAddress(segment, offset, BufferOffset);
  StoreLe16(p, offset);
  StoreLe16(p + 2, segment);
}

}  // namespace

bool ExecProgram(const char* Path, const char* CommandTail) {
  // Counting stops at 127, which is enough to tell a tail that fits from one that does not.
  const size_t length = CommandTail == nullptr ? 0 : strnlen(CommandTail, kCommandTailMaxChars + 1);
  // A cut tail would run the program on other arguments.
  if (length > size_t(kCommandTailMaxChars)) {
    LastDosError = deInvalidFormat;
    return false;
  }
  if (!PutDosPath(tbResult, Path)) return false;
  // 126 characters, the count byte and the carriage return make 128 bytes. The tail " /a b"
  // becomes 05, its five characters and 0Dh; the count leaves the 0Dh out.
  uint8_t tail[kCommandTailMaxChars + 2] = {};
  tail[0] = uint8_t(length);
  if (length != 0) std::memcpy(tail + 1, CommandTail, length);
  tail[length + 1] = '\r';
  uint8_t block[14] = {};  // environment 0: the program's own
  // The block holds the environment word at 0, then far pointers at 2 (the tail), 6 and 10 (the
  // FCBs).
  StoreBufferPointer(block + 2, tbSecondPath);
  StoreBufferPointer(block + 6, tbExecFcbs);
  StoreBufferPointer(block + 10, TTransferPlace(tbExecFcbs + kExecFcbsSize / 2));  // the second FCB
  const uint8_t fcbs[kExecFcbsSize] = {};
  if (!CopyToDosBuffer(tbSecondPath, tail, uint32_t(length + 2)) ||
      !CopyToDosBuffer(tbExecBlock, block, sizeof block) || !CopyToDosBuffer(tbExecFcbs, fcbs, sizeof fcbs)) {
    LastDosError = deDpmiCallFailed;
    return false;
  }
  TRealModeRegs regs = PathCall(0x4B00);
  SetBufferAddress(regs.ES, regs.EBX, tbExecBlock);
  return CallDos(regs);
}

namespace {

// Int 2Fh of the clipboard; Regs come back with the answer. False only when the call itself
// failed.
bool CallClipboard(TRealModeRegs& Regs) {
  if (!CallRealModeInt(0x2F, Regs)) {
    LastDosError = deDpmiCallFailed;
    return false;
  }
  LastDosError = 0;
  return true;
}

// The calls that answer AX = 0 for a refusal.
bool ClipboardCall(uint16_t AX) {
  TRealModeRegs regs{};
  regs.EAX = AX;
  if (!CallClipboard(regs)) return false;
  if (regs.AX() != 0) return true;
  LastDosError = deInvalidFunction;
  return false;
}

// The size comes back in DX:AX, so 1234h and 5678h give 0x12345678. A result of 0 stands for a
// refusal as well as for a failed call; LastDosError tells them apart.
uint32_t ClipboardSize(TRealModeRegs& Regs) {
  if (!CallClipboard(Regs)) return 0;
  const uint32_t size = uint32_t(Regs.DX()) << 16 | Regs.AX();
  if (size == 0) LastDosError = deInvalidFunction;
  return size;
}

}  // namespace

bool ClipboardAvailable() {
  TRealModeRegs regs{};
  regs.EAX = 0x1700;
  if (!CallClipboard(regs)) return false;
  // Without the clipboard nothing answers and AX comes back as it went.
  if (regs.AX() != 0x1700) return true;
  LastDosError = deInvalidFunction;
  return false;
}

bool OpenClipboard() { return ClipboardCall(0x1701); }
bool EmptyClipboard() { return ClipboardCall(0x1702); }
bool CloseClipboard() { return ClipboardCall(0x1708); }

uint32_t GetClipboardDataSize(uint16_t Format) {
  TRealModeRegs regs{};
  regs.EAX = 0x1704;
  regs.EDX = Format;
  return ClipboardSize(regs);
}

uint32_t CompactClipboard(uint32_t Wanted) {
  TRealModeRegs regs{};
  regs.EAX = 0x1709;
  // The wanted size is split over SI:CX, so 0x00050006 goes out as 5 and 6.
  regs.ESI = Wanted >> 16;
  regs.ECX = Wanted & 0xFFFF;
  return ClipboardSize(regs);
}
