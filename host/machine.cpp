#include "host/machine.h"

#include "host/callbacks.h"
#include "host/clock.h"
#include "host/dos.h"
#include "host/dosmem.h"
#include "host/dpmi.h"
#include "host/exit.h"
#include "host/extender.h"
#include "host/faults.h"
#include "host/headless.h"
#include "host/input.h"
#include "host/interrupts.h"
#include "host/memory.h"
#include "host/ports.h"
#include "host/selectors.h"
#include "host/services.h"
#include "host/stubs.h"
#include "host/terminal.h"
#include "host/video.h"

namespace host {
namespace {

TMachine Current;

// The virtual clock's count at start-up unless the description gives one: a fixed, non-zero
// value (one hour after midnight), so that runs repeat and "0 = not yet set" stamps work.
constexpr uint32_t kVirtualStartTicks = 65543;

}  // namespace

void BuildMachine(const TMachine& machine) {
  Current = machine;
  ResetExitState();
  ResetInterrupts();
  ResetServices();
  ResetPorts();
  ResetCallbacks();
  ResetSelectors();
  ResetConventionalMemory(machine);
  ResetDosArena(machine.DosFreeBytes / 16);
  ResetDpmi(machine.Mouse != TMouseProfile::NoCallback);
  ResetExtender(machine.TransferBufferSize);
  ResetFaults(machine.Faults);
  uint32_t start = machine.StartTicks;
  if (!machine.StartTicksGiven) start = machine.VirtualClock ? kVirtualStartTicks : TimeOfDayTicks();
  StartClock(machine.VirtualClock, start);
  // The devices and services of later modules are installed here, each over this machine.
  InstallDos();
  InstallKnownStubs();
  InstallVideo(machine);
  InstallInputDevices(machine);
}

const TMachine& CurrentMachine() { return Current; }

bool StartMachine(int argc, char** argv, std::vector<char*>& programArgs, std::string& error) {
  TMachine machine;
  machine.Columns = machine.Rows = 0;  // still 0 after the options: the terminal's size
  if (!ParseHostOptions(argc, argv, machine, programArgs, error)) return false;
  ChooseScreenSize(machine);
  BuildMachine(machine);
  InstallSignalHandlers();
  // Registered first, so they run last: the final screen and the terminal outlive the
  // program's own exit handlers.
  if (machine.Headless) {
    if (!StartHeadless(machine, error)) return false;
  } else {
    StartTerminal(0, 1);
  }
  if (!machine.Dump.empty()) AddFinalDump(machine.Dump);
  return true;
}

int EndMachine(int code) {
  if (Current.Headless) code = FinishHeadless(code);
  RunExitChain();
  RemoveSignalHandlers();
  return code;
}

}  // namespace host
