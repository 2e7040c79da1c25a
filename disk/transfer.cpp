// Transfers below the cache: range checks and chunks, retries sector by sector, and the
// hand-over to the disk's device.
#include <cstring>

#include "disk/disk_errors.h"
#include "disk/sector_io.h"
#include "host/cpu/exit.h"
#include "platform/memblock.h"

namespace {

// The run-time error of a transfer on a record that is no open disk (a programming error).
constexpr int kInvalidDiskExitCode = 204;

constexpr TDiskError kDosNotReady = DosDiskError(21);

constexpr TDiskError kDosWriteProtected = DosDiskError(19);

// Failures that another attempt cannot mend. A write-protected disk stays so: retrying each
// sector would only repeat the refusal, with a drive reset each time.
bool NotRetried(TDiskError Error) {
  return Error == deTimeout || Error == deDriveNotReady || Error == kDosNotReady || Error == deWriteProtected ||
         Error == kDosWriteProtected;
}

void ReportError(TDisk& Disk, TDiskError Error) { Disk.Reports->Status(DiskErrorText(Error), nullptr); }

}  // namespace

TMediaClass DiskMediaClass(const TDisk& Disk) { return Disk.Device != nullptr ? Disk.Device->MediaClass() : mcNone; }

bool ReadCdToc(TDisk& Disk, TCdToc& Toc) { return Disk.Device != nullptr && Disk.Device->ReadToc(Toc, *Disk.Reports); }

TDiskError DispatchTransfer(uint8_t Operation, TDisk& Disk, uint32_t Sector, uint32_t Count, void* Buffer) {
  if (Disk.Device == nullptr) return deInternal;
  return Disk.Device->Transfer(Operation, Sector, Count, Buffer);
}

TDiskError TransferWithRetries(uint8_t Operation, TDisk& Disk, uint32_t First, uint32_t Count, void* Buffer) {
  // A failed first read is cleared below: the device need not keep the buffer's bytes.
  const TDiskError Whole = Operation != xoRead      ? DispatchTransfer(Operation, Disk, First, Count, Buffer)
                           : Disk.Device != nullptr ? Disk.Device->ReadDiscardable(First, Count, Buffer)
                                                    : deInternal;
  if (Whole == deOk) return deOk;
  const uint32_t Size = Disk.Geometry.BytesPerSector;
  // What the failed run left is no data: a sector that fails again reads as zeros or as what
  // the device gives for it alone.
  if (Operation == xoRead) std::memset(Buffer, 0, size_t(Count) * Size);
  const uint32_t Retries = uint32_t(Disk.Settings.Retries < 1 ? 1 : Disk.Settings.Retries);
  TDiskError Result = deOk;
  for (uint32_t I = 0; I < Count; ++I) {
    const uint32_t Sector = First + I;
    uint8_t* Data = static_cast<uint8_t*>(Buffer) + size_t(I) * Size;
    uint32_t Tries = Retries;
    uint32_t Matches = 0;
    TDiskError Error = DispatchTransfer(Operation, Disk, Sector, 1, Data);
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
      Disk.Reports->Status("Sector %lu (r%lu): %S", &Args);
      Error = DispatchTransfer(Operation, Disk, Sector, 1, Data);
    }
    if (Error != 0) {
      TFormatArgs Args;
      Args.AddLong(Sector);
      Args.AddText(DiskErrorText(Error));
      Disk.Reports->Status("Sector %lu: %S", &Args);
      Result = Error;
      if (Operation == xoWrite) return Error;
    }
  }
  return Result;
}

TDiskError TransferSectors(uint8_t Operation, TDisk& Disk, uint32_t First, uint32_t Count, void* Buffer) {
  if (Disk.Signature != kDiskSignature) host::AbnormalEnd(kInvalidDiskExitCode);
  const uint32_t Size = Disk.Geometry.BytesPerSector;
  const uint32_t Total = Disk.Geometry.TotalSectors;
  if (First >= Total) {
    if (Operation == xoRead) std::memset(Buffer, 0, size_t(Count) * Size);
    ReportError(Disk, deInvalidSector);
    return deInvalidSector;
  }
  TDiskError Result = deOk;
  if (Count > Total - First) {
    // The sectors past the end read as zeros.
    if (Operation == xoRead)
      std::memset(static_cast<uint8_t*>(Buffer) + size_t(Total - First) * Size, 0,
                  size_t(Count - (Total - First)) * Size);
    Count = Total - First;
    Result = deInvalidSector;
    ReportError(Disk, deInvalidSector);
  }
  const uint32_t Chunk = Disk.MaxSectors;
  if (Chunk == 0) {
    if (Operation == xoRead) std::memset(Buffer, 0, size_t(Count) * Size);
    ReportError(Disk, deInternal);
    return deInternal;
  }
  for (uint32_t Done = 0; Done < Count;) {
    const uint32_t N = Count - Done < Chunk ? Count - Done : Chunk;
    const TDiskError Error =
        TransferWithRetries(Operation, Disk, First + Done, N, static_cast<uint8_t*>(Buffer) + size_t(Done) * Size);
    if (Error != 0) {
      Result = Error;
      if (Operation == xoWrite) return Error;
    }
    Done += N;
  }
  return Result;
}
