#include "host/text_file.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/console/input_keys.h"
#include "host/cpu/exit.h"

namespace host {
namespace {

// A signal came while the read waited: a TERM or HUP asked for the end, and INT, with no
// program yet to take a Ctrl+Break, ends the run too. Before the handlers are installed the
// signals' own default actions end the process instead.
void ActOnSignalDuringRead() {
  ActOnTerminationRequest();
  if (TakeBreakRequest()) AbnormalEnd(128 + SIGINT);
}

std::string Refusal(const char* what, const std::string& path, const std::string& why) {
  return std::string(what) + " \"" + path + "\" " + why;
}

}  // namespace

bool ReadHostTextFile(const std::string& path, const char* what, std::string& text, std::string& error, size_t limit) {
  text.clear();
  const std::string cannot = std::string("cannot read ") + what + " \"" + path + "\": ";
  // Looked at before the open: opening a device node may itself do something (a tape rewinds).
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return error = cannot + std::strerror(errno), false;
  if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode))
    return error = Refusal(what, path, "is a device, not a text file"), false;
  if (S_ISDIR(info.st_mode)) return error = Refusal(what, path, "is a folder, not a text file"), false;
  // Without blocking, so that a FIFO opens at once; the reads below wait in poll(), which a
  // signal always interrupts (a restarted read would wait on).
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return error = cannot + std::strerror(errno), false;
  if (fstat(fd, &info) != 0 || S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) {
    close(fd);
    return error = Refusal(what, path, "is a device, not a text file"), false;
  }
  const std::string tooLarge = "is larger than " + std::to_string(limit >> 10) + " KiB, not a " + what;
  if (S_ISREG(info.st_mode) && uint64_t(info.st_size) > limit) {
    close(fd);
    return error = Refusal(what, path, tooLarge), false;
  }
  char buffer[65536];
  for (;;) {
    pollfd p = {fd, POLLIN, 0};
    if (poll(&p, 1, -1) < 0) {
      if (errno == EINTR) {
        ActOnSignalDuringRead();
        continue;
      }
      error = cannot + std::strerror(errno);
      break;
    }
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      if (errno == EINTR) ActOnSignalDuringRead();
      continue;
    }
    if (n < 0) {
      error = cannot + std::strerror(errno);
      break;
    }
    if (n == 0) {
      close(fd);
      return true;
    }
    if (text.size() + size_t(n) > limit) {
      error = Refusal(what, path, tooLarge);
      break;
    }
    text.append(buffer, size_t(n));
  }
  close(fd);
  text.clear();
  return false;
}

std::string VisibleText(const std::string& text) {
  std::string out;
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  size_t at = 0;
  while (at < text.size()) {
    uint32_t code = 0;
    const int used = DecodeUtf8(bytes + at, text.size() - at, code);
    const bool control = code < 0x20 || code == 0x7F || (code >= 0x80 && code < 0xA0);
    if (used > 0 && !control) {
      out.append(text, at, size_t(used));
      at += size_t(used);
      continue;
    }
    const size_t count = used > 0 ? size_t(used) : 1;
    for (size_t i = 0; i < count; ++i) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", bytes[at + i]);
      out += hex;
    }
    at += count;
  }
  return out;
}

}  // namespace host
