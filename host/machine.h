#pragma once

#include <string>
#include <vector>

#include "host/machine_description.h"

namespace host {

// Builds the virtual PC for Machine from scratch: memory map, DOS arena, selectors, DPMI
// state, transfer buffer, vectors, clock, fault plan, disk stores (MachineDisks(),
// host/stores/machine_disks.h; none when one of them cannot be opened); every registry
// (services, stubs, ports, interrupt sources, exit chain) is emptied. Tests call it to get a
// fresh machine.
void BuildMachine(const TMachine& machine);

// Start-up for the executable: parses the host options, builds the machine, installs the
// signal handlers and gives the program's arguments (argv[0] first). False with Error set on
// a bad host option (nothing is built then) or a disk that cannot be opened (the terminal is
// not touched then).
bool StartMachine(int argc, char** argv, std::vector<char*>& programArgs, std::string& error);

// The normal end: runs the exit chain, removes the signal handlers and gives Code back.
int EndMachine(int code);

}  // namespace host
