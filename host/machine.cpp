#include "host/machine.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "host/bios/disk_services.h"
#include "host/bios/input.h"
#include "host/bios/video.h"
#include "host/console/headless.h"
#include "host/console/input_keys.h"
#include "host/console/terminal.h"
#include "host/cpu/callbacks.h"
#include "host/cpu/clock.h"
#include "host/cpu/dosmem.h"
#include "host/cpu/dpmi.h"
#include "host/cpu/exit.h"
#include "host/cpu/extender.h"
#include "host/cpu/faults.h"
#include "host/cpu/interrupts.h"
#include "host/cpu/memory.h"
#include "host/cpu/ports.h"
#include "host/cpu/selectors.h"
#include "host/cpu/services.h"
#include "host/devices/ata_controller.h"
#include "host/devices/cd_driver.h"
#include "host/devices/cmos.h"
#include "host/dos/dos.h"
#include "host/dos/dos_disks.h"
#include "host/dos/dos_names.h"
#include "host/dos/dos_paths.h"
#include "host/dos/drive_swap_stub.h"
#include "host/options.h"
#include "host/stores/host_disks.h"
#include "host/stores/machine_disks.h"
#include "host/text_file.h"

namespace host {
namespace {

TMachine Current;
// Why the disks of the machine built last could not be opened; empty when they could.
std::string DiskError;

// The virtual clock's count at start-up unless the description gives one: a fixed, non-zero
// value (one hour after midnight), so that runs repeat and "0 = not yet set" stamps work.
constexpr uint32_t kVirtualStartTicks = 65543;

// The program's arguments as DOS passes them, alive for the whole run.
std::vector<std::string> ProgramArgText;

// A Linux argument (UTF-8) in code page 866, which the program expects. A character the code
// page cannot hold, and a byte that is not valid UTF-8, becomes '?', as DOS shows what it
// cannot represent.
std::string ArgumentToCp866(const char* arg) {
  std::string out;
  const auto* text = reinterpret_cast<const uint8_t*>(arg);
  size_t left = std::char_traits<char>::length(arg);
  while (left > 0) {
    uint32_t code = 0;
    const int used = DecodeUtf8(text, left, code);
    uint8_t c = '?';
    if (used <= 0 || !UnicodeToCp866(code, c)) c = '?';
    const size_t step = used > 0 ? size_t(used) : 1;
    out += char(c);
    text += step;
    left -= step;
  }
  return out;
}

// DOS gives a program its own full path: the executable on the drive whose folder holds it
// (the deepest such folder), in the names DOS lists. Empty when no drive holds it.
std::string ProgramDosPath(bool longNames) {
  std::error_code error;
  const std::filesystem::path exe = std::filesystem::canonical("/proc/self/exe", error);
  if (error) return {};
  std::string best;
  size_t bestDepth = 0;
  for (int drive = 0; drive < 26; ++drive) {
    if (!DosDrivePresent(drive) || !DosDriveReady(drive)) continue;
    const std::filesystem::path root = std::filesystem::canonical(DosDriveRoot(drive), error);
    if (error) continue;
    const std::filesystem::path below = exe.lexically_relative(root);
    if (below.empty() || *below.begin() == "..") continue;
    std::vector<std::string> names;
    for (const auto& part : below) names.push_back(part.string());
    const size_t depth = size_t(std::distance(root.begin(), root.end()));
    if (!best.empty() && depth <= bestDepth) continue;
    best = std::string(1, char('A' + drive)) + ":\\" + DosFolderText(drive, names, longNames);
    bestDepth = depth;
  }
  return best;
}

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
  ResetDosArena(machine.Extender.DosFreeBytes / 16);
  ResetDpmi(machine.Mouse != TMouseProfile::NoCallback);
  ResetExtender(machine.Extender.TransferBufferSize);
  ResetFaults(machine.Extender.Faults);
  uint32_t start = machine.Clock.StartTicks;
  if (!machine.Clock.StartTicksGiven) start = machine.Clock.Virtual ? kVirtualStartTicks : TimeOfDayTicks();
  StartClock(machine.Clock.Virtual, start);
  // The disk stores first: the services below serve from them.
  DiskError.clear();
  OpenDisks(machine.Storage, MachineDisks(), DiskError);
  TStorageDescription diskettes;
  diskettes.Disks = machine.Storage.Diskettes;
  diskettes.Writable = machine.Storage.Writable;
  MachineDiskettes().Clear();
  if (DiskError.empty()) OpenDisks(diskettes, MachineDiskettes(), DiskError);
  TStorageDescription cdroms;
  cdroms.Disks = machine.Storage.CdRoms;
  for (size_t i = 0; i < cdroms.Disks.size(); ++i) cdroms.DiskOptions.push_back({.ReadOnly = true});
  MachineCdRoms().Clear();
  if (DiskError.empty()) OpenDisks(cdroms, MachineCdRoms(), DiskError);
  // The devices and services of later modules are installed here, each over this machine.
  InstallDos(machine.Dos, machine.Storage.Writable);
  InstallBiosDisks(machine.Storage.Writable);
  InstallDosDisks(machine.Dos, machine.Storage.Writable);
  InstallCmos(machine.Clock.Virtual);
  InstallAtaChannels(machine.Storage.Writable);
  InstallCdDriver();
  InstallDriveSwapStub();
  InstallVideo(machine.Screen);
  InstallInputDevices(machine.Mouse, machine.Screen, machine.Runner.Headless);
}

namespace {

// A dump that cannot be written is found before the run, not after it: a folder, or a place
// where no file can be made. A FIFO or a device is left to the end (its reader may come later).
bool CheckDumpPath(const std::string& path, std::string& error) {
  struct stat info;
  if (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
    return error = "cannot write dump \"" + path + "\": it is a folder", false;
  if (stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) return true;
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) return error = "cannot write dump \"" + path + "\": " + std::strerror(errno), false;
  close(fd);
  return true;
}

bool StartMachineFromOptions(int argc, char** argv, std::vector<char*>& programArgs, std::string& error) {
  TMachine machine;
  machine.Screen.Columns = machine.Screen.Rows = 0;  // still 0 after the options: the terminal's size
  if (!ParseHostOptions(argc, argv, machine, programArgs, error)) return false;
  // Without disks of its own the machine has the host's, as a PC has its drives. Headless runs
  // are scripted and repeatable: they see only the disks they are given.
  if (!machine.Runner.Headless && machine.Storage.Disks.empty() && machine.Storage.CdRoms.empty())
    AddHostDisks(machine.Storage);
  if (!machine.Runner.Dump.empty() && !CheckDumpPath(machine.Runner.Dump, error)) return false;
  ChooseScreenSize(machine.Screen, machine.Runner.Headless);
  BuildMachine(machine);
  // A disk that cannot be opened ends the start here, before the terminal is touched.
  if (!DiskError.empty()) return error = DiskError, false;
  // The drive map stands now: the arguments become what DOS would pass.
  ProgramArgText.clear();
  for (size_t i = 0; i < programArgs.size(); ++i) {
    std::string dosPath = i == 0 ? ProgramDosPath(machine.Dos.LongNames) : std::string();
    ProgramArgText.push_back(dosPath.empty() ? ArgumentToCp866(programArgs[i]) : dosPath);
  }
  for (size_t i = 0; i < programArgs.size(); ++i) programArgs[i] = ProgramArgText[i].data();
  InstallSignalHandlers();
  // Registered first, so they run last: the final screen and the terminal outlive the
  // program's own exit handlers.
  if (machine.Runner.Headless) {
    if (!StartHeadless(machine.Runner, error)) return false;
  } else {
    StartTerminal(0, 1);
  }
  if (!machine.Runner.Dump.empty()) AddFinalDump(machine.Runner.Dump);
  return true;
}

}  // namespace

bool StartMachine(int argc, char** argv, std::vector<char*>& programArgs, std::string& error) {
  if (StartMachineFromOptions(argc, argv, programArgs, error)) return true;
  // The line quotes option values and file contents: none of their bytes may reach the
  // terminal as a control.
  error = VisibleText(error);
  return false;
}

int EndMachine(int code) {
  if (Current.Runner.Headless) code = FinishHeadless(code);
  RunExitChain();
  // A final dump that could not be written fails the run that asked for it.
  if (code == 0 && FinalDumpFailed()) code = 1;
  RemoveSignalHandlers();
  return code;
}

}  // namespace host
