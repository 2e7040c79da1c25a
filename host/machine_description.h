#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/screen_size.h"

namespace host {

// One DPMI call to fail on purpose (tests, machine files): the Nth call of Function
// (counted from start-up, 1-based) fails with Code; with EveryLater each call after it too.
struct TDpmiFault {
  uint16_t Function = 0;
  uint32_t Nth = 0;
  bool EveryLater = false;
  uint16_t Code = 0;  // 0: the natural code of the function (see faults.h)
};

// One DOS transfer to fail on purpose (tests, machine files). Transfers of a kind are counted
// from the installation of DOS, 1-based: writes are int 21h 40h calls with CX > 0, reads 3Fh
// calls. The Nth one fails; with EveryLater each one after it too.
enum class TDosFaultKind : uint8_t {
  DiskFull,    // the write stores Room bytes and answers that short count without CF
  WriteError,  // the write fails with CF; 5900h then gives 29 (write fault)
  ReadError,   // the read fails with CF; 5900h then gives 30 (read fault)
};
struct TDosFault {
  TDosFaultKind Kind = TDosFaultKind::DiskFull;
  uint32_t Nth = 1;
  bool EveryLater = false;  // a full disk stays full: each later write stores nothing
  uint32_t Room = 0;        // DiskFull only
};

enum class TMouseProfile { Present, Absent, NoCallback };
enum class TVideoProfile { Vga, Ega, Mono };

struct TDriveMapping {
  char Letter = 0;  // 'A'..'Z'
  std::string Folder;
};

// How one sector of a disk store transfer failed (host/stores/store.h has what each means).
enum class TSectorOutcome : uint8_t {
  Unreadable,      // a bad sector
  NotFound,        // no such sector: past the end, or its address mark is gone
  WriteProtected,  // a write to a store that may not be written
  NotReady,        // no medium, or the device does not answer as ready
  TimeOut,         // the device stayed busy
  MediaChanged,    // the medium was changed since the last command
  DeviceFault,     // the device failed in itself
  Aborted,         // the device refused the command
  Corrected,       // the data is good, but it took the device's error correction
};

// One rule of a disk's fault plan: the commands of Op that touch sectors First..Last fail
// there with Kind, while When allows; what those sectors then read as is Data's.
enum class TFaultOp : uint8_t { Read, Write, Any };
enum class TFaultWhen : uint8_t {
  Always,
  Times,  // the first Count commands the rule meets fail, later ones not (a flaky sector)
  After,  // every command it meets once the disk has served Count commands
};
enum class TFaultData : uint8_t {
  Zeros,    // the failed sectors read as zeros
  Random,   // bytes of a generator started from Seed, new ones at each failed read
  Keep,     // nothing arrives: the failed sectors keep the caller's bytes
  Partial,  // the command stops after at most PartialSectors sectors, before its first failure
};
struct TFaultRule {
  TFaultOp Op = TFaultOp::Any;
  uint64_t First = 0;
  uint64_t Last = 0;
  TSectorOutcome Kind = TSectorOutcome::Unreadable;
  TFaultWhen When = TFaultWhen::Always;
  uint64_t Count = 0;
  TFaultData Data = TFaultData::Zeros;
  uint64_t Seed = 1;
  uint32_t PartialSectors = 0;
};

// The faults of one store: rules (the first that covers a sector wins) and media changes at
// given commands of the store (1-based, reads and writes counted).
struct TFaultPlan {
  std::vector<TFaultRule> Rules;
  std::vector<uint64_t> MediaChanges;
};

// What the machine file says of a disk besides its path (readonly=, diskfault=, diskevent=).
struct TDiskOptions {
  bool ReadOnly = false;  // never written, whatever the file's permissions
  TFaultPlan Faults;
};

// The hard disks and CD drives of the machine.
struct TStorageDescription {
  std::vector<std::string> Disks;         // images or block devices, by what the path is
  std::vector<TDiskOptions> DiskOptions;  // by disk number; may be shorter than Disks
  std::vector<std::string> CdRoms;
  std::vector<std::string> Diskettes;  // diskette=: floppy images, BIOS drives 00h, 01h, ...
  bool Writable = false;               // block devices may be written
};

// How the run is driven: by a terminal, or headless by a script.
struct TRunnerDescription {
  bool Headless = false;
  std::string Script;
  std::string Dump;
};

struct TClockDescription {
  bool Virtual = false;  // moves only when a script says so
  bool StartTicksGiven = false;
  uint32_t StartTicks = 0;
};

// The screen: its size in cells (0 x 0 until the terminal's size is taken) and the adapter.
struct TScreenDescription {
  uint16_t Columns = kDefaultColumns;
  uint16_t Rows = kDefaultRows;
  TVideoProfile Video = TVideoProfile::Vga;
};

// The largest transfer buffer: it lies in the low memory below the DOS arena.
constexpr uint32_t kMaxTransferBuffer = 32768;

// What the DOS extender and its DPMI host offer.
struct TExtenderDescription {
  // tb: the extender's buffer, 0 = none. As large as the low memory below the arena allows, so
  // that a DOS read moves as much as the buffer setting's default does at once.
  uint32_t TransferBufferSize = kMaxTransferBuffer;
  uint32_t DosFreeBytes = 560 * 1024;  // dosfree: the free DOS arena, rounded to paragraphs
  std::vector<TDpmiFault> Faults;      // fail
};

// What the DOS serves.
struct TDosDescription {
  std::vector<TDriveMapping> Drives;
  bool LongNames = true;          // lfn: int 21h 71xxh served
  uint8_t WindowsVersion = 0;     // windows: int 2Fh 1600h AL, 0 = none
  uint16_t Handles = 20;          // handles: the DOS handle limit of the process
  std::string DriveLetters;       // drives: letters DOS reports present ("" = from the mappings)
  uint8_t Floppies = 0;           // floppy: 0, 1 or 2 diskette drives
  std::vector<TDosFault> Faults;  // dosfail
};

// The machine description: what the command line and a --machine file say. BuildMachine
// turns it into the virtual PC; each device is given its own part.
struct TMachine {
  TStorageDescription Storage;
  TRunnerDescription Runner;
  TClockDescription Clock;
  TScreenDescription Screen;
  TExtenderDescription Extender;
  TDosDescription Dos;
  TMouseProfile Mouse = TMouseProfile::Present;
};

// Limits of the values above.
constexpr uint32_t kMaxDosFreeBytes = 0x8FFF * 16;

}  // namespace host
