// The device of an open disk: one object per TDisk, of the class of its access method (ATA,
// ATAPI, BIOS, DOS, CD-ROM driver, image file; a memory device for tests and fuzzing). The
// sector cache and the retries sit above it; a device only moves sectors.
#pragma once

#include <cstdint>

#include "disk/disk_errors.h"
#include "disk/engine_reports.h"

// Transfer operations (the BIOS function numbers).
constexpr uint8_t xoRead = 2;
constexpr uint8_t xoWrite = 3;

// Media classes of a device.
enum TMediaClass : int32_t { mcNone = 0, mcFloppy = 2, mcHardDisk = 3, mcImage = 4, mcOptical = 5 };

// The CD track table (the MMC READ TOC format 0 layout, addresses in native byte order): the
// descriptors of the first to the last track, then the lead-out.
struct TCdTocEntry {
  uint8_t Reserved1;
  uint8_t AdrControl;
  uint8_t Track;
  uint8_t Reserved2;
  uint32_t Start;
};
struct TCdToc {
  uint16_t DataLength;
  uint8_t FirstTrack;
  uint8_t LastTrack;
  TCdTocEntry Entries[129];  // 1036 bytes in all: 128 tracks and the lead-out
};
static_assert(sizeof(TCdToc) == 1036);

class TDiskDevice {
 public:
  virtual ~TDiskDevice() = default;
  // Count sectors at Sector between the device and Buffer (Count x the sector size bytes):
  // 0 or a disk error (disk/disk_errors.h). A read that succeeds fills the whole buffer; one
  // that fails may have filled any part of it.
  virtual TDiskError Transfer(uint8_t Operation, uint32_t Sector, uint32_t Count, void* Buffer) = 0;
  // A read whose buffer the caller drops when it fails: a device that copies the caller's
  // bytes around a read, so that a failure leaves them where nothing arrived, may save that.
  virtual TDiskError ReadDiscardable(uint32_t Sector, uint32_t Count, void* Buffer) {
    return Transfer(xoRead, Sector, Count, Buffer);
  }
  // The largest transfer in bytes.
  virtual uint32_t MaxTransferBytes() const = 0;
  virtual TMediaClass MediaClass() const = 0;
  // True when reading more sectors than were asked costs nothing and cannot meet a bad sector
  // the user did not ask for (an image file, memory): the cache then fills its whole read-ahead
  // buffer. A drive reads what was asked, since on a failing disk every extra sector costs
  // time and wear.
  virtual bool ReadsAheadFreely() const { return false; }
  // The CD track table; false for devices without one. A failed request is told to Reports.
  virtual bool ReadToc(TCdToc&, TEngineReports&) { return false; }
  // Taken while the disk is open: DOS drives are locked so that DOS lets their sectors be
  // written.
  virtual void Lock() {}
  virtual void Unlock() {}
};
