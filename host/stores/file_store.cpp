/*
 * Serves sectors from an open host file descriptor, which the store closes when it is destroyed.
 * Reads and writes first try the whole range in one go; if that fails, they repeat it sector by
 * sector to learn which sectors are bad, and OutcomeFromErrno turns each errno into a sector
 * outcome. Regular files are read through a read-ahead object when one could be made, other files
 * directly.
 */
#include "host/stores/file_store.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include <new>

namespace host {
namespace {

// Writes all Bytes at Offset; false with errno set when the host stores fewer.
bool WriteAt(int fd, const uint8_t* data, size_t bytes, uint64_t offset) {
  // pwrite may store only part of the data, so the loop goes on from where it stopped, and an
  // interrupted call is simply repeated.
  size_t done = 0;
  while (done < bytes) {
    const ssize_t n = pwrite(fd, data + done, bytes - done, off_t(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    // A write of 0 bytes sets no errno, so one is set here for the caller to translate; without
    // the return the loop would never end.
    if (n == 0) return errno = ENOSPC, false;
    done += size_t(n);
  }
  return true;
}

}  // namespace

// The direction matters: a permission error is write protection for a write but a device fault for
// a read.
TSectorOutcome OutcomeFromErrno(int error, bool write) {
  switch (error) {
    case ENOMEDIUM:
    case ENXIO:
    case ENODEV: return TSectorOutcome::NotReady;
    case ETIMEDOUT: return TSectorOutcome::TimeOut;
    case EROFS:
    case EACCES:
    case EPERM:
    case EBADF:  // opened for reading only
      return write ? TSectorOutcome::WriteProtected : TSectorOutcome::DeviceFault;
    case EIO:
    case EBADMSG:
    case EILSEQ: return write ? TSectorOutcome::DeviceFault : TSectorOutcome::Unreadable;
    case EINVAL: return TSectorOutcome::Aborted;
    default: return TSectorOutcome::DeviceFault;
  }
}

// The count is rounded up, so a partial last sector is a sector too: 1000 bytes in sectors of 512
// give (1000 + 511) / 512 = 2. The sector size must not be 0.
TFileStore::TFileStore(int fd, uint64_t bytes, uint32_t sectorSize, bool readOnly)
    : Fd(fd), Bytes(bytes), Size(sectorSize), Count((bytes + sectorSize - 1) / sectorSize), IsReadOnly(readOnly) {
  struct stat info;
  // If the allocation fails, Ahead stays null and reads go straight to the file.
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) Ahead.reset(new (std::nothrow) TReadAhead(fd));
}

TFileStore::~TFileStore() {
  Ahead.reset();  // its reads in flight finish before the descriptor goes
  if (Fd >= 0) close(Fd);
}

// Lba must lie inside the store, or Bytes - offset wraps. In a file of 1000 bytes, sector 1 starts
// at 512 and has 488 bytes.
size_t TFileStore::BytesInFile(uint64_t lba, uint32_t count) const {
  const uint64_t offset = lba * Size;
  return size_t(std::min<uint64_t>(uint64_t(count) * Size, Bytes - offset));
}

TStoreResult TFileStore::Read(uint64_t lba, uint32_t count, uint8_t* buffer) {
  TStoreResult result;
  const uint32_t inside = SectorsInStore(*this, lba, count, buffer, result);
  if (inside == 0) return result;
  const size_t wanted = BytesInFile(lba, inside);
  const ssize_t got =
      Ahead ? Ahead->ReadAt(buffer, wanted, lba * Size) : ReadHostFileAt(Fd, buffer, wanted, lba * Size);
  if (got >= 0) {
    // The part after the end of the file (a partial last sector, a file cut since) is zeros.
    std::memset(buffer + got, 0, size_t(inside) * Size - size_t(got));
    return result;
  }
  // Find the sectors that fail; they read as zeros.
  std::vector<TSectorFailure> failures;
  for (uint32_t i = 0; i < inside; ++i) {
    uint8_t* sector = buffer + size_t(i) * Size;
    const size_t bytes = BytesInFile(lba + i, 1);
    const ssize_t n = ReadHostFileAt(Fd, sector, bytes, (lba + i) * Size);
    // errno is translated at once, before another call can change it.
    if (n < 0) failures.push_back({lba + i, OutcomeFromErrno(errno, false)});
    std::memset(sector + std::max<ssize_t>(n, 0), 0, Size - size_t(std::max<ssize_t>(n, 0)));
  }
  // Failures already in the result from SectorsInStore go after the ones found here.
  failures.insert(failures.end(), result.Failures.begin(), result.Failures.end());
  result.Failures = std::move(failures);
  return result;
}

TStoreResult TFileStore::Write(uint64_t lba, uint32_t count, const uint8_t* data) {
  if (IsReadOnly) return WriteProtectedResult(lba, count);
  TStoreResult result;
  const uint32_t inside = SectorsInStore(*this, lba, count, nullptr, result);
  if (inside > 0) NoteHostFileWrite();
  // BytesInFile cuts the write at the end of the file, so a partial last sector does not make the
  // file grow.
  if (inside == 0 || WriteAt(Fd, data, BytesInFile(lba, inside), lba * Size)) return result;
  std::vector<TSectorFailure> failures;
  // Sectors that the failed attempt did store are written again with the same bytes, which changes
  // nothing.
  for (uint32_t i = 0; i < inside; ++i) {
    if (!WriteAt(Fd, data + size_t(i) * Size, BytesInFile(lba + i, 1), (lba + i) * Size))
      failures.push_back({lba + i, OutcomeFromErrno(errno, true)});
  }
  failures.insert(failures.end(), result.Failures.begin(), result.Failures.end());
  result.Failures = std::move(failures);
  return result;
}

bool TFileStore::Flush() {
  if (IsReadOnly) return true;
  // Some special files cannot be synchronised; there is nothing of ours to lose on them.
  return fdatasync(Fd) == 0 || errno == EINVAL;
}

}  // namespace host
