#pragma once

namespace host {

// Real-mode code the program writes and that this machine stands in for, recognised by its
// bytes (no x86 code runs here). Registered by BuildMachine.
void InstallKnownStubs();

}  // namespace host
