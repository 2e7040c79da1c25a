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

// The hard disks and CD drives of the machine.
struct TStorageDescription {
  std::vector<std::string> Disks;
  std::vector<std::string> CdRoms;
  bool Writable = false;  // block devices may be written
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

// What the DOS extender and its DPMI host offer.
struct TExtenderDescription {
  uint32_t TransferBufferSize = 16384;  // tb: the extender's buffer, 0 = none
  uint32_t DosFreeBytes = 560 * 1024;   // dosfree: the free DOS arena, rounded to paragraphs
  std::vector<TDpmiFault> Faults;       // fail
};

// What the DOS serves.
struct TDosDescription {
  std::vector<TDriveMapping> Drives;
  bool LongNames = true;       // lfn: int 21h 71xxh served
  uint8_t WindowsVersion = 0;  // windows: int 2Fh 1600h AL, 0 = none
  uint16_t Handles = 20;       // handles: the DOS handle limit of the process
  std::string DriveLetters;    // drives: letters DOS reports present ("" = from the mappings)
  uint8_t Floppies = 0;        // floppy: 0, 1 or 2 diskette drives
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
constexpr uint32_t kMaxTransferBuffer = 32768;
constexpr uint32_t kMaxDosFreeBytes = 0x8FFF * 16;

}  // namespace host
