/*
 * Turns a path into a file store step by step, and hands the descriptor over only once the file
 * has passed each check.
 */
#include "host/stores/image_store.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/stores/file_store.h"

namespace host {

std::unique_ptr<TStore> OpenImageStore(const std::string& path, bool readOnly, std::string& error,
                                       uint32_t sectorSize) {
  int fd = -1;
  if (!readOnly) {
    fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
    // Other errors, such as a missing file, leave readOnly false, so the second open is skipped
    // and errno still holds the reason for the message.
    if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) readOnly = true;
  }
  if (readOnly) fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return error = "cannot open disk image \"" + path + "\": " + std::strerror(errno), nullptr;
  struct stat st = {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return error = "disk image \"" + path + "\" is not a regular file", nullptr;
  }
  if (st.st_size == 0) {
    close(fd);
    return error = "disk image \"" + path + "\" is empty", nullptr;
  }
  return std::make_unique<TFileStore>(fd, uint64_t(st.st_size), sectorSize, readOnly);
}

}  // namespace host
