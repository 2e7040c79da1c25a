#include "app/program.h"

#include "app/config.h"
#include "platform/dos/paths.h"
#include "platform/dos/realmode.h"

int ProgramMain(int argc, char** argv) {
  InitRealModeUnit();
  SetProgramArgs(argc, argv);
  ReadConfiguration();
  return 0;
}
