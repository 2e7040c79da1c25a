#include "host/dos/dos_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <vector>

#include "host/cpu/memory.h"
#include "host/dos/dos.h"
#include "host/dos/dos_call.h"
#include "host/dos/dos_errors.h"
#include "host/dos/dos_paths.h"
#include "host/dos/dos_times.h"
#include "host/read_ahead.h"
#include "host/stores/machine_disks.h"

namespace host {
namespace {

constexpr uint16_t kFirstFileHandle = 5;
constexpr uint32_t kLastPosition = 0xFFFFFFFEu;
constexpr uint32_t kMaxHandleTable = 0xFFFE;
constexpr uint16_t kDefaultSystemFiles = 255;

// The reading ahead of one open file: owned by its table entry, so that clearing the entry or
// the table gives it back; a copy of the entry (a duplicate handle) starts without one.
class TOwnedReadAhead {
 public:
  TOwnedReadAhead() = default;
  TOwnedReadAhead(const TOwnedReadAhead&) {}
  TOwnedReadAhead& operator=(const TOwnedReadAhead& other) {
    if (this != &other) Reset();
    return *this;
  }
  ~TOwnedReadAhead() { Reset(); }
  TReadAhead* operator->() const { return Ahead; }
  explicit operator bool() const { return Ahead != nullptr; }
  void Make(int fd) { Ahead = new (std::nothrow) TReadAhead(fd); }
  void Reset() {
    delete Ahead;
    Ahead = nullptr;
  }

 private:
  TReadAhead* Ahead = nullptr;
};

struct TOpenFile {
  int Fd = -1;
  uint8_t Access = 0;  // 0 read, 1 write, 2 both
  // A configured disk's host file is read and written through its store, so that the disk's
  // faults and read-only setting are the same to every service; Fd (opened for reading) then
  // keeps only the position and the size.
  TStore* Store = nullptr;
  // The file position as last set or moved here, -1 when not known: a read or write needs no
  // lseek to learn it. Not kept for a handle whose descriptor shares its position with another
  // (a duplicate), nor across a transfer through the store.
  int64_t Known = -1;
  bool Shared = false;
  // A plain file read in order is read ahead (made at its first read, given back at the close;
  // a duplicate shares the position and reads without it).
  enum : uint8_t { fkUnknown, fkPlain, fkOther } Kind = fkUnknown;
  TOwnedReadAhead Ahead;
  // Reads through it leave the descriptor's own position behind Known; whatever uses that
  // position moves it there first (CatchUp).
  bool Behind = false;
  // Times set through 5701h/5705h are set again at the close, so that writes after them do
  // not move them (DOS keeps them the same way).
  bool WriteTimeSet = false, AccessTimeSet = false;
  struct timespec WriteTime = {}, AccessTime = {};
};

std::vector<TOpenFile> Table;
uint16_t SystemFiles = kDefaultSystemFiles;
std::vector<TDosFault> Faults;
uint32_t Writes = 0, Reads = 0;
bool DevicesWritable = false;

size_t OpenCount() {
  size_t n = 0;
  for (const TOpenFile& f : Table) n += f.Fd >= 0;
  return n;
}

// The free handle for a new file, or 0 with the DOS error in Error.
uint16_t FreeHandle(uint16_t& error) {
  if (OpenCount() >= SystemFiles) return error = deTooManyFiles, 0;
  for (size_t h = kFirstFileHandle; h < Table.size(); ++h) {
    if (Table[h].Fd < 0) return uint16_t(h);
  }
  return error = deTooManyFiles, 0;
}

TOpenFile* FileOf(uint16_t handle) {
  if (handle < kFirstFileHandle || handle >= Table.size() || Table[handle].Fd < 0) return nullptr;
  return &Table[handle];
}

bool ReadOnlyAttribute(const struct stat& info) { return (info.st_mode & S_IWUSR) == 0; }

constexpr int kOpenFlags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

// Whether the existing file Info describes may be opened for Access (Truncate: emptied): 0 with
// the open's Flags and the disk Store that serves the file, or the DOS error.
uint16_t CheckExistingFile(const struct stat& info, uint8_t access, bool truncate, int& flags, TStore*& store) {
  const bool writing = access != 0 || truncate;
  if (S_ISDIR(info.st_mode) || S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode)) return deAccessDenied;
  // DOS refuses to write a read-only file even to the administrator.
  if (writing && ReadOnlyAttribute(info)) return deAccessDenied;
  store = MachineDisks().StoreOfFile(info);
  if (store) {
    // A disk keeps its size, and a read-only one is not written by any way in.
    if (truncate || (writing && store->ReadOnly())) return deAccessDenied;
    flags = O_RDONLY | kOpenFlags;
  } else if (S_ISBLK(info.st_mode) || S_ISCHR(info.st_mode)) {
    // A device is a disk reached by its name: written only on a writable machine, and a block
    // device then only when nobody holds it (mounted, or opened exclusively), as a disk is.
    if (writing && !DevicesWritable) return deAccessDenied;
    if (writing && S_ISBLK(info.st_mode)) flags |= O_EXCL;
  }
  return 0;
}

// The new descriptor Fd as Handle; Plain: Fd is known to be a plain file.
void AdoptHostFile(int fd, bool plain, uint8_t access, TStore* store, uint16_t handle) {
  // The open did not wait for a device; the transfers may. O_NONBLOCK was the only status flag
  // the open asked for, so none is left: no need to ask the descriptor for its flags first. A
  // plain file's transfers never wait on the flag, and keep it.
  if (!plain) fcntl(fd, F_SETFL, 0);
  TOpenFile& f = Table[handle];
  f = {};
  f.Fd = fd;
  if (plain) f.Kind = TOpenFile::fkPlain;
  f.Access = access;
  f.Store = store;
}

// Opens Path for Access into Handle; Create makes a new file (its read-only attribute from
// Attributes), Truncate empties an existing one.
uint16_t OpenHostFile(const TDosPath& path, uint8_t access, bool create, bool truncate, uint16_t attributes,
                      uint16_t handle) {
  int flags = (access == 0 ? O_RDONLY : access == 1 ? O_WRONLY : O_RDWR) | kOpenFlags;
  TStore* store = nullptr;
  if (path.Exists) {
    if (const uint16_t error = CheckExistingFile(path.Info, access, truncate, flags, store)) return error;
  }
  // A new file is a plain one: its open has nothing to wait for.
  if (create) flags = (flags & ~O_NONBLOCK) | O_CREAT | O_EXCL;
  if (truncate) flags |= O_TRUNC, NoteHostFileWrite();
  const int fd = create ? MakeDosFile(path, flags) : open(path.Host.c_str(), flags, 0666);
  if (fd < 0) {
    if (create && errno == EEXIST) return deFileExists;
    if (create && errno == EXDEV) return dePathNotFound;
    return DosErrorFromErrno(errno, TDosOp::Other);
  }
  if (create) NotePathChange(path);
  if (create && (attributes & 1)) {
    struct stat info;
    if (fstat(fd, &info) != 0) {
      const int error = errno;
      close(fd);
      return DosErrorFromErrno(error, TDosOp::Other);
    }
    fchmod(fd, info.st_mode & ~mode_t(0222));
  }
  // What Path's status said may have changed before the open; a file just made has not.
  AdoptHostFile(fd, create, access, store, handle);
  return 0;
}

// Opens an existing file for reading by its exact names in one host call: true with the result
// in Error (0, or the DOS error the open would have given), false when the exact names do not
// open, and the name-by-name way must answer.
bool OpenExactFile(const std::string& dos, uint16_t handle, TDosPath& path, uint16_t& error) {
  const int fd = OpenExactDosPath(dos, O_RDONLY | kOpenFlags, path);
  if (fd < 0) return false;
  int flags = O_RDONLY | kOpenFlags;
  TStore* store = nullptr;
  if ((error = CheckExistingFile(path.Info, 0, false, flags, store)) != 0) {
    close(fd);
    return true;
  }
  AdoptHostFile(fd, S_ISREG(path.Info.st_mode), 0, store, handle);
  return true;
}

// Closes F's descriptor, its reading ahead first; 0 or -1 with errno as close gives.
int CloseDescriptor(TOpenFile& f) {
  f.Ahead.Reset();
  return close(f.Fd);
}

// Puts the descriptor's position where reads ahead left the file's; false with errno set when
// the host cannot.
bool CatchUp(TOpenFile& f) {
  if (!f.Behind) return true;
  if (lseek(f.Fd, off_t(f.Known), SEEK_SET) < 0) return false;
  f.Behind = false;
  return true;
}

// The file's position: the one kept, else lseek's (then kept).
int64_t Tell(TOpenFile& f) {
  if (f.Known >= 0 && !f.Shared) return f.Known;
  const off_t p = lseek(f.Fd, 0, SEEK_CUR);
  f.Known = f.Shared ? -1 : int64_t(p);
  return p;
}

// After a transfer of N bytes from the known position.
void Moved(TOpenFile& f, uint32_t n) {
  if (f.Known >= 0) f.Known += n;
}

uint32_t Position(TOpenFile& f) {
  const int64_t p = Tell(f);
  return p < 0 ? 0 : p > int64_t(kLastPosition) ? kLastPosition : uint32_t(p);
}

// How many of Count bytes a transfer may move without passing the last 32-bit position.
uint32_t RoomBeforeLimit(TOpenFile& f, uint32_t count) {
  const int64_t p = Tell(f);
  if (p < 0) return count;  // not seekable: no position to keep in range
  if (p >= off_t(kLastPosition)) return 0;
  const uint64_t room = uint64_t(kLastPosition) - uint64_t(p);
  return count < room ? count : uint32_t(room);
}

// The fault, if any, that hits this transfer; Later says whether it is a repeat.
const TDosFault* TakeFault(bool write, uint32_t count, bool& later) {
  for (const TDosFault& f : Faults) {
    const bool isWrite = f.Kind != TDosFaultKind::ReadError;
    if (isWrite != write) continue;
    if (count == f.Nth || (f.EveryLater && count > f.Nth)) {
      later = count != f.Nth;
      return &f;
    }
  }
  return nullptr;
}

// The end of the file: lseek rather than fstat, as block devices have a size too.
off_t EndOf(int fd) {
  const off_t here = lseek(fd, 0, SEEK_CUR);
  const off_t end = lseek(fd, 0, SEEK_END);
  if (here >= 0) lseek(fd, here, SEEK_SET);
  return end;
}

// The DOS error of a failed sector of a disk's store.
uint16_t DosErrorOfSector(TSectorOutcome outcome, bool write) {
  switch (outcome) {
    case TSectorOutcome::NotFound: return deSectorNotFound;
    case TSectorOutcome::WriteProtected: return deWriteProtected;
    case TSectorOutcome::NotReady:
    case TSectorOutcome::TimeOut: return deNotReady;
    case TSectorOutcome::MediaChanged: return deDiskChange;
    case TSectorOutcome::DeviceFault:
    case TSectorOutcome::Aborted: return deGeneralFailure;
    default: return write ? deWriteFault : deReadFault;
  }
}

// 0 when every sector of a store's transfer arrived (corrected ones count), else the DOS
// error of the first one that did not.
uint16_t DosErrorOfTransfer(const TStoreResult& result, uint32_t count, bool write) {
  for (const TSectorFailure& failure : result.Failures) {
    if (failure.Outcome != TSectorOutcome::Corrected) return DosErrorOfSector(failure.Outcome, write);
  }
  return result.Transferred < count ? (write ? deWriteFault : deReadFault) : 0;
}

// The Want bytes at the position of a file served by a store, read whole sectors at a time:
// 0 with Got set, or the DOS error of the sector that failed (the position then stays).
uint16_t ReadThroughStore(TOpenFile& f, uint8_t* target, uint32_t want, uint32_t& got) {
  got = 0;
  const off_t here = lseek(f.Fd, 0, SEEK_CUR), end = EndOf(f.Fd);
  if (here < 0 || end < 0) return DosErrorFromErrno(errno, TDosOp::Read);
  if (here >= end || want == 0) return 0;
  want = uint32_t(std::min<uint64_t>(want, uint64_t(end - here)));
  const uint32_t size = f.Store->SectorSize();
  const uint64_t first = uint64_t(here) / size, last = (uint64_t(here) + want - 1) / size;
  const uint32_t count = uint32_t(last - first + 1);
  std::vector<uint8_t> sectors(size_t(count) * size);
  if (const uint16_t error = DosErrorOfTransfer(f.Store->Read(first, count, sectors.data()), count, false))
    return error;
  std::memcpy(target, sectors.data() + uint64_t(here) % size, want);
  lseek(f.Fd, here + off_t(want), SEEK_SET);
  got = want;
  return 0;
}

// The Want bytes at the position of a file served by a store, as whole sectors: a sector
// written in part is read first. A disk never grows: the count stops at its end.
uint16_t WriteThroughStore(TOpenFile& f, const uint8_t* source, uint32_t want, uint32_t& put) {
  put = 0;
  const off_t here = lseek(f.Fd, 0, SEEK_CUR), end = EndOf(f.Fd);
  if (here < 0 || end < 0) return DosErrorFromErrno(errno, TDosOp::Write);
  if (here >= end || want == 0) return 0;
  want = uint32_t(std::min<uint64_t>(want, uint64_t(end - here)));
  const uint32_t size = f.Store->SectorSize();
  const uint64_t first = uint64_t(here) / size, last = (uint64_t(here) + want - 1) / size;
  const uint32_t count = uint32_t(last - first + 1);
  const uint32_t head = uint32_t(uint64_t(here) % size);
  std::vector<uint8_t> sectors(size_t(count) * size);
  if (head != 0) {
    if (const uint16_t error = DosErrorOfTransfer(f.Store->Read(first, 1, sectors.data()), 1, false)) return error;
  }
  if ((head + want) % size != 0 && (last != first || head == 0)) {
    uint8_t* tail = sectors.data() + size_t(count - 1) * size;
    if (const uint16_t error = DosErrorOfTransfer(f.Store->Read(last, 1, tail), 1, false)) return error;
  }
  std::memcpy(sectors.data() + head, source, want);
  if (const uint16_t error = DosErrorOfTransfer(f.Store->Write(first, count, sectors.data()), count, true))
    return error;
  lseek(f.Fd, here + off_t(want), SEEK_SET);
  put = want;
  return 0;
}

void SetTimes(const TOpenFile& f) {
  struct timespec times[2];
  times[0] = f.AccessTimeSet ? f.AccessTime : timespec{0, UTIME_OMIT};
  times[1] = f.WriteTimeSet ? f.WriteTime : timespec{0, UTIME_OMIT};
  futimens(f.Fd, times);
}

}  // namespace

void ResetDosFiles(uint16_t handles, bool devicesWritable) {
  for (TOpenFile& f : Table) {
    if (f.Fd >= 0) CloseDescriptor(f);
  }
  Table.assign(handles < kFirstFileHandle ? kFirstFileHandle : handles, TOpenFile{});
  SystemFiles = kDefaultSystemFiles;
  Faults.clear();
  Writes = Reads = 0;
  DevicesWritable = devicesWritable;
}

void SetDosSystemFiles(uint16_t files) { SystemFiles = files; }
void SetDosFaults(const std::vector<TDosFault>& faults) { Faults = faults; }
void AddDosFault(const TDosFault& fault) { Faults.push_back(fault); }

void ServeOpenFile(TRmRegs& regs) {
  const uint8_t access = regs.AL() & 7;
  if (access > 2) return DosFail(regs, deInvalidAccess);
  std::string dos;
  if (!ReadDosText(Physical(regs.DS, regs.DX()), kDosMaxPath - 1, dos)) return DosFail(regs, dePathNotFound);
  uint16_t error = 0;
  const uint16_t handle = FreeHandle(error);
  if (handle == 0) return DosFail(regs, error);
  TDosPath path;
  if (access == 0 && OpenExactFile(dos, handle, path, error)) {
    if (error != 0) return DosFail(regs, error);
    regs.SetAX(handle);
    return DosSucceed(regs);
  }
  if ((error = ResolveDosPath(dos, path)) != 0) return DosFail(regs, error);
  if (!path.Exists) return DosFail(regs, deFileNotFound);
  if ((error = OpenHostFile(path, access, false, false, 0, handle)) != 0) return DosFail(regs, error);
  regs.SetAX(handle);
  DosSucceed(regs);
}

void ServeExtendedOpen(TRmRegs& regs) {
  const uint8_t access = regs.BX() & 7;
  const uint16_t action = regs.DX(), attributes = regs.CX();
  const uint8_t ifExists = action & 15, ifMissing = (action >> 4) & 15;
  if (access > 2) return DosFail(regs, deInvalidAccess);
  if (ifExists > 2 || ifMissing > 1 || action > 0xFF || (ifExists == 0 && ifMissing == 0))
    return DosFail(regs, deInvalidFunction);
  if (attributes & 0x18) return DosFail(regs, deAccessDenied);  // no folders or labels through an open
  std::string dos;
  if (!ReadDosText(Physical(regs.DS, regs.SI()), kDosMaxPath - 1, dos)) return DosFail(regs, dePathNotFound);
  uint16_t error = 0;
  const uint16_t handle = FreeHandle(error);
  if (handle == 0) return DosFail(regs, error);
  TDosPath path;
  // Reading a file that is there (the common open) goes the quick way.
  if (access == 0 && ifExists == 1 && OpenExactFile(dos, handle, path, error)) {
    if (error != 0) return DosFail(regs, error);
    regs.SetAX(handle);
    regs.SetCX(1);
    return DosSucceed(regs);
  }
  if ((error = ResolveDosPath(dos, path, ifMissing == 1)) != 0) return DosFail(regs, error);
  uint16_t taken;
  if (path.Exists) {
    if (path.IsFolder) return DosFail(regs, deAccessDenied);
    if (ifExists == 0) return DosFail(regs, deFileExists);
    taken = ifExists == 1 ? 1 : 3;
    error = OpenHostFile(path, access, false, ifExists == 2, attributes, handle);
  } else {
    if (ifMissing == 0) return DosFail(regs, deFileNotFound);
    if ((error = CheckNewPath(dos)) != 0) return DosFail(regs, error);
    taken = 2;
    error = OpenHostFile(path, access, true, false, attributes, handle);
  }
  if (error != 0) return DosFail(regs, error);
  regs.SetAX(handle);
  regs.SetCX(taken);
  DosSucceed(regs);
}

void ServeCloseFile(TRmRegs& regs) {
  TOpenFile* f = FileOf(regs.BX());
  if (!f) return DosFail(regs, deInvalidHandle);
  if (f->WriteTimeSet || f->AccessTimeSet) SetTimes(*f);
  const int result = CloseDescriptor(*f);
  const int error = errno;
  *f = {};
  if (result != 0 && error != EINTR) return DosFail(regs, DosErrorFromErrno(error, TDosOp::Write));
  DosSucceed(regs);
}

namespace {

// A read of a plain file at its known position, through its reading ahead: the position moves
// on as read would move it (the descriptor's own follows when something needs it).
void ReadAhead(TRmRegs& regs, TOpenFile& f, uint8_t* target, uint32_t want) {
  const ssize_t n = f.Ahead->ReadAt(target, want, uint64_t(f.Known));
  if (n < 0) return DosFail(regs, DosErrorFromErrno(errno, TDosOp::Read));
  f.Known += n;
  f.Behind = true;
  regs.SetAX(uint16_t(n));
  DosSucceed(regs);
}

}  // namespace

void ServeReadFile(TRmRegs& regs) {
  TOpenFile* f = FileOf(regs.BX());
  if (!f) return DosFail(regs, deInvalidHandle);
  if (f->Access == 1) return DosFail(regs, deAccessDenied);
  bool later;
  if (TakeFault(false, ++Reads, later)) return DosFail(regs, deReadFault);
  const uint32_t address = Physical(regs.DS, regs.DX());
  const uint32_t want = RoomBeforeLimit(*f, uint32_t(DosBytesInReach(address, regs.CX())));
  uint8_t* target = DosMemoryAt(address);
  uint32_t got = 0;
  if (f->Store) {
    f->Known = -1;
    if (const uint16_t error = ReadThroughStore(*f, target, want, got)) return DosFail(regs, error);
    regs.SetAX(uint16_t(got));
    return DosSucceed(regs);
  }
  if (f->Kind == TOpenFile::fkUnknown) {
    struct stat info;
    f->Kind = fstat(f->Fd, &info) == 0 && S_ISREG(info.st_mode) ? TOpenFile::fkPlain : TOpenFile::fkOther;
  }
  if (f->Kind == TOpenFile::fkPlain && !f->Shared && f->Known >= 0 && want > 0) {
    if (!f->Ahead) f->Ahead.Make(f->Fd);
    if (f->Ahead) return ReadAhead(regs, *f, target, want);
  }
  if (!CatchUp(*f)) return DosFail(regs, DosErrorFromErrno(errno, TDosOp::Read));
  while (got < want) {
    const ssize_t n = read(f->Fd, target + got, want - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      f->Known = -1;
      return DosFail(regs, DosErrorFromErrno(errno, TDosOp::Read));
    }
    if (n == 0) break;
    got += uint32_t(n);
    Moved(*f, uint32_t(n));
  }
  regs.SetAX(uint16_t(got));
  DosSucceed(regs);
}

void ServeWriteFile(TRmRegs& regs) {
  TOpenFile* f = FileOf(regs.BX());
  if (!f) return DosFail(regs, deInvalidHandle);
  if (f->Access == 0) return DosFail(regs, deAccessDenied);
  if (regs.CX() == 0) {
    // CX = 0 sets the end of the file at the position, shorter or longer; a disk keeps its size.
    if (f->Store) return DosFail(regs, deAccessDenied);
    NoteHostFileWrite();
    if (ftruncate(f->Fd, off_t(Position(*f))) != 0) return DosFail(regs, DosErrorFromErrno(errno, TDosOp::Write));
    regs.SetAX(0);
    return DosSucceed(regs);
  }
  const uint32_t address = Physical(regs.DS, regs.DX());
  uint32_t want = RoomBeforeLimit(*f, uint32_t(DosBytesInReach(address, regs.CX())));
  bool later = false;
  if (const TDosFault* fault = TakeFault(true, ++Writes, later)) {
    if (fault->Kind == TDosFaultKind::WriteError) return DosFail(regs, deWriteFault);
    const uint32_t room = later ? 0 : fault->Room;
    if (room < want) want = room;
  }
  const uint8_t* source = DosMemoryAt(address);
  uint32_t put = 0;
  if (f->Store) {
    f->Known = -1;
    if (const uint16_t error = WriteThroughStore(*f, source, want, put)) return DosFail(regs, error);
    regs.SetAX(uint16_t(put));
    return DosSucceed(regs);
  }
  if (!CatchUp(*f)) return DosFail(regs, DosErrorFromErrno(errno, TDosOp::Write));
  if (want > 0) NoteHostFileWrite();
  while (put < want) {
    const ssize_t n = write(f->Fd, source + put, want - put);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == ENOSPC || errno == EDQUOT || errno == EFBIG)) break;  // a full disk: a short count
    if (n < 0) {
      f->Known = -1;
      return DosFail(regs, DosErrorFromErrno(errno, TDosOp::Write));
    }
    if (n == 0) break;
    put += uint32_t(n);
    Moved(*f, uint32_t(n));
  }
  regs.SetAX(uint16_t(put));
  DosSucceed(regs);
}

void ServeSeekFile(TRmRegs& regs) {
  TOpenFile* f = FileOf(regs.BX());
  if (!f) return DosFail(regs, deInvalidHandle);
  const uint32_t raw = uint32_t(regs.CX()) << 16 | regs.DX();
  int64_t base;
  int64_t offset = int32_t(raw);
  switch (regs.AL()) {
    case 0:
      base = 0;
      offset = raw;
      break;
    case 1: base = Tell(*f); break;
    case 2: {
      const off_t here = lseek(f->Fd, 0, SEEK_CUR);
      base = lseek(f->Fd, 0, SEEK_END);  // lseek rather than fstat: block devices have a size too
      if (here >= 0) lseek(f->Fd, here, SEEK_SET);
      if (base > int64_t(kLastPosition)) base = kLastPosition;  // the file looks FFFFFFFEh long
      break;
    }
    default: return DosFail(regs, deInvalidFunction);
  }
  if (base < 0) return DosFail(regs, DosErrorFromErrno(errno, TDosOp::Other));
  const int64_t target = base + offset;
  // A position outside 0..FFFFFFFEh would wrap in 32 bits onto another place of the file.
  if (target < 0 || target > int64_t(kLastPosition)) return DosFail(regs, deSeek);
  f->Known = -1;
  f->Behind = false;
  if (lseek(f->Fd, off_t(target), SEEK_SET) < 0) return DosFail(regs, DosErrorFromErrno(errno, TDosOp::Other));
  if (!f->Shared) f->Known = target;
  regs.SetAX(uint16_t(target));
  regs.SetDX(uint16_t(uint64_t(target) >> 16));
  DosSucceed(regs);
}

void ServeFileStatus(TRmRegs& regs) {
  TOpenFile* f = FileOf(regs.BX());
  if (!f) return DosFail(regs, deInvalidHandle);
  uint8_t ready = 0xFF;
  if (regs.AL() == 6) {
    const off_t here = lseek(f->Fd, 0, SEEK_CUR), end = lseek(f->Fd, 0, SEEK_END);
    if (here >= 0) lseek(f->Fd, here, SEEK_SET);
    if (here >= 0 && end >= 0 && here >= end) ready = 0;
  }
  regs.SetAL(ready);
  DosSucceed(regs);
}

namespace {

// Another handle for F: the lowest free one (Target 0), or Target, closed first if open.
void Duplicate(TRmRegs& regs, uint16_t target) {
  TOpenFile* f = FileOf(regs.BX());
  if (!f) return DosFail(regs, deInvalidHandle);
  if (target == 0) {
    uint16_t error = 0;
    if ((target = FreeHandle(error)) == 0) return DosFail(regs, error);
  } else if (target < kFirstFileHandle || target >= Table.size()) {
    return DosFail(regs, deInvalidHandle);
  }
  if (&Table[target] == f) return DosSucceed(regs);
  if (!CatchUp(*f)) return DosFail(regs, DosErrorFromErrno(errno, TDosOp::Other));
  const int fd = fcntl(f->Fd, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return DosFail(regs, DosErrorFromErrno(errno, TDosOp::Other));
  // The two descriptors share one file position: neither may keep its own.
  f->Shared = true;
  f->Known = -1;
  const TOpenFile copy = *f;
  if (Table[target].Fd >= 0) CloseDescriptor(Table[target]);
  Table[target] = copy;
  Table[target].Fd = fd;
  regs.SetAX(target);
  DosSucceed(regs);
}

}  // namespace

void ServeDuplicate(TRmRegs& regs) { Duplicate(regs, 0); }

void ServeForceDuplicate(TRmRegs& regs) {
  if (regs.CX() == 0) return DosFail(regs, deInvalidHandle);
  Duplicate(regs, regs.CX());
}

void ServeFileTimes(TRmRegs& regs) {
  TOpenFile* f = FileOf(regs.BX());
  const uint8_t sub = regs.AL();
  if (sub > 7 || sub == 2 || sub == 3) return DosFail(regs, deInvalidFunction);
  if (!f) return DosFail(regs, deInvalidHandle);
  if (sub % 2 == 0) {
    struct stat info;
    if (fstat(f->Fd, &info) != 0) return DosFail(regs, DosErrorFromErrno(errno, TDosOp::Other));
    const struct timespec& t = sub == 4 ? info.st_atim : info.st_mtim;
    const uint32_t dos = DosDateTimeOf(t.tv_sec);
    regs.SetCX(sub == 4 ? 0 : uint16_t(dos));  // the access time is a date alone
    regs.SetDX(uint16_t(dos >> 16));
    if (sub == 6) regs.SetSI(uint16_t((t.tv_sec & 1) * 100 + t.tv_nsec / 10000000));  // hundredths past the two seconds
    return DosSucceed(regs);
  }
  if (sub == 7) return DosSucceed(regs);  // the host keeps no creation time to set
  const timespec t = {TimeOfDosDateTime(regs.DX(), sub == 1 ? regs.CX() : 0), 0};
  if (t.tv_sec == time_t(-1)) return DosFail(regs, deInvalidData);
  if (sub == 1) f->WriteTimeSet = true, f->WriteTime = t;
  else f->AccessTimeSet = true, f->AccessTime = t;
  SetTimes(*f);
  DosSucceed(regs);
}

void ServeCommit(TRmRegs& regs) {
  TOpenFile* f = FileOf(regs.BX());
  if (!f) return DosFail(regs, deInvalidHandle);
  if (f->Store) return f->Store->Flush() ? DosSucceed(regs) : DosFail(regs, deWriteFault);
  // A device or pipe has nothing to commit (EINVAL): that is no failure.
  if (fsync(f->Fd) != 0 && errno != EINVAL) return DosFail(regs, DosErrorFromErrno(errno, TDosOp::Write));
  DosSucceed(regs);
}

void ServeHandleCount(TRmRegs& regs) {
  const uint32_t wanted = regs.BX();
  if (wanted > kMaxHandleTable) return DosFail(regs, deNoMemory);
  if (wanted > Table.size()) Table.resize(wanted);  // DOS keeps a larger table when asked for less
  DosSucceed(regs);
}

}  // namespace host
