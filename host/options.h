#pragma once

#include <string>
#include <vector>

#include "host/machine_description.h"

namespace host {

// Takes the host options (every argument beginning with "--") out of argv into Machine and
// gives the program's arguments, argv[0] first, in their order. "--" alone ends the host
// options: what follows goes to the program unchanged. A --machine file is read before the
// other options are applied, so the command line wins over it. False with Error set on an
// unknown option or a bad value.
bool ParseHostOptions(int argc, char** argv, TMachine& machine, std::vector<char*>& programArgs, std::string& error);

// "--help" stands among the host options (before any "--").
bool HostHelpAsked(int argc, char** argv);
// The host options, one a line with what each does, for the help text.
std::string HostOptionsHelp();

// The machine-file format: one key=value per line, blanks around both ignored, lines whose
// first non-blank is '#' and empty lines skipped. Keys: lfn, windows, mouse, tb, dosfree,
// handles, drives, floppy, video, fail (repeatable), dosfail (repeatable), clock, ticks, disk (repeatable), cdrom
// (repeatable), drive (repeatable), writable, headless, script, dump, size, and for the disks
// above them readonly, diskfault and diskevent (repeatable; host/stores/fault_plan.h). Relative
// paths are taken from BaseFolder. Errors name "source:line".
bool ParseMachineText(const std::string& text, const std::string& source, const std::string& baseFolder,
                      TMachine& machine, std::string& error);
bool LoadMachineFile(const std::string& path, TMachine& machine, std::string& error);

// "0300h@5", "0100h@1+", "0300h@2:8021h": one fault of a fail= line.
bool ParseDpmiFault(const std::string& text, TDpmiFault& fault, std::string& error);

// "enospc@write3", "enospc@write3+:100" (100 bytes still fit), "eio@write2", "eio@read5",
// "eio@write" (every write): one fault of a dosfail= line.
bool ParseDosFault(const std::string& text, TDosFault& fault, std::string& error);

}  // namespace host
