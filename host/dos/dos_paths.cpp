#include "host/dos/dos_paths.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "host/dos/dos_folder_cache.h"
#include "host/dos/dos_names.h"

namespace host {
namespace {

constexpr const char* kDosSeparators = "\\/";

struct TDrive {
  bool Present = false;
  std::string Root;        // "" = no folder
  std::string RealRoot;    // Root with its links resolved, to place the host's current folder
  bool FolderSet = false;  // the program chose Folder
  std::vector<std::string> Folder;
  int RootFd = -1;  // Root opened as a path, for the checks that names stay beneath it; -1 not yet
};

TDrive Drives[26];
int Floppies = 0;
int CurrentDrive = -1;  // -1: the first ready drive, C: preferred

std::string AbsoluteFolder(const std::string& folder) {
  std::string f = folder;
  if (f.empty() || f[0] != '/') {
    char cwd[PATH_MAX];
    if (getcwd(cwd, sizeof cwd)) f = std::string(cwd) + "/" + f;
  }
  while (f.size() > 1 && f.back() == '/') f.pop_back();
  return f;
}

bool StatEntry(const std::string& host, struct stat& info) {
  return stat(host.c_str(), &info) == 0 || lstat(host.c_str(), &info) == 0;
}

// The host name a DOS name stands for in Folder; false when it names nothing there. Last: the
// name ends the path, and may well be missing (a name about to be made).
bool LookUpName(const std::string& folder, const std::string& dosName, bool last, std::string& hostName) {
  const std::string direct = DosNameToHost(dosName);
  // A followed view holds every name there, so it answers a missing name without asking the
  // host; a folder on the way is best found by the host's own look-up.
  if (TFolderView* followed = last ? FollowedFolderView(folder) : nullptr) {
    const std::string* found = followed->Has(direct) ? &direct : followed->Find(dosName);
    if (!found) return false;
    hostName = *found;
    return true;
  }
  struct stat info;
  if (lstat((folder == "/" ? "/" + direct : folder + "/" + direct).c_str(), &info) == 0) {
    hostName = direct;  // the exact name is preferred to any other that differs in case only
    return true;
  }
  int error;
  TFolderView* view = FolderView(folder, error);
  const std::string* found = view ? view->Find(dosName) : nullptr;
  if (!found) return false;
  hostName = *found;
  return true;
}

std::vector<std::string> SplitHostPath(const std::string& path) {
  std::vector<std::string> names;
  size_t start = 0;
  while (start < path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (end > start) names.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return names;
}

bool KernelBeneath = true;

// Opens Relative beneath the drive's folder in the kernel (openat2 with RESOLVE_BENEATH), links
// and all: the descriptor, or -1 with errno (ENOSYS where the kernel cannot say).
int OpenBeneath(TDrive& drive, const std::string& relative, int flags, mode_t mode = 0) {
#ifdef SYS_openat2
  if (!KernelBeneath) return errno = ENOSYS, -1;
  // The folder is opened once for the drive's whole life, not once a name.
  if (drive.RootFd < 0) drive.RootFd = open(drive.Root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (drive.RootFd < 0) return errno = ENOSYS, -1;
  struct open_how how = {};
  how.flags = uint64_t(flags);
  how.mode = (flags & O_CREAT) != 0 ? uint64_t(mode) : 0;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
  return int(syscall(SYS_openat2, drive.RootFd, relative.c_str(), &how, sizeof how));
#else
  (void)drive, (void)relative, (void)flags, (void)mode;
  return errno = ENOSYS, -1;
#endif
}

// Whether Relative resolves beneath the drive's folder: 1 when it stays inside or leads
// nowhere, 0 when it leaves, -1 when the kernel cannot say (no openat2, or a filter refuses it).
int ResolvesBeneath(TDrive& drive, const std::string& relative) {
  const int fd = OpenBeneath(drive, relative, O_PATH | O_CLOEXEC);
  const int error = errno;
  if (fd >= 0) {
    close(fd);
    return 1;
  }
  if (error == EXDEV || error == ELOOP) return 0;
  if (error == ENOSYS || error == EPERM || error == EINVAL || error == E2BIG) return -1;
  return 1;  // a name missing or unreachable on the way: the call that follows fails on its own
}

std::string RelativePath(const std::vector<std::string>& names) {
  std::string relative;
  for (const std::string& n : names) relative += (relative.empty() ? "" : "/") + n;
  return relative;
}

// The drive of a DOS path, the folder it starts from (in Path.Names) and its parts: 0, or the
// DOS error.
uint16_t SplitDosPath(const std::string& dos, TDosPath& path, std::vector<std::string>& parts) {
  path = {};
  std::string rest = dos;
  int drive = DosCurrentDrive();
  if (rest.size() >= 2 && rest[1] == ':') {
    const char letter = char(FoldDosChar(uint8_t(rest[0])));
    if (letter < 'A' || letter > 'Z') return 3;
    drive = letter - 'A';
    rest = rest.substr(2);
  }
  if (!DosDrivePresent(drive)) return 3;
  if (!DosDriveReady(drive)) return 21;
  // DOS takes '/' between the parts of a path as it takes '\\'.
  const auto separator = [](char c) { return c == '\\' || c == '/'; };
  if (dos.empty() || (rest.size() >= 2 && separator(rest[0]) && separator(rest[1]))) return 3;  // a network path
  path.Drive = drive;
  if (rest.empty() || !separator(rest[0])) path.Names = DosCurrentFolder(drive);
  for (size_t start = 0; start <= rest.size();) {
    size_t end = rest.find_first_of(kDosSeparators, start);
    if (end == std::string::npos) end = rest.size();
    const std::string part = rest.substr(start, end - start);
    if (!part.empty() && part != ".") parts.push_back(part);
    start = end + 1;
  }
  return 0;
}

}  // namespace

void SetKernelBeneathResolution(bool use) { KernelBeneath = use; }

bool StaysBeneath(int drive, const std::vector<std::string>& names) {
  TDrive& d = Drives[drive];
  if (names.empty() || d.Root.empty() || d.RealRoot == "/") return true;
  const int kernel = ResolvesBeneath(d, RelativePath(names));
  if (kernel >= 0) return kernel == 1;
  // The real path, compared with the folder's: a link that leads nowhere cannot be placed, and
  // is taken as leading out.
  const std::string host = HostPathOf(drive, names);
  char real[PATH_MAX];
  if (!realpath(host.c_str(), real)) {
    const int error = errno;
    struct stat own;
    return error != ELOOP && !(lstat(host.c_str(), &own) == 0 && S_ISLNK(own.st_mode));
  }
  const std::string resolved = real;
  return resolved == d.RealRoot ||
         (resolved.compare(0, d.RealRoot.size(), d.RealRoot) == 0 && resolved[d.RealRoot.size()] == '/');
}

void ResetDosDrives(const TDosDescription& dos) {
  for (TDrive& d : Drives) {
    if (d.RootFd >= 0) close(d.RootFd);
    d = {};
  }
  CurrentDrive = -1;
  Floppies = dos.Floppies;
  Drives[2].Root = "/";
  for (const TDriveMapping& m : dos.Drives) {
    if (m.Letter >= 'A' && m.Letter <= 'Z') Drives[m.Letter - 'A'].Root = AbsoluteFolder(m.Folder);
  }
  if (Floppies == 1 && Drives[1].Root.empty()) Drives[1].Root = Drives[0].Root;  // B: is A:
  if (!dos.DriveLetters.empty()) {
    for (char c : dos.DriveLetters) {
      if (c >= 'A' && c <= 'Z') Drives[c - 'A'].Present = true;
    }
  } else {
    for (TDrive& d : Drives) d.Present = !d.Root.empty();
    if (Floppies >= 1) Drives[0].Present = Drives[1].Present = true;
  }
  for (TDrive& d : Drives) {
    if (!d.Present) d.Root.clear();
    if (d.Root.empty()) continue;
    char real[PATH_MAX];
    d.RealRoot = realpath(d.Root.c_str(), real) ? real : d.Root;
  }
}

bool DosDrivePresent(int drive) { return drive >= 0 && drive < 26 && Drives[drive].Present; }
bool DosDriveReady(int drive) { return DosDrivePresent(drive) && !Drives[drive].Root.empty(); }
const std::string& DosDriveRoot(int drive) { return Drives[drive].Root; }
int DosFloppies() { return Floppies; }

int DosCurrentDrive() {
  if (CurrentDrive >= 0) return CurrentDrive;
  if (DosDriveReady(2)) return 2;
  for (int d = 0; d < 26; ++d) {
    if (DosDriveReady(d)) return d;
  }
  return 2;
}

void SetDosCurrentDrive(int drive) {
  if (DosDrivePresent(drive)) CurrentDrive = drive;
}

void SetDosCurrentFolder(int drive, const std::vector<std::string>& names) {
  if (!DosDrivePresent(drive)) return;
  Drives[drive].FolderSet = true;
  Drives[drive].Folder = names;
}

std::vector<std::string> DosCurrentFolder(int drive) {
  if (DosDrivePresent(drive) && Drives[drive].FolderSet) return Drives[drive].Folder;
  if (drive != 2 || !DosDriveReady(drive)) return {};
  char cwd[PATH_MAX];
  if (!getcwd(cwd, sizeof cwd)) return {};
  const std::string here = cwd, root = Drives[drive].RealRoot;
  if (root == "/") return SplitHostPath(here);
  if (here == root) return {};
  if (here.compare(0, root.size(), root) != 0 || here[root.size()] != '/') return {};
  return SplitHostPath(here.substr(root.size()));
}

std::string HostPathOf(int drive, const std::vector<std::string>& names) {
  std::string path = Drives[drive].Root;
  for (const std::string& n : names) {
    if (path.empty() || path.back() != '/') path += '/';
    path += n;
  }
  return path;
}

uint16_t ResolveDosPath(const std::string& dos, TDosPath& path, bool makesMissing) {
  std::vector<std::string> parts;
  if (const uint16_t error = SplitDosPath(dos, path, parts)) return error;
  const int drive = path.Drive;
  for (size_t i = 0; i < parts.size(); ++i) {
    const bool last = i + 1 == parts.size();
    if (parts[i] == "..") {
      if (!path.Names.empty()) path.Names.pop_back();  // DOS stops at the root, and so do we
      continue;
    }
    const std::string folder = HostPathOf(drive, path.Names);
    if (!last) {
      // A folder on the way that is there by its exact name (links followed) is that name: the
      // look-up would take it, and the check below would pass.
      const std::string direct = DosNameToHost(parts[i]);
      struct stat info;
      if (stat((folder == "/" ? "/" + direct : folder + "/" + direct).c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        path.Names.push_back(direct);
        continue;
      }
    }
    std::string hostName;
    if (!LookUpName(folder, parts[i], last, hostName)) {
      if (!last) return 3;
      // A name the caller makes is made beneath the drive's folder by one open, which checks
      // the folders on the way as it goes.
      if (makesMissing && !path.Names.empty()) path.BeneathLeft = true;
      else if (!StaysBeneath(drive, path.Names)) return 3;
      path.Names.push_back(DosNameToHost(parts[i]));
      path.Host = HostPathOf(drive, path.Names);
      return 0;
    }
    path.Names.push_back(hostName);
    if (!last) {
      struct stat info;
      if (stat(HostPathOf(drive, path.Names).c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return 3;
    }
  }
  // One resolution of the whole path covers every step: a link that leads out of the drive's
  // folder makes a missing folder on the way, and refuses itself at the end.
  if (!StaysBeneath(drive, path.Names)) {
    std::vector<std::string> above = path.Names;
    above.pop_back();
    return StaysBeneath(drive, above) ? 5 : 3;
  }
  path.Host = HostPathOf(drive, path.Names);
  path.Exists = StatEntry(path.Host, path.Info);
  path.IsFolder = path.Exists && S_ISDIR(path.Info.st_mode);
  return 0;
}

int OpenExactDosPath(const std::string& dos, int flags, TDosPath& path) {
  std::vector<std::string> parts;
  if (SplitDosPath(dos, path, parts) != 0) return path = {}, -1;
  for (const std::string& part : parts) {
    // ".." after a name needs that name to exist as a folder: the name-by-name way checks it.
    if (part == "..") return path = {}, -1;
    path.Names.push_back(DosNameToHost(part));
  }
  if (path.Names.empty()) return path = {}, -1;
  TDrive& d = Drives[path.Drive];
  path.Host = HostPathOf(path.Drive, path.Names);
  const int fd = d.RealRoot == "/" ? open(path.Host.c_str(), flags) : OpenBeneath(d, RelativePath(path.Names), flags);
  if (fd < 0) return path = {}, -1;
  if (fstat(fd, &path.Info) != 0) {
    close(fd);
    return path = {}, -1;
  }
  path.Exists = true;
  path.IsFolder = S_ISDIR(path.Info.st_mode);
  return fd;
}

int MakeDosFile(const TDosPath& path, int flags) {
  if (!path.BeneathLeft) return open(path.Host.c_str(), flags, 0666);
  TDrive& d = Drives[path.Drive];
  const std::vector<std::string> above(path.Names.begin(), path.Names.end() - 1);
  if (d.RealRoot != "/") {
    const int fd = OpenBeneath(d, RelativePath(path.Names), flags, 0666);
    const int error = errno;
    if (fd >= 0) return fd;
    if (error == EXDEV || error == ELOOP) return errno = EXDEV, -1;
    // Only where the kernel cannot say does the real path decide.
    if (error != ENOSYS && error != EPERM && error != EINVAL && error != E2BIG) return errno = error, -1;
  }
  if (!StaysBeneath(path.Drive, above)) return errno = EXDEV, -1;
  return open(path.Host.c_str(), flags, 0666);
}

uint16_t CheckNewPath(const std::string& dos) { return dos.find_first_of("*?") == std::string::npos ? 0 : 3; }

void NotePathChange(const TDosPath& path) {
  if (path.Names.empty()) return;
  NoteFolderChange(HostPathOf(path.Drive, std::vector<std::string>(path.Names.begin(), path.Names.end() - 1)));
}

namespace {

// Where the last name of a DOS path starts.
size_t LastNameStart(const std::string& dos) {
  const size_t cut = dos.find_last_of(kDosSeparators);
  if (cut != std::string::npos) return cut + 1;
  return dos.size() >= 2 && dos[1] == ':' ? 2 : 0;
}

}  // namespace

std::string LastDosName(const std::string& dos) { return dos.substr(LastNameStart(dos)); }

uint16_t ResolveDosFolder(const std::string& dos, TDosPath& folder, std::string& lastName) {
  const size_t start = LastNameStart(dos);
  std::string folderPart = dos.substr(0, start);
  lastName = dos.substr(start);
  if (folderPart.empty()) folderPart = ".";
  else if (folderPart.size() == 2 && folderPart[1] == ':') folderPart += ".";
  const uint16_t error = ResolveDosPath(folderPart, folder);
  if (error != 0) return error;
  if (!folder.IsFolder) return 3;
  return 0;
}

std::string DosFolderText(int drive, const std::vector<std::string>& names, bool longNames) {
  std::string text;
  std::vector<std::string> above;
  for (const std::string& n : names) {
    std::string dosName;
    // A long name DOS can hold is its own; the others need the folder's names.
    if (!longNames || !HostNameToDos(n, dosName)) {
      int error;
      TFolderView* view = FolderView(HostPathOf(drive, above), error);
      if (const TDosEntry* e = view ? view->EntryOf(n) : nullptr) dosName = longNames ? e->Long : e->Short;
    }
    if (dosName.empty() && !HostNameToDos(n, dosName)) dosName = MakeAliasName(n, 1);
    if (!text.empty()) text += '\\';
    text += dosName;
    above.push_back(n);
  }
  return text;
}

}  // namespace host
