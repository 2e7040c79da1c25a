#include <cstring>

#include "platform/dos/dos_find.h"
#include "platform/dos/dos_times.h"

namespace {

// The DOS search block (disk transfer area) of a short search.
constexpr uint32_t kDtaAttribute = 0x15;
constexpr uint32_t kDtaTimeDate = 0x16;
constexpr uint32_t kDtaSize = 0x1A;
constexpr uint32_t kDtaName = 0x1E;
constexpr uint32_t kDtaNameSize = 13;

uint32_t LoadLe32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint8_t* RecordBytes(TFindRecord& Rec) { return reinterpret_cast<uint8_t*>(&Rec); }

// DOS gives the size's high dword first; after this 1Ch..23h is one little-endian value.
// The flag byte is whatever DOS left in LongName's last byte: it is ours.
void FinishLongStep(TFindRecord& Rec) {
  const uint32_t high = Rec.SizeLow;
  Rec.SizeLow = Rec.SizeHigh;
  Rec.SizeHigh = high;
  RecordBytes(Rec)[kFindShortFlagOffset] = 0;
  Rec.ShortName[sizeof Rec.ShortName - 1] = 0;
  if (Rec.ShortName[0] == 0 && strlen(Rec.LongName) <= 12) strcpy(Rec.ShortName, Rec.LongName);
}

bool LongStep(TRealModeRegs& regs, TFindRecord& Rec) {
  regs.ESI = DosTimesMode;
  SetBufferAddress(regs.ES, regs.EDI, tbResult);
  if (!CallDos(regs)) return false;
  if (!CopyFromDosBuffer(tbResult, &Rec, sizeof Rec)) {
    LastDosError = deDpmiCallFailed;
    return false;
  }
  FinishLongStep(Rec);
  return true;
}

// The record from the search block just copied into its tail.
void FillFromSearchBlock(TFindRecord& Rec) {
  uint8_t* bytes = RecordBytes(Rec);
  const uint8_t* block = bytes + kFindSearchBlockOffset;
  bytes[kFindShortFlagOffset] = 1;
  bytes[kFindShortFlagOffset - 1] = 0;
  char name[kDtaNameSize + 1];
  memcpy(name, block + kDtaName, kDtaNameSize);
  name[kDtaNameSize] = 0;
  Rec.Attributes = block[kDtaAttribute];
  const uint32_t timeDate = LoadLe32(block + kDtaTimeDate);
  const uint32_t size = LoadLe32(block + kDtaSize);
  if (DosTimesMode) {
    Rec.WriteTime = timeDate;
  } else {
    uint64_t slot = 0;  // the record is packed: no reference into it
    DosTimeToFileTime(timeDate, slot);
    Rec.WriteTime = slot;
    LastDosError = 0;
  }
  Rec.CreationTime = 0;
  Rec.AccessTime = 0;
  memset(Rec.Reserved, 0, sizeof Rec.Reserved);
  Rec.SizeLow = size;
  Rec.SizeHigh = 0;
  // The name is at most 12 characters: LongName keeps the search block untouched.
  strcpy(Rec.LongName, name);
  strcpy(Rec.ShortName, name);
}

bool SetSearchBlockArea() {
  TRealModeRegs regs = PathCall(0x1A00);
  return CallDos(regs);
}

bool ShortStep(uint16_t AX, TDosAttr AttrMask, TFindRecord& Rec) {
  if (!SetSearchBlockArea()) return false;
  TRealModeRegs regs{};
  regs.EAX = AX;
  regs.ECX = AttrMask;
  SetBufferAddress(regs.DS, regs.EDX, tbShortMask);
  if (!CallDos(regs)) return false;
  if (!CopyFromDosBuffer(tbResult, RecordBytes(Rec) + kFindSearchBlockOffset, kFindSearchBlockSize)) {
    LastDosError = deDpmiCallFailed;
    return false;
  }
  FillFromSearchBlock(Rec);
  return true;
}

}  // namespace

bool IsShortSearch(const TFindRecord& Rec) { return reinterpret_cast<const uint8_t*>(&Rec)[kFindShortFlagOffset] == 1; }

uint16_t FindFirstEntry(const char* Mask, TDosAttr AttrMask, TFindRecord& Rec, bool ShortOnly) {
  Rec.LongName[0] = 0;
  if (!ShortOnly && PutDosPath(tbLongMask, Mask)) {
    TRealModeRegs regs{};
    regs.EAX = 0x714E;
    regs.ECX = AttrMask;
    SetBufferAddress(regs.DS, regs.EDX, tbLongMask);
    if (LongStep(regs, Rec)) return regs.AX();
  }
  // Any failure of the long search, no match included, leaves the short one to try.
  if (!PutDosPath(tbShortMask, Mask)) return 0;
  if (!ShortStep(0x4E00, AttrMask, Rec)) return 0;
  return 1;
}

bool FindNextEntry(uint16_t Handle, TFindRecord& Rec) {
  if (!IsShortSearch(Rec)) {
    TRealModeRegs regs{};
    regs.EAX = 0x714F;
    regs.EBX = Handle;
    return LongStep(regs, Rec);
  }
  // The search state travels with the record, so other calls may have used the buffer.
  if (!CopyToDosBuffer(tbResult, RecordBytes(Rec) + kFindSearchBlockOffset, kFindSearchBlockSize)) {
    LastDosError = deDpmiCallFailed;
    return false;
  }
  return ShortStep(0x4F00, TDosAttr{}, Rec);  // 4Fh keeps the mask in the search block
}

bool CloseFindEntry(uint16_t Handle, const TFindRecord& Rec) {
  if (IsShortSearch(Rec)) {
    LastDosError = 0;
    return true;
  }
  TDosDirectRegs regs{};
  regs.AX = 0x71A1;
  regs.BX = Handle;
  return CallDosDirect(regs);
}
