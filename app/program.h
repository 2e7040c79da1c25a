// The program's entry, called by main() once the virtual PC stands: start-up, the event loop
// and shut-down, and the idle work between events.
#pragma once

#include <cstdint>

class TMainWindow;

// The services the start-up and shut-down call, one per step, so that their order can be
// watched. The program's own (ProgramServices) do the real work.
class TStartupServices {
 public:
  virtual ~TStartupServices() = default;
  // 1: the real-mode transfer buffer and the editor's encoding menu.
  virtual void InitUnits() = 0;
  // 2: the command line and the configuration file.
  virtual void ReadConfiguration() = 0;
  // 3: the framework's button and file-dialog captions from the chosen message table.
  virtual void TakeCaptions() = 0;
  // 4: the heap that answers nil when it cannot satisfy a request.
  virtual void SwitchHeap() = 0;
  // 5: the screen, the desktop and the input devices.
  virtual void StartVideo() = 0;
  virtual void InitDesktop() = 0;
  virtual void StartInput() = 0;
  // 6: nullptr when memory runs out.
  virtual TMainWindow* NewMainWindow() = 0;
  // 7: into the desktop, status reset, registered as the main view, the idle hook installed.
  virtual void InstallMainWindow(TMainWindow& Main) = 0;
  // 8: the start-up device or image of the configuration.
  virtual void OpenStartupDevice(TMainWindow& Main) = 0;
  // 9: until the main window ends the loop.
  virtual void RunEventLoop() = 0;
  // 10: in this order.
  virtual void ClearIdleHook() = 0;
  virtual void StopInput() = 0;
  virtual void FreeFont() = 0;
  virtual void StopVideo() = 0;
};

// The start-up sequence over Services: steps 1 to 10; a main window that cannot be made goes
// straight to shut-down; the start-up device is opened only when the configuration names one.
// The main window is not disposed: the program ends right after. Returns the exit code.
int32_t RunProgram(TStartupServices& Services);

// The program's own services.
TStartupServices& ProgramServices();

int ProgramMain(int argc, char** argv);

// The idle hook: the memory indicator, the status line and one step of each scan window.
void MainIdleHook();
