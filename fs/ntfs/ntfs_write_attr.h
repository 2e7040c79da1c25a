// The attribute side of writing an NTFS volume: the space attribute records take in their MFT
// record, sizing attributes (resident or in clusters, converting between the two forms) and
// writing their values. Changes are made to the descriptors of a TNtfsFile and marked
// modified; FlushNtfsFileRecords writes them into the MFT records. Sizes are 32-bit, and
// compressed, sparse and encrypted attributes are never written.
#pragma once

#include <cstdint>

#include "disk/extents.h"
#include "fs/ntfs/ntfs_fs.h"

// The bytes record Number of File would take: its header, every attribute record it holds,
// the end marker.
uint32_t RecordUsedSize(const TNtfsFile& File, int32_t Number);
// The largest RecordUsedSize over File's records.
uint32_t MaxRecordUsed(const TNtfsFile& File);

// A resident form of the attribute record Record (a sized block) with a value of ValueLength
// bytes, the old value kept as far as it goes; nil when memory runs out.
uint8_t* MakeResidentRecord(const uint8_t* Record, uint32_t ValueLength);
// An empty non-resident form of Record: no runs, sizes 0; nil when memory runs out.
uint8_t* MakeNonResidentRecord(const uint8_t* Record);

// Sets the data size of attribute Index of File to Size. A resident $DATA or $BITMAP that no
// longer fits in its record moves into clusters; a size of 0 makes it resident again. 0,
// fseNotSupported, fseNoRoom, fseNotFound, fseNoSpace or fseNoMemory.
int32_t SetNtfsAttrSize(TNtfsFile& File, int32_t Index, int64_t Size);
// Gives the non-resident attribute Index clusters up to Size bytes (coming back as the new
// allocated size), lengthening its last run where the clusters behind it are free.
int32_t GrowAttrAllocation(TNtfsFile& File, int32_t Index, int64_t& Size, uint32_t Flags);
int32_t MakeAttrNonResident(TNtfsFile& File, int32_t Index, int64_t Size);
int32_t MakeAttrResidentEmpty(TNtfsFile& File, int32_t Index);

// Writes Buffer.Count bytes at Offset of the value, growing the attribute when the bytes reach
// past it; bytes between the old end of the data and Offset read as zeros afterwards. The
// caller's bytes are never changed. Buffer.Count becomes the bytes written. 0 or an fse code
// (a sizing error also when only part could be written).
int32_t WriteNtfsAttrValue(TNtfsFile& File, int32_t Index, int64_t Offset, TTransferBuffer& Buffer);
// The same for the attribute Type/Name, loaded for the write when it was not.
int32_t WriteAttrByName(TNtfsFile& File, uint32_t Type, const void* Name, uint32_t NameLength, int64_t Offset,
                        TTransferBuffer& Buffer);
// A new resident attribute in a file of one MFT record; Index becomes its descriptor. 0,
// fseNotSupported, fseNoRoom, fseNoMemory or fseExists.
int32_t AddResidentAttr(TNtfsFile& File, uint32_t Type, const uint16_t* Name, uint32_t NameLength, const void* Value,
                        uint32_t ValueLength, int32_t& Index);
