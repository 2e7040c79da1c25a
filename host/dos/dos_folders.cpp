#include "host/dos/dos_folders.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "host/cpu/memory.h"
#include "host/devices/cd_driver.h"
#include "host/dos/dos_call.h"
#include "host/dos/dos_errors.h"
#include "host/dos/dos_names.h"
#include "host/dos/dos_paths.h"

namespace host {
namespace {

// The drive number of BL or DL: 0 = the current drive, 1 = A:; -1 when absent.
int DriveOf(uint8_t number) {
  const int drive = number == 0 ? DosCurrentDrive() : number - 1;
  return DosDrivePresent(drive) ? drive : -1;
}

bool ReadPath(uint32_t address, std::string& dos) { return ReadDosText(address, kDosMaxPath - 1, dos); }

// The path at Address, resolved; false once the call has failed on it. A path for a new entry
// must be one that can be made.
bool ResolveCallPath(TRmRegs& regs, uint32_t address, TDosPath& path, bool made = false) {
  std::string dos;
  if (!ReadPath(address, dos)) return DosFail(regs, dePathNotFound), false;
  uint16_t error = made ? CheckNewPath(dos) : 0;
  if (error == 0) error = ResolveDosPath(dos, path);
  if (error != 0) return DosFail(regs, error), false;
  return true;
}

}  // namespace

void ServeSelectDrive(TRmRegs& regs) {
  SetDosCurrentDrive(regs.DL());  // an absent drive leaves the current one, as on DOS
  regs.SetAL(26);                 // the letters there are, A: to Z:
}

void ServeCurrentDrive(TRmRegs& regs) { regs.SetAL(uint8_t(DosCurrentDrive())); }

void ServeMakeFolder(TRmRegs& regs) {
  TDosPath path;
  if (!ResolveCallPath(regs, Physical(regs.DS, regs.DX()), path, true)) return;
  if (path.Exists) return DosFail(regs, deAccessDenied);
  if (mkdir(path.Host.c_str(), 0777) != 0) return DosFail(regs, DosErrorFromErrno(errno, TDosOp::Other));
  NotePathChange(path);
  DosSucceed(regs);
}

void ServeRemoveFolder(TRmRegs& regs) {
  TDosPath path;
  if (!ResolveCallPath(regs, Physical(regs.DS, regs.DX()), path)) return;
  if (!path.IsFolder) return DosFail(regs, dePathNotFound);
  if (path.Names.empty()) return DosFail(regs, deAccessDenied);
  if (path.Names == DosCurrentFolder(path.Drive)) return DosFail(regs, deCurrentFolder);
  // A link to a folder is no folder to remove: rmdir says so with ENOTDIR.
  if (rmdir(path.Host.c_str()) != 0) return DosFail(regs, DosErrorFromErrno(errno, TDosOp::Other));
  NotePathChange(path);
  DosSucceed(regs);
}

void ServeChangeFolder(TRmRegs& regs) {
  TDosPath path;
  if (!ResolveCallPath(regs, Physical(regs.DS, regs.DX()), path)) return;
  if (!path.IsFolder) return DosFail(regs, dePathNotFound);
  SetDosCurrentFolder(path.Drive, path.Names);
  DosSucceed(regs);
}

void ServeRemoveFile(TRmRegs& regs) {
  TDosPath path;
  if (!ResolveCallPath(regs, Physical(regs.DS, regs.DX()), path)) return;
  if (!path.Exists) return DosFail(regs, deFileNotFound);
  if (path.IsFolder) return DosFail(regs, deAccessDenied);
  // A read-only file stays, as on DOS, even for the administrator (who could unlink it).
  struct stat own;
  if (lstat(path.Host.c_str(), &own) == 0 && !S_ISLNK(own.st_mode) && (own.st_mode & S_IWUSR) == 0)
    return DosFail(regs, deAccessDenied);
  if (unlink(path.Host.c_str()) != 0) return DosFail(regs, DosErrorFromErrno(errno, TDosOp::Other));
  NotePathChange(path);
  DosSucceed(regs);
}

void ServeRename(TRmRegs& regs) {
  std::string from, to;
  if (!ReadPath(Physical(regs.DS, regs.DX()), from) || !ReadPath(Physical(regs.ES, regs.DI()), to))
    return DosFail(regs, dePathNotFound);
  const std::string last = LastDosName(to);
  if (last.empty() || last == "." || last == "..") return DosFail(regs, dePathNotFound);
  if (const uint16_t error = CheckNewPath(to); error != 0) return DosFail(regs, error);
  TDosPath source, target;
  if (const uint16_t error = ResolveDosPath(from, source); error != 0) return DosFail(regs, error);
  if (!source.Exists) return DosFail(regs, deFileNotFound);
  if (const uint16_t error = ResolveDosPath(to, target); error != 0) return DosFail(regs, error);
  if (target.Drive != source.Drive) return DosFail(regs, deNotSameDevice);
  if (source.Names.empty()) return DosFail(regs, deAccessDenied);
  // A new name that finds the entry itself changes its case only: the name as written is made.
  const bool itself = target.Exists && target.Host == source.Host;
  if (target.Exists && !itself) return DosFail(regs, deAccessDenied);
  target.Names.back() = DosNameToHost(last);
  const std::string host = HostPathOf(target.Drive, target.Names);
  if (host == source.Host) return DosSucceed(regs);
  // Never onto an entry that appeared meanwhile; a file system without the flag is asked first.
  int result = renameat2(AT_FDCWD, source.Host.c_str(), AT_FDCWD, host.c_str(), itself ? 0 : RENAME_NOREPLACE);
  if (result != 0 && (errno == EINVAL || errno == ENOSYS) && !itself) {
    struct stat info;
    if (lstat(host.c_str(), &info) == 0) errno = EEXIST;
    else result = rename(source.Host.c_str(), host.c_str());
  }
  // EINVAL: a folder into its own subfolder, which DOS refuses as access denied.
  if (result != 0) return DosFail(regs, errno == EINVAL ? deAccessDenied : DosErrorFromErrno(errno, TDosOp::Other));
  NotePathChange(source);
  NotePathChange(target);
  DosSucceed(regs);
}

void ServeAttributes(TRmRegs& regs, bool longCall) {
  const uint8_t sub = longCall ? regs.BL() : regs.AL();
  if (sub > 1) return DosFail(regs, deInvalidFunction);
  TDosPath path;
  if (!ResolveCallPath(regs, Physical(regs.DS, regs.DX()), path)) return;
  if (!path.Exists) return DosFail(regs, deFileNotFound);
  if (sub == 0) {
    const bool readOnly = !path.IsFolder && (path.Info.st_mode & S_IWUSR) == 0;
    regs.SetCX(uint16_t(path.IsFolder ? 0x10 : 0x20 | (readOnly ? 0x01 : 0)));
    return DosSucceed(regs);
  }
  const uint16_t attributes = regs.CX();
  if (attributes & 0x18) return DosFail(regs, deAccessDenied);  // folder and label bits cannot be set
  // Only read-only has a host meaning; on a folder DOS does not enforce it, so neither do we.
  if (!path.IsFolder) {
    const mode_t mode = path.Info.st_mode & 07777;
    const mode_t wanted = (attributes & 1) ? mode & ~mode_t(0222) : mode | S_IWUSR;
    if (wanted != mode && chmod(path.Host.c_str(), wanted) != 0)
      return DosFail(regs, DosErrorFromErrno(errno, TDosOp::Other));
  }
  DosSucceed(regs);
}

void ServeDriveRemote(TRmRegs& regs) {
  // A CD drive's letter is the CD-ROM driver's, a remote drive to DOS (bit 12).
  if (regs.BL() != 0 && CdDriveOfLetter(regs.BL() - 1) >= 0) {
    regs.SetDX(0x1000);
    return DosSucceed(regs);
  }
  if (DriveOf(regs.BL()) < 0) return DosFail(regs, deInvalidDrive);
  // Bit 11: the drive answers the logical-drive calls (440Eh); bit 12 (remote) stays clear.
  regs.SetDX(0x0800);
  DosSucceed(regs);
}

void ServeLogicalDrive(TRmRegs& regs) {
  const int drive = DriveOf(regs.BL());
  if (drive < 0) return DosFail(regs, deInvalidDrive);
  // One diskette drive answers to A: and B:; A: is the active letter.
  regs.SetAL(DosFloppies() == 1 && drive <= 1 ? 1 : 0);
  DosSucceed(regs);
}

void ServeCurrentFolder(TRmRegs& regs, bool longNames) {
  const int drive = DriveOf(regs.DL());
  if (drive < 0) return DosFail(regs, deInvalidDrive);
  const std::string text = DosFolderText(drive, DosCurrentFolder(drive), longNames);
  // DOS keeps at most 64 bytes for a current folder, the long-name DOS 260; a text that does
  // not fit is refused rather than cut, since a cut folder is another folder.
  if (text.size() + 1 > (longNames ? kDosMaxPath : 64)) return DosFail(regs, dePathNotFound);
  if (!WriteDosText(Physical(regs.DS, regs.SI()), text)) return DosFail(regs, deGeneralFailure);
  regs.SetAX(0x0100);  // what DOS leaves in AX
  DosSucceed(regs);
}

namespace {

// The full DOS text of a path, "X:\\" and each step in its long or 8.3 name; a last name that
// is missing is written as given (folded, for the 8.3 form). 0, or a DOS error.
uint16_t PathText(const std::string& dos, bool longNames, bool missingLast, size_t room, std::string& text) {
  TDosPath path;
  if (const uint16_t error = ResolveDosPath(dos, path); error != 0) return error;
  if (!path.Exists && !missingLast) return deFileNotFound;
  std::string last;
  if (!path.Exists) {
    path.Names.pop_back();
    last = longNames ? LastDosName(dos) : FoldDosName(LastDosName(dos));
  }
  text = std::string(1, char('A' + path.Drive)) + ":\\" + DosFolderText(path.Drive, path.Names, longNames);
  if (!last.empty()) text += (path.Names.empty() ? "" : "\\") + last;
  return text.size() + 1 > room ? dePathNotFound : 0;
}

}  // namespace

void ServeTrueName(TRmRegs& regs) {
  std::string dos, text;
  if (!ReadPath(Physical(regs.DS, regs.SI()), dos)) return DosFail(regs, dePathNotFound);
  // DOS's own form: 8.3 names, upper case, in its 128-byte buffer.
  if (const uint16_t error = PathText(dos, false, true, 128, text); error != 0) return DosFail(regs, error);
  if (!WriteDosText(Physical(regs.ES, regs.DI()), text)) return DosFail(regs, deGeneralFailure);
  DosSucceed(regs);
}

void ServePathForm(TRmRegs& regs) {
  if (regs.CL() > 2 || (regs.CH() != 0 && regs.CH() != 0x80)) return DosFail(regs, deInvalidFunction);
  std::string dos, text;
  if (!ReadPath(Physical(regs.DS, regs.SI()), dos)) return DosFail(regs, dePathNotFound);
  // The full form names what may not be there yet; the 8.3 and long forms name what is.
  const uint16_t error = PathText(dos, regs.CL() != 1, regs.CL() == 0, kDosMaxPath, text);
  if (error != 0) return DosFail(regs, error);
  if (!WriteDosText(Physical(regs.ES, regs.DI()), text)) return DosFail(regs, deGeneralFailure);
  DosSucceed(regs);
}

}  // namespace host
