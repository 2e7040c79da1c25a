#pragma once

namespace host {

// The program's int 2Fh handler against the drive-swap prompt, which this machine stands in for,
// recognised by its bytes (no x86 code runs here). Registered by BuildMachine.
void InstallDriveSwapStub();

}  // namespace host
