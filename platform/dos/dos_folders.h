// Folders, attributes, drives: the path calls that need no handle.
#pragma once

#include <cstdint>

#include "platform/dos/dos_call.h"

uint32_t GetDriveMap();  // bit 0 = A:
bool GetFileAttr(const char* Path, TDosAttr& Attr);
bool SetFileAttr(const char* Path, TDosAttr Attr);  // only read-only, hidden, system, archive
bool RemoveFile(const char* Path, bool ShortCall);
// Buffer (260 bytes): "C:\" for a root, else the full path with one trailing backslash.
bool GetCurrentFolder(uint8_t Drive, char* Buffer);
// The folder text of Drive, without drive and leading backslash, cut to Max characters
// (Buffer holds Max + 1). A long call that fails is retried short.
bool GetDriveFolder(uint8_t Drive, char* Buffer, int32_t Max, bool Long);
bool MakeDosFolder(const char* Path);
bool RemoveDosFolder(const char* Path, bool ShortCall);
bool ChangeFolder(const char* Path);
bool RenameFile(const char* OldPath, const char* NewPath, bool ShortCall);
bool PathExists(const char* Path);
