// What the test drivers share: their argument numbers, the DOS path of a host path, and whole
// writes to standard output.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>

inline bool ParseNumber(const char* Text, uint32_t& Value) {
  const char* End = Text + std::strlen(Text);
  const auto [Rest, Error] = std::from_chars(Text, End, Value);
  return Error == std::errc() && Rest == End && Rest != Text;
}

// The DOS path of a host path: absolute ones on C: (the host's root), relative ones from the
// current folder (the host's).
inline std::string DosPath(const char* HostPath) {
  std::string Path = HostPath[0] == '/' ? std::string("C:") + HostPath : std::string(HostPath);
  for (char& C : Path)
    if (C == '/') C = '\\';
  return Path;
}

inline bool WriteAll(const uint8_t* Data, size_t Size) {
  while (Size > 0) {
    const ssize_t N = write(1, Data, Size);
    if (N < 0 && errno == EINTR) continue;
    if (N <= 0) return false;
    Data += N;
    Size -= size_t(N);
  }
  return true;
}
