// Disk objects: a drive or image is first described by a TDeviceSpec (which interface and
// number, which access method, what the device reports, which geometry follows), then opened
// as a TDisk, the one object through which all sector I/O goes (disk/sector_io.h).
#pragma once

#include <cstdint>

#include "disk/disk_config.h"
#include "disk/disk_device.h"
#include "disk/disk_errors.h"
#include "disk/disk_settings.h"
#include "disk/engine_reports.h"

// Access methods (each has its device class: disk/methods/).
constexpr uint8_t amAta28 = 0;
constexpr uint8_t amAta48 = 1;
constexpr uint8_t amAtapi = 2;
constexpr uint8_t amBiosChs = 3;
constexpr uint8_t amBiosExt = 4;
constexpr uint8_t amDosAbs = 5;
constexpr uint8_t amWin9xFat32 = 6;
constexpr uint8_t amNone = 7;
constexpr uint8_t amMscdex = 8;
constexpr uint8_t amImage = 9;

// Partition-table states.
constexpr int32_t psUnknown = -1;  // undecided (images): decided later from sector 0
constexpr int32_t psNone = 0;      // floppies, removable ATA devices, DOS drives, CDs
constexpr int32_t psPresent = 1;   // hard disks

// Device option bits: the check boxes of the Select drive dialog.
constexpr uint16_t doMultiSector = 1;  // several sectors per command, and the read-ahead buffer
constexpr uint16_t doRawCd = 2;        // ATAPI raw CD reads

constexpr uint16_t kDiskSignature = 0xAA55;  // TDisk.Signature while the object is valid

struct TDiskGeometry {
  uint32_t Cylinders;
  uint16_t Heads;
  uint16_t SectorsPerTrack;
  uint16_t BytesPerSector;
  uint32_t TotalSectors;  // the device size used everywhere
};

// The BIOS enhanced disk drive parameters, as int 13h AH=48h returns them (26 bytes).
#pragma pack(push, 1)
struct TEddGeometry {
  uint16_t RecordSize;
  uint16_t Flags;
  uint32_t Cylinders;
  uint32_t Heads;
  uint32_t SectorsPerTrack;
  uint64_t TotalSectors;
  uint16_t BytesPerSector;
};
#pragma pack(pop)
static_assert(sizeof(TEddGeometry) == 26);

// What a device reports about itself (filled by the access methods).
struct TDriveIdentity {
  TEddGeometry Geometry;
  uint8_t Lba48;
  uint8_t Removable;
  uint8_t Atapi;
  uint32_t Total28;  // sectors addressable with 28-bit LBA; an image's size in bytes
  char Serial[21];
  char Firmware[9];
  char Model[41];
  char MediaName[41];
};

// Cylinder count, heads and sectors per track as the BIOS reports them.
struct TBiosChsParams {
  uint16_t Cylinders;
  uint8_t Heads;
  uint8_t SectorsPerTrack;
};

struct TDosDriveParams {
  uint16_t BytesPerSector;
  uint16_t Heads;
  uint16_t SectorsPerTrack;
  uint32_t TotalSectors;
};

// A chosen drive before opening.
struct TDeviceSpec {
  int32_t Interface;
  int32_t Number;
  int32_t PartitionState;
  TDiskGeometry Geometry;
  int32_t FindPartitions;  // 1 scan the partitions after opening, 0 not, -1 decide from sector 0
  uint8_t Unit;            // the ATA position, BIOS drive number or DOS drive index
  uint8_t Method;
  uint16_t ImageHandle;
  TDriveIdentity Identity;
  TBiosChsParams BiosChs;
  TDosDriveParams DosParams;
  uint16_t AccessMask;      // bit i: access option i may be chosen
  uint16_t CheckBoxMask;    // which do bits may be changed
  uint16_t CheckBoxValues;  // the do bits
  // The geometry the device reports, shown and edited by the Select drive dialog.
  uint64_t ReportedCylinders;
  uint32_t ReportedHeads;
  uint32_t ReportedSectorsPerTrack;
  uint64_t ReportedTotalSectors;
  uint32_t ReportedBytesPerSector;
};

// One cached sector.
struct TCacheSlot {
  uint8_t* Buffer;   // one sector (a sized block)
  uint16_t Flags;    // csReadFailed, csNotWritten
  TDiskError Error;  // of the last read
};
// Flag bits of a cache slot.
enum TCacheSlotFlags : uint16_t {
  csReadFailed = 0x0001,  // the last read of this sector failed
  csNotWritten = 0x0002,  // cleared by writes
};

constexpr int32_t kMaxCacheSlots = 8192;

// Where the cache finds a sector's slot without looking at every key: open addressing with
// linear probing over twice as many entries as there can be slots. Slot holds the slot's index
// plus 1, so that a zeroed table is empty.
struct TCacheKeyEntry {
  int32_t Key;
  int32_t Slot;
};
constexpr uint32_t kCacheKeyBits = 14;
constexpr uint32_t kCacheKeyEntries = 1u << kCacheKeyBits;
static_assert(kCacheKeyEntries >= 2 * kMaxCacheSlots);

// Runs of sectors are read into this buffer, so that one device command serves many slots.
struct TReadAhead {
  uint8_t* Buffer;    // Capacity sectors, or nullptr
  uint32_t First;     // first sector held; kNoSector when empty
  uint32_t Capacity;  // in sectors
  uint32_t Held;
  TDiskError Result;  // error of the transfer that filled it
};

constexpr uint32_t kNoSector = 0xFFFFFFFFu;  // "-1" of sector numbers

// One open drive or image. Large (the cache lives inside), so it is always allocated.
struct TDisk {
  TDiskGeometry Geometry;
  int32_t Interface;
  int32_t Number;
  uint8_t Unit;
  uint8_t Method;
  uint8_t MultiSector;
  uint32_t MaxSectors;  // largest transfer in sectors
  uint8_t RawCd;
  TBiosChsParams BiosChs;
  TDriveIdentity Identity;
  TDiskDevice* Device;      // what moves the sectors
  bool OwnsDevice;          // freed with the disk (the caller's own device is not)
  TDiskSettings Settings;   // retries, cache and buffer sizes, as opened
  TEngineReports* Reports;  // where the disk layer and the engines above it report
  uint32_t WriteCount;      // writes so far: the partition engine rescans when it moved
  // The sector cache: Keys[i] is the sector Slots[i] holds (-1 empty). From Cursor onwards,
  // wrapping at SlotCount, the entries go from newest to oldest.
  TCacheSlot Slots[kMaxCacheSlots];
  int32_t Keys[kMaxCacheSlots];
  TCacheKeyEntry KeyIndex[kCacheKeyEntries];  // the slot of every key that is not -1
  int32_t Cursor;
  int32_t SlotCount;
  uint32_t LastError;  // 0, or the error in the high 16 bits and 1 (read) or 2 (write)
  TReadAhead ReadAhead;
  uint8_t* VerifyBuffer;  // one sector, made on the first retry of a read
  uint16_t Signature;     // kDiskSignature while valid
};

// Fills Geometry from a size and geometry hints: a valid BIOS geometry without a total is
// taken as it stands; otherwise heads and sectors per track are kept when KeepHeads is set
// and they are usable, or chosen so that cylinders stay below 1024 (heads 16, 32, 64, 128,
// 240, 255). A sector size the disk layer cannot use becomes 512 (or 2352 above it).
void SetDiskGeometry(uint32_t Total, uint32_t Cylinders, uint32_t Heads, uint32_t SectorsPerTrack,
                     uint16_t BytesPerSector, TDiskGeometry& Geometry, bool KeepHeads);

// DOS sizes and file positions are 32-bit: a file of 4 GiB or more has this size, and no
// position goes past it. An image counts only the sectors that end within it.
constexpr uint32_t DosFileSizeCeiling = 0xFFFFFFFEu;
constexpr uint32_t ImageSectorsWithinReach = DosFileSizeCeiling / 512;

// Opens the image file Path (read-write, else read-only) and describes it in Spec, which is
// cleared first; the identity's 28-bit total holds the file size as DOS gives it. False when
// the file cannot be opened.
bool DescribeImageFile(TDeviceSpec& Spec, const char* Path);

// Describes device Number of Interface with access option Access (-1 automatic, else 0, 1,
// 2) and FindOption (-1 automatic, 0, 1); the BIOS and DOS queries need the DOS buffer of
// Settings. Spec is cleared first; false when the device does not answer.
bool DescribeDevice(TDeviceSpec& Spec, int32_t Interface, int32_t Access, int32_t Number, int32_t FindOption,
                    const TDiskSettings& Settings);

// A display name: "Primary Master", "Hard disk 0x80", "Logical disk C:", "Unknown Dev.".
constexpr int kDeviceNameSize = 18;
void DiskDeviceName(int32_t Interface, int32_t Number, char (&Text)[kDeviceNameSize]);

// The present devices of Interface that are not in Exclude, in Numbers (room for 256);
// Default gets the position of the one to offer first, -1 when none was found. The progress
// goes to Reports.
int32_t EnumDevices(int32_t Interface, const TExcludeSets& Exclude, const TDiskSettings& Settings,
                    TEngineReports& Reports, int32_t (&Numbers)[256], int32_t& Default);

// A new disk for Spec that works by Settings and reports to Reports (which outlives the disk),
// or nullptr (no device for the method, no DOS buffer for a method that needs one, no memory,
// or fewer than 2 cache slots); nothing stays open or locked then. With Device, the disk
// moves its sectors through that device of the caller's (a memory device in tests, drivers and
// fuzzing) instead of one of the access method Spec names; the caller frees it after the disk.
TDisk* OpenDisk(const TDeviceSpec& Spec, const TDiskSettings& Settings, TEngineReports& Reports,
                TDiskDevice* Device = nullptr);
// Frees the device (which closes the image or unlocks the drive), the cache and the disk.
// nullptr is ignored.
void FreeDisk(TDisk* Disk);
