// The NTFS write operations as the write tools and fsprobe run them, by path: copy a file in,
// create a folder, remove a file or an empty folder, rebuild a folder's index. Paths are in
// code page 866, parts separated by '\' or '/', from the root folder. Each checks what it can
// before it writes anything: a copy that cannot fit is refused with fseNoSpace, system files
// are never changed.
#pragma once

#include <cstdint>

#include "fs/ntfs/ntfs_fs.h"

// Where a copy's bytes come from: Read fills Data with up to Count bytes and gives the count
// read (0 at the end), or -1 on an error.
struct TNtfsSource {
  void* Context;
  int64_t (*Read)(void* Context, uint8_t* Data, uint32_t Count);
  int64_t Size;
};

constexpr int32_t NtfsFirstUserRecord = 24;  // records below are the volume's own
constexpr int32_t NtfsExtendRecord = 11;     // $Extend, whose files are the volume's own too

// Whether record Number (listed in folder Parent) is one of the volume's own files.
bool IsNtfsSystemRecord(int32_t Number, int32_t Parent);

// The record of the folder that holds Path's last part and that part as UTF-16 (Length units,
// Name holds 255). fseNotFound when a folder on the way is missing or the name is empty or too
// long, or is "." or "..".
int32_t ResolveNtfsParent(TNtfsFs& Fs, const char* Path, int32_t& Folder, uint16_t* Name, uint32_t& Length);

// Copies Source into Path: a new file, or an existing one overwritten and sized to the source.
int32_t NtfsCopyIn(TNtfsFs& Fs, const char* Path, TNtfsSource& Source);
int32_t NtfsMakeFolder(TNtfsFs& Fs, const char* Path);
// Removes a file or an empty folder. An entry whose record is free or belongs to another file
// now is removed alone: no cluster or record of another file is freed.
int32_t NtfsRemove(TNtfsFs& Fs, const char* Path);
int32_t NtfsReindexFolder(TNtfsFs& Fs, const char* Path);
