#pragma once

// The program's entry, called by main() once the virtual PC stands.
int ProgramMain(int argc, char** argv);
