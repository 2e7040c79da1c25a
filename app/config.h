// The configuration: the command line and the configuration file, read once at start-up into
// the values below. Nothing is ever written back, and no configuration error is reported: a
// value that does not parse keeps what it had.
#pragma once

#include <cstdint>

#include "disk/disk_config.h"
#include "disk/disk_settings.h"
#include "platform/dos/paths.h"
#include "platform/screen/video_config.h"  // cfgFont and cfgPalette, which the screen takes over

// The language is the message table in use (option e/E, "lang="): this names the same pointer.
extern const char* const*& cfgLanguage;
// The start-up device: -1 none, 0 a device (kind, access, number), 1 the image cfgStartupImage.
extern int32_t cfgStartupMode;
extern char cfgStartupImage[PathBufferSize];
extern int32_t cfgStartupKind;    // the Select drive dialog's remembered interface
extern int32_t cfgStartupAccess;  // -1 none, 0 for letter L, 1 for letter X
extern int32_t cfgStartupNumber;  // -1 none
extern bool cfgDetectCpuSpeed;
// What the disk layer works by: read here, handed to OpenDisk and device enumeration as values.
extern TExcludeSets cfgExclude;
extern int32_t cfgRetries;    // 1..64 attempts per failing sector
extern int32_t cfgDiskCache;  // bytes of sector cache, a power of two 4096..4194304
extern int32_t cfgBuffer;     // bytes of read-ahead and DOS buffer, a power of two 4096..1048576

// The disk settings of the configuration, for OpenDisk and device enumeration.
TDiskSettings ConfiguredDiskSettings();

// Command-line arguments and configuration lines are read in at most this many characters.
constexpr int32_t kConfigLineMax = 275;
// A configuration file larger than this (or of no size: a device) is not read.
constexpr uint32_t kConfigFileMax = 65536;

// Every value back to its default (Russian texts, BIOS interface, no start-up device, nothing
// excluded, 16 retries, 512 KiB cache, 32 KiB buffer, no font, no palette); a configured font
// block is freed.
void ResetConfiguration();
// Starts from the defaults, then reads the program's arguments (SetProgramArgs) and the
// configuration file they name, or the one named after the program.
void ReadConfiguration();
