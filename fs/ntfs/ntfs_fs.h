// One open NTFS file system and the records every part of the NTFS engine shares: the boot
// parameters, the attribute descriptors of a file and the file itself. Numbers are 32-bit
// (cluster numbers, VCNs, record numbers); -1 means "none" and compares signed.
#pragma once

#include <cstdint>

struct TDisk;
class TExtentMap;

// The NTFS layout as read from a boot sector (or its backup copy).
struct TNtfsBootParams {
  uint16_t BytesPerSector;
  uint16_t SectorsPerCluster;
  uint32_t BytesPerMftRecord;
  uint32_t BytesPerIndexRecord;
  uint32_t TotalSectors;  // the boot sector's count + 1
  uint32_t MftCluster;
  uint32_t MftMirrCluster;
  uint32_t StartSector;  // device sector of the boot sector
  uint8_t Primary;       // from the boot sector itself, not from its backup
  uint8_t Backup;
};

struct TNtfsFile;

// One extent of an attribute of a TNtfsFile. The extents of one attribute are adjacent in the
// file's table, the first extent first; they share one copy of the name.
struct TAttrDesc {
  uint32_t Type;
  uint16_t* Name;      // sized block shared by the extents; nil when unnamed
  uint8_t NameLength;  // UTF-16 units
  int32_t OwnerRecordSector;
  int32_t HoldingRecord;  // MFT record holding this extent's attribute record
  uint16_t Instance;
  int32_t StartVcn;
  uint8_t Continuation;  // 1 for a later extent
  int32_t ExtentCount;   // first extent: extents of the attribute
  int32_t LastError;
  int32_t State;  // 0 not loaded, 1 loaded, 2 modified, 3 removed
  int64_t DataSize;
  int64_t AllocatedSize;
  int64_t InitializedSize;
  uint8_t NonResident;
  uint16_t Flags;  // 0001h compressed
  uint16_t Indexed;
  uint32_t CompressionUnit;
  uint8_t* Record;        // sized block: this extent's attribute record, once loaded
  uint32_t RecordOffset;  // in the holding record; 0 when none supplied it
  uint32_t RecordLength;
  int32_t LoadedExtents;      // first extent
  int32_t ValueOffsetOrRuns;  // resident: value offset in Record; non-resident first extent: total runs
  int32_t RunCount;           // runs of this extent, a filler run included
};

// One NTFS file: its base record and the descriptors of all its attributes, from the base
// record, its extension records and its attribute list.
struct TNtfsFile {
  struct TNtfsFs* Fs;  // nil for a record read without a volume
  TDisk* Disk;
  int32_t RecordNumber;
  int32_t RecordSector;  // device sector of a raw FILE record; -1 when read through $MFT
  uint16_t SequenceNumber;
  uint8_t* RecordBuffer;  // sized block, fixed up
  uint32_t RecordSize;
  int32_t DescCount;
  TAttrDesc* Descs;  // sized block, grows by 8 entries
  int32_t RecordCount;
  int32_t* Records;  // sized block: the base record first, no duplicates
};

// Attribute type codes.
constexpr uint32_t atStandardInformation = 0x10;
constexpr uint32_t atAttributeList = 0x20;
constexpr uint32_t atFileName = 0x30;
constexpr uint32_t atVolumeName = 0x60;
constexpr uint32_t atData = 0x80;
constexpr uint32_t atIndexRoot = 0x90;
constexpr uint32_t atIndexAllocation = 0xA0;
constexpr uint32_t atBitmap = 0xB0;
constexpr uint32_t atEnd = 0xFFFFFFFF;

struct TNtfsFs {
  uint32_t StartSector;
  uint32_t TypeCodes[7];
  uint32_t BytesPerSector;
  uint32_t SectorsPerCluster;
  uint32_t BytesPerCluster;
  uint32_t BytesPerMftRecord;
  int32_t ClustersPerMftRecord;  // -log2(record size) when a record is smaller than a cluster
  uint32_t BytesPerIndexRecord;
  int32_t ClustersPerIndexRecord;
  uint32_t IndexRecordUnits;
  uint32_t TotalSectors;  // volume sectors + 1
  uint32_t DeviceSectors;
  uint32_t MftCluster;
  uint8_t* Scratch;  // sized block
  TNtfsFile* Mft;
  TNtfsFile* MftMirr;
  TNtfsFile* Bitmap;
  uint32_t MftRecordCount;
  TDisk* Disk;
  TExtentMap* MftClusterMap;
  uint8_t WritePrepared;
  uint32_t MftZoneFirst;
  uint32_t MftZoneEnd;
  TNtfsBootParams Boot;
  uint32_t DeviceSectorSize;
};

// The volume's cluster count C: every cluster number must lie in 0..C-1.
inline int64_t NtfsClusterCount(const TNtfsFs& Fs) {
  return Fs.SectorsPerCluster == 0 ? 0 : int64_t{Fs.TotalSectors - 1} / Fs.SectorsPerCluster;
}
