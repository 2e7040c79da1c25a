// Deleting files, refreshing the entries that list a file, and rebuilding a folder's index from
// the MFT.
#pragma once

#include <cstdint>

#include "fs/ntfs/ntfs_fs.h"

// Frees record Number: its bit in $MFT's $BITMAP is cleared, its sequence number advanced
// (never to 0) and its in-use flag cleared; its attributes stay as they were.
int32_t FreeMftRecord(TNtfsFs& Fs, int32_t Number);
int32_t RemoveAllNames(TNtfsFile& File);
int32_t FreeAttrClusters(TNtfsFile& File, int32_t Index);
int32_t FreeAllClusters(TNtfsFile& File);
int32_t FreeFileRecords(TNtfsFile& File);
// Names, then clusters, then records, each step whatever the one before gave; the last error.
int32_t DeleteFile(TNtfsFile& File);

// The times, sizes and attributes of File as its folder entries hold them (52 bytes).
void MakeEntryTimes(TNtfsFile& File, uint8_t* Times);
// Brings the entries that list File in its folders up to date with its times and sizes.
int32_t UpdateNtfsParentEntries(TNtfsFile& File);

// Lists again in the folder's index every in-use file whose $FILE_NAME names the folder as
// parent, from a scan of every MFT record; the index is written once, whole, and the folder's
// records flushed, even when some records could not be read (their error is the result).
int32_t RebuildFolderIndex(TNtfsFile& Folder);
