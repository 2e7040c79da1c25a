// Transfers below the cache: range checks and chunks, retries sector by sector, and the
// dispatch to the access method.
#include <cstring>

#include "disk/access_methods.h"
#include "disk/disk_errors.h"
#include "disk/disk_status.h"
#include "disk/dos_buffer.h"
#include "disk/image_method.h"
#include "disk/sector_io.h"
#include "host/cpu/exit.h"
#include "platform/memblock.h"

namespace {

TTransferDevice* Device = nullptr;

// The run-time error of a transfer on a record that is no open disk (a programming error).
constexpr int kInvalidDiskExitCode = 204;

constexpr uint32_t kDosNotReady = deDosError + 21;

// Failures that another attempt cannot mend.
bool NotRetried(uint32_t Error) { return Error == deTimeout || Error == deDriveNotReady || Error == kDosNotReady; }

void ReportError(uint32_t Error) { ShowDiskStatus(DiskErrorText(Error), nullptr); }

}  // namespace

TTransferDevice* SetTransferDevice(TTransferDevice* NewDevice) {
  TTransferDevice* Previous = Device;
  Device = NewDevice;
  return Previous;
}

uint32_t MaxTransferBytes(uint8_t Method, uint16_t BytesPerSector) {
  switch (Method) {
    case amAta28:
    case amAtapi: return 255u * BytesPerSector;
    case amAta48:
    case amImage: return 0x40000000;
    case amBiosChs:
    case amBiosExt:
    case amDosAbs:
    case amWin9xFat32:
    case amMscdex: return DiskDosBuffer.DataSize;
    default: return 0;
  }
}

int32_t DiskMediaClass(const TDisk& Disk) {
  switch (Disk.Method) {
    case amAta28:
    case amAta48: return mcHardDisk;
    case amBiosChs:
    case amBiosExt: return Disk.Unit >= 0x80 ? mcHardDisk : mcFloppy;
    case amDosAbs:
    case amWin9xFat32: return Disk.Unit >= 2 ? mcHardDisk : mcFloppy;
    case amAtapi:
    case amMscdex: return mcOptical;
    case amImage: return mcImage;
    default: return mcNone;
  }
}

bool ReadCdToc(TDisk& Disk, TCdToc& Toc) {
  if (Disk.Method == amAtapi) return AtapiReadToc(Disk.Unit, Toc);
  if (Disk.Method == amMscdex) return CdromReadToc(Disk.Unit, Toc);
  return false;
}

uint32_t MethodTransfer(uint8_t Operation, TDisk& Disk, uint32_t Sector, uint32_t Count, void* Buffer) {
  // Every transfer comes from a cache fill or a write chunk of at most 1 MiB: the counts that
  // the methods take as 16-bit values stay far below 65536.
  const uint16_t Size = Disk.Geometry.BytesPerSector;
  const uint16_t Count16 = uint16_t(Count);
  const uint32_t Bytes = Count * Size;
  switch (Disk.Method) {
    case amAta28: return AtaTransfer(Operation, Disk.Unit, Sector, nullptr, Count16, Buffer, Bytes);
    case amAta48: {
      const uint32_t High = 0;
      return AtaTransfer(Operation, Disk.Unit, Sector, &High, Count16, Buffer, Bytes);
    }
    case amAtapi:
      if (Operation == xoWrite) return deBadCommand;
      return AtapiRead(Operation, Disk.Unit, Disk.RawCd != 0, Sector, Count16, Buffer, Bytes);
    case amBiosChs: return BiosChsTransfer(Operation, Disk, Sector, Count16, Buffer);
    case amBiosExt: return BiosExtTransfer(Operation, Disk.Unit, Sector, Count16, Buffer, Bytes);
    case amDosAbs: return DosAbsoluteIo(Operation, Disk.Unit, Size, Sector, Count16, Buffer);
    case amWin9xFat32: return Win9xAbsoluteIo(Operation, Disk.Unit, Size, Sector, Count16, Buffer);
    case amMscdex: return CdromTransfer(Operation, Disk.Unit, Size, Sector, Count16, Buffer);
    case amImage: return ImageTransfer(Operation, Disk, Sector, Count, Buffer);
    default: return deInternal;
  }
}

uint32_t DispatchTransfer(uint8_t Operation, TDisk& Disk, uint32_t Sector, uint32_t Count, void* Buffer) {
  if (Device != nullptr) return Device->Transfer(Operation, Disk, Sector, Count, Buffer);
  return MethodTransfer(Operation, Disk, Sector, Count, Buffer);
}

uint32_t TransferWithRetries(uint8_t Operation, TDisk& Disk, uint32_t First, uint32_t Count, void* Buffer) {
  if (DispatchTransfer(Operation, Disk, First, Count, Buffer) == 0) return 0;
  const uint32_t Size = Disk.Geometry.BytesPerSector;
  const uint32_t Retries = uint32_t(cfgRetries);
  uint32_t Result = 0;
  for (uint32_t I = 0; I < Count; ++I) {
    const uint32_t Sector = First + I;
    uint8_t* Data = static_cast<uint8_t*>(Buffer) + size_t(I) * Size;
    uint32_t Tries = Retries;
    uint32_t Matches = 0;
    uint32_t Error = DispatchTransfer(Operation, Disk, Sector, 1, Data);
    while (Error != 0) {
      if (NotRetried(Error) || Tries <= 1) break;
      if (Operation == xoRead) {
        // The same data from two failed reads in a row: more attempts will not change it.
        if (Tries == Retries) {
          if (Disk.VerifyBuffer == nullptr) Disk.VerifyBuffer = static_cast<uint8_t*>(AllocBlock(int32_t(Size)));
          if (Disk.VerifyBuffer != nullptr) std::memset(Disk.VerifyBuffer, 0, Size);
        }
        if (Disk.VerifyBuffer != nullptr) {
          if (std::memcmp(Data, Disk.VerifyBuffer, Size) == 0) {
            if (++Matches >= 2) break;
          } else {
            std::memcpy(Disk.VerifyBuffer, Data, Size);
            Matches = 0;
          }
        }
      }
      --Tries;
      TFormatArgs Args;
      Args.AddLong(Sector);
      Args.AddLong(Retries - Tries);
      Args.AddText(DiskErrorText(Error));
      ShowDiskStatus("Sector %lu (r%lu): %S", &Args);
      Error = DispatchTransfer(Operation, Disk, Sector, 1, Data);
    }
    if (Error != 0) {
      TFormatArgs Args;
      Args.AddLong(Sector);
      Args.AddText(DiskErrorText(Error));
      ShowDiskStatus("Sector %lu: %S", &Args);
      Result = Error;
      if (Operation == xoWrite) return Error;
    }
  }
  return Result;
}

uint32_t TransferSectors(uint8_t Operation, TDisk& Disk, uint32_t First, uint32_t Count, void* Buffer) {
  if (Disk.Signature != kDiskSignature) host::AbnormalEnd(kInvalidDiskExitCode);
  const uint32_t Size = Disk.Geometry.BytesPerSector;
  if (Operation == xoRead) std::memset(Buffer, 0, size_t(Count) * Size);
  const uint32_t Total = Disk.Geometry.TotalSectors;
  if (First >= Total) {
    ReportError(deInvalidSector);
    return deInvalidSector;
  }
  uint32_t Result = 0;
  if (Count > Total - First) {
    Count = Total - First;
    Result = deInvalidSector;
    ReportError(deInvalidSector);
  }
  const uint32_t Chunk = Disk.MaxSectors;
  if (Chunk == 0) {
    ReportError(deInternal);
    return deInternal;
  }
  for (uint32_t Done = 0; Done < Count;) {
    const uint32_t N = Count - Done < Chunk ? Count - Done : Chunk;
    const uint32_t Error =
        TransferWithRetries(Operation, Disk, First + Done, N, static_cast<uint8_t*>(Buffer) + size_t(Done) * Size);
    if (Error != 0) {
      Result = Error;
      if (Operation == xoWrite) return Error;
    }
    Done += N;
  }
  return Result;
}
