// What fsprobe's commands share: the parsed command line, the open image, and the way results
// and failures are written.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TDisk;

struct TProbeCommand {
  std::string Name;  // ls, cat, info, ...
  const char* Image = nullptr;
  uint32_t Offset = 0;            // the volume's first sector in the image
  bool Deleted = false;           // -d
  bool ById = false;              // --id N
  uint32_t Number = 0;            // the id, or the cluster of chain
  const char* Attr = nullptr;     // --attr TYPE[:NAME]
  std::vector<const char*> Rest;  // PATH and the like
};

int Usage();
// A failure of the command line or the host: exit status 2.
int Fail(const char* Text);
// A failure the engine reports: its code and text on standard error, exit status 1.
int EngineFail(int32_t Code);
// Code page 866 text as UTF-8.
std::string Utf8(const std::string& Oem);

// The volume's commands; Boot is the first sector of the volume (512 bytes).
int RunFatProbe(TDisk& Disk, const uint8_t* Boot, const TProbeCommand& Command);
int RunNtfsProbe(TDisk& Disk, const uint8_t* Boot, const TProbeCommand& Command);

struct TNtfsFs;
// put, mkdir, rm and reindex, which change an NTFS volume.
bool IsNtfsWriteCommand(const std::string& Name);
int RunNtfsWrite(TNtfsFs& Fs, const TProbeCommand& Command);
