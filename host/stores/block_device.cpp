/*
 * Opens a block device and asks the kernel about the descriptor it got, not about the path again.
 * Size, sector size and the read-only state then go with the descriptor into a TFileStore. A
 * failure at either stage returns null with the reason in error.
 */
#include "host/stores/block_device.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/stores/file_store.h"

namespace host {
namespace {

constexpr int kMinSectorSize = 512;
constexpr int kMaxSectorSize = 65536;

}  // namespace

std::unique_ptr<TStore> OpenBlockDeviceStore(const std::string& path, bool writable, std::string& error) {
  bool readOnly = !writable;
  int fd = -1;
  if (writable) {
    fd = open(path.c_str(), O_RDWR | O_EXCL | O_CLOEXEC);
    if (fd < 0 && errno == EBUSY)
      return error = "disk \"" + path + "\" is in use (mounted?) and cannot be opened for writing", nullptr;
    // A refused write falls back to the read-only open below, which has no O_EXCL; a busy device
    // does not fall back.
    if (fd < 0 && (errno == EROFS || errno == EACCES || errno == EPERM)) readOnly = true;
    else if (fd < 0) return error = "cannot open disk \"" + path + "\": " + std::strerror(errno), nullptr;
  }
  if (readOnly) fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return error = "cannot open disk \"" + path + "\": " + std::strerror(errno), nullptr;

  // From here on the descriptor is open, so every refusal closes it. Callers build the strerror
  // text before this close can change errno.
  auto fail = [&](const std::string& why) {
    close(fd);
    error = "disk \"" + path + "\" " + why;
    return nullptr;
  };
  struct stat st = {};
  if (fstat(fd, &st) != 0 || !S_ISBLK(st.st_mode)) return fail("is not a block device");
  uint64_t bytes = 0;
  int sectorSize = 0;
  int kernelReadOnly = 0;
  if (ioctl(fd, BLKGETSIZE64, &bytes) != 0 || ioctl(fd, BLKSSZGET, &sectorSize) != 0 ||
      ioctl(fd, BLKROGET, &kernelReadOnly) != 0)
    return fail(std::string("does not give its size: ") + std::strerror(errno));
  // A power of two shares no bit with the number below it: 4096 & 4095 is 0, but 520 & 519 is 512.
  if (sectorSize < kMinSectorSize || sectorSize > kMaxSectorSize || (sectorSize & (sectorSize - 1)) != 0)
    return fail("has sectors of " + std::to_string(sectorSize) + " bytes");
  // A block device is whole sectors; anything after the last whole one cannot be addressed.
  bytes -= bytes % uint64_t(sectorSize);
  if (bytes == 0) return fail("has no medium (its size is 0)");
  return std::make_unique<TFileStore>(fd, bytes, uint32_t(sectorSize), readOnly || kernelReadOnly != 0);
}

}  // namespace host
