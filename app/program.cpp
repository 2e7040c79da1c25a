/*
 * Takes the program from start to exit as a fixed sequence of service calls. ProgramMain stores
 * the arguments at file level, RunProgram sets the order, and TProgramServices does the work of
 * each step. Some steps depend on state left by earlier ones: SwitchHeap keeps the previous heap
 * for StopVideo to restore, and InstallMainWindow sets the main view that MainIdleHook works on
 * between events.
 */
#include "app/program.h"

#include "app/config.h"
#include "app/disk_range_picker.h"
#include "app/main_window.h"
#include "app/open_device.h"
#include "app/program_heap.h"
#include "app/scan_step.h"
#include "app/target_disk_chooser.h"
#include "editor/text_encoding.h"
#include "partitions/drive_letters.h"
#include "platform/base_object.h"
#include "platform/dos/paths.h"
#include "platform/dos/realmode.h"
#include "platform/input/events.h"
#include "platform/memblock.h"
#include "platform/screen/screen.h"
#include "platform/text/messages.h"
#include "ui/desktop.h"
#include "ui/file_dialog.h"
#include "ui/message_box.h"

namespace {

// Kept here because the service methods take no arguments; ReadConfiguration picks them up.
int ProgramArgCount = 0;
char** ProgramArgValues = nullptr;
TBlockHeap* HeapBefore = nullptr;
TDosDriveLinks DriveLinks;  // the partition list's drive letters, from the configured drives

class TProgramServices : public TStartupServices {
 public:
  void InitUnits() override {
    InitRealModeUnit();
    BuildEncodingMenu();
    // Registered with default contents first; ReadConfiguration fills in the exclusions and disk
    // settings and registers the links again.
    SetPartitionLinks(&DriveLinks);
  }
  void ReadConfiguration() override {
    SetProgramArgs(ProgramArgCount, ProgramArgValues);
    ::ReadConfiguration();
    DriveLinks.Exclude = cfgExclude;
    DriveLinks.Settings = ConfiguredDiskSettings();
    SetPartitionLinks(&DriveLinks);
  }
  void TakeCaptions() override {
    ButtonCaptions = Msg(27);
    FileDialogTexts = Msg(28);
  }
  // Block requests go to the budgeted heap from here on, while the old one is remembered for
  // StopVideo.
  void SwitchHeap() override { HeapBefore = SetBlockHeap(&ProgramHeap); }
  void StartVideo() override { ::StartVideo(); }
  void InitDesktop() override { ::InitDesktop(); }
  void StartInput() override { ::StartInput(); }
  TMainWindow* NewMainWindow() override {
    TCellRect Area;
    Desktop.GetClientRect(Area);
    return NewObject<TMainWindow>(Area);
  }
  void InstallMainWindow(TMainWindow& Main) override {
    Desktop.Insert(&Main);
    Main.ResetStatus();
    MainViewRef = &Main;
    InstallDiskRangePicker();
    InstallTargetDiskChooser();
    // Set after MainViewRef, through which the hook finds the window.
    IdleHook = MainIdleHook;
  }
  void OpenStartupDevice(TMainWindow& Main) override { OpenDevice(Main, TDeviceSource::Startup); }
  void RunEventLoop() override { ::RunEventLoop(); }
  void ClearIdleHook() override { IdleHook = nullptr; }
  void StopInput() override { ::StopInput(); }
  void FreeFont() override {
    FreeBlock(cfgFont.Glyphs);
    cfgFont.Height = 0;
    cfgPalette = nullptr;
  }
  void StopVideo() override {
    ::StopVideo();
    // What is freed after the program's end goes back through the heap it came from.
    SetBlockHeap(HeapBefore);
  }
};

}  // namespace

TStartupServices& ProgramServices() {
  // Built on the first call and kept until the program exits, so the returned reference stays
  // valid throughout the run.
  static TProgramServices Services;
  return Services;
}

int32_t RunProgram(TStartupServices& Services) {
  Services.InitUnits();
  Services.ReadConfiguration();
  Services.TakeCaptions();
  Services.SwitchHeap();
  Services.StartVideo();
  Services.InitDesktop();
  Services.StartInput();
  // Without a window the installation, the device and the loop are skipped, but the shut-down
  // steps below still run, so they must not rely on a window.
  if (TMainWindow* Main = Services.NewMainWindow()) {
    Services.InstallMainWindow(*Main);
    // Read only now because ReadConfiguration may change it; -1 means that no device is to be
    // opened.
    if (cfgStartupMode != -1) Services.OpenStartupDevice(*Main);
    Services.RunEventLoop();
  }
  Services.ClearIdleHook();
  Services.StopInput();
  Services.FreeFont();
  Services.StopVideo();
  return 0;
}

int ProgramMain(int argc, char** argv) {
  ProgramArgCount = argc;
  ProgramArgValues = argv;
  return RunProgram(ProgramServices());
}

void MainIdleHook() {
  // The cast holds because InstallMainWindow stores a TMainWindow there; before that step the
  // reference may be null.
  TMainWindow* Main = static_cast<TMainWindow*>(MainViewRef);
  if (Main == nullptr) return;
  if (Main->MemIndicator != nullptr) Main->MemIndicator->Update();
  Main->UpdateStatusLine();
  IdleScanStep();
}
