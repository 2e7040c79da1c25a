// What volprobe's parts share.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TDisk;
class TFatVolume;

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
// The recover command on Served (taken over): Args are DEST [-d] [-s] [-n NEXT] [-l LIMIT] [PATH...].
int RecoverFatVolume(TFatVolume* Served, const std::vector<char*>& Args);
