#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host/machine_description.h"

namespace host {

// The drive map: letters DOS reports present (the machine's DriveLetters, or the mapped
// letters and the diskette drives) and the host folder of each. C: is "/" unless the
// machine maps it; a letter without a folder (a diskette drive, a listed letter nothing maps)
// is present but not ready. Drive numbers here count from 0 = A:.
void ResetDosDrives(const TDosDescription& dos);
bool DosDrivePresent(int drive);
bool DosDriveReady(int drive);
const std::string& DosDriveRoot(int drive);
// The current drive: C: when it has a folder, else the first drive that has one, until the
// program selects another present drive (0Eh).
int DosCurrentDrive();
void SetDosCurrentDrive(int drive);
// Diskette drives: with one, A: and B: are two letters of the same drive.
int DosFloppies();

// The host names of a drive's current folder below its root. Until the program changes it
// (3Bh), C:'s is the host's current folder when that lies inside C:'s folder (the root
// otherwise) and every other drive's is its root. The host's own current folder never moves.
std::vector<std::string> DosCurrentFolder(int drive);
void SetDosCurrentFolder(int drive, const std::vector<std::string>& names);

// The host path of Names below the drive's root.
std::string HostPathOf(int drive, const std::vector<std::string>& names);

struct TDosPath {
  int Drive = 0;
  std::vector<std::string> Names;  // host names below the drive's root
  std::string Host;                // the host path
  bool Exists = false;             // the last name exists (a dangling link counts)
  bool IsFolder = false;
  struct stat Info = {};     // when Exists: stat, or lstat for a dangling link
  bool BeneathLeft = false;  // missing, and its folders on the way are for MakeDosFile to check
};

// Whether Names below the drive's root, its links followed, stays inside the drive's folder
// (always, for a drive whose folder is "/"). A drive mapped to a folder never reaches past it.
bool StaysBeneath(int drive, const std::vector<std::string>& names);
// For tests: false checks by the real path alone, as on a kernel without openat2.
void SetKernelBeneathResolution(bool use);

// A DOS path (code page 866, '\' or '/' between its parts, drive letter optional, relative to
// the drive's current folder) as a host path. Each name is matched against the host folder's
// entries as DOS matches names; a name not found there (only the last may be missing) is taken
// as it stands, through DosNameToHost. ".." stops at the drive's root. 0, or a DOS error: 3 (a
// missing or non-folder step, a step whose links lead out of the drive's folder, a bad drive, an
// empty or network path), 5 (the last name's links lead out of the drive's folder), 21 (the
// drive has no folder). MakesMissing: the caller makes the last name when it is missing, by
// MakeDosFile, which then checks that the folders on the way stay beneath the drive's folder.
uint16_t ResolveDosPath(const std::string& dos, TDosPath& path, bool makesMissing = false);

// Makes the missing file of Path, as resolved for a call that makes it (MakesMissing), by an
// open with Flags (O_CREAT among them): the descriptor, or -1 with errno, EXDEV when the folders
// on the way lead out of the drive's folder (then the path is not found, 3).
int MakeDosFile(const TDosPath& path, int flags);

// The quick way to an existing file: the DOS path's names taken as they stand (each through
// DosNameToHost), opened in one call with Flags, beneath the drive's folder by the kernel. Where
// that open succeeds, ResolveDosPath would have found the same names and the same file: the
// descriptor, with Path filled as ResolveDosPath fills it (Info from the descriptor). -1 for
// anything else (a name in another case, "..", a link leading out, no openat2, a file that is
// not there): the caller then takes ResolveDosPath, which gives every answer.
int OpenExactDosPath(const std::string& dos, int flags, TDosPath& path);

// A path holding '*' or '?' names nothing that can be made: a DOS refuses it, or later
// searches would take the name for a mask. 0, or 3 (path not found), for every call that
// would make a file or folder or rename onto that path.
uint16_t CheckNewPath(const std::string& dos);

// This DOS made, removed or renamed the entry Path names: its folder's view follows.
void NotePathChange(const TDosPath& path);

// The last name of a DOS path as it is written ("" after a trailing separator).
std::string LastDosName(const std::string& dos);

// Lists the folder a path names, for searches: the folder part of a mask path.
uint16_t ResolveDosFolder(const std::string& dos, TDosPath& folder, std::string& lastName);

// The DOS text of Names (no drive, no leading backslash, '\' between), in long or 8.3 names.
std::string DosFolderText(int drive, const std::vector<std::string>& names, bool longNames);

}  // namespace host
