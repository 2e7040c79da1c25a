#pragma once

#include <cstdint>
#include <string>
#include <vector>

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

// The machine description: what the command line and a --machine file say. Every later
// device reads its settings here; BuildMachine turns it into the virtual PC.
struct TMachine {
  // Stores and drives.
  std::vector<std::string> Disks;
  std::vector<std::string> CdRoms;
  std::vector<TDriveMapping> Drives;
  bool Writable = false;

  // Runner.
  bool Headless = false;
  std::string Script;
  std::string Dump;
  uint16_t Columns = 80;
  uint16_t Rows = 25;
  bool VirtualClock = false;
  bool StartTicksGiven = false;
  uint32_t StartTicks = 0;

  // Profile: what the emulated DOS, BIOS and extender offer.
  bool LongNames = true;              // lfn: int 21h 71xxh served
  uint8_t WindowsVersion = 0;         // windows: int 2Fh 1600h AL, 0 = none
  TMouseProfile Mouse = TMouseProfile::Present;
  uint32_t TransferBufferSize = 16384;  // tb: the extender's buffer, 0 = none
  uint32_t DosFreeBytes = 560 * 1024;   // dosfree: the free DOS arena, rounded to paragraphs
  uint16_t Handles = 20;              // handles: the DOS handle limit of the process
  std::string DriveLetters;           // drives: letters DOS reports present ("" = from the mappings)
  uint8_t Floppies = 0;               // floppy: 0, 1 or 2 diskette drives
  TVideoProfile Video = TVideoProfile::Vga;
  std::vector<TDpmiFault> Faults;     // fail
  std::vector<TDosFault> DosFaults;   // dosfail
};

// Limits of the values above.
constexpr uint32_t kMaxTransferBuffer = 32768;
constexpr uint32_t kMaxDosFreeBytes = 0x8FFF * 16;

// Takes the host options (every argument beginning with "--") out of argv into Machine and
// gives the program's arguments, argv[0] first, in their order. "--" alone ends the host
// options: what follows goes to the program unchanged. A --machine file is read before the
// other options are applied, so the command line wins over it. False with Error set on an
// unknown option or a bad value.
bool ParseHostOptions(int argc, char** argv, TMachine& machine, std::vector<char*>& programArgs,
                      std::string& error);

// The machine-file format: one key=value per line, blanks around both ignored, lines whose
// first non-blank is '#' and empty lines skipped. Keys: lfn, windows, mouse, tb, dosfree,
// handles, drives, floppy, video, fail (repeatable), dosfail (repeatable), clock, ticks, disk (repeatable), cdrom
// (repeatable), drive (repeatable), writable, headless, script, dump, size. Relative paths
// are taken from BaseFolder. Errors name "source:line".
bool ParseMachineText(const std::string& text, const std::string& source, const std::string& baseFolder,
                      TMachine& machine, std::string& error);
bool LoadMachineFile(const std::string& path, TMachine& machine, std::string& error);

// "0300h@5", "0100h@1+", "0300h@2:8021h": one fault of a fail= line.
bool ParseDpmiFault(const std::string& text, TDpmiFault& fault, std::string& error);

// "enospc@write3", "enospc@write3+:100" (100 bytes still fit), "eio@write2", "eio@read5",
// "eio@write" (every write): one fault of a dosfail= line.
bool ParseDosFault(const std::string& text, TDosFault& fault, std::string& error);

}  // namespace host
