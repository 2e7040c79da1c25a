#include "app/program.h"

#include "app/config.h"
#include "platform/paths.h"
#include "platform/realmode.h"

int ProgramMain(int argc, char** argv) {
  InitRealModeUnit();
  SetProgramArgs(argc, argv);
  ReadConfiguration();
  return 0;
}
