// MFT records and files: reading records through $MFT, and turning a base record with its
// extension records and attribute list into a TNtfsFile.
#pragma once

#include <cstdint>

#include "fs/ntfs/ntfs_fs.h"

// The update-sequence check of a FILE record of the volume's record size. The stride is the
// record's own (its size over the sectors of its sequence), not the disk's sector size.
bool CheckFileRecord(const TNtfsFs& Fs, uint8_t* Buffer);
// MFT record Number into Buffer (a record size), fixed up. Records 0, 1 and 6 come from the
// volume's open objects.
int32_t ReadMftRecord(TNtfsFs& Fs, int32_t Number, uint8_t* Buffer);
// Up to Count consecutive MFT records from First into Buffer (that many record sizes), in one
// read through $MFT; records 0, 1 and 6 come from the open objects. The result is the number
// of records placed before the first that fails its check (0 outside the records).
int32_t ReadMftRecords(TNtfsFs& Fs, int32_t First, int32_t Count, uint8_t* Buffer);

// Fills File around Buffer (a sized block of Size bytes it takes over); with Parse its
// attributes are gathered.
int32_t InitNtfsFile(TNtfsFile& File, TNtfsFs* Fs, TDisk* Disk, int32_t Number, int32_t RecordSector, uint8_t* Buffer,
                     uint32_t Size, bool Parse);
void ParseFileRecord(TNtfsFile& File);
int32_t AddExtRecord(TNtfsFile& File, int32_t Number);
// The $ATTRIBUTE_LIST entries in Entries..+Bytes; Bytes becomes the bytes of an incomplete
// entry left at the end.
int32_t ParseAttrListEntries(TNtfsFile& File, const uint8_t* Entries, uint32_t& Bytes);
TAttrDesc* FindAttrByInstance(TNtfsFile& File, int32_t Record, uint16_t Instance, int32_t& Index);
// File Number of the volume: 0, an fse code, or -1 without an MFT.
int32_t OpenNtfsFile(TNtfsFile& File, TNtfsFs& Fs, int32_t Number);
void FreeNtfsFile(TNtfsFile& File);
bool CopyNtfsFile(TNtfsFile& Copy, const TNtfsFile& File);
