// What the NTFS volume scan learns from single FILE and INDX records found anywhere on a
// device. Records come from any disk: every field is checked before it sizes a read, a loop or
// a division.
#pragma once

#include <cstdint>

#include "disk/disk.h"

// The largest record the scan reads, and the size of its record buffers.
constexpr uint32_t NtfsScanRecordMax = 65536;

// The update sequence count of a record's first sector when it fits a record the scan takes
// (2 <= u, (u - 1) sectors at most 64 KiB); 0 otherwise.
uint32_t ScanRecordSequenceCount(const uint8_t* Sector, uint32_t BytesPerSector);

struct TFileRecordFacts {
  uint32_t RecordSectors;
  uint32_t ClusterSectors;  // 0 unknown
  uint32_t IndexSectors;    // 0 unknown
  int32_t MftNumber;        // -1 unknown
  const uint8_t* IndexAlloc;
  const uint8_t* Data;
  int32_t FirstLcn;  // -1 none
  int32_t HighestCluster;
};

// The facts of one FILE record whose update sequence is applied (Record holds its whole size).
// False when the sequence count is out of range.
bool AnalyseFileRecord(const uint8_t* Record, uint32_t BytesPerSector, TFileRecordFacts& Facts);

// The sequence number of a record as its children's parent references carry it.
uint16_t ReferenceSequence(const uint8_t* Record);

enum { frnData = 0, frnIndexAlloc = 1 };
// The first extent (start VCN 0) of the non-resident unnamed $DATA (frnData) or $INDEX_ALLOCATION
// "$I30" of a record of Size bytes; nil without one.
const uint8_t* FindNonResidentAttr(const uint8_t* Record, uint32_t Size, int32_t Which);
// LCN of the first run of the unnamed $DATA (frnData) or of $INDEX_ALLOCATION "$I30"; -1 when
// missing, undecodable or sparse.
int32_t FirstIndexRunLcn(const uint8_t* Record, uint32_t Size, int32_t Which, uint16_t& Sequence);
// The same from the raw FILE record at Sector (Buffer: NtfsScanRecordMax bytes).
int32_t ReadFirstRunLcn(TDisk& Disk, uint32_t Sector, uint8_t* Buffer, int32_t Which, uint16_t& Sequence);

// The INDX record at Sector into Buffer (NtfsScanRecordMax bytes), its update sequence applied.
bool ReadIndxAt(TDisk& Disk, uint32_t Sector, uint8_t* Buffer, uint32_t& Size);
// The folder an INDX record belongs to from its first entry; -1 when that cannot be told.
int32_t IndxParentReference(const uint8_t* Record, uint32_t Size, uint16_t& Sequence);
// VCN of an INDX record (low 32 bits).
int32_t IndxRecordVcn(const uint8_t* Record);
