// Files through handles: opens, closes, seeks, reads and writes.
#pragma once

#include <cstdint>

#include "platform/dos/dos_call.h"

// Open modes and actions of OpenFileEx.
constexpr uint16_t omRead = 0x0000;
constexpr uint16_t omWrite = 0x0001;
constexpr uint16_t omReadWrite = 0x0002;
constexpr uint16_t omNoCriticalError = 0x2000;  // errors come back instead of the DOS prompt
constexpr uint16_t oaOpen = 0x01;
constexpr uint16_t oaReplace = 0x02;
constexpr uint16_t oaCreate = 0x10;
constexpr uint16_t oaOpenOrCreate = 0x11;     // oaCreate | oaOpen
constexpr uint16_t oaReplaceOrCreate = 0x12;  // oaCreate | oaReplace

constexpr uint16_t kNoDosHandle = 0xFFFF;
constexpr uint32_t kNoDosPosition = 0xFFFFFFFFu;  // "-1" of the seek and size routines

extern int32_t DosHandleCount;  // largest handle seen, raised by 10 per table enlargement

// Opens give the handle or kNoDosHandle.
uint16_t OpenFileEx(const char* Path, uint16_t Mode, uint16_t Action, TDosAttr Attributes, uint8_t Flags);
uint16_t CreateOrTruncateFile(const char* Path, TDosAttr Attributes, uint8_t Flags);
uint16_t CreateNewFile(const char* Path, TDosAttr Attributes, uint8_t Flags);  // 50h when it exists
uint16_t OpenExistingFile(const char* Path, uint16_t Mode);
uint16_t OpenFileShort(const char* Path, uint8_t Mode);
bool RaiseHandleCount();
bool CloseFileHandle(uint16_t Handle);
// Origin 0 start, 1 current, 2 end; Offset as DOS takes it (CX:DX). kNoDosPosition on failure.
uint32_t SeekFileHandle(uint16_t Handle, uint32_t Offset, uint8_t Origin);
uint32_t GetFileHandleSize(uint16_t Handle);
// Pieces no larger than the transfer buffer. A piece that comes back short ends the transfer;
// a failed one sets LastDosError from the extended error (19 -> 150, 21 -> 152, 32 -> 5) and
// leaves Got 0, Written the bytes before it. A write that stops short (a full disk) is still
// a success: callers that need every byte use WriteFileWhole. Count 0 calls nothing.
bool ReadFileHandle(uint16_t Handle, void* Buffer, uint32_t Count, uint32_t& Got);
bool WriteFileHandle(uint16_t Handle, const void* Buffer, uint32_t Count, uint32_t& Written);
// True only when all Count bytes were written; a short write gives deDiskFull.
bool WriteFileWhole(uint16_t Handle, const void* Buffer, uint32_t Count);
// Cuts the file at its position (40h with CX = 0, the only such call).
bool TruncateFileHandle(uint16_t Handle);
