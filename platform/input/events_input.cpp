// Starting and stopping the input devices, and the exit handler that stops them on every
// program end.
#include <cstdio>

#include "host/cpu/exit.h"
#include "platform/input/events.h"
#include "platform/input/keyboard.h"
#include "platform/input/mouse.h"

bool InputStarted = false;
TExitHandler ExitHandler = nullptr;
TExitHandler SavedExitHandler = nullptr;

void HookExitChain() {
  // The chain runs ours at most once per end: RunExitHandlers empties the slot as it goes, so
  // a second hook on the same machine does nothing more.
  host::AddExitHandler(RunExitHandlers);
}

void RunExitHandlers() {
  while (ExitHandler != nullptr) {
    const TExitHandler handler = ExitHandler;
    handler();
    // A handler that did not hand the slot on ends the chain instead of running again.
    if (ExitHandler == handler) ExitHandler = nullptr;
  }
}

void EndProgram(int Code) {
  std::fflush(nullptr);
  host::AbnormalEnd(Code);
}

void StartInput() {
  if (InputStarted) return;
  StartMouse();
  InstallKeyboardIrq();
  InstallDriveSwapStub();
  InputStarted = true;
  // Started again after a StopInput: ours is still registered, and taking it as the one it
  // replaced would lose the handler before it from the chain.
  if (ExitHandler != InputExitHandler) {
    SavedExitHandler = ExitHandler;
    ExitHandler = InputExitHandler;
  }
  HookExitChain();
}

void StopInput() {
  if (!InputStarted) return;
  RemoveDriveSwapStub();
  RemoveKeyboardIrq();
  StopMouse();
  InputStarted = false;
}

void InputExitHandler() {
  ExitHandler = SavedExitHandler;
  SavedExitHandler = nullptr;
  if (InputStarted) StopInput();
}
