#include "app/program.h"

#include "platform/realmode.h"

int ProgramMain(int, char**) {
  InitRealModeUnit();
  return 0;
}
