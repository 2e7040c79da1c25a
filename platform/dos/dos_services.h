// DOS services kept for completeness: nothing in the program calls them yet.
#pragma once

#include <cstdint>

#include "platform/dos/dos_call.h"

struct TVolumeInfo {
  char FileSystemName[32];
  uint16_t Flags;
  uint16_t MaxNameLength;
  uint16_t MaxPathLength;
};
struct TDiskFreeInfo {
  uint32_t SectorsPerCluster;
  uint32_t BytesPerSector;
  uint32_t FreeClusters;
  uint32_t TotalClusters;
};
// RootPath is "X:\"; failure gives deLongNames.
bool GetVolumeInfo(const char* RootPath, TVolumeInfo& Info);
bool GetPathVolumeInfo(const char* Path, TVolumeInfo& Info);
// One-entry search: the entry's attributes and whether the short search found it.
bool GetPathAttrByFind(const char* Path, TDosAttr& Attr, bool& ShortSearch);
// Drive 1 = A:.
bool SetCurrentDrive(uint8_t Drive);
bool ChangeDriveAndFolder(const char* Path);
// Path forms into Buffer (260 bytes). GetPathForm passes the caller's CX to 7160h.
bool GetTrueName(const char* Path, char* Buffer);
bool GetPathForm(const char* Path, uint16_t Form, char* Buffer);
bool GetFullPath(const char* Path, char* Buffer);
bool GetShortPath(const char* Path, char* Buffer);
// Always gives a path: failing the conversion, Path itself cut to 79 characters.
void GetShortPathOrCopy(const char* Path, char* Buffer);
bool CommitFileHandle(uint16_t Handle);
uint16_t DuplicateFileHandle(uint16_t Handle);  // kNoDosHandle on failure
bool RedirectFileHandle(uint16_t Handle, uint16_t Target);
bool SetPspSegment(uint16_t Segment);
uint16_t GetPspSegment();
uint32_t GetFileDosTime(uint16_t Handle);  // 0 on failure
bool SetFileDosTime(uint16_t Handle, uint32_t DosTime);
// A slot whose call fails is zeroed; true when the write time was read.
bool GetFileTimes(uint16_t Handle, uint64_t* Creation, uint64_t* Access, uint64_t* Write);
// AL of the status calls: FFh ready, 0 not ready; 0 on failure.
uint8_t GetInputStatus(uint16_t Handle);
uint8_t GetOutputStatus(uint16_t Handle);
bool ResizeDosBlock(uint16_t Segment, uint16_t Paragraphs);
// Drive 0 = current, 1 = A:.
bool GetDiskFree(uint8_t Drive, TDiskFreeInfo& Info);
// Runs Path (4B00h) with CommandTail (at most 126 characters; a longer one is refused with
// deInvalidFormat rather than cut) and the program's own environment.
constexpr int kCommandTailMaxChars = 126;
bool ExecProgram(const char* Path, const char* CommandTail);
// The Windows clipboard (int 2Fh 17xxh). A refusal gives false (0 for the sizes) with
// deInvalidFunction.
bool ClipboardAvailable();
bool OpenClipboard();
bool EmptyClipboard();
uint32_t GetClipboardDataSize(uint16_t Format);
bool CloseClipboard();
// The size of the largest free block after compacting towards Wanted bytes.
uint32_t CompactClipboard(uint32_t Wanted);
