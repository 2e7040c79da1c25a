// What volprobe's parts share.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct TDisk;
struct TFileEntry;
class TFatVolume;
class TVolume;
class TVolumeCommands;
struct TVolumeIterator;

// Opens the walk over the root folder's items that Flags lets through (Entry its first item).
using TRootWalk = std::function<TVolumeIterator*(uint32_t Flags, TFileEntry& Entry)>;

// A name of the volume (code page 866) in UTF-8.
std::string Utf8(const char* Oem);
// A failure: Text on standard error, then Status.
int Fail(const char* Text, int Status);
// A failure the volume reports: its code and text, exit status 1.
int VolumeFail(int32_t Code);
// Command "ls" or "describe" on the FAT volume whose boot sector (512 bytes) is at Offset.
// Command "recover" takes RecoverArgs (DEST, then its options and paths).
int RunFatVolume(TDisk& Disk, const uint8_t* Boot, uint32_t Offset, const char* Command, bool WithDeleted,
                 uint32_t Sector, const std::vector<char*>& RecoverArgs = {});
// The recover command through Adapter (taken over, with its volume): Args are DEST [-d] [-s]
// [-n NEXT] [-l LIMIT] [PATH...]; paths are looked up from the walks OpenRoot opens.
int RecoverVolume(TVolumeCommands* Adapter, const std::vector<char*>& Args, const TRootWalk& OpenRoot);
// Command "ls", "describe" or "recover" on the NTFS volume whose boot sector (512 bytes) is at Offset.
int RunNtfsVolume(TDisk& Disk, const uint8_t* Boot, uint32_t Offset, const char* Command, bool WithDeleted,
                  uint32_t Sector, const std::vector<char*>& RecoverArgs = {});
// ls of the NTFS volume a scan of the whole disk finds first.
int RunNtfsScanVolume(TDisk& Disk, bool WithDeleted);

// One line per item of the walk Iter stands on (Entry its first item) and of the folders below
// them, with Path in front; Iter is closed.
void ListFolder(TVolume& Volume, TVolumeIterator* Iter, TFileEntry& Entry, uint32_t Flags, const std::string& Path,
                int Depth);
// The text of volume sector Sector of a volume at device sector Start, its sectors B bytes on a
// device of D-byte sectors, Total of them.
int Describe(TVolume& Volume, uint32_t Start, uint32_t D, uint32_t B, uint32_t Total, uint32_t Sector);
